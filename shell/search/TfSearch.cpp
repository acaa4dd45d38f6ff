/*
 * Shows the rows of the data module's scratch query QQ in a grid, with optional panels that query
 * again: one lists cards without declarations over a stored period, the other narrows a
 * declaration search by date and declarant. The constructor splits QQ's statement into parts once;
 * the declaration panel rebuilds it from those parts plus its conditions and reopens the query,
 * carrying the columns' visibility, labels and formats over. setDataset wraps the current dataset
 * in a table model for the grid. A double click or a GoTo method reads the current row's keys,
 * moves the data module's cascade to them and closes with accept; closing writes the cards panel's
 * period back to the settings.
 */
#include "shell/search/TfSearch.h"

#include "ui_TfSearch.h"
#include "ui_TfSearchCards.h"
#include "ui_TfSearchDecl.h"

#include "app/AppException.h"
#include "app/AppMessages.h"
#include "app/dm/TDM.h"
#include "app/print/TfPrint.h"
#include "platform/data/GridColumns.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/NullableDateEdit.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"
#include "platform/fb/Attachment.h"
#include "platform/settings/SettingsIni.h"
#include "shell/search/SearchPeriod.h"
#include "shell/search/TfmDeclChos.h"

#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QShowEvent>
#include <QTimer>

namespace orv::search {

using orv::data::Dataset;
using orv::data::Field;
using orv::data::Query;

namespace {

// Base statement for cards with no declaration, joined to their contract and organisation;
// RefreshCardsWithoutGTD appends AND conditions, so it must end inside its WHERE clause.
const QString kCardsWithoutGTD = QStringLiteral(
    "SELECT U.ID_UCHCARD, U.ID_DOG, O.ID_ORGANIZ, O.NAME_ORGANIZ, U.UCHCARD_OUT, U.UCHCARD_DATE "
    "FROM UCHCARD U, DOGOVOR D, ORGANIZ O "
    "WHERE NOT EXISTS(SELECT ID_GTD FROM GTD G WHERE G.ID_UCHCARD=U.ID_UCHCARD) AND "
    "D.ID_ORGANIZ=O.ID_ORGANIZ "
    "AND D.ID_DOG=U.ID_DOG");

// Declarant names of the declarations dated in the period; both bounds are always bound, the open
// ones through lowerBound and upperBound.
const QString kNamesOfPeriod =
    QStringLiteral("SELECT DECL_FIO FROM GTD WHERE GTD_DATE BETWEEN :BegDate AND :EndDate ORDER BY DECL_FIO");

// The row's value as text; nothing for a missing column or a null value.
QVariant textOf(const Dataset* ds, const QString& field) {
    // Checked first, so a list without this column yields a null key instead of asking the record
    // for it.
    if (!ds->findField(field)) return QVariant();
    const QVariant v = ds->currentRecord().value(field);
    if (v.isNull()) return QVariant();
    // Converted to text: the keys reach the cascade and the locate as strings, whatever type the
    // column has.
    return QVariant(v.toString());
}

void setLabel(Dataset& ds, const QString& field, const QString& label) {
    if (Field* f = ds.findField(field)) f->setDisplayLabel(label);
}

void hideField(Dataset& ds, const QString& field) {
    if (Field* f = ds.findField(field)) f->setVisible(false);
}

// Printer setup, margins and the DBF export folder are read from the settings at each print, so
// changes stored there apply at once.
orv::print::PrintOptions printOptions(const orv::SettingsIni& s, bool cardCodes) {
    orv::print::PrintOptions o;
    o.printer.usePrinterSetup = s.readBool(orv::cfg::PrinterSetup::UsePrinterSetup);
    o.printer.left = s.readInteger(orv::cfg::PrinterSetup::MarginLeft);
    o.printer.right = s.readInteger(orv::cfg::PrinterSetup::MarginRight);
    o.printer.top = s.readInteger(orv::cfg::PrinterSetup::MarginTop);
    o.printer.bottom = s.readInteger(orv::cfg::PrinterSetup::MarginBottom);
    o.exportDbfFolder = s.readString(orv::cfg::Reports::ExportDBF);
    o.cardCodes = cardCodes;
    return o;
}

} // namespace

TfSearch::TfSearch(orv::dm::TDM& dm, orv::SettingsIni& settings, QWidget* owner)
    : TfmCore(owner), m_dm(dm), m_settings(settings), m_ui(std::make_unique<Ui::TfSearch>()) {
    m_ui->setupUi(this);
    // The statement is cut once: the caller has put the search into QQ by now.
    m_parts = StatementParts::split(dm.QQ->sql());

    QFont bold = m_ui->lCount->font();
    bold.setBold(true);
    m_ui->lCount->setFont(bold);

    // QQ already holds the search's rows; the grid shows them through the model made in
    // setDataset.
    setDataset(dm.QQ);

    QTableView* grid = m_ui->RxDBGrid1;
    connect(grid, &QTableView::doubleClicked, this, orv::app::guarded(grid, [this](const QModelIndex& index) {
                // A double click outside any row gives an invalid index and is ignored.
                if (index.isValid()) RxDBGrid1DblClick();
            }));
    // A single click puts the cell's displayed text in the grid's tooltip, so a value cut off by
    // the column width can be read whole.
    connect(grid, &QTableView::clicked, this,
            [grid](const QModelIndex& index) { grid->setToolTip(index.data(Qt::DisplayRole).toString()); });
    connect(m_ui->prnButton, &QPushButton::clicked, this,
            orv::app::guarded(m_ui->prnButton, [this] { prnButtonClick(); }));
    // The close button rejects, and reject goes through done, so the period is stored on this path
    // too.
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, [this] { reject(); });
}

