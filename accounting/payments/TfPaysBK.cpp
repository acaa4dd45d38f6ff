/*
 * Splits the current customs payment between broker and client. Three columns of boxes (m_b, m_k,
 * m_s) show PaymentSplit's broker, client and sum amounts for each of the six kinds, plus their
 * totals. Enter in a broker or client box passes the typed number to the split. refresh then
 * writes the split back into every box and copies the client shares into the payment row. start
 * runs on each show: it puts the row into edit and loads the row's six amounts as the totals. On
 * OK, saveSplit works in one transaction. It posts the edited row, appends a broker row with the
 * broker shares, gives it a key, runs the virtual-account check and posts. Any failure rolls back
 * and reopens the original row in edit.
 */
#include "accounting/payments/TfPaysBK.h"

#include "ui_TfPaysBK.h"

#include "accounting/KeyProcedures.h"
#include "accounting/payments/VirtualAccountCheck.h"
#include "app/AppException.h"
#include "app/dm/TDM.h"
#include "platform/data/DataError.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"

#include <QDate>
#include <stdexcept>

namespace orv::accounting {

namespace {

using orv::Decimal;

const QString kIncorrect = QStringLiteral("Указана некорректная сумма");
const QString kMismatch =
    QStringLiteral("Сумма средств оплаченных брокером и клиентом не сходятся с общей суммой платежей!");

// The kinds in the dialog's order with their columns.
const QStringList kRubColumns{QStringLiteral("R_TAMPROC"), QStringLiteral("R_NDS"),
                              QStringLiteral("R_AKCIZ"),   QStringLiteral("R_IMPPOSHL"),
                              QStringLiteral("R_PENI"),    QStringLiteral("R_DOPLATA")};
// The currency columns keep the same kind order as the rouble ones, so index i names the same kind
// in both lists and in the box lists.
const QStringList kValColumns{QStringLiteral("V_TAMPROC"), QStringLiteral("V_NDS"),
                              QStringLiteral("V_AKCIZ"),   QStringLiteral("V_IMPPOSHL"),
                              QStringLiteral("V_PENI"),    QStringLiteral("V_DOPLATA")};
// What the virtual-account check of a rouble payment adds up.
const QStringList kRubChecked{QStringLiteral("R_TAMPROC"),   QStringLiteral("R_IMPPOSHL"),
                              QStringLiteral("R_AKCIZ"),     QStringLiteral("R_NDS"),
                              QStringLiteral("R_SPECPOSHL"), QStringLiteral("R_DOP3")};

// Amounts are shown with a comma as the decimal separator.
QString shown(const Decimal& d) {
    return d.toPlainString(QLatin1Char(','));
}

} // namespace

TfPaysBK::TfPaysBK(const PaymentContext& env, QWidget* owner)
    : QDialog(owner), m_env(env), m_ui(std::make_unique<Ui::TfPaysBK>()) {
    m_ui->setupUi(this);
    // The box lists follow the kind order of kRubColumns and kValColumns, so m_b[i], m_k[i] and
    // m_s[i] belong to column i.
    m_b = {m_ui->edBTamProc, m_ui->edBNds, m_ui->edBAkciz, m_ui->edBPoshl, m_ui->edBPeni, m_ui->edBDoplata};
    m_k = {m_ui->edKTamProc, m_ui->edKNds, m_ui->edKAkciz, m_ui->edKPoshl, m_ui->edKPeni, m_ui->edKDoplata};
    m_s = {m_ui->edSTamProc, m_ui->edSNds, m_ui->edSAkciz, m_ui->edSPoshl, m_ui->edSPeni, m_ui->edSDoplata};
    // The shares are amounts: the boxes take numbers only (the split rounds them itself).
    for (int i = 0; i < PaymentSplit::Kinds; ++i) {
        orv::data::setNumberInput(m_b[i], -1);
        orv::data::setNumberInput(m_k[i], -1);
    }
    orv::data::setNumberInput(m_ui->edBTotal, -1);
    orv::data::setNumberInput(m_ui->edKTotal, -1);
    // Each lambda captures its own i, so Enter in box i reports kind i to the split.
    for (int i = 0; i < PaymentSplit::Kinds; ++i) {
        connect(m_b[i], &QLineEdit::returnPressed, this,
                orv::app::guarded(this, [this, i] { brokerShareEntered(i); }));
        connect(m_k[i], &QLineEdit::returnPressed, this,
                orv::app::guarded(this, [this, i] { clientShareEntered(i); }));
    }
    connect(m_ui->edBTotal, &QLineEdit::returnPressed, this,
            orv::app::guarded(this, [this] { brokerTotalEntered(); }));
    connect(m_ui->edKTotal, &QLineEdit::returnPressed, this,
            orv::app::guarded(this, [this] { clientTotalEntered(); }));
    // A total box keeps its text as the total at once (numbers only; Enter reports the rest).
    connect(m_ui->edBTotal, &QLineEdit::textChanged, this, [this](const QString& t) {
        // While refresh is writing the boxes, these text changes are its own and must not be fed
        // back into the split.
        if (m_refreshing) return;
        // Text that does not parse is ignored and the stored total stays as it was; Enter reports
        // it.
        if (const auto d = Decimal::tryParse(t)) m_split.storeBrokerTotal(PaymentSplit::round(*d));
    });
    connect(m_ui->edKTotal, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_refreshing) return;
        if (const auto d = Decimal::tryParse(t)) m_split.storeClientTotal(PaymentSplit::round(*d));
    });
    connect(m_ui->bDistribute, &QPushButton::clicked, this,
            orv::app::guarded(this, [this] { bDistributeClick(); }));
    connect(m_ui->bSelect, &QPushButton::clicked, this, orv::app::guarded(this, [this] { bSelectClick(); }));
    connect(m_ui->bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(m_ui->bCancel, &QPushButton::clicked, this, [this] { reject(); });
    // OK stays disabled until a payment order or application has been chosen.
    m_ui->bOK->setEnabled(false);
}

