/*
 * Edits one invoice row of qVirtBillCredit in a record dialog: the number, date and other header
 * fields are bound to editors, and two grids show the invoice's present lines (BF_SOSTAV for
 * NUM_BF and DATE_BF) and the candidate lines that GET_DATA_FOR_BF gives for the contract, date,
 * non-cash share and separate-payment flag. The move, issue and undo buttons first post the header
 * through postInvoice, then call the server routines on the invoice key and reopen and relocate
 * the lists on that key. The rate check, the non-cash question, the params dialog and the report
 * display come from InvoiceContext hooks, and the constructor fills the first three when they are
 * empty. Each change of DATE_BF rebuilds the candidates.
 */
#include "accounting/invoices/TfBF.h"

#include "ui_TfBF.h"

#include "accounting/RecordCommands.h"
#include "accounting/UserQuestions.h"
#include "accounting/invoices/InvoiceIssue.h"
#include "accounting/invoices/TfBFParams.h"
#include "accounting/invoices/TfBeznal.h"
#include "app/AppException.h"
#include "app/DBErrors.h"
#include "app/GridsSorting.h"
#include "app/TfmCore.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/settings/SettingsCatalog.h"
#include "platform/settings/SettingsIni.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace orv::accounting::invoices {

namespace {

// Thrown on print when CLOSED is 0.
const QString kNotIssued = QStringLiteral("Счет-фактура еще не выставлен!");
// The key fields for reopenAndLocate; the values go with them in this order, number then date.
const QString kInvoiceKey = QStringLiteral("NUM_BF;DATE_BF");

// A null value when the dataset is missing, closed or has no current row, so callers get an empty
// text, 0 or an invalid date instead of reading a missing row: currentDog then gives 0.
QVariant rowValue(const orv::data::Dataset* ds, const QString& field) {
    if (!ds || !ds->isActive() || ds->recNo() < 0) return {};
    return ds->currentRecord().value(field);
}

// A currency passes when it has a rate on that very date (used when no rate check is given).
RateCheck plainRateCheck(orv::fb::Attachment& db) {
    // The attachment is captured by reference, so it must outlive the hook kept in m_hooks.
    return [&db](const QString& code, const QDate& date) {
        return !db.scalar(QStringLiteral("SELECT KURS FROM KURS WHERE ID_VAL = :V AND DATE_KURS = :D"),
                          {{QStringLiteral("V"), code}, {QStringLiteral("D"), date}})
                    .isNull();
    };
}

} // namespace