TfSearch::~TfSearch() = default;

// Inserts the panel at layout position at; controls lists its focusable widgets in Tab order and
// must not be empty, since controls[anchor] is read.
void TfSearch::placePanel(QWidget* panel, int at, const QList<QWidget*>& controls) {
    m_ui->mainLayout->insertWidget(at, panel);
    // A widget made after the form joins the end of the Tab order: the grid and the buttons go
    // after the panel's controls again. Qt does not move a widget to after one with widgets of
    // its own (a date editor's calendar button): the grid goes after the last control without
    // any, and the controls after that one are brought back in front of the grid.
    qsizetype anchor = controls.size() - 1;
    // Stops at index 0 even when that control has children, so anchor is always a valid index.
    while (anchor > 0 && !controls[anchor]->findChildren<QWidget*>().isEmpty())
        --anchor;
    QWidget::setTabOrder(controls[anchor], m_ui->RxDBGrid1);
    QWidget::setTabOrder(m_ui->RxDBGrid1, m_ui->prnButton);
    QWidget::setTabOrder(m_ui->prnButton, m_ui->BitBtn1);
    // Walking down keeps their order: for anchor 2 of five controls, control 4 goes after 2, then
    // 3 after 2, giving 2, 3, 4 and then the grid.
    for (qsizetype i = controls.size() - 1; i > anchor; --i)
        QWidget::setTabOrder(controls[anchor], controls[i]);
}

void TfSearch::connectCards() {
    Ui::TfSearchCards* ui = m_cards.get();
    // Cards without declarations: every change lists them again, once the dates read as dates.
    auto refresh = [this, ui] {
        if (m_cardsPanel->isHidden()) return;
        // An empty bound is no bound; only a text that is no date stops the list.
        if (!checkDates({{ui->dtStart, QStringLiteral("Фильтр по дате: с"), false},
                         {ui->dtEnd, QStringLiteral("Фильтр по дате: по"), false}}))
            return;
        RefreshCardsWithoutGTD();
    };
    connect(ui->sbAll, &QToolButton::clicked, this, orv::app::guarded(ui->sbAll, refresh));
    connect(ui->sbNotOut, &QToolButton::clicked, this, orv::app::guarded(ui->sbNotOut, refresh));
    // Toggling the date filter enables the two editors with it and lists again, with or without
    // the period.
    connect(ui->sbDateFilter, &QToolButton::toggled, this,
            orv::app::guarded(ui->sbDateFilter, [ui, refresh](bool on) {
                ui->dtStart->setEnabled(on);
                ui->dtEnd->setEnabled(on);
                refresh();
            }));
    for (orv::data::NullableDateEdit* e : {ui->dtStart, ui->dtEnd}) {
        connect(e, &orv::data::NullableDateEdit::nullableDateChanged, this, orv::app::guarded(e, refresh));
        // A text that is no date changes nothing; the clerk hears of it once the field is left
        // (not inside the focus change itself).
        connect(e, &QLineEdit::editingFinished, this, [this, e, refresh] {
            QTimer::singleShot(0, this, orv::app::guarded(e, [e, refresh] {
                                   // Only an invalid text checks again here; a valid change has
                                   // already listed through nullableDateChanged.
                                   if (e->hasInvalidText()) refresh();
                               }));
        });
    }
}

