/*
 * Shows two queries slaved to context.qUchCardScroll, each through its own TableModel and grid.
 * m_trans holds the editable stage rows of UCHCARD_TRANS, and m_usl holds the read-only services
 * from V_USL_STOR_ORG. Pop-up actions on the stage grid open TfUchCardTrans or TfPayStOrg modally
 * and re-read the affected query after OK. The two checkboxes act as a pair that switches m_usl
 * between all services of the card and those of the current stage's organisation. The stage
 * query's afterScroll keeps the organisation checkbox's caption in step. FormCreate opens both
 * queries at the end of the constructor, and the destructor's FormDestroy closes whichever are
 * open.
 */
#include "accounting/storage/TfUchCardTransGrid.h"

#include "ui_TfUchCardTransGrid.h"

#include "accounting/UserQuestions.h"
#include "accounting/rates/CrossRate.h"
#include "accounting/storage/TfPayStOrg.h"
#include "accounting/storage/TfUchCardTrans.h"
#include "app/AppException.h"
#include "app/AppMessages.h"
#include "app/HelpViewer.h"
#include "app/dm/LoadSession.h"
#include "app/dm/TDM.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"

#include <QAction>
#include <QShortcut>

namespace orv::accounting {

namespace {

using orv::data::FieldType;

const QString kServicesOfCard = QStringLiteral("SELECT * FROM V_USL_STOR_ORG WHERE ID_UCHCARD=:ID_UchCard");
// Appended to kServicesOfCard only while the organisation checkbox is checked; its :ID_STORG is
// set in servicesChoiceChanged.
const QString kOfOrganiz = QStringLiteral(" AND ID_STOR_ORGANIZ=:ID_STORG");

// Sets each field's title, then the visible columns in the order listed.
void titles(orv::data::TableModel* m, const QList<QPair<QString, QString>>& columns) {
    QStringList names;
    for (const auto& [field, title] : columns) {
        names << field;
        m->setColumnTitle(field, title);
    }
    m->setColumns(names);
}

} // namespace

TfUchCardTransGrid::TfUchCardTransGrid(const StorageContext& context, QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfUchCardTransGrid>()), m_context(context) {
    m_ui->setupUi(this);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // The same help topic the stage dialog sets for itself.
    connect(f1, &QShortcut::activated, this, [] { orv::app::showHelpContext(55); });

    m_trans = new orv::data::Query(
        context.db(), QStringLiteral("SELECT * FROM UCHCARD_TRANS WHERE ID_UCHCARD = :ID_UchCard"), this);
    m_trans->setObjectName(QStringLiteral("qUchCardTrans"));
    m_trans->setKeyFields(QStringLiteral("ID"));
    // The key and update table let edits and deletions made through this query go back to
    // UCHCARD_TRANS rows by ID.
    m_trans->setUpdateTable(QStringLiteral("UCHCARD_TRANS"), QStringLiteral("ID"));
    m_trans->setMaster(context.qUchCardScroll);
    const RecordLists& l = context.lists();
    // The Org name also supplies the organisation checkbox's caption; without the lookup query the
    // field is absent and that caption ends in an empty name.
    if (l.qStOrgNameLookup)
        m_trans->addLookupField(QStringLiteral("Org"), FieldType::Text, l.qStOrgNameLookup,
                                QStringLiteral("ID_STOR_ORGANIZ"), QStringLiteral("ID_STOR_ORGANIZ"),
                                QStringLiteral("NAME_STOR_ORGANIZ"), 100);
    if (l.qStOrgUslLookup)
        m_trans->addLookupField(QStringLiteral("Oper"), FieldType::Text, l.qStOrgUslLookup,
                                QStringLiteral("ID_POSSIB_USL"), QStringLiteral("ID_POSSIB_USL"),
                                QStringLiteral("NAME_POSSIB_USL"), 100);
    m_usl = new orv::data::Query(context.db(), kServicesOfCard, this);
    m_usl->setObjectName(QStringLiteral("qUchUsl"));
    // A view row is identified by organisation, invoice number and invoice date together.
    m_usl->setKeyFields(QStringLiteral("ID_STOR_ORGANIZ;NUM_BF_STORG;DATE_BF_STORG"));
    m_usl->setReadOnly(true);
    m_usl->setMaster(context.qUchCardScroll);

    m_transModel = new orv::data::TableModel(m_trans, this);
    titles(m_transModel, {{QStringLiteral("ID_UCHCARD"), QStringLiteral("№ УК")},
                          {QStringLiteral("DATA"), QStringLiteral("Дата")},
                          {QStringLiteral("Oper"), QStringLiteral("Операция передвижения")},
                          {QStringLiteral("Org"), QStringLiteral("Организация")},
                          {QStringLiteral("STAVKA"), QStringLiteral("Ставка")},
                          {QStringLiteral("KODVAL"), QStringLiteral("Код валюты")},
                          {QStringLiteral("TR_DOC_NUM"), QStringLiteral("№ трансп. документа")},
                          {QStringLiteral("TR_CAR_NUM"), QStringLiteral("№ трансп. средства")},
                          {QStringLiteral("PRIM"), QStringLiteral("Примечание")}});
    m_uslModel = new orv::data::TableModel(m_usl, this);
    titles(m_uslModel, {{QStringLiteral("NUM_BF_STORG"), QStringLiteral("Номер счета фактуры")},
                        {QStringLiteral("DATE_BF_STORG"), QStringLiteral("Дата счета фактуры")},
                        {QStringLiteral("SUMMA_BF_STORG"), QStringLiteral("Сумма")},
                        {QStringLiteral("NAME_STOR_ORGANIZ"), QStringLiteral("Организация")},
                        {QStringLiteral("NAME_POSSIB_USL"), QStringLiteral("Услуга")}});
    // The handler ignores its argument and reports std::current_exception(), so it only works when
    // called while the exception is being handled.
    const auto report = [this](const std::exception&) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(this), std::current_exception());
    };
    for (orv::data::TableModel* m : {m_transModel, m_uslModel})
        m->setErrorHandler(report);
    m_ui->grUchCardTrans->setModel(m_transModel);
    m_transModel->attachView(m_ui->grUchCardTrans);
    m_ui->grUchUsl->setModel(m_uslModel);
    m_uslModel->attachView(m_ui->grUchUsl);

    using orv::app::guarded;
    connect(m_trans, &orv::data::Dataset::afterScroll, this, [this] { qUchCardTransAfterScroll(); });
    // The shortcuts are scoped to the stage grid, so Insert, Return and Delete act only while it
    // has focus. Each handler is wrapped by guarded with the grid as its sender.
    const auto action = [this](const QString& text, const QKeySequence& key, std::function<void()> run) {
        auto* a = new QAction(text, m_ui->grUchCardTrans);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetShortcut);
        }
        connect(a, &QAction::triggered, this, guarded(m_ui->grUchCardTrans, std::move(run)));
        m_ui->grUchCardTrans->addAction(a);
    };
    action(QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert), [this] { pmUchCardTransAddClick(); });
    action(QStringLiteral("Редактировать"), QKeySequence(Qt::Key_Return),
           [this] { pmUchCardTransEditClick(); });
    action(QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete), [this] { pmUchCardTransDelClick(); });
    action(QStringLiteral("Обновить"), QKeySequence(Qt::CTRL | Qt::Key_R),
           [this] { m_trans->reopenKeepBookmark(); });
    // An empty key sequence skips the shortcut, so this action is reached only through the menu.
    action(QStringLiteral("Оформить услугу"), QKeySequence(), [this] { pmUchCardTransUslClick(); });
    connect(m_ui->BitCheckBoxUslUK, &QCheckBox::clicked, this,
            guarded(m_ui->BitCheckBoxUslUK, [this] { BitCheckBoxUslUKClick(); }));
    connect(m_ui->BitCheckBoxUslOrg, &QCheckBox::clicked, this,
            guarded(m_ui->BitCheckBoxUslOrg, [this] { BitCheckBoxUslOrgClick(); }));
    connect(m_ui->bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Runs last so both models are attached and the afterScroll connection exists before the
    // queries open.
    FormCreate();
}

