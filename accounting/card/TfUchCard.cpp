/*
 * Editor of one accounting card, the current row of qUchCard. It binds the card's fields and
 * lookup boxes, shows the contract of qDogovor and the data module's warehouse operations and
 * codes, and holds a code catalogue of its own. FormCreate runs once from the constructor,
 * FormActivate runs on each show and after every sub-dialog, and done stores the warehouse grid's
 * layout. Commands adding rows tied to the card's number first call saveNewCardFirst, which posts
 * a new card and finds it again. Posting calls takeKey, which may generate the number.
 */
#include "accounting/card/TfUchCard.h"

#include "ui_TfUchCard.h"

#include "accounting/FieldsDefaults.h"
#include "accounting/KeyProcedures.h"
#include "accounting/UserQuestions.h"
#include "accounting/card/CardRules.h"
#include "accounting/card/CardStatements.h"
#include "accounting/card/TfUCSklad.h"
#include "accounting/card/TfUCardAdd.h"
#include "app/AppException.h"
#include "app/AppMessages.h"
#include "app/DBErrors.h"
#include "app/TfmCore.h"
#include "app/dm/TDM.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"
#include "platform/settings/SettingsIni.h"

#include <QAction>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <stdexcept>

namespace orv::card {

namespace {

using orv::accounting::DialogMode;
using orv::data::Dataset;
using orv::data::DatasetState;

const QString kNumber = QStringLiteral("ID_UCHCARD");
// These two fields identify a warehouse operation; they are used to find it again after the
// operations list changes.
const QString kSkladKeys = QStringLiteral("ID_UCHCARD;OPERDATETIME");

// False for a null, closed or empty dataset.
bool hasRows(const Dataset* ds) {
    return ds && ds->isActive() && !ds->isEmpty();
}

// Gives a null value when there is no dataset, when it is closed or when it has no current row, so
// callers then read an empty number through textOf.
QVariant currentValue(const Dataset* ds, const QString& field) {
    if (!ds || !ds->isActive() || ds->recNo() < 0) return {};
    return ds->currentRecord().value(field);
}

QString textOf(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

// Read-only grid with one selected row at a time; the columns come as field and title pairs in
// display order.
void setupGrid(QTableView* grid, Dataset* list, const QList<QPair<QString, QString>>& columns) {
    auto* model = new orv::data::TableModel(list, grid);
    QStringList names;
    for (const auto& [field, title] : columns)
        names << field;
    model->setColumns(names);
    for (const auto& [field, title] : columns)
        model->setColumnTitle(field, title);
    model->setErrorHandler([grid](const std::exception&) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(grid), std::current_exception());
    });
    model->attachView(grid);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
}

} // namespace

