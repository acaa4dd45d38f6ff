/*
 * Books a penalty, surcharge and KTS amount for the current declaration through the spPeni
 * statement, in rouble mode 0 or currency mode 1. PrepareRub or PrepareVal must run first: it sets
 * the mode, the captions and the declaration number that the procedure and the picker use. The
 * radio buttons choose client or broker. A broker needs a picked payment order or transfer
 * application before OK is enabled. OK checks every number first. In rouble mode it may write the
 * penalty and surcharge into the first goods line after a yes answer. It then runs the procedure,
 * and the goods write and the procedure share one transaction that is rolled back on any error.
 */
#include "accounting/payments/TfPeni.h"

#include "ui_TfPeni.h"

#include "accounting/UserQuestions.h"
#include "app/AppException.h"
#include "app/AppMessages.h"
#include "app/dm/DmStatements.h"
#include "app/dm/TDM.h"
#include "platform/data/DataError.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"

#include <QDate>
#include <stdexcept>

namespace orv::accounting {

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// The number in a box; 0 for an empty box.
orv::Decimal numberOf(const QLineEdit* box) {
    const QString text = box->text().trimmed();
    // An empty box counts as zero with two decimal places, so optional amounts need no input.
    if (text.isEmpty()) return orv::Decimal(0, 2);
    const std::optional<orv::Decimal> d = orv::Decimal::tryParse(text);
    if (!d)
        throw orv::data::DataError(orv::data::DataError::Kind::Conversion,
                                   QStringLiteral("\"%1\" не является числом").arg(text));
    return *d;
}

// A date typed or returned as text; null for an empty text.
orv::fb::Value dateOf(const QString& text) {
    const QString t = text.trimmed();
    // An empty text gives a null value, so a missing date reaches the procedure as null.
    if (t.isEmpty()) return {};
    const QDate d = QDate::fromString(t, kDateFormat);
    if (!d.isValid())
        throw orv::data::DataError(orv::data::DataError::Kind::Conversion,
                                   QStringLiteral("\"%1\" не является датой").arg(t));
    return d;
}

} // namespace