TfPaysBK::~TfPaysBK() {
    // A dialog that goes away without OK or Cancel leaves no half-edited row behind.
    try {
        // payments() is chosen by IsRub at this moment. Errors from the cancel go to the
        // application handler and are not thrown out of the destructor.
        if (orv::data::Dataset* ds = payments(); ds && ds->isEditing()) ds->cancel();
    } catch (...) {
        orv::app::handleApplicationException(orv::app::ErrorSender::plain(QStringLiteral("TfPaysBK")),
                                             std::current_exception());
    }
}

orv::data::Dataset* TfPaysBK::payments() const {
    return IsRub ? m_env.context.lists.qPayRub : m_env.context.lists.qPayVal;
}

QStringList TfPaysBK::columns() const {
    return IsRub ? kRubColumns : kValColumns;
}

void TfPaysBK::showEvent(QShowEvent* event) {
    // Errors in start are reported, and the dialog is still shown.
    orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] { start(); });
    QDialog::showEvent(event);
}

void TfPaysBK::start() {
    orv::data::Dataset* ds = payments();
    if (!ds) return;
    // The row must be in edit so that refresh can write the client shares into it.
    if (!ds->isEditing()) ds->edit();
    PaymentSplit::Amounts totals{};
    const QStringList cols = columns();
    for (int i = 0; i < PaymentSplit::Kinds; ++i)
        totals[size_t(i)] = ds->fieldByName(cols[i]).asDecimal();
    m_split.load(totals);
    m_ui->lDoc->setText(IsRub ? QStringLiteral("Списать с П/П:") : QStringLiteral("Списать с З/П:"));
    refresh();
    // A document chosen during an earlier show is kept, so OK may be enabled at once.
    m_ui->bOK->setEnabled(!m_docNumber.isEmpty());
}