// The dataset edited is lists.qUchCard. No key field or generator name is passed, since takeKey
// supplies the number.
TfUchCard::TfUchCard(const CardContext& context, QWidget* owner)
    : RecordDialog(context.record, context.record.lists.qUchCard, QString(), QString(), owner),
      m_ui(std::make_unique<Ui::TfUchCard>()), m_card(context) {
    m_ui->setupUi(this);
    setHelpContext(52);
    orv::dm::TDM* dm = m_card.dm;
    const orv::accounting::RecordLists& l = m_card.record.lists;

    orv::data::FieldBinder* b = binder();
    const std::pair<QLineEdit*, const char*> edits[] = {
        {m_ui->edID_UCHCARD, "ID_UCHCARD"}, {m_ui->edNUM_POST, "NUM_POST"},
        {m_ui->edWEIGTH, "WEIGTH"},         {m_ui->edPLACES, "PLACES"},
        {m_ui->edCARNET, "CARNET"},         {m_ui->edVTT, "VTT"},
        {m_ui->edTRANSP_DOC, "TRANSP_DOC"}, {m_ui->edTRANSP_SRED, "TRANSP_SRED"},
        {m_ui->edTRANSP_COL, "TRANSP_COL"}, {m_ui->edINVOICE, "INVOICE"},
        {m_ui->edNUM_KD, "NUM_KD"},         {m_ui->edSURNAME, "SURNAME"},
        {m_ui->edADDR_DOST, "ADDR_DOST"},   {m_ui->cbREZIM->lineEdit(), "REZIM"},
    };
    // REZIM is bound through the combo box's line edit, so typed text goes straight into the
    // field.
    for (const auto& [edit, field] : edits)
        b->bind(edit, QString::fromLatin1(field));
    b->bind(m_ui->deUCHCARD_DATE, QStringLiteral("UCHCARD_DATE"));
    // The date reads with the line it stands on ("Учетная карточка № ... от ..."): the label
    // beside it alone says too little.
    m_ui->deUCHCARD_DATE->setProperty("caption", QStringLiteral("Учетная карточка от"));
    b->bind(m_ui->deUCHCARD_OUT, QStringLiteral("UCHCARD_OUT"));
    b->bind(m_ui->cbARCHIVED, QStringLiteral("ARCHIVED"), 1, 0);
    b->bind(m_ui->mADDITIONAL, QStringLiteral("ADDITIONAL"));
    // Without the data module the sender and carrier boxes stay unbound; the recipient box needs
    // only the organisation lookup list.
    if (dm) {
        b->bindLookup(m_ui->cbGRUZ_FROM, QStringLiteral("GRUZ_FROM"), dm->tOtpravit,
                      QStringLiteral("GRUZ_FROM"), QStringLiteral("NAME_OTPR"));
        b->bindLookup(m_ui->cbPEREVOZ, QStringLiteral("PEREVOZ"), dm->tPerevoz, QStringLiteral("ID_PEREVOZ"),
                      QStringLiteral("NAME_PEREVOZ"));
    }
    if (l.qOrganizLookup)
        b->bindLookup(m_ui->cbGRUZ_TO, QStringLiteral("GRUZ_TO"), l.qOrganizLookup,
                      QStringLiteral("ID_ORGANIZ"), QStringLiteral("NAME_ORGANIZ"));
    // A mode chosen from the list is written like a typed one.
    connect(m_ui->cbREZIM, &QComboBox::textActivated, this,
            orv::app::guarded(m_ui->cbREZIM, [this](const QString& text) {
                // The row is put into editing when it is only browsing, so that the field can take
                // the chosen text.
                Dataset* ds = dataset();
                if (!ds->isEditing()) ds->edit();
                ds->fieldByName(QStringLiteral("REZIM")).setValue(text);
            }));

    // The contract of the navigation chain.
    if (l.qDogovor) {
        // A second binder on qDogovor only shows the contract's number and organisation in two
        // labels.
        m_contractBinder = new orv::data::FieldBinder(l.qDogovor, this);
        m_contractBinder->bind(m_ui->lNUM_DOG, QStringLiteral("NUM_DOG"));
        m_contractBinder->bind(m_ui->lNAME_ORGANIZ, QStringLiteral("NAME_ORGANIZ"));
    }

    if (dm) {
        setupGrid(m_ui->grSklad, dm->qTovSklad,
                  {{QStringLiteral("OPERDATETIME"), QStringLiteral("Дата и время")},
                   {QStringLiteral("SVX_SQ"), QStringLiteral("СВХ")},
                   {QStringLiteral("TSK_SQ"), QStringLiteral("ТСК")},
                   {QStringLiteral("SSK_SQ"), QStringLiteral("ССК")}});
        setupGrid(m_ui->grUchCardCodes, dm->qUchCardCodes,
                  {{QStringLiteral("NAME"), QStringLiteral("Название")},
                   {QStringLiteral("DATA"), QStringLiteral("Время вставки кода")}});
        m_ui->grSklad->setColumnWidth(0, 130);
        m_ui->grUchCardCodes->setColumnWidth(0, 220);
        // Only the warehouse grid keeps its layout; FormActivate and done read and write it.
        orv::app::keepGridLayout(m_ui->grSklad);
    }

    // The menu starts empty; pmGroupPopup fills it each time it opens.
    m_groupMenu = new QMenu(this);
    m_groupMenu->setObjectName(QStringLiteral("pmGroup"));
    m_ui->bGroups->setMenu(m_groupMenu);
    connectCommands();
    // FormCreate runs before the caller's PrepareAdd or PrepareEdit, so it sees the card that is
    // current at that moment.
    FormCreate();
}