void TfSearch::connectDecl() {
    Ui::TfSearchDecl* ui = m_decl.get();
    // Checks both dates, refills the declarant box for the period and queries again; an unreadable
    // date stops both steps.
    auto namesAndRebuild = [this, ui] {
        if (!checkDates({{ui->DateEdit1, QStringLiteral("Фильтр по дате оформл. ГТД: с"), false},
                         {ui->DateEdit2, QStringLiteral("Фильтр по дате оформл. ГТД: по"), false}}))
            return;
        fillNames();
        RebuildResult();
    };
    // The name box shows only while filtering by one declarant; turning the filter off empties the
    // box and queries again without the name condition.
    connect(ui->cbDecl, &QCheckBox::toggled, this,
            orv::app::guarded(ui->cbDecl, [ui, namesAndRebuild](bool on) {
                ui->cbFio->setVisible(on);
                namesAndRebuild();
            }));
    for (orv::data::NullableDateEdit* e : {ui->DateEdit1, ui->DateEdit2}) {
        connect(e, &orv::data::NullableDateEdit::nullableDateChanged, this,
                orv::app::guarded(e, namesAndRebuild));
        connect(e, &QLineEdit::editingFinished, this, [this, e, namesAndRebuild] {
            QTimer::singleShot(0, this, orv::app::guarded(e, [e, namesAndRebuild] {
                                   if (e->hasInvalidText()) namesAndRebuild();
                               }));
        });
    }
    // activated fires only on the user's choice, not on the programmatic clear and index change in
    // fillNames, so refilling the box does not query again.
    connect(ui->cbFio, &QComboBox::activated, this,
            orv::app::guarded(ui->cbFio, [this] { RebuildResult(); }));
    // The list of declarants overrides the single name: the single-name controls are disabled
    // while it is on, and RebuildResult checks the list first.
    connect(ui->cbDeclList, &QCheckBox::toggled, this, orv::app::guarded(ui->cbDeclList, [this, ui](bool on) {
                ui->cbDecl->setEnabled(!on);
                ui->cbFio->setEnabled(!on);
                ui->bDeclList->setVisible(on);
                if (on)
                    ShowDeclarantList();
                else
                    RebuildResult();
            }));
    connect(ui->bDeclList, &QPushButton::clicked, this,
            orv::app::guarded(ui->bDeclList, [this] { ShowDeclarantList(); }));
}

// Points the grid at a dataset through a new TableModel owned by this window; the old model is
// deleted only after the grid has been moved off it.
void TfSearch::setDataset(Dataset* dataset) {
    if (m_model && dataset == m_dataset) {
        // The same rows: their columns as the fields now show them.
        m_model->setColumns(QStringList());
        return;
    }
    m_dataset = dataset;
    auto* old = m_model;
    if (!dataset) {
        m_model = nullptr;
        m_ui->RxDBGrid1->setModel(nullptr);
        // Deleted after setModel(nullptr), so the view never holds a deleted model.
        delete old;
        return;
    }
    m_model = new orv::data::TableModel(dataset, this);
    // Errors raised inside the model go to the application's handler with the grid as sender
    // instead of leaving through Qt's event loop.
    m_model->setErrorHandler([this](const std::exception&) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(m_ui->RxDBGrid1),
                                             std::current_exception());
    });
    // Until a layout is stored, columns fit their rows, their displayed form and their titles.
    connect(m_model, &QAbstractItemModel::modelReset, m_ui->RxDBGrid1, [g = m_ui->RxDBGrid1] {
        if (g->model() && g->model()->columnCount() > 0 && !g->property("orvStoredLayout").toBool())
            orv::data::fitColumns(g);
    });
    m_model->attachView(m_ui->RxDBGrid1);
    // Fitted here as well, for the rows already present before any reset.
    if (m_model->columnCount() > 0 && !m_ui->RxDBGrid1->property("orvStoredLayout").toBool())
        orv::data::fitColumns(m_ui->RxDBGrid1);
    orv::app::keepGridLayout(m_ui->RxDBGrid1);
    delete old;
}

