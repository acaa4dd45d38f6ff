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

const QStringList kCheckedAmounts{QStringLiteral("V_TAMPROC"),   QStringLiteral("V_IMPPOSHL"),
                                  QStringLiteral("V_AKCIZ"),     QStringLiteral("V_NDS"),
                                  QStringLiteral("V_SPECPOSHL"), QStringLiteral("V_DOP3")};

} // namespace

TfPayVal::TfPayVal(const PaymentContext& env, QWidget* owner)
    : RecordDialog(env.context, env.context.lists.qPayVal, QStringLiteral("ID_VPAY"),
                   QStringLiteral("PAY_VALUTE"), owner),
      m_env(env), m_ui(std::make_unique<Ui::TfPayVal>()) {
    m_ui->setupUi(this);
    setFocusErrorColumn(false);
    orv::data::FieldBinder* b = binder();
    b->bind(m_ui->cbV_WHOPAID, QStringLiteral("V_WHOPAID"), 1, 0);
    b->bind(m_ui->edZP_NUMBER, QStringLiteral("ZP_NUMBER"));
    b->bind(m_ui->lZP_DATE, QStringLiteral("ZP_DATE"));
    const std::pair<QLineEdit*, const char*> amounts[] = {
        {m_ui->edV_TAMPROC, "V_TAMPROC"}, {m_ui->edV_IMPPOSHL, "V_IMPPOSHL"},
        {m_ui->edV_AKCIZ, "V_AKCIZ"},     {m_ui->edV_NDS, "V_NDS"},
        {m_ui->edV_DOP3, "V_DOP3"},       {m_ui->edV_SPECPOSHL, "V_SPECPOSHL"},
    };
    for (const auto& [edit, field] : amounts)
        b->bind(edit, QString::fromLatin1(field));
    m_ui->cbTK->setChecked(false);
    connect(m_ui->bSelZP, &QPushButton::clicked, this, orv::app::guarded(this, [this] { bSelZPClick(); }));
    connect(m_ui->bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(m_ui->bCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TfPayVal::~TfPayVal() = default;

void TfPayVal::PrepareAdd() {
    beginAdd(QStringLiteral("Добавление валютного платежа"));
    orv::data::Dataset* ds = dataset();
    const orv::data::Dataset* gtd = m_env.context.lists.qGetGTD;
    if (gtd && gtd->isActive() && gtd->recNo() >= 0)
        ds->fieldByName(QStringLiteral("ID_GTD"))
            .setValue(gtd->currentRecord().value(QStringLiteral("ID_GTD")));
    ds->fieldByName(QStringLiteral("V_WHOPAID")).setValue(0);
}

void TfPayVal::PrepareEdit() {
    beginEdit(QStringLiteral("Редактирование валютного платежа"));
}

void TfPayVal::bSelZPClick() {
    orv::data::Dataset* ds = dataset();
    QString number, date;
    if (m_env.pickers) m_env.pickers->selectZP(number, date);
    if (!number.isEmpty() && ds->isEditing()) {
        ds->fieldByName(QStringLiteral("ZP_NUMBER")).setValue(number);
        ds->fieldByName(QStringLiteral("ZP_DATE"))
            .setValue(QDate::fromString(date, QStringLiteral("dd.MM.yyyy")));
    }
}

void TfPayVal::bOKClick() {
    m_ui->bOK->setFocus();
    const bool ok = orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] {
        orv::data::Dataset* ds = dataset();
        if (!ds->isEditing()) return;
        binder()->flush();
        takeKey();
        const bool broker = ds->fieldByName(QStringLiteral("V_WHOPAID")).asInteger() == 0;
        // A stored payment being changed gives its own amounts back to the balance first.
        const QVariant stored = ds->state() == orv::data::DatasetState::Edit
                                    ? ds->fieldByName(QStringLiteral("ID_VPAY")).value()
                                    : QVariant();
        if (broker)
            CheckValShortfall(
                m_env, ds->fieldByName(QStringLiteral("ID_GTD")).asString(), AmountsOf(*ds, kCheckedAmounts),
                [](const orv::Decimal& x) { return orv::Round2(x); }, stored);
        if (broker && m_ui->cbTK->isChecked() &&
            ds->fieldByName(QStringLiteral("ZP_NUMBER")).asString().isEmpty())
            PostWithCardPayment(m_env, orv::dm::CardPaymentKind::ZP);
        else
            ds->post();
    });
    if (ok) QDialog::accept();
}

} // namespace orv::accounting