TfUchCard::~TfUchCard() = default;

void TfUchCard::connectCommands() {
    using orv::app::guarded;
    connectButtons(m_ui->bOK, m_ui->bCancel);
    // Connects a button to a member handler, wrapped by guarded together with that button.
    const auto on = [this](QAbstractButton* button, void (TfUchCard::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                guarded(button, [this, handler] { (this->*handler)(); }));
    };
    on(m_ui->siOtprAdd, &TfUchCard::siOtprAddClick);
    on(m_ui->siOtprEdit, &TfUchCard::siOtprEditClick);
    on(m_ui->siOtprDel, &TfUchCard::siOtprDelClick);
    on(m_ui->siPerevozAdd, &TfUchCard::siPerevozAddClick);
    on(m_ui->siPerevozEdit, &TfUchCard::siPerevozEditClick);
    on(m_ui->siPerevozDel, &TfUchCard::siPerevozDelClick);
    on(m_ui->siSkladAdd, &TfUchCard::siSkladAddClick);
    on(m_ui->siSkladEdit, &TfUchCard::siSkladEditClick);
    on(m_ui->siSkladDel, &TfUchCard::siSkladDelClick);
    on(m_ui->bUsl, &TfUchCard::bUslClick);
    on(m_ui->RxSpeedButton1, &TfUchCard::RxSpeedButton1Click);
    on(m_ui->RxSpeedButtonTrans, &TfUchCard::RxSpeedButtonTransClick);
    on(m_ui->bEditAdditions, &TfUchCard::bEditAdditions);
    on(m_ui->siAddCode, &TfUchCard::siAddCodeClick);
    on(m_ui->siRemoveCode, &TfUchCard::siRemoveCodeClick);
    on(m_ui->BitBtnCloseDogovor, &TfUchCard::BitBtnCloseDogovorClick);

    // The warehouse grid's pop-up menu; a double click edits.
    QTableView* grid = m_ui->grSklad;
    const auto gridAction = [this, grid](const QString& text, const QKeySequence& key,
                                         void (TfUchCard::*handler)()) {
        auto* a = new QAction(text, grid);
        a->setShortcut(key);
        // WidgetShortcut lets the keys act only while the grid has focus, so Insert, Return and
        // Delete in other boxes leave the operations alone.
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, guarded(grid, [this, handler] { (this->*handler)(); }));
        grid->addAction(a);
        return a;
    };
    auto* skladMenu = new QMenu(grid);
    skladMenu->setObjectName(QStringLiteral("pmSklad"));
    skladMenu->addAction(
        gridAction(QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert), &TfUchCard::siSkladAddClick));
    skladMenu->addAction(gridAction(QStringLiteral("Редактировать"), QKeySequence(Qt::Key_Return),
                                    &TfUchCard::siSkladEditClick));
    skladMenu->addAction(
        gridAction(QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete), &TfUchCard::siSkladDelClick));
    // Keypad Enter edits as well; its action stays out of the menu but is still added to the grid.
    gridAction(QString(), QKeySequence(Qt::Key_Enter), &TfUchCard::siSkladEditClick);
    connect(grid, &QWidget::customContextMenuRequested, skladMenu,
            [grid, skladMenu](const QPoint& pos) { skladMenu->popup(grid->viewport()->mapToGlobal(pos)); });
    connect(grid, &QAbstractItemView::doubleClicked, this,
            guarded(grid, [this](const QModelIndex&) { siSkladEditClick(); }));

    // The code groups: the button's menu, also the pop-up menu of the notes.
    connect(m_groupMenu, &QMenu::aboutToShow, this, guarded(m_groupMenu, [this] { pmGroupPopup(); }));
    // The notes group box opens the same menu as the button, at the clicked point.
    connect(m_ui->gbNotes, &QWidget::customContextMenuRequested, m_groupMenu,
            [this](const QPoint& pos) { m_groupMenu->popup(m_ui->gbNotes->mapToGlobal(pos)); });
}

// ---------------------------------------------------------------- creation and activation