void TfSearch::showEvent(QShowEvent* event) {
    if (!event->spontaneous() && AppKey.isEmpty()) AppKey = QStringLiteral("Ливорт");
    TfmCore::showEvent(event);
    // A non-spontaneous show comes from the program's own show or exec, not from the window system
    // restoring the window; only those recount.
    if (!event->spontaneous()) updateCount();
}

void TfSearch::done(int result) {
    // Closed first, then the period stored, so the write happens whether the window closed through
    // accept, reject or a jump.
    TfmCore::done(result);
    // The period is the cards' panel's: a window without it leaves the stored one as it is.
    if (m_cards) SearchPeriod{periodStart(), periodEnd()}.write(m_settings);
}

// Returns each data field to plain display: visible, with empty label and empty format; fields of
// other kinds are left alone.
void TfSearch::ResetColumns(Dataset& dataset) {
    for (Field* f : dataset.fields()) {
        if (f->kind() != orv::data::FieldKind::Data) continue;
        f->setVisible(true).setDisplayLabel(QString()).setDisplayFormat(QString());
    }
}

bool TfSearch::checkDates(std::initializer_list<orv::app::DateInput> inputs) {
    // The message box takes the focus from the editor, which reports its editing finished
    // again: one check at a time.
    if (m_checkingDates) return false;
    m_checkingDates = true;
    const bool ok = orv::app::checkDateInputs(inputs, this);
    m_checkingDates = false;
    return ok;
}

// With the cards panel the editor's date, otherwise the stored one, which is invalid for an empty
// bound.
QDate TfSearch::periodStart() const {
    return m_cards ? m_cards->dtStart->date() : SearchPeriod::read(m_settings).start;
}
QDate TfSearch::periodEnd() const {
    return m_cards ? m_cards->dtEnd->date() : SearchPeriod::read(m_settings).end;
}

// ---------------------------------------------------------------- panels

void TfSearch::ShowCardsWithoutGTD() {
    // Built on the first call and reused; the editors get the stored period before connectCards
    // runs, so setting them lists nothing.
    if (!m_cards) {
        m_cards = std::make_unique<Ui::TfSearchCards>();
        m_cardsPanel = new QGroupBox(this);
        m_cards->setupUi(m_cardsPanel);
        const SearchPeriod period = SearchPeriod::read(m_settings);
        m_cards->dtStart->setDate(period.start);
        m_cards->dtEnd->setDate(period.end);
        // Index 0 puts the panel first in the main layout, above the grid.
        placePanel(
            m_cardsPanel, 0,
            {m_cards->sbAll, m_cards->sbNotOut, m_cards->sbDateFilter, m_cards->dtStart, m_cards->dtEnd});
        connectCards();
    }
    m_cardsPanel->setVisible(true);
}