TfBF::TfBF(const RecordContext& context, const InvoiceLists& lists, InvoiceContext hooks, QWidget* owner)
    : RecordDialog(context, lists.qVirtBillCredit, QString(), QString(), owner),
      m_ui(std::make_unique<Ui::TfBF>()), m_lists(lists), m_hooks(std::move(hooks)) {
    m_ui->setupUi(this);
    // A default is set only for a hook left empty; the rate check gets none when the context has
    // no database.
    if (!m_hooks.checkKursOnDate && context.db) m_hooks.checkKursOnDate = plainRateCheck(*context.db);
    if (!m_hooks.askBeznal)
        m_hooks.askBeznal = [this](QWidget* owner) {
            // PrepareAdd calls this hook only when settings is set, so dereferencing it here holds
            // for that call.
            TfBeznal dialog(*this->context().settings, owner);
            dialog.exec();
            return dialog.text();
        };
    // True only when the params dialog is closed with Accepted.
    if (!m_hooks.showParams) m_hooks.showParams = [](TfBFParams& p) { return p.exec() == QDialog::Accepted; };

    orv::data::FieldBinder* b = binder();
    // The two numbers derive one from the other when a whole number is entered, so each is
    // written when its editor is left (and before a post), not at every key.
    bindNumber(m_ui->DBEdit1, QStringLiteral("NUM_BF"));
    bindNumber(m_ui->DBEdit3, QStringLiteral("NUM_BF20"));
    b->bind(m_ui->DBDateEdit1, QStringLiteral("DATE_BF"));
    b->bind(m_ui->DBDateEdit2, QStringLiteral("DATE_CLIENT"));
    b->bind(m_ui->cbCLOSED, QStringLiteral("CLOSED"), 2, 1);
    b->bind(m_ui->DBEdit2, QStringLiteral("PRIM"));
    b->bind(m_ui->lSUM_FACT, QStringLiteral("SUM_FACT"));
    b->bind(m_ui->lBEZNAL, QStringLiteral("BEZNAL"));
    // The long number stands in the place of the short one when the long numbers are in use.
    const bool long20 = context.settings && context.settings->readBool(orv::cfg::BF::UseNUM_BF20);
    m_ui->DBEdit1->setVisible(!long20);
    m_ui->DBEdit3->setVisible(long20);

    m_ui->lNUM_DOG->setText(rowValue(m_lists.qDogovor, QStringLiteral("NUM_DOG")).toString());
    m_ui->lNAME_ORGANIZ->setText(rowValue(m_lists.qOrganiz, QStringLiteral("NAME_ORGANIZ")).toString());

    // The ORDER BY column is a macro that starts as STATIA.
    m_sostav = std::make_unique<orv::data::Query>(
        context.db,
        QStringLiteral("SELECT * FROM BF_SOSTAV WHERE (NUM_BF = :NUM_BF) AND (DATE_BF = :DATE_BF) "
                       "ORDER BY %ORDERFIELD"));
    m_sostav->setObjectName(QStringLiteral("qBFSostav"));
    m_sostav->registerMacro(QStringLiteral("ORDERFIELD"), {QStringLiteral("STATIA")},
                            QStringLiteral("STATIA"));
    m_sostav->setKeyFields(QStringLiteral("ID_STAT"));
    // Read-only: this dialog changes the lines only through MoveInvoiceLines and a reopen.
    m_sostav->setReadOnly(true);
    m_candidat = std::make_unique<orv::data::Query>(
        context.db, QStringLiteral("SELECT * FROM GET_DATA_FOR_BF(:ID_DOG, :DAT, :BEZNAL, :SEPARATE_DOPPLAT) "
                                   "ORDER BY %ORDERFIELD"));
    m_candidat->setObjectName(QStringLiteral("qBFCandidat"));
    m_candidat->registerMacro(QStringLiteral("ORDERFIELD"), {QStringLiteral("STATIA")},
                              QStringLiteral("STATIA"));
    m_candidat->setReadOnly(true);

    // SUM_RUB is added as a two-place decimal field in both queries, so 1234.5 shows as
    // "1,234.50".
    for (orv::data::Query* q : {m_sostav.get(), m_candidat.get()})
        q->addField(QStringLiteral("SUM_RUB"), orv::data::FieldType::Decimal, 0, 2)
            .setDisplayFormat(QStringLiteral("#,0.00"));
    m_sostavModel = new orv::data::TableModel(m_sostav.get(), this);
    m_candidatModel = new orv::data::TableModel(m_candidat.get(), this);
    m_candidatModel->setStyleRule(
        [](const orv::data::Record& row, const orv::data::Field&, orv::data::CellStyle& s) {
            switch (row.value(QStringLiteral("STATUS")).toInt()) {
            case 1:
            case 4:
                s.foreground = Qt::red;
                break;
            case 2:
                s.foreground = Qt::darkGreen;
                break;
            case 3:
                s.foreground = Qt::blue;
                break;
            default:
                break;
            }
        });
    setupGrid(m_ui->grBFSostav, m_sostavModel);
    setupGrid(m_ui->grBFCandidat, m_candidatModel);

    // Each change of the invoice date builds the candidates again.
    m_dateLink = connect(m_lists.qVirtBillCredit, &orv::data::Dataset::fieldChanged, this,
                         [this](orv::data::Field* f) {
                             if (f && f->name().compare(QStringLiteral("DATE_BF"), Qt::CaseInsensitive) == 0)
                                 dateChanged();
                         });

    // Wraps a member so an exception it throws is reported by runGuarded instead of leaving the
    // slot.
    auto cmd = [this](void (TfBF::*f)()) {
        return [this, f] { orv::app::runGuarded(orv::app::ErrorSender::of(this), [&] { (this->*f)(); }); };
    };
    auto selectAll = [](QTableView* g, bool on) {
        return [g, on] {
            g->setFocus();
            if (on)
                g->selectAll();
            else
                g->clearSelection();
        };
    };
    connect(m_ui->siSelAllSostav, &QToolButton::clicked, this, selectAll(m_ui->grBFSostav, true));
    connect(m_ui->siUnselSostav, &QToolButton::clicked, this, selectAll(m_ui->grBFSostav, false));
    connect(m_ui->siSelAllCandidat, &QToolButton::clicked, this, selectAll(m_ui->grBFCandidat, true));
    connect(m_ui->siUnselCandidat, &QToolButton::clicked, this, selectAll(m_ui->grBFCandidat, false));
    connect(m_ui->siExchange, &QToolButton::clicked, this, cmd(&TfBF::siExchangeClick));
    connect(m_ui->siDoBF, &QToolButton::clicked, this, cmd(&TfBF::siDoBFClick));
    connect(m_ui->siUndoBF, &QToolButton::clicked, this, cmd(&TfBF::siUndoBFClick));
    connect(m_ui->siPrintBF, &QToolButton::clicked, this, cmd(&TfBF::siPrintBFClick));
    // Not wrapped by cmd, since bOkClick guards its own post.
    connect(m_ui->bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
    connect(m_ui->bCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// The before-post hooks capture this dialog and stay on qVirtBillCredit, which belongs to the
// lists, so they are removed here or a later post would call into a destroyed dialog.
TfBF::~TfBF() {
    disconnect(m_dateLink);
    for (int h : m_postHooks)
        m_lists.qVirtBillCredit->removeBeforePostHook(h);
    m_sostav->close();
    m_candidat->close();
}

void TfBF::bindNumber(QLineEdit* edit, const QString& field) {
    orv::data::Dataset* bf = m_lists.qVirtBillCredit;
    // Copies the editor's text into the field; the equality test keeps an untouched editor from
    // putting the row into edit mode.
    auto write = [this, edit, field, bf] {
        if (!bf->isActive() || bf->recNo() < 0) return;
        orv::data::Field& f = bf->fieldByName(field);
        if (f.asString() == edit->text()) return;
        if (!bf->isEditing()) bf->edit();
        // An emptied editor stores null rather than an empty text.
        f.setValue(edit->text().isEmpty() ? QVariant() : QVariant(edit->text()));
    };
    // Copies the field back into the editor only when it differs, so the cursor of an editor
    // already showing the value is left alone.
    auto show = [edit, field, bf] {
        const QString v = rowValue(bf, field).toString();
        if (edit->text() != v) edit->setText(v);
    };
    // A value the column refuses: said at once, and the box keeps the focus for its correction.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, write] {
        // runGuarded reports false on failure; the focus goes back only to the visible one of the
        // two number editors.
        if (!orv::app::runGuarded(orv::app::ErrorSender::of(this), write) && edit->isVisible())
            edit->setFocus();
    });
    // The ids are kept so the destructor can remove each hook.
    m_postHooks << bf->addBeforePostHook(write);
    m_numberWrites << write;
    // The editor follows the row when its own field changes, the whole record changes (null
    // field), the dataset scrolls or changes state.
    connect(bf, &orv::data::Dataset::fieldChanged, edit, [field, show](orv::data::Field* f) {
        if (f && f->name().compare(field, Qt::CaseInsensitive) == 0) show();
    });
    connect(bf, &orv::data::Dataset::recordChanged, edit, [show](orv::data::Field* f) {
        if (!f) show();
    });
    connect(bf, &orv::data::Dataset::afterScroll, edit, show);
    connect(bf, &orv::data::Dataset::stateChanged, edit, show);
    show();
}

// Both grids show the article and the rouble sum, read-only with whole-row extended selection; the
// event filter gives them the Space key.
void TfBF::setupGrid(QTableView* grid, orv::data::TableModel* model) {
    model->setColumns({QStringLiteral("STATIA"), QStringLiteral("SUM_RUB")});
    model->setColumnTitle(QStringLiteral("STATIA"), QStringLiteral("Статья"));
    model->setColumnTitle(QStringLiteral("SUM_RUB"), QStringLiteral("Сумма (руб)"));
    model->setSortMacro();
    grid->setModel(model);
    model->attachView(grid);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(0, 520);
    grid->installEventFilter(this);
    orv::app::installTitleSorting(grid);
}

// Taken from the current header row; with no row the number is empty and the date invalid.
InvoiceKey TfBF::invoiceKey() const {
    return InvoiceKey{rowValue(m_lists.qVirtBillCredit, QStringLiteral("NUM_BF")).toString(),
                      rowValue(m_lists.qVirtBillCredit, QStringLiteral("DATE_BF")).toDate()};
}

int TfBF::currentDog() const {
    return rowValue(m_lists.qDogovor, QStringLiteral("ID_DOG")).toInt();
}

void TfBF::openSostav() {
    const InvoiceKey key = invoiceKey();
    m_sostav->close();
    // An empty number or invalid date is passed as null, and NUM_BF = NULL matches no row in SQL,
    // so an unsaved invoice shows an empty list.
    m_sostav->setParam(QStringLiteral("NUM_BF"), key.numBf.isEmpty() ? QVariant() : QVariant(key.numBf));
    m_sostav->setParam(QStringLiteral("DATE_BF"), key.dateBf.isValid() ? QVariant(key.dateBf) : QVariant());
    m_sostav->open();
    m_sostav->first();
}

// The non-cash share is asked for when Settings::Beznal is on, otherwise read from
// BF\Beznal_Composition, or "0.00" with no settings; PercentFromText turns it into the number used
// both as the candidates' parameter and as the new row's BEZNAL.
void TfBF::PrepareAdd() {
    setWindowTitle(QStringLiteral("Добавление счета-фактуры"));
    orv::SettingsIni* s = context().settings;
    const QString text = s && s->readBool(orv::cfg::Settings::Beznal)
                             ? m_hooks.askBeznal(this)
                             : (s ? s->readString(orv::cfg::BF::Beznal_Composition) : QStringLiteral("0.00"));
    const Decimal beznal = PercentFromText(text);

    m_candidat->setParam(QStringLiteral("ID_DOG"), currentDog());
    // No date yet: the candidates are opened for a null date, with today used for the rate check.
    m_candidat->setParam(QStringLiteral("DAT"), QVariant());
    m_candidat->setParam(QStringLiteral("SEPARATE_DOPPLAT"),
                         s && s->readBool(orv::cfg::BF::SeparateDopplat) ? 1 : 0);
    m_candidat->setParam(QStringLiteral("BEZNAL"), QVariant::fromValue(beznal));
    // A failure here is reported, not thrown, so the new row is still appended.
    try {
        openCandidates(QDate::currentDate());
    } catch (...) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(this), std::current_exception());
    }
    orv::data::Dataset* bf = dataset();
    bf->append();
    bf->fieldByName(QStringLiteral("ID_DOG")).setValue(currentDog());
    bf->fieldByName(QStringLiteral("CLOSED")).setValue(0);
    bf->fieldByName(QStringLiteral("BEZNAL")).setValue(QVariant::fromValue(beznal));
    // The new invoice has no lines yet.
    openSostav();
}

