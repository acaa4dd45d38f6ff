#pragma once
// Penalties, surcharges and value adjustments (КТС) of the current declaration, booked in one
// call of the procedure GTD_DOPLATA. The dialog edits no row of a list; in rouble mode it may
// also write the penalty and the surcharge into the first goods line of the declaration.

#include "accounting/payments/PaymentContext.h"

#include <QDialog>
#include <memory>
#include <optional>

#include "platform/core/Decimal.h"

namespace Ui {
class TfPeni;
}

namespace orv::fb {
class Transaction;
}

namespace orv::accounting {

class TfPeni : public QDialog {
    Q_OBJECT
public:
    TfPeni(const PaymentContext& env, QWidget* owner);
    ~TfPeni() override;

    // Rouble mode: the payment order choice with the customs-office check, no recalculation.
    void PrepareRub();
    // Currency mode: the transfer application choice and the recalculation date.
    void PrepareVal();

    void bOKClick();
    void bSelectClick();
    // Closing without OK always asks ConfirmAction.
    void reject() override;

    int mode() const { return m_mode; }
    QString documentDate() const { return m_docDate; }
    Ui::TfPeni* ui() const { return m_ui.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateStates();
    void updateRecalcCaption();
    void putIntoGoods();
    void runProcedure(orv::fb::Transaction& tx);
    QString declaration() const;

    PaymentContext m_env;
    std::unique_ptr<Ui::TfPeni> m_ui;
    int m_mode = 0;    // 0 roubles, 1 currency
    QString m_docDate; // the chosen document's date as text
};

} // namespace orv::accounting