// Unlike the cards panel, the dates are set on every call, and the panel goes in just before the
// grid.
void TfSearch::ShowDeclFilter(const QDate& start, const QDate& end) {
    if (!m_decl) {
        m_decl = std::make_unique<Ui::TfSearchDecl>();
        m_declPanel = new QFrame(this);
        m_decl->setupUi(m_declPanel);
        // The declarant box takes typed names.
        m_decl->cbFio->setEditable(true);
        placePanel(m_declPanel, m_ui->mainLayout->indexOf(m_ui->RxDBGrid1),
                   {m_decl->DateEdit1, m_decl->DateEdit2, m_decl->cbDecl, m_decl->cbFio, m_decl->cbDeclList,
                    m_decl->bDeclList});
        connectDecl();
    }
    // Signals blocked so that setting the dates does not run the checks, the name refill and a new
    // query.
    for (QWidget* e : {m_decl->DateEdit1, m_decl->DateEdit2})
        e->blockSignals(true);
    m_decl->DateEdit1->setDate(start);
    m_decl->DateEdit2->setDate(end);
    for (QWidget* e : {m_decl->DateEdit1, m_decl->DateEdit2})
        e->blockSignals(false);
    m_declPanel->setVisible(true);
    m_ui->Panel1->setFixedHeight(40);
    m_ui->lCount->setVisible(true);
    updateCount();
}

// Shown only while the declaration panel is visible; a missing or inactive dataset counts 0.
void TfSearch::updateCount() {
    if (!m_decl || m_declPanel->isHidden()) return;
    const int n = m_dataset && m_dataset->isActive() ? m_dataset->recordCount() : 0;
    m_ui->lCount->setText(QStringLiteral("Количество: ") + QString::number(n));
}

// Builds the statement from the base plus the panel's switches, opens it through the data module,
// then sets titles and hides the key columns that the jump still reads.
void TfSearch::RefreshCardsWithoutGTD() {
    QString sql = kCardsWithoutGTD;
    orv::fb::Params params;
    if (m_cards && m_cards->sbNotOut->isChecked()) sql += QStringLiteral(" AND U.UCHCARD_OUT IS NULL");
    if (m_cards && m_cards->sbDateFilter->isChecked()) {
        // A bound left empty is no bound.
        sql += QStringLiteral(" AND U.UCHCARD_DATE BETWEEN :DATEST AND :DATEEND");
        // An empty start binds lowerBound's first day, so only the end limits the rows, and the
        // other way round.
        params << orv::fb::Param{QStringLiteral("DATEST"), lowerBound(periodStart())}
               << orv::fb::Param{QStringLiteral("DATEEND"), upperBound(periodEnd())};
    }
    Query& q = m_dm.OpenSQL(sql, params);
    ResetColumns(q);
    setLabel(q, QStringLiteral("ID_UCHCARD"), QStringLiteral("№ УК"));
    setLabel(q, QStringLiteral("NAME_ORGANIZ"), QStringLiteral("Организация"));
    setLabel(q, QStringLiteral("UCHCARD_OUT"), QStringLiteral("Дата выпуска"));
    setLabel(q, QStringLiteral("UCHCARD_DATE"), QStringLiteral("Дата УК"));
    hideField(q, QStringLiteral("ID_DOG"));
    hideField(q, QStringLiteral("ID_ORGANIZ"));
    // The new labels and hidden columns reach the grid.
    if (m_dataset == &q) setDataset(&q);
}

QStringList TfSearch::NamesOfPeriod() const {
    // Without the filter panel no period is set: it bounds nothing.
    const QDate start = m_decl ? m_decl->DateEdit1->date() : QDate();
    const QDate end = m_decl ? m_decl->DateEdit2->date() : QDate();
    const orv::fb::ResultSet rs =
        m_dm.dbORV().query(kNamesOfPeriod, {{QStringLiteral("BegDate"), lowerBound(start)},
                                            {QStringLiteral("EndDate"), upperBound(end)}});
    QStringList names;
    for (int r = 0; r < rs.rowCount(); ++r) {
        if (rs.value(r, 0).isNull()) continue;
        // Upper case to match the upper(DECL_FIO) comparisons in RebuildResult; two rows differing
        // only in case become one entry, kept in the statement's order by DECL_FIO.
        const QString name = rs.value(r, 0).toString().toUpper();
        if (name.trimmed().isEmpty() || names.contains(name)) continue;
        names << name;
    }
    return names;
}

void TfSearch::fillNames() {
    if (!m_decl) return;
    m_decl->cbFio->clear();
    // Names are loaded only while the single-declarant filter is on; otherwise the box stays
    // empty.
    if (m_decl->cbDecl->isChecked()) m_decl->cbFio->addItems(NamesOfPeriod());
    // Filled, nothing chosen yet.
    m_decl->cbFio->setCurrentIndex(-1);
}

