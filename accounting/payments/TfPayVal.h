#pragma once
// The currency customs payment of the current declaration (DM.qPayVal over VIEW_PAY_VAL): the
// payer as a check box on V_WHOPAID, the transfer application it is drawn on (or the customs
// card), and the six amounts in US dollars. A broker's payment is checked against the client's
// virtual account at the dollar rate of the declaration's date.

#include "accounting/RecordDialog.h"
#include "accounting/payments/PaymentContext.h"

#include <memory>

namespace Ui {
class TfPayVal;
}

namespace orv::accounting {

class TfPayVal : public RecordDialog {
    Q_OBJECT
public:
    TfPayVal(const PaymentContext& env, QWidget* owner);
    ~TfPayVal() override;

    void PrepareAdd();
    void PrepareEdit();

    void bOKClick();
    void bSelZPClick();

    Ui::TfPayVal* ui() const { return m_ui.get(); }

private:
    PaymentContext m_env;
    std::unique_ptr<Ui::TfPayVal> m_ui;
};

} // namespace orv::accounting