void TfPaysBK::refresh() {
    m_refreshing = true;
    for (int i = 0; i < PaymentSplit::Kinds; ++i) {
        m_b[i]->setText(shown(m_split.b(i)));
        m_k[i]->setText(shown(m_split.k(i)));
        m_s[i]->setText(shown(m_split.s(i)));
    }
    m_ui->edBTotal->setText(shown(m_split.B()));
    m_ui->edKTotal->setText(shown(m_split.K()));
    m_ui->edSTotal->setText(shown(m_split.S()));
    m_refreshing = false;
    // The client's shares are the payment row's amounts.
    orv::data::Dataset* ds = payments();
    // The row is written only while it is in edit. After a closed or cancelled edit only the boxes
    // change.
    if (ds && ds->isEditing()) {
        const QStringList cols = columns();
        for (int i = 0; i < PaymentSplit::Kinds; ++i)
            ds->fieldByName(cols[i]).setValue(QVariant::fromValue(m_split.k(i)));
    }
}

Decimal TfPaysBK::typed(const QLineEdit* box) const {
    const QString text = box->text().trimmed();
    const std::optional<Decimal> d = Decimal::tryParse(text);
    // Text that is not a number throws DataError. The guarded Enter handlers report it, and the
    // split stays unchanged.
    if (!d)
        throw orv::data::DataError(orv::data::DataError::Kind::Conversion,
                                   QStringLiteral("\"%1\" не является числом").arg(text));
    return *d;
}

void TfPaysBK::incorrectSum() {
    // refresh first puts the split's current values back into the boxes, replacing the rejected
    // text, and only then shows the message.
    refresh();
    if (m_env.ask) m_env.ask->message(kIncorrect);
}

void TfPaysBK::brokerShareEntered(int kind) {
    // When the split rejects the share, the boxes are restored and the message is shown; otherwise
    // the new values are shown.
    if (!m_split.setBrokerShare(kind, typed(m_b[kind]))) return incorrectSum();
    refresh();
}

void TfPaysBK::clientShareEntered(int kind) {
    if (!m_split.setClientShare(kind, typed(m_k[kind]))) return incorrectSum();
    refresh();
}

void TfPaysBK::brokerTotalEntered() {
    if (!m_split.setBrokerTotal(typed(m_ui->edBTotal))) return incorrectSum();
    refresh();
}

void TfPaysBK::clientTotalEntered() {
    if (!m_split.setClientTotal(typed(m_ui->edKTotal))) return incorrectSum();
    refresh();
}

void TfPaysBK::bDistributeClick() {
    // Mismatch only shows a message and leaves the boxes as typed. Negative restores the boxes
    // with the incorrect-sum message. Done shows the distributed values.
    switch (m_split.distribute()) {
    case PaymentSplit::Distribution::Mismatch:
        if (m_env.ask) m_env.ask->message(kMismatch);
        return;
    case PaymentSplit::Distribution::Negative:
        incorrectSum();
        return;
    case PaymentSplit::Distribution::Done:
        refresh();
        return;
    }
}

void TfPaysBK::bSelectClick() {
    QString number, date;
    if (m_env.pickers) {
        if (IsRub) {
            const orv::data::Dataset* ds = payments();
            const QString gtd =
                ds && ds->recNo() >= 0 ? ds->fieldByName(QStringLiteral("ID_GTD")).asString() : QString();
            m_env.pickers->selectPP(gtd.left(5), number, date);
        } else {
            m_env.pickers->selectZP(number, date);
        }
    }
    // The picker's result replaces any earlier choice, even when empty, and an empty number
    // disables OK again.
    m_docNumber = number;
    m_docDate = date;
    m_ui->edDoc->setText(number);
    m_ui->bOK->setEnabled(!m_docNumber.isEmpty());
}