// Offers the period's names not yet chosen next to those already chosen; on cancel nothing
// changes, on OK the choice replaces m_chosen and the rows are rebuilt.
void TfSearch::ShowDeclarantList() {
    QStringList available;
    for (const QString& n : NamesOfPeriod())
        if (!m_chosen.contains(n)) available << n;
    std::optional<QStringList> chosen;
    // The chooseDeclarants hook, when set, takes the place of the dialog.
    if (chooseDeclarants) {
        chosen = chooseDeclarants(available, m_chosen);
    } else {
        TfmDeclChos chooser(nullptr);
        chooser.Available = available;
        chooser.Chosen = m_chosen;
        if (chooser.exec() == QDialog::Accepted) chosen = chooser.Chosen;
    }
    if (!chosen) return;
    m_chosen = *chosen;
    RebuildResult();
}

// Queries the current Query again from the stored statement parts plus the declarant conditions
// and the two date parameters, keeping each column's look across the reopen.
void TfSearch::RebuildResult() {
    auto* q = qobject_cast<Query*>(m_dataset);
    // m_rebuilding stops a nested call, e.g. from a signal fired while the query reopens; a
    // dataset that is not a Query is never rebuilt.
    if (!q || !m_decl || m_rebuilding) return;
    Ui::TfSearchDecl* ui = m_decl.get();
    m_rebuilding = true;
    struct Look {
        bool visible;
        QString label;
        QString format;
    };
    QHash<QString, Look> looks;
    // Keyed by upper-case name, so a field whose name changes case between the two opens still
    // finds its look.
    for (Field* f : q->fields())
        looks.insert(f->name().toUpper(), {f->visible(), f->displayLabel(), f->displayFormat()});

    try {
        // The conditions start with AND, so the stored statement must have a WHERE part.
        QString sql = m_parts.select + m_parts.from + m_parts.where;
        QList<QPair<QString, QVariant>> names;
        // Chosen names A and B add " AND ((upper(DECL_FIO) = :FIO0) OR (upper(DECL_FIO) = :FIO1))"
        // with FIO0=A and FIO1=B bound as parameters; an empty list adds nothing, so every row of
        // the period shows.
        if (ui->cbDeclList->isChecked()) {
            if (!m_chosen.isEmpty()) {
                QStringList conditions;
                for (int i = 0; i < m_chosen.size(); ++i) {
                    const QString param = QStringLiteral("FIO") + QString::number(i);
                    conditions << QStringLiteral("(upper(DECL_FIO) = :") + param + QLatin1Char(')');
                    names.append({param, m_chosen.at(i)});
                }
                sql += QStringLiteral(" AND (") + conditions.join(QStringLiteral(" OR ")) + QLatin1Char(')');
            }
        } else if (ui->cbDecl->isChecked() && !ui->cbFio->currentText().isEmpty()) {
            sql += QStringLiteral(" AND upper(DECL_FIO) = :FIO");
            names.append({QStringLiteral("FIO"), ui->cbFio->currentText()});
        }
        // A space goes before ORDER when the text so far ends without one, so the keyword does not
        // run into the last condition.
        if (!m_parts.order.isEmpty() && !sql.isEmpty() && !sql.back().isSpace()) sql += QLatin1Char(' ');
        sql += m_parts.order;
        q->setSql(sql);
        for (const auto& [name, value] : names)
            q->setParam(name, value);
        // The stored statement's period parameters get the panel's dates, with open bounds for
        // empty ones.
        q->setParam(QStringLiteral("BegSt"), lowerBound(ui->DateEdit1->date()));
        q->setParam(QStringLiteral("EndSt"), upperBound(ui->DateEdit2->date()));
        q->open();
    } catch (...) {
        // The flag is reset before the error goes on, or every later rebuild would return at once.
        m_rebuilding = false;
        throw;
    }
    for (Field* f : q->fields()) {
        const auto it = looks.constFind(f->name().toUpper());
        if (it == looks.constEnd()) continue;
        // A column hidden before stays hidden, a visible one gets its old label back, and both get
        // their old format; columns not seen before keep their defaults.
        if (!it->visible)
            f->setVisible(false);
        else
            f->setDisplayLabel(it->label);
        f->setDisplayFormat(it->format);
    }
    // setDataset with the same query only refreshes the grid's columns to the restored looks.
    setDataset(q);
    updateCount();
    m_rebuilding = false;
}

