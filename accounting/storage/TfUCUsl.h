#pragma once
// "Услуги по УК": the services of outside organisations that the current card has, or may take
// (not yet invoiced, not linked to this card). Services linked to the card are drawn red,
// services already put on the broker's invoice green. The user marks services (Space,
// Ctrl+click, "Выделить все"); marked rows have a shaded background; OK toggles the link of every marked
// service to the card, all in one transaction. The pop-up menu adds, edits and deletes services of the card.

#include "accounting/storage/ServiceLinks.h"
#include "accounting/storage/StorageContext.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfUCUsl;
}
namespace orv::data {
class Record;
class TableModel;
} // namespace orv::data

namespace orv::accounting {

class TfUCUsl : public QDialog {
    Q_OBJECT
public:
    TfUCUsl(const StorageContext& context, QWidget* owner);
    ~TfUCUsl() override;

    // Toggles the marked services' links, then closes with OK (also after an error, which has
    // then been reported).
    void bOkClick();
    void siSelectAllClick();
    void siUnselectAllClick();
    // Space: marks or unmarks the current row.
    void grUCUslKeyPress();
    void pmPayStOrgAddClick();
    void pmPayStOrgEditClick();
    void pmPayStOrgDelClick();

    // The marked services in the order they were marked.
    const QList<ServiceKey>& marked() const { return m_order; }
    orv::data::TableModel* model() const { return m_model; }
    Ui::TfUCUsl* ui() const { return m_ui.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ServiceKey keyOfRow(int row) const;
    static ServiceKey keyOf(const orv::data::Record& row);
    void toggle(int row);
    // The current service, when it belongs to the card; otherwise tells the user and gives false.
    bool currentLinked(ServiceKey& key);
    QString currentCard() const;

    std::unique_ptr<Ui::TfUCUsl> m_ui;
    StorageContext m_context;
    orv::data::TableModel* m_model;
    QList<ServiceKey> m_order;
};

// Opens the window with `owner`, modally; true when it closed with OK.
bool ShowUCUsl(const StorageContext& context, QWidget* owner);

} // namespace orv::accounting