void TfUchCard::FormCreate() {
    // "Закрыть договор": only for an open contract all of whose other cards are released and
    // archived (looked at for the card current before the prepare operation).
    m_ui->BitBtnCloseDogovor->setVisible(true);
    const Dataset* cards = dataset();
    const QString number = textOf(currentValue(cards, kNumber));
    if (!number.isEmpty() && m_card.record.db)
        m_ui->BitBtnCloseDogovor->setVisible(
            CloseContractOffered(*m_card.record.db, currentValue(cards, QStringLiteral("ID_DOG")), number));

    // The editor's own code catalogue.
    if (m_card.record.db) {
        // The catalogue exists only with a database; without it the group filter does nothing.
        m_tUchCardCode = new orv::data::Query(m_card.record.db,
                                              QStringLiteral("SELECT * FROM ZZUCTYPE ORDER BY NAME"), this);
        m_tUchCardCode->setObjectName(QStringLiteral("tUchCardCode"));
        m_tUchCardCode->setKeyFields(QStringLiteral("ID"));
        m_tUchCardCode->setReadOnly(true);
        // Each dataSetChanged of the catalogue refills the code box.
        connect(m_tUchCardCode, &Dataset::dataSetChanged, this, [this] { fillCodeBox(); });
        orv::dm::TDM::OpenStartupDataSet(*m_tUchCardCode, false, true);
        // The box is also filled directly after the open.
        fillCodeBox();
    }

    // The transport history button appears only when the database has the table UCHCARD_TRANS.
    m_ui->RxSpeedButtonTrans->setVisible(m_card.dm &&
                                         m_card.dm->TableExists(QStringLiteral("UCHCARD_TRANS")));
}

QString TfUchCard::gridsSection() const {
    return orv::SettingsIni::sectionOf(orv::cfg::Grids::Layouts, QStringLiteral("TfUchCard.grSklad"));
}

// Restores the warehouse grid's layout when EnvirRestSave is set and the section has lines.
// Without settings the number counts as generated: the number box is read-only and focus goes to
// the date. Otherwise focus goes to the number box.
void TfUchCard::FormActivate() {
    orv::SettingsIni* settings = m_card.record.settings;
    if (settings && settings->readBool(orv::cfg::Settings::EnvirRestSave)) {
        QStringList lines;
        settings->readSectionValues(gridsSection(), lines);
        if (!lines.isEmpty()) orv::app::setGridLayout(m_ui->grSklad, lines);
    }
    const bool generated = !settings || settings->readBool(orv::cfg::Settings::GenerateUchCard);
    m_ui->edID_UCHCARD->setReadOnly(generated);
    if (generated)
        m_ui->deUCHCARD_DATE->setFocus();
    else
        m_ui->edID_UCHCARD->setFocus();
}

// Only shows made by the application run FormActivate; a spontaneous one from the window system,
// such as a restore from minimised, reapplies neither layout nor focus.
void TfUchCard::showEvent(QShowEvent* event) {
    RecordDialog::showEvent(event);
    if (!event->spontaneous()) FormActivate();
}

void TfUchCard::done(int result) {
    orv::SettingsIni* settings = m_card.record.settings;
    if (settings && settings->readBool(orv::cfg::Settings::EnvirRestSave) &&
        orv::app::gridHasLayout(m_ui->grSklad)) {
        const QString section = gridsSection();
        // The section is erased first so keys of an earlier layout don't remain. Each line is
        // split at its first '=', so a=b=c gives key a and value b=c.
        settings->eraseSection(section);
        for (const QString& line : orv::app::gridLayoutLines(m_ui->grSklad)) {
            const int eq = line.indexOf(QLatin1Char('='));
            settings->writeString(section, line.left(eq), line.mid(eq + 1));
        }
    }
    RecordDialog::done(result);
}

// ---------------------------------------------------------------- prepare

void TfUchCard::PrepareAdd() {
    beginAdd(QStringLiteral("Добавление учетной карточки"));
    Dataset* ds = dataset();
    // The new card takes the contract of qDogovor's current row, or a null one when there is none,
    // and starts outside the archive. The UCHCARD defaults from settings are applied after these
    // two values.
    ds->fieldByName(QStringLiteral("ID_DOG"))
        .setValue(currentValue(m_card.record.lists.qDogovor, QStringLiteral("ID_DOG")));
    ds->fieldByName(QStringLiteral("ARCHIVED")).setValue(0);
    if (m_card.record.settings)
        orv::accounting::ApplyFieldsDefaults(*ds, *m_card.record.settings, QStringLiteral("UCHCARD"));
    keepPreparedValues();
}

