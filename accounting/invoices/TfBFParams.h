#pragma once
// The parameters asked when an invoice is issued: VAT rates, the full invoice switch, the
// use-of-funds percent, the texts printed in the invoice header and the acceptance act's data.
// It stays alive until the report window that reads it is closed.

#include "accounting/invoices/InvoiceIssue.h"
#include "accounting/invoices/InvoiceLines.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfBFParams;
}
namespace orv {
class SettingsIni;
}

namespace orv::accounting::invoices {

// What the window is shown for.
struct BFParamsInput {
    InvoiceKey invoice;
    int idDog = 0;
    QString organizName; // the current organisation (the consignee)
    QString organizAddress;
    QString organizAdrAdd; // its additional address line: the customer's representative
};

// The acceptance act's texts as the window holds them.
struct ActFields {
    QString customer;    // Edit6 "Заказчик"
    QString customerGen; // Edit7 "В лице заказчика"
    QString executor;    // Edit8 "Исполнитель"
    QString executorGen; // Edit9 "В лице исполнителя"
    QString doverNum;    // Edit10
    QDate doverDate;
    QString workMonth; // eWorkMonth
};

class TfBFParams : public QDialog {
    Q_OBJECT
public:
    TfBFParams(orv::fb::Attachment& db, orv::SettingsIni& settings, const BFParamsInput& input,
               QWidget* owner);
    ~TfBFParams() override;

    // Fills the window (what its show does); runs once.
    void prepare();

    // The parameters of DO_BF. Throws orv::NumberConversionError for a VAT text that is not
    // two digits and a use-of-funds text that is no number.
    IssueParams issueParams() const;
    QString paymentDocument() const; // Edit1
    QString contractAndRate() const; // Edit3
    QString gtdList() const;         // Edit2
    QString shipper() const;         // Edit4
    QString consignee() const;       // Edit5
    bool needAct() const;
    ActFields actFields() const;

    // The act switch; on shows and fills the act's controls.
    void setNeedAct(bool on);
    // "в" (true) or "за" (false) before the month of the services.
    void setMonthIn(bool in);

    Ui::TfBFParams* ui() const { return m_ui.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void fillWorkMonth();

    std::unique_ptr<Ui::TfBFParams> m_ui;
    orv::fb::Attachment& m_db;
    orv::SettingsIni& m_settings;
    BFParamsInput m_input;
    bool m_prepared = false;
};

} // namespace orv::accounting::invoices