// The candidates use the stored BEZNAL and the row's date; a failure is reported and editing still
// starts.
void TfBF::PrepareEdit() {
    setWindowTitle(QStringLiteral("Редактирование счета-фактуры"));
    orv::SettingsIni* s = context().settings;
    try {
        openSostav();
        const InvoiceKey key = invoiceKey();
        m_candidat->setParam(QStringLiteral("ID_DOG"), currentDog());
        m_candidat->setParam(QStringLiteral("DAT"), key.dateBf);
        m_candidat->setParam(QStringLiteral("BEZNAL"), rowValue(dataset(), QStringLiteral("BEZNAL")));
        m_candidat->setParam(QStringLiteral("SEPARATE_DOPPLAT"),
                             s && s->readBool(orv::cfg::BF::SeparateDopplat) ? 1 : 0);
        openCandidates(key.dateBf);
    } catch (...) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(this), std::current_exception());
    }
    dataset()->edit();
}

// On a database error the rates of the contract for that date are checked through
// CheckInvoiceRates with the rate hook; only when it returns true is the open tried once more, and
// the second error's message then replaces the first. Otherwise the query stays closed and the
// message goes to the questions object when there is one. Errors of any other type leave this
// method.
void TfBF::openCandidates(const QDate& rateDate) {
    m_candidat->close();
    try {
        m_candidat->open();
        m_candidat->first();
        return;
    } catch (const orv::fb::Error& first) {
        QString shown = first.message();
        if (CheckInvoiceRates(*context().db, currentDog(), rateDate, m_hooks.checkKursOnDate)) {
            try {
                m_candidat->open();
                m_candidat->first();
                return;
            } catch (const orv::fb::Error& again) {
                shown = again.message();
            }
        }
        m_candidat->close();
        if (context().questions) context().questions->message(shown);
    }
}