void TfUchCard::PrepareEdit() {
    beginEdit(QStringLiteral("Редактирование учетной карточки"));
}

// ---------------------------------------------------------------- saving

void TfUchCard::takeKey() {
    orv::SettingsIni* settings = m_card.record.settings;
    if (settings && !settings->readBool(orv::cfg::Settings::GenerateUchCard)) return;
    if (!m_card.record.db) return;
    orv::data::Field& number = dataset()->fieldByName(kNumber);
    if (!number.isNull() && !number.asString().isEmpty()) return;
    const orv::data::Field& date = dataset()->fieldByName(QStringLiteral("UCHCARD_DATE"));
    // A null card date becomes an invalid QDate.
    const QDate day = date.isNull() ? QDate() : date.asDate();
    number.setValue(GenerateUchCardNumber(*m_card.record.db,
                                          dataset()->fieldByName(QStringLiteral("ID_DOG")).value(), day));
}

// The boxes are flushed first so the required check and takeKey see what was typed. A database
// error goes through FocusErrorColumn before it is rethrown.
void TfUchCard::saveCard() {
    try {
        binder()->flush();
        checkRequiredInput();
        takeKey();
        dataset()->post();
    } catch (const orv::fb::Error& e) {
        orv::app::FocusErrorColumn(this, e);
        throw;
    }
}

// Only a card being inserted is saved; an edited card returns true untouched. After the post the
// list is reopened, the card is found again by its number, and cardSaved runs either way. When the
// card is not found, the window closes and false is returned so the caller stops.
bool TfUchCard::saveNewCardFirst(QWidget* detailGrid) {
    Dataset* cards = dataset();
    if (cards->state() != DatasetState::Insert) return true;
    saveCard();
    if (detailGrid) detailGrid->setFocus();
    const QVariant number = currentValue(cards, kNumber);
    const bool found = cards->reopenAndLocate(kNumber, number);
    if (m_card.hooks.cardSaved) m_card.hooks.cardSaved();
    if (!found) {
        // The saved card is not among the listed cards (archived, or of another contract): the
        // editor must not go on with whichever card became current.
        if (m_card.record.questions)
            m_card.record.questions->message(
                QStringLiteral("Учетная карточка № %1 сохранена, но не входит в список учетных карточек.")
                    .arg(textOf(number)));
        QDialog::accept();
        return false;
    }
    // A found card goes back into editing, so the window keeps editing the saved row.
    if (cards->state() == DatasetState::Browse) cards->edit();
    return true;
}

// Returns `missing`, so callers can report and leave in one line.
bool TfUchCard::hookMissing(bool missing, const QString& window) {
    if (missing && m_card.record.questions)
        m_card.record.questions->message(QStringLiteral("Окно «%1» пока недоступно.").arg(window));
    return missing;
}

// ---------------------------------------------------------------- senders and carriers

namespace {

// For each name list: the table edited, the box showing its entries, the card field written, the
// table's key field and the window name used in messages.
struct NameListInfo {
    Dataset* table;
    QComboBox* box;
    QString cardField;
    QString keyField;
    QString window;
};

} // namespace

// Any list other than Otpravit is treated as Perevoz.
static NameListInfo nameListInfo(const CardContext& c, Ui::TfUchCard& ui, CardNameList list) {
    if (list == CardNameList::Otpravit)
        return {c.dm ? c.dm->tOtpravit : nullptr, ui.cbGRUZ_FROM, QStringLiteral("GRUZ_FROM"),
                QStringLiteral("GRUZ_FROM"), QStringLiteral("Отправитель")};
    return {c.dm ? c.dm->tPerevoz : nullptr, ui.cbPEREVOZ, QStringLiteral("PEREVOZ"),
            QStringLiteral("ID_PEREVOZ"), QStringLiteral("Перевозчик")};
}