// ---------------------------------------------------------------- printing

void TfSearch::prnButtonClick() {
    // The printResults hook, when set, takes the place of the printing.
    if (printResults) {
        printResults(*this);
        return;
    }
    if (!m_dataset) return;
    // Controls stay disabled while the grid is printed and are enabled again on both the normal
    // and the error path.
    m_dataset->disableControls();
    try {
        const bool cardCodes = qobject_cast<orv::data::MemoryDataset*>(m_dataset) != nullptr;
        orv::print::TfPrint::printGrid(m_ui->RxDBGrid1, QStringLiteral("Результаты поиска"), this,
                                       printOptions(m_settings, cardCodes));
    } catch (...) {
        m_dataset->enableControls();
        throw;
    }
    m_dataset->enableControls();
}

// ---------------------------------------------------------------- jumps

void TfSearch::RxDBGrid1DblClick() {
    // A double click jumps only when the opener chose a jump kind; with Jump::None the grid only
    // selects.
    if (m_jump != Jump::None) jump(m_jump);
}

void TfSearch::GoToDogovor() {
    jump(Jump::Dogovor);
}
void TfSearch::GoToUchCard() {
    jump(Jump::UchCard);
}
void TfSearch::GoToGTD() {
    jump(Jump::GTD);
}

// Reads the current row's keys as text, moves the cascade to organisation, contract and card,
// locates a declaration in qGetGTD when asked, and closes with accept.
void TfSearch::jump(Jump kind) {
    Dataset* ds = m_dataset;
    // No active dataset or no current row (recNo below 0) means nothing to jump to, and the window
    // stays open.
    if (!ds || !ds->isActive() || ds->recNo() < 0) return;
    QVariant org, dog, card, gtd;
    if (kind == Jump::Dogovor) {
        // The contract list names its organisation and contract columns COLUMN2 and COLUMN3; the
        // card key stays null.
        org = textOf(ds, QStringLiteral("COLUMN2"));
        dog = textOf(ds, QStringLiteral("COLUMN3"));
    } else {
        org = textOf(ds, QStringLiteral("ID_ORGANIZ"));
        dog = textOf(ds, QStringLiteral("ID_DOG"));
        card = textOf(ds, QStringLiteral("ID_UCHCARD"));
        if (kind == Jump::GTD) gtd = textOf(ds, QStringLiteral("ID_GTD"));
        // The cards found by their codes carry the card number alone.
        if (!card.isNull() &&
            (!ds->findField(QStringLiteral("ID_ORGANIZ")) || !ds->findField(QStringLiteral("ID_DOG")))) {
            // A list with ID_UCHCARD but no ID_DOG column gets both keys by card number here; when
            // no row is found they keep what the list gave.
            const orv::fb::ResultSet rs =
                m_dm.dbORV().query(QStringLiteral("SELECT D.ID_ORGANIZ, U.ID_DOG FROM UCHCARD U, DOGOVOR D "
                                                  "WHERE D.ID_DOG=U.ID_DOG AND U.ID_UCHCARD=:ID_UCHCARD"),
                                   {{QStringLiteral("ID_UCHCARD"), card.toString()}});
            if (!rs.isEmpty()) {
                org = rs.value(0, 0).isNull() ? QVariant() : QVariant(rs.value(0, 0).toString());
                dog = rs.value(0, 1).isNull() ? QVariant() : QVariant(rs.value(0, 1).toString());
            }
        }
    }
    m_dm.cascade().Jump(org, dog, card);
    // Tried only when qGetGTD is open; the window closes whatever the locate finds.
    if (kind == Jump::GTD && m_dm.qGetGTD->isActive()) m_dm.qGetGTD->locate(QStringLiteral("ID_GTD"), gtd);
    accept();
}

} // namespace orv::search