// Guarded because it runs from a signal; an invalid date is passed as null and the rate check then
// uses today, while BEZNAL and SEPARATE_DOPPLAT keep their earlier values.
void TfBF::dateChanged() {
    orv::app::runGuarded(orv::app::ErrorSender::of(this), [&] {
        const QDate d = rowValue(dataset(), QStringLiteral("DATE_BF")).toDate();
        m_candidat->close();
        m_candidat->setParam(QStringLiteral("ID_DOG"), currentDog());
        m_candidat->setParam(QStringLiteral("DAT"), d.isValid() ? QVariant(d) : QVariant());
        openCandidates(d.isValid() ? d : QDate::currentDate());
    });
}

// The editors' writes, then the binder's flush, then the post, so a post sees every typed value.
// On a database error the selections are cleared, the faulty column gets the focus and the error
// is thrown on, so callers stop before their server call.
bool TfBF::postInvoice() {
    orv::data::Dataset* bf = dataset();
    try {
        // Typed texts still in the editors reach the row (a tool button takes no focus).
        for (const auto& write : m_numberWrites)
            write();
        binder()->flush();
        if (bf->isEditing()) bf->post();
    } catch (const orv::fb::Error& e) {
        m_ui->grBFSostav->clearSelection();
        m_ui->grBFCandidat->clearSelection();
        orv::app::FocusErrorColumn(this, e);
        throw;
    }
    // After a successful post the organisations list is read again.
    if (m_lists.qOrganizVB) m_lists.qOrganizVB->reopen();
    return true;
}