void TfUchCard::nameAdd(CardNameList list) {
    const NameListInfo info = nameListInfo(m_card, *m_ui, list);
    if (hookMissing(!m_card.hooks.openNameDialog || !info.table, info.window)) return;
    // The dialog gives the new entry's key, or nothing when cancelled. With a key, the table is
    // reopened in place and the key is written into the card field.
    const std::optional<int> key = m_card.hooks.openNameDialog(this, list, DialogMode::Add);
    if (key) {
        info.table->reopenKeepBookmark();
        Dataset* ds = dataset();
        if (!ds->isEditing()) ds->edit();
        ds->fieldByName(info.cardField).setValue(*key);
    }
    // FormActivate runs whether or not an entry was added.
    FormActivate();
}

void TfUchCard::nameEdit(CardNameList list) {
    const NameListInfo info = nameListInfo(m_card, *m_ui, list);
    // An empty list, or no entry shown in the box: nothing to edit, so a new entry is added.
    if (!hasRows(info.table) || info.box->currentIndex() < 0) {
        nameAdd(list);
        return;
    }
    if (hookMissing(!m_card.hooks.openNameDialog, info.window)) return;
    // The row edited is the entry the box shows.
    if (!info.table->locate(info.keyField, info.box->currentData())) return;
    if (m_card.hooks.openNameDialog(this, list, DialogMode::Edit)) info.table->reopenKeepBookmark();
    FormActivate();
}

void TfUchCard::nameDel(CardNameList list) {
    const NameListInfo info = nameListInfo(m_card, *m_ui, list);
    // Only the entry the box shows is ever deleted.
    if (!hasRows(info.table) || info.box->currentIndex() < 0) return;
    if (!info.table->locate(info.keyField, info.box->currentData())) return;
    // Without a question service the entry is deleted without asking.
    if (m_card.record.questions && !m_card.record.questions->ConfirmAction(orv::app::deletionWhat(
                                       QStringLiteral("«%1»").arg(info.box->currentText()))))
        return;
    info.table->deleteRecord();
    info.table->reopenKeepBookmark();
}

void TfUchCard::siOtprAddClick() {
    nameAdd(CardNameList::Otpravit);
}
void TfUchCard::siOtprEditClick() {
    nameEdit(CardNameList::Otpravit);
}
void TfUchCard::siOtprDelClick() {
    nameDel(CardNameList::Otpravit);
}
void TfUchCard::siPerevozAddClick() {
    nameAdd(CardNameList::Perevoz);
}
void TfUchCard::siPerevozEditClick() {
    nameEdit(CardNameList::Perevoz);
}
void TfUchCard::siPerevozDelClick() {
    nameDel(CardNameList::Perevoz);
}

// ---------------------------------------------------------------- warehouse operations

void TfUchCard::skladOpen(bool adding) {
    Dataset* operations = m_card.dm ? m_card.dm->qTovSklad : nullptr;
    if (!operations) return;
    // Only adding saves a new card first; editing works on an existing operation.
    if (adding && !saveNewCardFirst(m_ui->grSklad)) return;
    bool ok = false;
    {
        TfUCSklad dialog(m_card.record, operations, dataset(), this);
        if (adding)
            dialog.PrepareAdd();
        else
            dialog.PrepareEdit();
        ok = dialog.exec() == QDialog::Accepted;
    }
    // After OK the operations list is found again on card number and moment.
    if (ok) orv::accounting::RecordCommands::relocate(operations, kSkladKeys);
    FormActivate();
}

void TfUchCard::siSkladAddClick() {
    skladOpen(true);
}

void TfUchCard::siSkladEditClick() {
    // An empty operations list turns Edit into Add.
    skladOpen(!hasRows(m_card.dm ? m_card.dm->qTovSklad : nullptr));
}

void TfUchCard::siSkladDelClick() {
    Dataset* operations = m_card.dm ? m_card.dm->qTovSklad : nullptr;
    if (!hasRows(operations)) return;
    // Without a question service the operation is deleted without asking, and the list is then
    // repositioned on its two key fields.
    if (m_card.record.questions && !m_card.record.questions->ConfirmAction(
                                       orv::app::deletionWhat(QStringLiteral("текущая складская операция"))))
        return;
    operations->deleteRecord();
    orv::accounting::RecordCommands::relocate(operations, kSkladKeys);
}

