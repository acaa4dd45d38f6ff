/*
 * Edits a rouble customs payment row: who paid (R_WHOPAID, 1 for the client), the payment order it
 * is drawn on, and six amounts. On show, the radio buttons and the customs-card box are set from
 * the row, and updateStates enables the controls to match. Radio clicks write R_WHOPAID back, and
 * the order picker fills the order number and date through TakePickedDocument. OK flushes the
 * editors, takes the key and passes the row to SaveCustomsPayment with CheckRubShortfall as its
 * check. The dialog closes only when that whole step ran without error.
 */
#include "accounting/payments/TfPayRub.h"

#include "ui_TfPayRub.h"

#include "accounting/payments/PaymentPosting.h"
#include "accounting/payments/VirtualAccountCheck.h"
#include "app/AppException.h"
#include "app/dm/TDM.h"
#include "platform/data/Dataset.h"
#include "platform/data/FieldBinder.h"

#include <QDate>

namespace orv::accounting {

namespace {

// The PP field set supplies the six amount columns the boxes are bound to, in the order the check
// reads them.
const CustomsPaymentFields& fields() {
    return CustomsPaymentFields::of(orv::dm::CardPaymentKind::PP);
}

} // namespace

TfPayRub::TfPayRub(const PaymentContext& env, QWidget* owner)
    : RecordDialog(env.context, env.context.lists.qPayRub, QStringLiteral("ID_RPAY"),
                   QStringLiteral("PAY_RUBLE"), owner),
      m_env(env), m_ui(std::make_unique<Ui::TfPayRub>()) {
    m_ui->setupUi(this);
    setFocusErrorColumn(false);
    orv::data::FieldBinder* b = binder();
    b->bind(m_ui->edPP_NUMBER, QStringLiteral("PP_NUMBER"));
    b->bind(m_ui->lPP_DATE, QStringLiteral("PP_DATE"));
    // In the order of the checked amounts.
    QLineEdit* const amounts[] = {m_ui->edR_TAMPROC, m_ui->edR_IMPPOSHL,  m_ui->edR_AKCIZ,
                                  m_ui->edR_NDS,     m_ui->edR_SPECPOSHL, m_ui->edR_DOP3};
    // Box i is bound to fields().amounts.at(i), so the box array and the field set's amount list
    // must stay in the same order.
    for (int i = 0; i < 6; ++i)
        b->bind(amounts[i], fields().amounts.at(i));

    // Clicks only: showing the row sets the buttons without writing anything.
    connect(m_ui->rbClient, &QRadioButton::clicked, this,
            orv::app::guarded(this, [this] { payerClicked(true); }));
    connect(m_ui->rbBroker, &QRadioButton::clicked, this,
            orv::app::guarded(this, [this] { payerClicked(false); }));
    // The card box only recomputes the control states here. Its value reaches the row only at
    // save, as the card flag passed to SaveCustomsPayment.
    connect(m_ui->cbTK, &QCheckBox::clicked, this, [this] { updateStates(); });
    connect(m_ui->bSelPP, &QPushButton::clicked, this, orv::app::guarded(this, [this] { bSelPPClick(); }));
    connect(m_ui->bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(m_ui->bCancel, &QPushButton::clicked, this, [this] { reject(); });
    // OK stays disabled until updateStates has judged the row, which first happens on show.
    m_ui->bOK->setEnabled(false);
}

TfPayRub::~TfPayRub() = default;

void TfPayRub::PrepareAdd() {
    beginAdd(QStringLiteral("Добавление рублевого платежа"));
    // After the add, StartCustomsPayment is given the new row, the declaration list qGetGTD and
    // the PP field set.
    StartCustomsPayment(*dataset(), m_env.context.lists.qGetGTD, fields());
}

void TfPayRub::PrepareEdit() {
    beginEdit(QStringLiteral("Редактирование рублевого платежа"));
}

void TfPayRub::showEvent(QShowEvent* event) {
    orv::data::Dataset* ds = dataset();
    // Only the value 1 means the client. Any other value, null included, shows the broker as
    // payer.
    const bool client = ds->fieldByName(QStringLiteral("R_WHOPAID")).asInteger() == 1;
    m_ui->rbClient->setChecked(client);
    m_ui->rbBroker->setChecked(!client);
    // The card box is derived from the stored order number: it is checked when PP_NUMBER begins
    // with kCardPaymentPrefix.
    m_ui->cbTK->setChecked(
        ds->fieldByName(QStringLiteral("PP_NUMBER")).asString().startsWith(orv::dm::kCardPaymentPrefix));
    updateStates();
    RecordDialog::showEvent(event);
}

bool TfPayRub::brokerPays() const {
    return m_ui->rbBroker->isChecked();
}

void TfPayRub::updateStates() {
    const bool broker = brokerPays();
    const bool card = m_ui->cbTK->isChecked();
    m_ui->cbTK->setEnabled(broker);
    // Choosing an order makes sense only when the broker pays and the card is not used, so both
    // the label and the button depend on both conditions.
    m_ui->lPP->setEnabled(broker && !card);
    m_ui->bSelPP->setEnabled(broker && !card);
    const bool hasOrder = !dataset()->fieldByName(QStringLiteral("PP_NUMBER")).asString().isEmpty();
    // The client may always confirm. The broker needs an order number in the row or the card box.
    // For example, broker, no card and an empty PP_NUMBER leaves OK disabled until an order is
    // picked.
    m_ui->bOK->setEnabled(m_ui->rbClient->isChecked() || (broker && (hasOrder || card)));
}

void TfPayRub::payerClicked(bool client) {
    orv::data::Dataset* ds = dataset();
    // The field is written only while the row is being edited. Otherwise only the buttons change.
    if (ds->isEditing()) ds->fieldByName(QStringLiteral("R_WHOPAID")).setValue(client ? 1 : 0);
    updateStates();
}

void TfPayRub::bSelPPClick() {
    orv::data::Dataset* ds = dataset();
    QString number, date;
    // The picker is filtered by the first five characters of ID_GTD. Without pickers, number and
    // date stay empty and TakePickedDocument receives empty strings.
    if (m_env.pickers)
        m_env.pickers->selectPP(ds->fieldByName(QStringLiteral("ID_GTD")).asString().left(5), number, date);
    TakePickedDocument(*ds, fields(), number, date);
    // The states are recomputed so that OK turns on once the picked order number is in the row.
    updateStates();
}

void TfPayRub::bOKClick() {
    m_ui->bOK->setFocus();
    const bool ok = orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] {
        orv::data::Dataset* ds = dataset();
        // A row not in edit is not saved; the lambda just returns.
        if (!ds->isEditing()) return;
        // The binder is flushed first, so text still in the editors reaches the fields before the
        // key is taken and the amounts are read.
        binder()->flush();
        takeKey();
        SaveCustomsPayment(m_env, *ds, fields(), m_ui->cbTK->isChecked(),
                           [this](const QList<orv::Decimal>& amounts, const QVariant& stored) {
                               CheckRubShortfall(m_env, amounts, stored);
                           });
    });
    // The dialog closes only when runGuarded reports success; on an error it stays open with the
    // row still in edit.
    if (ok) QDialog::accept();
}

} // namespace orv::accounting
