#pragma once
// The name of one outside organisation (STOR_ORGANIZ), one cargo sender (OTPRAVIT) or one
// carrier (PEREVOZ): one dialog for the three small tables, bound by its prepare operation.
// All three take their new keys from the one key string "DIF_ORG", so no two rows of the three
// tables share a key. A database error on OK keeps the dialog open and is reported, without
// moving the focus.

#include "accounting/storage/StorageContext.h"

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>

namespace Ui {
class TfStorOrg;
}
namespace orv::data {
class FieldBinder;
}

namespace orv::accounting {

enum class StorOrgTable { StorOrg, Otpravit, Perevoz };

class TfStorOrg : public QDialog {
    Q_OBJECT
public:
    TfStorOrg(const StorageContext& context, QWidget* owner);
    ~TfStorOrg() override;

    void PrepareAddStorOrg();
    void PrepareEditStorOrg();
    void PrepareAddOtpr();
    void PrepareEditOtpr();
    void PrepareAddPerevoz();
    void PrepareEditPerevoz();
    void prepare(StorOrgTable table, bool add);

    void bOkClick();
    // Closing without OK: true when the dialog may close (the row was cancelled).
    bool FormClose();
    void reject() override;

    // -1 while OK runs, then the key of the row it saved (the card editor reads it after adding
    // a sender or a carrier); 0 before the first OK.
    int LastStorOrgKey() const { return m_lastKey; }

    orv::data::Dataset* dataset() const { return m_dataset; }
    Ui::TfStorOrg* ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::TfStorOrg> m_ui;
    StorageContext m_context;
    QPointer<orv::data::Dataset> m_dataset;
    orv::data::FieldBinder* m_binder = nullptr;
    QString m_keyField;
    int m_lastKey = 0;
};

// Opens the dialog for one of the three tables with `owner`, modally (adding a row, or editing
// the table's current row); true on OK.
bool OpenStorOrgDialog(const StorageContext& context, QWidget* owner, StorOrgTable table, bool add);
// The same for the card editor's senders and carriers: on OK the key of the row saved
// (the dialog's LastStorOrgKey), nothing otherwise.
std::optional<int> OpenSenderCarrierDialog(const StorageContext& context, QWidget* owner, StorOrgTable table,
                                           bool add);

} // namespace orv::accounting
