/*
 * Edits a currency customs payment row: the payer check box on V_WHOPAID, the transfer application
 * the payment is drawn on, and six amounts. The application is chosen through the picker and
 * written by TakePickedDocument. OK flushes the editors, takes the key and passes the row to
 * SaveCustomsPayment. That call's check runs CheckValShortfall with the declaration's ID_GTD and
 * two-place rounding. The dialog closes only when that step succeeded.
 */
#include "accounting/payments/TfPayVal.h"

#include "ui_TfPayVal.h"

#include "accounting/payments/PaymentPosting.h"
#include "accounting/payments/VirtualAccountCheck.h"
#include "app/AppException.h"
#include "app/dm/TDM.h"
#include "app/helpers/Amounts.h"
#include "platform/data/Dataset.h"
#include "platform/data/FieldBinder.h"

#include <QDate>

namespace orv::accounting {

namespace {

// The ZP field set supplies the six amount columns, in the order the check reads them.
const CustomsPaymentFields& fields() {
    return CustomsPaymentFields::of(orv::dm::CardPaymentKind::ZP);
}

} // namespace

TfPayVal::TfPayVal(const PaymentContext& env, QWidget* owner)
    : RecordDialog(env.context, env.context.lists.qPayVal, QStringLiteral("ID_VPAY"),
                   QStringLiteral("PAY_VALUTE"), owner),
      m_env(env), m_ui(std::make_unique<Ui::TfPayVal>()) {
    m_ui->setupUi(this);
    setFocusErrorColumn(false);
    orv::data::FieldBinder* b = binder();
    // The payer check box is bound to V_WHOPAID with the values 1 and 0 given for its two states.
    b->bind(m_ui->cbV_WHOPAID, QStringLiteral("V_WHOPAID"), 1, 0);
    b->bind(m_ui->edZP_NUMBER, QStringLiteral("ZP_NUMBER"));
    b->bind(m_ui->lZP_DATE, QStringLiteral("ZP_DATE"));
    // In the order of the checked amounts.
    QLineEdit* const amounts[] = {m_ui->edV_TAMPROC, m_ui->edV_IMPPOSHL,  m_ui->edV_AKCIZ,
                                  m_ui->edV_NDS,     m_ui->edV_SPECPOSHL, m_ui->edV_DOP3};
    // Box i is bound to fields().amounts.at(i), so the box array must keep the field set's order.
    for (int i = 0; i < 6; ++i)
        b->bind(amounts[i], fields().amounts.at(i));
    // The card box starts unchecked and is not read from the row here. Its state is used only as
    // the card flag at save.
    m_ui->cbTK->setChecked(false);
    connect(m_ui->bSelZP, &QPushButton::clicked, this, orv::app::guarded(this, [this] { bSelZPClick(); }));
    connect(m_ui->bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(m_ui->bCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TfPayVal::~TfPayVal() = default;

void TfPayVal::PrepareAdd() {
    beginAdd(QStringLiteral("Добавление валютного платежа"));
    StartCustomsPayment(*dataset(), m_env.context.lists.qGetGTD, fields());
}

void TfPayVal::PrepareEdit() {
    beginEdit(QStringLiteral("Редактирование валютного платежа"));
}

void TfPayVal::bSelZPClick() {
    orv::data::Dataset* ds = dataset();
    QString number, date;
    // The application picker takes no declaration filter. Without pickers, number and date stay
    // empty.
    if (m_env.pickers) m_env.pickers->selectZP(number, date);
    TakePickedDocument(*ds, fields(), number, date);
}

void TfPayVal::bOKClick() {
    m_ui->bOK->setFocus();
    const bool ok = orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] {
        orv::data::Dataset* ds = dataset();
        // Only a row in edit is saved.
        if (!ds->isEditing()) return;
        // The binder is flushed first so typed text reaches the fields before the key and amounts
        // are used.
        binder()->flush();
        takeKey();
        SaveCustomsPayment(m_env, *ds, fields(), m_ui->cbTK->isChecked(),
                           [this, ds](const QList<orv::Decimal>& amounts, const QVariant& stored) {
                               CheckValShortfall(
                                   m_env, ds->fieldByName(QStringLiteral("ID_GTD")).asString(), amounts,
                                   [](const orv::Decimal& x) { return orv::Round2(x); }, stored);
                           });
    });
    // The dialog closes only when runGuarded reports success.
    if (ok) QDialog::accept();
}

} // namespace orv::accounting