TfPeni::TfPeni(const PaymentContext& env, QWidget* owner)
    : QDialog(owner), m_env(env), m_ui(std::make_unique<Ui::TfPeni>()) {
    m_ui->setupUi(this);
    for (QLineEdit* amount : {m_ui->edPeni, m_ui->edKTS, m_ui->edDoplata})
        orv::data::setNumberInput(amount, 2);
    connect(m_ui->rbClient, &QRadioButton::clicked, this, [this] { updateStates(); });
    connect(m_ui->rbBroker, &QRadioButton::clicked, this, [this] { updateStates(); });
    connect(m_ui->rbRecalcZP, &QRadioButton::clicked, this,
            orv::app::guarded(this, [this] { updateRecalcCaption(); }));
    connect(m_ui->rbRecalcGTD, &QRadioButton::clicked, this,
            orv::app::guarded(this, [this] { updateRecalcCaption(); }));
    connect(m_ui->bSelect, &QPushButton::clicked, this, orv::app::guarded(this, [this] { bSelectClick(); }));
    connect(m_ui->bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(m_ui->bCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TfPeni::~TfPeni() = default;

QString TfPeni::declaration() const {
    return m_ui->lGTD->text();
}

void TfPeni::PrepareRub() {
    setWindowTitle(QStringLiteral("Добавление рублевого платежа"));
    // m_mode is passed to the procedure as RUB_VAL and selects the picker: 0 for roubles, 1 for
    // currency.
    m_mode = 0;
    m_ui->lDoc->setText(QStringLiteral("Списать с П/П №"));
    const orv::data::Dataset* gtd = m_env.context.lists.qGetGTD;
    // The declaration number is empty when qGetGTD is closed or has no current row.
    m_ui->lGTD->setText(gtd && gtd->isActive() && gtd->recNo() >= 0
                            ? gtd->currentRecord().value(QStringLiteral("ID_GTD")).toString()
                            : QString());
    // The recalculation choice is disabled in rouble mode; PrepareVal does not change it.
    m_ui->rgRecalc->setEnabled(false);
}

void TfPeni::PrepareVal() {
    setWindowTitle(QStringLiteral("Добавление валютного платежа"));
    m_mode = 1;
    m_ui->lDoc->setText(QStringLiteral("Списать с З/П №"));
    const orv::data::Dataset* gtd = m_env.context.lists.qGetGTD;
    m_ui->lGTD->setText(gtd && gtd->isActive() && gtd->recNo() >= 0
                            ? gtd->currentRecord().value(QStringLiteral("ID_GTD")).toString()
                            : QString());
}

void TfPeni::showEvent(QShowEvent* event) {
    updateStates();
    QDialog::showEvent(event);
}

void TfPeni::updateStates() {
    const bool broker = m_ui->rbBroker->isChecked();
    m_ui->lDoc->setEnabled(broker);
    m_ui->bSelect->setEnabled(broker);
    // The client may always confirm. The broker needs a document number, for example after a pick
    // that returned one.
    m_ui->bOK->setEnabled(m_ui->rbClient->isChecked() || (broker && !m_ui->edDoc->text().isEmpty()));
}

void TfPeni::updateRecalcCaption() {
    QString date;
    // The caption shows the picked application's date, or the declaration's GTD_DATE from qGTD;
    // that date stays empty without a current row.
    if (m_ui->rbRecalcZP->isChecked()) {
        date = m_docDate;
    } else {
        const orv::data::Dataset* gtd = m_env.context.lists.qGTD;
        if (gtd && gtd->isActive() && gtd->recNo() >= 0)
            date = gtd->currentRecord().value(QStringLiteral("GTD_DATE")).toDate().toString(kDateFormat);
    }
    m_ui->rgRecalc->setTitle(QStringLiteral("Пересчет на дату ") + date);
}

void TfPeni::bSelectClick() {
    QString number, date;
    if (m_env.pickers) {
        // Currency mode picks a transfer application. Rouble mode picks a payment order filtered
        // by the first five characters of the declaration.
        if (m_mode == 1)
            m_env.pickers->selectZP(number, date);
        else
            m_env.pickers->selectPP(declaration().left(5), number, date);
    }
    m_ui->edDoc->setText(number);
    m_docDate = date;
    updateRecalcCaption();
    updateStates();
}

void TfPeni::putIntoGoods() {
    orv::data::Dataset* goods = m_env.context.lists.qGTDTov;
    if (!goods || !goods->isActive() || goods->isEmpty()) throw std::runtime_error("Нет товаров по ГТД");
    // Only non-empty boxes overwrite the goods columns; an empty box leaves the stored value.
    const bool peni = !m_ui->edPeni->text().trimmed().isEmpty();
    const bool doplata = !m_ui->edDoplata->text().trimmed().isEmpty();
    const orv::Decimal peniValue = numberOf(m_ui->edPeni);
    const orv::Decimal doplataValue = numberOf(m_ui->edDoplata);
    // Only the first goods line receives the amounts.
    goods->first();
    goods->edit();
    try {
        if (peni) goods->fieldByName(QStringLiteral("T_PENI")).setValue(QVariant::fromValue(peniValue));
        if (doplata)
            goods->fieldByName(QStringLiteral("T_DOPLATA")).setValue(QVariant::fromValue(doplataValue));
        goods->post();
    } catch (...) {
        // The edit is cancelled before the error is rethrown, so the goods list is not left in
        // edit.
        if (goods->isEditing()) goods->cancel();
        throw;
    }
}

void TfPeni::runProcedure(orv::fb::Transaction& tx) {
    // Anything other than a checked client radio button counts as the broker.
    const bool broker = !m_ui->rbClient->isChecked();
    orv::fb::Params params{
        {QStringLiteral("RUB_VAL"), m_mode},
        {QStringLiteral("ID_GTD"), declaration()},
        {QStringLiteral("PENI"), numberOf(m_ui->edPeni)},
        {QStringLiteral("DOPLATA"), numberOf(m_ui->edDoplata)},
        {QStringLiteral("KTS"), numberOf(m_ui->edKTS)},
        {QStringLiteral("WHOPAID"), broker ? 0 : 1},
    };
    // The document is passed only for a broker with a document number; otherwise P_NUM and P_DATE
    // are null.
    const bool hasDoc = broker && !m_ui->edDoc->text().isEmpty();
    params.append({QStringLiteral("P_NUM"), hasDoc ? orv::fb::Value(m_ui->edDoc->text()) : orv::fb::Value()});
    params.append({QStringLiteral("P_DATE"), hasDoc ? dateOf(m_docDate) : orv::fb::Value()});
    params.append({QStringLiteral("RECALC"),
                   broker ? orv::fb::Value(m_ui->rbRecalcGTD->isChecked() ? 1 : 0) : orv::fb::Value()});
    bool inInvoice = false;
    if (broker) {
        const orv::data::Dataset* gtd = m_env.context.lists.qGTD;
        // The invoice parameters are filled only for a broker when qGTD's current row has a
        // non-null ID_STAT.
        inInvoice = gtd && gtd->isActive() && gtd->recNo() >= 0 &&
                    !gtd->currentRecord().isNull(QStringLiteral("ID_STAT"));
    }
    params.append(
        {QStringLiteral("BF_NUM"), inInvoice ? orv::fb::Value(m_ui->edBFNum->text()) : orv::fb::Value()});
    // An invalid invoice date throws DataError and stops OK before anything is committed.
    params.append({QStringLiteral("BF_DATE"), inInvoice ? dateOf(m_ui->edBFDate->text()) : orv::fb::Value()});
    params.append({QStringLiteral("BF_NEW"),
                   inInvoice ? orv::fb::Value(m_ui->rbNewBF->isChecked() ? 1 : 0) : orv::fb::Value()});
    // The procedure runs on the caller's transaction, so a later failure rolls it back together
    // with the goods write.
    m_env.context.db->exec(tx, orv::dm::DmStatements::instance().text(QStringLiteral("spPeni")), params);
}

void TfPeni::bOKClick() {
    const bool ok = orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] {
        // Every number is checked before anything is written.
        numberOf(m_ui->edPeni);
        numberOf(m_ui->edDoplata);
        numberOf(m_ui->edKTS);
        // The question is asked only in rouble mode and only when ask is set; otherwise no goods
        // line is written.
        const bool intoGoods = m_mode == 0 && m_env.ask &&
                               m_env.ask->confirmYesNo(QStringLiteral("Занести пени и доплату в товары?"));
        // The goods line and the booking are written together or not at all.
        orv::data::Query* goods =
            intoGoods ? qobject_cast<orv::data::Query*>(m_env.context.lists.qGTDTov) : nullptr;
        orv::fb::TransactionGuard tx(*m_env.context.db);
        // Joining the goods query to the transaction lets its post commit or roll back with the
        // procedure.
        if (goods) goods->setTransaction(&tx.transaction());
        try {
            if (intoGoods) putIntoGoods();
            runProcedure(tx.transaction());
            // The goods query is detached before the commit, as in the failure path.
            if (goods) goods->setTransaction(nullptr);
            tx.commit();
        } catch (...) {
            if (goods) goods->setTransaction(nullptr);
            tx.rollback();
            // The goods list shows again what is stored.
            if (goods)
                orv::app::runGuarded(orv::app::ErrorSender::of(this),
                                     [goods] { goods->reopenKeepBookmark(); });
            throw;
        }
    });
    if (ok) QDialog::accept();
}

void TfPeni::reject() {
    // Closing needs a confirmation when a questions object exists; without one the dialog closes
    // at once.
    if (m_env.context.questions &&
        !m_env.context.questions->ConfirmAction(orv::app::unsavedInputWhat(windowTitle())))
        return;
    QDialog::reject();
}

} // namespace orv::accounting