void TfBF::bOkClick() {
    // The dialog closes only when the post succeeded.
    if (!orv::app::runGuarded(orv::app::ErrorSender::of(this), [&] { postInvoice(); })) return;
    QDialog::accept();
}

QList<InvoiceLine> TfBF::selectedLines(QTableView* grid) const {
    auto* model = static_cast<orv::data::TableModel*>(grid->model());
    QList<InvoiceLine> out;
    // In the order the rows were selected.
    for (const QModelIndex& i : grid->selectionModel()->selection().indexes()) {
        // With whole-row selection each row has an index per column; only column 0 is taken so
        // each row counts once.
        if (i.column() != 0) continue;
        out << InvoiceLine::fromRecord(model->dataset()->record(i.row()));
    }
    return out;
}

// The key is read after the post, so it is the stored row's key. The selected lines of both grids
// go to MoveInvoiceLines, then both lists are read again and the dependent datasets relocated on
// their keys.
void TfBF::siExchangeClick() {
    postInvoice();
    const InvoiceKey key = invoiceKey();
    MoveInvoiceLines(*context().db, key, selectedLines(m_ui->grBFSostav), selectedLines(m_ui->grBFCandidat));
    openSostav();
    m_candidat->reopen();
    m_candidat->first();
    // The lists stand on their first rows with nothing marked.
    m_ui->grBFSostav->clearSelection();
    m_ui->grBFCandidat->clearSelection();
    RecordCommands::relocate(m_lists.qGetGTD, QStringLiteral("ID_GTD"));
    RecordCommands::relocate(m_lists.qComiss, QStringLiteral("ID_COMISSION"));
    RecordCommands::relocate(m_lists.qStorOrg, QStringLiteral("ID_STOR_ORGANIZ;NUM_BF_STORG;DATE_BF_STORG"));
    m_lists.qVirtBillCredit->reopenAndLocate(kInvoiceKey, QVariantList{key.numBf, key.dateBf});
}

void TfBF::siDoBFClick() {
    postInvoice();
    const InvoiceKey key = invoiceKey();
    m_lists.qVirtBillCredit->reopenAndLocate(kInvoiceKey, QVariantList{key.numBf, key.dateBf});

    BFParamsInput input;
    input.invoice = key;
    // The params dialog gets the invoice key, the contract of the header row and the
    // organisation's name and addresses.
    input.idDog = rowValue(m_lists.qVirtBillCredit, QStringLiteral("ID_DOG")).toInt();
    input.organizName = rowValue(m_lists.qOrganiz, QStringLiteral("NAME_ORGANIZ")).toString();
    input.organizAddress = rowValue(m_lists.qOrganiz, QStringLiteral("ADR_ORGANIZ")).toString();
    input.organizAdrAdd = rowValue(m_lists.qOrganiz, QStringLiteral("ADR_ADD")).toString();
    TfBFParams params(*context().db, *context().settings, input, this);
    params.prepare();
    // A rejected params dialog issues nothing.
    if (!m_hooks.showParams(params)) return;
    const IssueParams p = params.issueParams();
    // The report is shown from a callback given to IssueInvoice, which hands it the transaction;
    // the params dialog still lives in this frame while it runs.
    IssueInvoice(*context().db, *m_lists.qDoBF, key, p, [&](orv::fb::Transaction& tx) {
        if (m_hooks.showReport) m_hooks.showReport(*this, ReportMode::Issue, &tx, &params);
    });
    m_lists.qVirtBillCredit->reopenAndLocate(kInvoiceKey, QVariantList{key.numBf, key.dateBf});
    RecordCommands::relocate(m_lists.qOrganizVB, QStringLiteral("ID_ORGANIZ"));
}