// ---------------------------------------------------------------- services, printout, stages, note

void TfUchCard::bUslClick() {
    // The window check comes before the save, so a missing window never causes a new card to be
    // saved.
    if (hookMissing(!m_card.hooks.openServices, QStringLiteral("Услуги по УК"))) return;
    // The services are linked to the card's number: a new card is saved first.
    if (!saveNewCardFirst(m_ui->grSklad)) return;
    // The services list is reopened only when the dialog returns true and the data module exists.
    if (m_card.hooks.openServices(this) && m_card.dm) m_card.dm->qUCUsl->reopen();
    FormActivate();
}

void TfUchCard::RxSpeedButton1Click() {
    if (hookMissing(!m_card.hooks.printCard, QStringLiteral("Отчет"))) return;
    const QString heading =
        m_card.record.settings ? m_card.record.settings->readString(orv::cfg::Reports::UCCaption) : QString();
    // Prints with the number of the current card row, empty when there is none, and the UCCaption
    // heading from settings.
    m_card.hooks.printCard(this, textOf(currentValue(dataset(), kNumber)), heading);
    FormActivate();
}

void TfUchCard::RxSpeedButtonTransClick() {
    if (hookMissing(!m_card.hooks.openTransportHistory, QStringLiteral("История движения груза"))) return;
    // The stages are kept under the card's number: a new card is saved first.
    if (!saveNewCardFirst(m_ui->grSklad)) return;
    m_card.hooks.openTransportHistory(this);
    FormActivate();
}

void TfUchCard::bEditAdditions() {
    {
        // The note dialog edits the same card row; its owner is the button.
        TfUCardAdd note(dataset(), m_ui->bEditAdditions);
        note.exec();
    }
    FormActivate();
}

// ---------------------------------------------------------------- codes

void TfUchCard::fillCodeBox() {
    QComboBox* box = m_ui->lcUchCardCodes;
    // The chosen code's ID is kept across the rebuild and chosen again if it is still listed. When
    // it is gone, or nothing was chosen, no item is chosen. Signals are blocked so the rebuild
    // doesn't count as a choice.
    const QVariant chosen = box->currentIndex() >= 0 ? box->currentData() : QVariant();
    QSignalBlocker block(box);
    box->clear();
    if (m_tUchCardCode && m_tUchCardCode->isActive()) {
        for (int r = 0; r < m_tUchCardCode->recordCount(); ++r) {
            const orv::data::Record rec = m_tUchCardCode->record(r);
            box->addItem(textOf(rec.value(QStringLiteral("NAME"))), rec.value(QStringLiteral("ID")));
        }
    }
    box->setCurrentIndex(chosen.isValid() ? box->findData(chosen) : -1);
}

void TfUchCard::pmGroupPopup() {
    m_groupMenu->clear();
    const orv::data::Dataset* groups = m_card.dm ? m_card.dm->tree : nullptr;
    QList<QPair<QString, int>> items;
    // Without the group tree only the 'Все' item is offered.
    if (groups)
        items = codeGroupItems(*groups);
    else
        items << qMakePair(QStringLiteral("0   Все"), kAllGroupsTag);
    for (const auto& [caption, tag] : items) {
        QAction* a = m_groupMenu->addAction(caption);
        a->setData(tag);
        // Each action holds its own tag by value, so itemClick gets the group of that item.
        const int t = tag;
        connect(a, &QAction::triggered, this, orv::app::guarded(m_groupMenu, [this, t] { itemClick(t); }));
    }
}

void TfUchCard::itemClick(int tag) {
    if (!m_tUchCardCode) return;
    // The 'Все' tag removes the filter and reopens the catalogue at its position.
    if (tag == kAllGroupsTag) {
        m_tUchCardCode->setFiltered(false);
        m_tUchCardCode->setFilter(nullptr);
        m_tUchCardCode->reopenKeepBookmark();
        return;
    }
    // Any other tag keeps only the codes whose IDTREE equals it: tag 5 keeps rows with IDTREE 5,
    // and a null IDTREE never matches.
    m_tUchCardCode->setFilter([tag](const orv::data::Record& r) {
        const QVariant group = r.value(QStringLiteral("IDTREE"));
        return !group.isNull() && group.toInt() == tag;
    });
    m_tUchCardCode->setFiltered(true);
    // A code must be chosen again from the group.
    m_ui->lcUchCardCodes->setCurrentIndex(-1);
}