void TfPaysBK::saveSplit() {
    // setTransaction needs a Query. A list of another type, or no database, stops the save with
    // logic_error.
    orv::data::Query* q = qobject_cast<orv::data::Query*>(payments());
    if (!q || !m_env.context.db) throw std::logic_error("TfPaysBK: no payment list");
    const QString key = IsRub ? QStringLiteral("ID_RPAY") : QStringLiteral("ID_VPAY");
    // The original payment's key is kept so that this row can be found again after a failed save.
    const QVariant paymentKey = q->fieldByName(key).value();
    QVariant gtd = q->fieldByName(QStringLiteral("ID_GTD")).value();
    // When the declaration list has a current row, its ID_GTD is used for the broker row instead
    // of the payment's own.
    if (const orv::data::Dataset* g = m_env.context.lists.qGetGTD; g && g->isActive() && g->recNo() >= 0)
        gtd = g->currentRecord().value(QStringLiteral("ID_GTD"));
    const QStringList cols = columns();

    orv::fb::TransactionGuard tx(*m_env.context.db);
    // The list's posts run inside this transaction until it is detached.
    q->setTransaction(&tx.transaction());
    try {
        // The existing payment keeps the client's shares.
        if (q->isEditing()) q->post();
        // The broker's payment.
        q->append();
        q->fieldByName(IsRub ? QStringLiteral("PP_NUMBER") : QStringLiteral("ZP_NUMBER"))
            .setValue(m_docNumber);
        q->fieldByName(IsRub ? QStringLiteral("PP_DATE") : QStringLiteral("ZP_DATE"))
            .setValue(QDate::fromString(m_docDate, QStringLiteral("dd.MM.yyyy")));
        q->fieldByName(QStringLiteral("ID_GTD")).setValue(gtd);
        // 0 marks the broker as payer; the rouble payment dialog treats 1 as the client.
        q->fieldByName(IsRub ? QStringLiteral("R_WHOPAID") : QStringLiteral("V_WHOPAID")).setValue(0);
        q->fieldByName(key).setValue(-1);
        QList<Decimal> brokerShares;
        for (int i = 0; i < PaymentSplit::Kinds; ++i) {
            q->fieldByName(cols[i]).setValue(QVariant::fromValue(m_split.b(i)));
            brokerShares << m_split.b(i);
        }
        // The key is generated from PAY_RUBLE or PAY_VALUTE inside the same transaction as the
        // posts.
        q->fieldByName(key).setValue(GenerateID(*m_env.context.db, IsRub ? QStringLiteral("PAY_RUBLE")
                                                                         : QStringLiteral("PAY_VALUTE")));
        if (IsRub) {
            // The rouble check reads its six checked columns back from the new broker row.
            CheckRubShortfall(m_env, [&] {
                QList<Decimal> amounts;
                for (const QString& c : kRubChecked)
                    amounts << q->fieldByName(c).asDecimal();
                return amounts;
            }());
        } else {
            // The currency check gets the broker shares as they are, with PaymentSplit::round as
            // its rounding.
            CheckValShortfall(m_env, gtd.toString(), brokerShares, &PaymentSplit::round);
        }
        q->post();
        tx.commit();
    } catch (...) {
        // The list is detached before the rollback so that later actions on it do not use the
        // ended transaction.
        q->setTransaction(nullptr);
        tx.rollback();
        // Back to the payment as it is stored, with the client's shares typed again. A failure
        // here goes to the handler on its own; the error that stopped the save follows it.
        orv::app::runGuarded(orv::app::ErrorSender::of(this), [&] {
            if (q->isEditing()) q->cancel();
            // The list is reopened on the original payment, put back into edit, and given the
            // client shares again, so the user can retry without retyping.
            q->reopenAndLocate(key, paymentKey);
            q->edit();
            for (int i = 0; i < PaymentSplit::Kinds; ++i)
                q->fieldByName(cols[i]).setValue(QVariant::fromValue(m_split.k(i)));
        });
        // The rethrow lets bOKClick's runGuarded see the failure and keep the dialog open.
        throw;
    }
    q->setTransaction(nullptr);
}

void TfPaysBK::bOKClick() {
    m_ui->bOK->setFocus();
    // The dialog closes only after saveSplit committed.
    if (orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] { saveSplit(); })) QDialog::accept();
}

void TfPaysBK::reject() {
    orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] {
        // A failing cancel is reported, and the dialog still closes.
        if (orv::data::Dataset* ds = payments(); ds && ds->isEditing()) ds->cancel();
    });
    QDialog::reject();
}

} // namespace orv::accounting