void TfBF::siUndoBFClick() {
    // What was typed into the header is kept before the server changes the row.
    postInvoice();
    const InvoiceKey key = invoiceKey();
    UndoInvoice(*context().db, key);
    openSostav();
    m_lists.qVirtBillCredit->reopenAndLocate(kInvoiceKey, QVariantList{key.numBf, key.dateBf});
    RecordCommands::relocate(m_lists.qOrganizVB, QStringLiteral("ID_ORGANIZ"));
}

void TfBF::siPrintBFClick() {
    // Error code 59 goes with the text to the guard that cmd adds.
    if (rowValue(dataset(), QStringLiteral("CLOSED")).toInt() == 0) throw InvoiceError(kNotIssued, 59);
    // A reprint has no transaction and no params.
    if (m_hooks.showReport) m_hooks.showReport(*this, ReportMode::Reprint, nullptr, nullptr);
}

void TfBF::toggleSelection(QTableView* grid) {
    auto* model = static_cast<orv::data::TableModel*>(grid->model());
    orv::data::Dataset* ds = model->dataset();
    if (!ds->isActive() || ds->isEmpty()) return;
    // Without a current index in the grid the dataset's current row is used.
    const int current = grid->currentIndex().isValid() ? grid->currentIndex().row() : ds->recNo();
    QList<SelectableRow> rows;
    for (int r = 0; r < ds->recordCount(); ++r) {
        const orv::data::Record rec = ds->record(r);
        // Every row's ID_GTD and STATUS go to DeclarationToggleRows, which picks the rows to
        // toggle around the current one.
        rows << SelectableRow{rec.value(QStringLiteral("ID_GTD")).toString(),
                              rec.value(QStringLiteral("STATUS")).toInt()};
    }
    QItemSelectionModel* sel = grid->selectionModel();
    for (int r : DeclarationToggleRows(rows, current))
        sel->select(model->index(r, 0), QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    // The current row is kept without touching the selection just made.
    sel->setCurrentIndex(model->index(current, 0), QItemSelectionModel::NoUpdate);
}

bool TfBF::eventFilter(QObject* watched, QEvent* event) {
    // Space is consumed on both grids, so the view's own Space handling never runs there.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
        (watched == m_ui->grBFSostav || watched == m_ui->grBFCandidat)) {
        toggleSelection(static_cast<QTableView*>(watched));
        return true;
    }
    return RecordDialog::eventFilter(watched, event);
}

void TfBF::showEvent(QShowEvent* event) {
    RecordDialog::showEvent(event);
    // Layouts are restored after the base show.
    restoreGrids();
}

void TfBF::afterCancel() {}

void TfBF::done(int result) {
    // Saved on every close, accepted or not.
    saveGrids();
    RecordDialog::done(result);
}

void TfBF::restoreGrids() {
    orv::SettingsIni* s = context().settings;
    // Only when EnvirRestSave is on; each grid has its own section named after its object name,
    // and an empty section leaves the default layout.
    if (!s || !s->readBool(orv::cfg::Settings::EnvirRestSave)) return;
    for (QTableView* g : {m_ui->grBFSostav, m_ui->grBFCandidat}) {
        QStringList lines;
        s->readSectionValues(orv::SettingsIni::sectionOf(orv::cfg::Grids::Layouts, g->objectName()), lines);
        if (!lines.isEmpty()) orv::app::setGridLayout(g, lines);
    }
}

void TfBF::saveGrids() {
    orv::SettingsIni* s = context().settings;
    if (!s || !s->readBool(orv::cfg::Settings::EnvirRestSave)) return;
    for (QTableView* g : {m_ui->grBFSostav, m_ui->grBFCandidat}) {
        if (!orv::app::gridHasLayout(g)) continue;
        const QString section = orv::SettingsIni::sectionOf(orv::cfg::Grids::Layouts, g->objectName());
        // The section is erased first, so keys absent from the new layout do not remain.
        s->eraseSection(section);
        for (const QString& line : orv::app::gridLayoutLines(g)) {
            // Each layout line is "key=value" and is split at its first "=".
            const int eq = int(line.indexOf(QLatin1Char('=')));
            s->writeString(section, line.left(eq), line.mid(eq + 1));
        }
    }
}

} // namespace orv::accounting::invoices
