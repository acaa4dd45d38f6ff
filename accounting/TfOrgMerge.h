#pragma once
// The merge window: two organisations, or two contracts, made one. The left list ("Куда лить")
// chooses the record merged into, the right list ("Что лить") the record merged away;
// "Слить" runs ORGANIZ_MERGE or DOGOVOR_MERGE in one transaction after the user confirmed
// a question naming both records. The window remembers its layout.

#include "accounting/RecordContext.h"
#include "app/TfmCore.h"

#include <memory>

namespace Ui {
class TfOrgMerge;
}
class QComboBox;
class QTableView;

namespace orv::data {
class Query;
class TableModel;
} // namespace orv::data

namespace orv::accounting {

class TfOrgMerge : public TfmCore {
    Q_OBJECT
public:
    TfOrgMerge(const RecordContext& context, QWidget* owner);
    ~TfOrgMerge() override;

    // Organisation mode: the organisation lists shown and opened.
    void PrepareOrganizMerge();
    // Contract mode: the contract lists shown and opened.
    void PrepareDogovorMerge();

    // "Слить". Errors (the merge undone) go to the caller.
    void bMergeClick();

    // Movement handling of the lists.
    void qOrg1AfterScroll();
    void qOrg2AfterScroll();
    void qDog1AfterScroll();
    void qDog2AfterScroll();

    orv::data::Query* qOrg1() const { return m_qOrg1; }
    orv::data::Query* qOrg2() const { return m_qOrg2; }
    orv::data::Query* qDog1() const { return m_qDog1; }
    orv::data::Query* qDog2() const { return m_qDog2; }
    Ui::TfOrgMerge* ui() const { return m_ui.get(); }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    orv::data::Query* makeList(const QString& sql, const QString& order, const QStringList& sortFields);
    void attachGrid(QTableView* grid, orv::data::Query* list, const QStringList& columns,
                    const QList<QPair<QString, QString>>& titles);
    void fillLookup(QComboBox* box, orv::data::Query* list);
    void showName(QComboBox* box, orv::data::Query* list);
    bool organizMode() const;

    RecordContext m_context;
    std::unique_ptr<Ui::TfOrgMerge> m_ui;
    orv::data::Query* m_qOrg1;
    orv::data::Query* m_qOrg2;
    orv::data::Query* m_qDog1;
    orv::data::Query* m_qDog2;
    bool m_dogovorMode = false;
};

} // namespace orv::accounting
