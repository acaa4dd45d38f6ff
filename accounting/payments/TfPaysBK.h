#pragma once
// Dividing a client's customs payment between the broker and the client: the six amounts in
// the columns "Брокер", "Клиент" and "Сумма"; either share of any amount, or either total, may
// be typed (Enter takes it), "Раскидать" distributes the totals in proportion. On OK the
// existing payment keeps the client's shares and a new payment of the broker, drawn on the
// chosen payment order (transfer application), takes the broker's shares; both are saved in one
// transaction, after the broker's payment passed the virtual-account check.

#include "accounting/payments/PaymentContext.h"
#include "accounting/payments/PaymentSplit.h"

#include <QDialog>
#include <QList>
#include <memory>

class QLineEdit;

namespace Ui {
class TfPaysBK;
}
namespace orv::data {
class Dataset;
}

namespace orv::accounting {

class TfPaysBK : public QDialog {
    Q_OBJECT
public:
    TfPaysBK(const PaymentContext& env, QWidget* owner);
    ~TfPaysBK() override;

    // The rouble payment (DM.qPayRub) when true, the currency payment (DM.qPayVal) otherwise;
    // set before showing.
    bool IsRub = true;

    void bDistributeClick();
    void bSelectClick();
    void bOKClick();
    // "Отмена": the payment row's edit is cancelled.
    void reject() override;

    // Enter in a box: a share of a kind (broker or client column) or a total.
    void brokerShareEntered(int kind);
    void clientShareEntered(int kind);
    void brokerTotalEntered();
    void clientTotalEntered();

    const PaymentSplit& split() const { return m_split; }
    QString documentNumber() const { return m_docNumber; }
    Ui::TfPaysBK* ui() const { return m_ui.get(); }
    QLineEdit* brokerBox(int kind) const { return m_b.at(kind); }
    QLineEdit* clientBox(int kind) const { return m_k.at(kind); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    orv::data::Dataset* payments() const;
    QStringList columns() const;
    void start();
    void refresh();
    void incorrectSum();
    void saveSplit();
    orv::Decimal typed(const QLineEdit* box) const;

    PaymentContext m_env;
    std::unique_ptr<Ui::TfPaysBK> m_ui;
    PaymentSplit m_split;
    QList<QLineEdit*> m_b, m_k, m_s;
    QString m_docNumber, m_docDate;
    bool m_refreshing = false;
};

} // namespace orv::accounting
