/*
 * Edits one row of the virtual-account receipts list through the RecordDialog base, which owns the
 * dataset, the field binding and the OK handling. The constructor binds five columns to editors
 * and makes the two radio buttons write ATTR_PP_PKO. PrepareAdd or PrepareEdit must run before the
 * dialog is shown, because showEvent reads that column of the current row to check one button. OK
 * lets the base save first and reopens the balance list only when the dialog ended accepted.
 */
#include "accounting/payments/TfVirtBillDebit.h"

#include "ui_TfVirtBillDebit.h"

#include "app/AppException.h"
#include "platform/data/Dataset.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/Query.h"

namespace orv::accounting {

namespace {

// The two values ATTR_PP_PKO takes; showEvent compares the field with them exactly, so any other
// stored text leaves both buttons unchecked.
const QString kPP = QStringLiteral("П/П");
const QString kPKO = QStringLiteral("ПКО");

} // namespace

TfVirtBillDebit::TfVirtBillDebit(const PaymentContext& env, QWidget* owner)
    : RecordDialog(env.context, env.context.lists.qVirtBillDebit, QString(), QString(), owner), m_env(env),
      m_ui(std::make_unique<Ui::TfVirtBillDebit>()) {
    m_ui->setupUi(this);
    setHelpContext(57);
    orv::data::FieldBinder* b = binder();
    b->bind(m_ui->edNUM_PP_PKO, QStringLiteral("NUM_PP_PKO"));
    b->bind(m_ui->deDATE_PP_PKO, QStringLiteral("DATE_PP_PKO"));
    b->bind(m_ui->edSUMMA_PP_PKO, QStringLiteral("SUMMA_PP_PKO"));
    b->bind(m_ui->edSTORNO, QStringLiteral("STORNO"));
    b->bind(m_ui->edPRIM, QStringLiteral("PRIM"));
    requireInput(m_ui->edNUM_PP_PKO);
    requireInput(m_ui->deDATE_PP_PKO);
    connect(m_ui->rbPP, &QRadioButton::clicked, this, orv::app::guarded(this, [this] { kindClicked(kPP); }));
    connect(m_ui->rbPKO, &QRadioButton::clicked, this,
            orv::app::guarded(this, [this] { kindClicked(kPKO); }));
    connect(m_ui->bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(m_ui->bCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TfVirtBillDebit::~TfVirtBillDebit() = default;

void TfVirtBillDebit::PrepareAdd() {
    beginAdd(QStringLiteral("Добавление дебитовой операции"));
    orv::data::Dataset* ds = dataset();
    ds->fieldByName(QStringLiteral("ATTR_PP_PKO")).setValue(kPP);
    const orv::data::Dataset* org = m_env.context.lists.qOrganiz;
    // The organisation is copied only when its list is open and positioned on a row; otherwise
    // ID_ORGANIZ keeps whatever beginAdd gave it.
    if (org && org->isActive() && org->recNo() >= 0)
        ds->fieldByName(QStringLiteral("ID_ORGANIZ"))
            .setValue(org->currentRecord().value(QStringLiteral("ID_ORGANIZ")));
}

void TfVirtBillDebit::PrepareEdit() {
    beginEdit(QStringLiteral("Редактирование дебитовой операции"));
}

void TfVirtBillDebit::showEvent(QShowEvent* event) {
    const QString kind = dataset()->fieldByName(QStringLiteral("ATTR_PP_PKO")).asString();
    m_ui->rbPP->setChecked(kind == kPP);
    m_ui->rbPKO->setChecked(kind == kPKO);
    RecordDialog::showEvent(event);
}

void TfVirtBillDebit::kindClicked(const QString& kind) {
    orv::data::Dataset* ds = dataset();
    // Puts a row that is only being browsed into edit state first, so a click on it still records
    // the kind.
    if (!ds->isEditing()) ds->edit();
    ds->fieldByName(QStringLiteral("ATTR_PP_PKO")).setValue(kind);
}

void TfVirtBillDebit::bOKClick() {
    RecordDialog::bOKClick();
    // Only an accepted dialog refreshes the balance; any other result returns here without
    // touching it.
    if (result() != QDialog::Accepted) return;
    // The balance shown on the virtual-account page takes the new receipt.
    orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] {
        if (orv::data::Dataset* vb = m_env.context.lists.qOrganizVB) {
            vb->close();
            vb->open();
        }
    });
}

} // namespace orv::accounting
