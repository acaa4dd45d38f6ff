#pragma once
// The rouble customs payment of the current declaration (DM.qPayRub over VIEW_PAY_RUB): who
// pays (the client himself, or the broker from one of its payment orders or off the customs
// card), and the six amounts. A broker's payment is checked against the client's virtual
// account before it is saved.

#include "accounting/RecordDialog.h"
#include "accounting/payments/PaymentContext.h"

#include <memory>

namespace Ui {
class TfPayRub;
}

namespace orv::accounting {

class TfPayRub : public RecordDialog {
    Q_OBJECT
public:
    TfPayRub(const PaymentContext& env, QWidget* owner);
    ~TfPayRub() override;

    void PrepareAdd();
    void PrepareEdit();

    // The OK button: key, virtual-account check, customs-card order, post. The dialog stays
    // open on any error, which goes to the application's handler.
    void bOKClick();
    // The order-choice button.
    void bSelPPClick();

    Ui::TfPayRub* ui() const { return m_ui.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateStates();
    void payerClicked(bool client);
    bool brokerPays() const;

    PaymentContext m_env;
    std::unique_ptr<Ui::TfPayRub> m_ui;
};

} // namespace orv::accounting