void TfUchCard::siAddCodeClick() {
    QComboBox* box = m_ui->lcUchCardCodes;
    // With no code chosen, focus goes to the box and the message is raised as an exception;
    // nothing is saved.
    if (box->currentIndex() < 0 || box->currentText().isEmpty()) {
        box->setFocus();
        throw std::runtime_error(
            QStringLiteral("Перед добавлением кода выберите его из списка.").toStdString());
    }
    const QVariant code = box->currentData();
    Dataset* codes = m_card.dm ? m_card.dm->qUchCardCodes : nullptr;
    if (!codes || !m_card.record.db) return;
    // A new card is saved first so the code row can carry its number; if the saved card isn't
    // listed afterwards, nothing is added.
    if (!saveNewCardFirst(m_ui->grUchCardCodes)) return;
    m_ui->grUchCardCodes->setFocus();

    // A fresh ID is taken from UCHCARD_CODES for every add, before the row is appended.
    const int id = orv::accounting::GenerateID(*m_card.record.db, QStringLiteral("UCHCARD_CODES"));
    codes->append();
    try {
        codes->fieldByName(QStringLiteral("ID")).setValue(id);
        codes->fieldByName(kNumber).setValue(dataset()->fieldByName(kNumber).value());
        codes->fieldByName(QStringLiteral("ID_CODE")).setValue(code);
        codes->fieldByName(QStringLiteral("DATA")).setValue(QDateTime::currentDateTime());
        codes->post();
    } catch (...) {
        // When setting a field or posting fails, the appended row is cancelled before the error is
        // rethrown, so the codes list is not left holding a half-filled row.
        if (codes->isEditing()) codes->cancel();
        throw;
    }
    codes->reopen();
}

void TfUchCard::siRemoveCodeClick() {
    Dataset* codes = m_card.dm ? m_card.dm->qUchCardCodes : nullptr;
    // Deletes the current code row without a question, then reopens the list.
    if (!hasRows(codes)) return;
    codes->deleteRecord();
    codes->reopen();
}

// ---------------------------------------------------------------- closing the contract

void TfUchCard::BitBtnCloseDogovorClick() {
    orv::fb::Attachment* db = m_card.record.db;
    if (!db) return;
    Dataset* ds = dataset();
    if (!ds->isEditing()) ds->edit();
    // The boxes are flushed after the row enters editing, so typed values are posted with the
    // release and archive flag.
    binder()->flush();
    // The contract is closed together with the card's release and archiving: when the card
    // cannot be saved, the contract stays as it was.
    orv::fb::TransactionGuard tx(*db);
    CloseContract(*db, tx, ds->fieldByName(QStringLiteral("ID_DOG")).value());
    orv::data::Field& out = ds->fieldByName(QStringLiteral("UCHCARD_OUT"));
    // A release date that is already set is kept; an empty one becomes today.
    if (out.isNull()) out.setValue(QDate::currentDate());
    ds->fieldByName(QStringLiteral("ARCHIVED")).setValue(1);
    m_ui->cbARCHIVED->setChecked(true);

    auto* cards = qobject_cast<orv::data::Query*>(ds);
    try {
        takeKey();
        // The card list posts within tx when it is a Query, and is detached from tx on every path,
        // success or failure.
        if (cards) cards->setTransaction(&tx.transaction());
        ds->post();
    } catch (const orv::fb::Error& e) {
        if (cards) cards->setTransaction(nullptr);
        orv::app::FocusErrorColumn(this, e);
        throw;
    } catch (...) {
        if (cards) cards->setTransaction(nullptr);
        throw;
    }
    if (cards) cards->setTransaction(nullptr);
    // The commit comes only after the card has been posted, and then the window closes as
    // accepted.
    tx.commit();
    QDialog::accept();
}

} // namespace orv::card
