#pragma once
// Money received on a client's virtual account (DM.qVirtBillDebit over OPER_IN): a bank payment
// order ("П/П") or a cash receipt order ("ПКО") of the current organisation. After OK the
// balance list (DM.qOrganizVB) is read again.

#include "accounting/RecordDialog.h"
#include "accounting/payments/PaymentContext.h"

#include <memory>

namespace Ui {
class TfVirtBillDebit;
}

namespace orv::accounting {

class TfVirtBillDebit : public RecordDialog {
    Q_OBJECT
public:
    TfVirtBillDebit(const PaymentContext& env, QWidget* owner);
    ~TfVirtBillDebit() override;

    void PrepareAdd();
    void PrepareEdit();

    void bOKClick();

    Ui::TfVirtBillDebit* ui() const { return m_ui.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void kindClicked(const QString& kind);

    PaymentContext m_env;
    std::unique_ptr<Ui::TfVirtBillDebit> m_ui;
};

} // namespace orv::accounting