TfUchCardTransGrid::~TfUchCardTransGrid() {
    FormDestroy();
}

void TfUchCardTransGrid::FormCreate() {
    orv::dm::TDM::OpenStartupDataSet(*m_trans, false, false);
    orv::dm::TDM::OpenStartupDataSet(*m_usl, false, false);
    // Sets the caption for whatever row the freshly opened list stands on.
    qUchCardTransAfterScroll();
}

void TfUchCardTransGrid::FormDestroy() {
    for (orv::data::Query* q : {m_trans, m_usl})
        if (q->isActive()) q->close();
}

void TfUchCardTransGrid::qUchCardTransAfterScroll() {
    QString name;
    // With a closed or empty stage list the caption is just "Услуги ".
    if (m_trans->isActive() && m_trans->recNo() >= 0)
        name = m_trans->currentRecord().value(QStringLiteral("Org")).toString();
    m_ui->BitCheckBoxUslOrg->setText(QStringLiteral("Услуги ") + name);
}

void TfUchCardTransGrid::BitCheckBoxUslUKClick() {
    // A click on either box leaves the two opposite: unchecking UK checks Org and vice versa, so
    // they work as a two-way switch.
    m_ui->BitCheckBoxUslOrg->setChecked(!m_ui->BitCheckBoxUslUK->isChecked());
    servicesChoiceChanged();
}

void TfUchCardTransGrid::BitCheckBoxUslOrgClick() {
    m_ui->BitCheckBoxUslUK->setChecked(!m_ui->BitCheckBoxUslOrg->isChecked());
    servicesChoiceChanged();
}

void TfUchCardTransGrid::servicesChoiceChanged() {
    const bool ofOrganiz = m_ui->BitCheckBoxUslOrg->isChecked();
    // The SQL is replaced on every switch; in the all-services form :ID_STORG is absent and is not
    // set.
    m_usl->setSql(ofOrganiz ? kServicesOfCard + kOfOrganiz : kServicesOfCard);
    if (ofOrganiz) {
        // A stage without an organisation shows no service.
        QVariant org;
        // With no current stage row, org also stays null and takes the -1 below.
        if (m_trans->isActive() && m_trans->recNo() >= 0)
            org = m_trans->currentRecord().value(QStringLiteral("ID_STOR_ORGANIZ"));
        m_usl->setParam(QStringLiteral("ID_STORG"), org.isNull() ? -1 : org.toInt());
    }
    // Reopening applies the new SQL and parameter.
    m_usl->open();
}

void TfUchCardTransGrid::afterStageDialog(bool ok) {
    if (!ok) return;
    // After OK the current row is the one the dialog worked on, so its ID is taken for relocating.
    // For a new stage this is the key that takeKey gave it.
    const QVariant id = m_trans->isActive() && m_trans->recNo() >= 0
                            ? m_trans->currentRecord().value(QStringLiteral("ID"))
                            : QVariant();
    // Without an ID to find, the list is simply re-read from its start.
    if (id.isNull())
        m_trans->reopen();
    else
        m_trans->reopenAndLocate(QStringLiteral("ID"), id);
}

void TfUchCardTransGrid::pmUchCardTransAddClick() {
    // The dialog is on the stack with this window as both its grid and its owner, and it goes away
    // when the handler returns.
    TfUchCardTrans dialog(*this, this);
    dialog.PrepareAdd();
    afterStageDialog(dialog.exec() == QDialog::Accepted);
}

void TfUchCardTransGrid::pmUchCardTransEditClick() {
    // Return on a closed or empty list adds a stage instead of editing nothing.
    if (!m_trans->isActive() || m_trans->isEmpty()) return pmUchCardTransAddClick();
    TfUchCardTrans dialog(*this, this);
    dialog.PrepareEdit();
    afterStageDialog(dialog.exec() == QDialog::Accepted);
}

void TfUchCardTransGrid::pmUchCardTransDelClick() {
    if (!m_trans->isActive() || m_trans->isEmpty()) return;
    // With no questions object the stage is deleted without confirmation.
    if (UserQuestions* q = m_context.record.questions;
        q && !q->ConfirmAction(orv::app::deletionWhat(QStringLiteral("текущий этап перевозки"))))
        return;
    m_trans->deleteRecord();
}

void TfUchCardTransGrid::pmUchCardTransUslClick() {
    if (!m_trans->isActive() || m_trans->recNo() < 0) return;
    // The stage's values are copied before the service dialog opens, so the sum and IDs come from
    // the row current at the click.
    const orv::data::Record stage = m_trans->currentRecord();
    TfPayStOrg dialog(m_context, this);
    dialog.PrepareAdd();
    // The sum is the stage's rate in roubles at today's rate of its currency (an empty currency
    // is roubles). With no rate the error is raised here; the dialog's destruction then cancels
    // the appended service.
    const QDateTime now = QDateTime::currentDateTime();
    const QVariant stavka = stage.value(QStringLiteral("STAVKA"));
    orv::load::LoadSession session(*m_context.db());
    const orv::Decimal rate = orv::load::GetCrossRate(
        session, stage.value(QStringLiteral("KODVAL")).toString(), QString(), now.date());
    // Example: STAVKA 150 with a cross rate of 90 gives SUMMA_BF_STORG 13500.
    const orv::Decimal sum = (stavka.isNull() ? orv::Decimal() : orv::data::decimalOf(stavka)) * rate;
    orv::data::Dataset* service = dialog.dataset();
    // The organisation and service IDs go into the service as text, and null stays null.
    const auto asText = [](const QVariant& v) { return v.isNull() ? QVariant() : QVariant(v.toString()); };
    service->fieldByName(QStringLiteral("ID_STOR_ORGANIZ"))
        .setValue(asText(stage.value(QStringLiteral("ID_STOR_ORGANIZ"))));
    service->fieldByName(QStringLiteral("ID_POSSIB_USL"))
        .setValue(asText(stage.value(QStringLiteral("ID_POSSIB_USL"))));
    service->fieldByName(QStringLiteral("DATE_BF_STORG")).setValue(now);
    service->fieldByName(QStringLiteral("SUMMA_BF_STORG")).setValue(orv::data::toVariant(sum));
    // On cancel neither list is re-read.
    if (dialog.exec() != QDialog::Accepted) return;
    m_usl->reopen();
    // qStorOrg is re-read too, when the context has it, so the new service shows wherever that
    // list is used.
    if (m_context.lists().qStorOrg) m_context.lists().qStorOrg->reopen();
}

bool ShowUchCardTransGrid(const StorageContext& context, QWidget* owner) {
    // The window lives on the stack, and its destructor closes both queries once this function
    // returns.
    TfUchCardTransGrid window(context, owner);
    if (window.exec() != QDialog::Accepted) return false;
    // On OK the stage list is read again before the window goes.
    if (window.qUchCardTrans()->isActive()) window.qUchCardTrans()->reopen();
    return true;
}

} // namespace orv::accounting
