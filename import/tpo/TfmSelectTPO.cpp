/*
 * Lists the payment orders of either the Paradox tables or a TpoT set read from a folder, lets the
 * user narrow them to a date period and mark rows, and gives back the internal numbers of the
 * marked rows the period shows. FillTpoList opens the tables and fills an in-memory list with one
 * row per order, finding the payer among organisations or persons. A grid shows the list through a
 * model whose style rule paints marked rows. Marks are kept as each order's row number in the
 * source table (ROW_NO), not as list positions, so filtering never moves a mark onto another
 * order. Each show of the dialog sets a default period, and the quarter buttons set a quarter of
 * the current year.
 */
#include "import/tpo/TfmSelectTPO.h"

#include "app/AppMessages.h"
#include "app/helpers/StringHelpers.h"
#include "import/tpo/TpoReader.h"
#include "import/tpo/TpoRules.h"
#include "platform/data/GridColumns.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/NullableDateEdit.h"
#include "platform/data/TableModel.h"
#include "ui_TfmSelectTPO.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

using orv::S;
using orv::tpo::TpoForm;
using orv::tpo::TpoRole;

namespace {

// Set before every column title below.
const QChar kNbsp(0x00A0);

} // namespace

// The list gets its fields here but stays closed until FillTpoList or the period filter opens it.
TfmSelectTPO::TfmSelectTPO(orv::tpo::TpoTables& tables, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TfmSelectTPO>()), m_tables(tables),
      m_list(std::make_unique<orv::data::MemoryDataset>()) {
    m_ui->setupUi(this);
    using orv::data::FieldType;
    auto& l = *m_list;
    l.setObjectName(S("TPO_LIST"));
    l.addField(S("NUMBER_TPO"), FieldType::Text, 26);
    l.addField(S("TPO_NUMBER"), FieldType::Text, 10);
    l.addField(S("TPO_DATE"), FieldType::Date).setDisplayFormat(S("dd.MM.yyyy"));
    l.addField(S("REGIM"), FieldType::Text, 2);
    l.addField(S("PAYER"), FieldType::Text, 80);
    l.addField(S("ORDER_TYPE"), FieldType::Text, 1);
    // Sums show as money, as in every other list of the program.
    l.addField(S("TOVCOST_PL"), FieldType::Decimal, 18, 2).setDisplayFormat(S("#,0.00"));
    l.addField(S("SUM_RUB"), FieldType::Decimal, 18, 2).setDisplayFormat(S("#,0.00"));
    // The row's place in the list: what a mark holds on to.
    l.addField(S("ROW_NO"), FieldType::Integer).setVisible(false);
    // These names must match the fields added above, since fieldByName looks each one up.
    const struct {
        const char* field;
        const char* title;
    } titles[] = {{"NUMBER_TPO", "Номер ТПО:"},
                  {"TPO_NUMBER", "Внутренний № ТПО:"},
                  {"TPO_DATE", "Дата ТПО:"},
                  {"REGIM", "Тип:"},
                  {"PAYER", "Плательщик:"},
                  {"ORDER_TYPE", "Пр.:"},
                  {"TOVCOST_PL", "Стоимость товаров:"},
                  {"SUM_RUB", "Сумма платежей:"}};
    for (const auto& t : titles)
        l.fieldByName(QString::fromLatin1(t.field)).setDisplayLabel(kNbsp + S(t.title));

    m_model = new orv::data::TableModel(m_list.get(), this);
    // The highlight colours are taken once and captured by value, so the rule keeps the colours
    // the grid had at construction.
    const QPalette palette = m_ui->grG07FromTPO->palette();
    const QColor markBg = palette.color(QPalette::Highlight),
                 markFg = palette.color(QPalette::HighlightedText);
    m_model->setStyleRule([this, markBg, markFg](const orv::data::Record& row, const orv::data::Field&,
                                                 orv::data::CellStyle& style) {
        // Marks are keyed by source row number, so a mark follows its order through any filter.
        if (m_marks.contains(row.value(S("ROW_NO")).toInt())) {
            style.background = markBg;
            style.foreground = markFg;
        }
    });
    m_model->attachView(m_ui->grG07FromTPO);
    m_ui->grG07FromTPO->verticalHeader()->hide();
    // Space is caught on the grid itself; mouse presses reach the viewport, where their modifiers
    // are kept for the clicked handler that runs later.
    m_ui->grG07FromTPO->installEventFilter(this);
    m_ui->grG07FromTPO->viewport()->installEventFilter(this);

    connect(m_ui->RxSpeedButton1, &QToolButton::clicked, this, &TfmSelectTPO::RxSpeedButton1Click);
    // The four quarter buttons share one handler, which reads the quarter from the button's "tag"
    // property.
    for (QToolButton* b :
         {m_ui->RxSpeedButton2, m_ui->RxSpeedButton3, m_ui->RxSpeedButton4, m_ui->RxSpeedButton5})
        connect(b, &QToolButton::clicked, this, &TfmSelectTPO::RxSpeedButton2Click);
    connect(m_ui->grG07FromTPO, &QTableView::clicked, this, &TfmSelectTPO::grG07FromTPOCellClick);
    connect(m_ui->sbSelectAll, &QToolButton::clicked, this, &TfmSelectTPO::sbSelectAllClick);
    connect(m_ui->sbUnselectAll, &QToolButton::clicked, this, &TfmSelectTPO::sbUnselectAllClick);
}

TfmSelectTPO::~TfmSelectTPO() {
    m_list->close();
}

// Marks and the anchor are cleared because ROW_NO numbers refer to the tables just opened.
void TfmSelectTPO::FillTpoList(bool tpoT, const QString& folder) {
    const TpoForm form = tpoT ? TpoForm::TpoT : TpoForm::Paradox;
    if (tpoT)
        m_tables.OpenTpoTTables(folder);
    else
        m_tables.OpenTpoTables();

    auto& l = *m_list;
    if (!l.isActive()) l.open();
    // Controls stay off during the fill and are turned back on on every path out, including a
    // rethrown error.
    l.disableControls();
    l.emptyTable();
    m_marks.clear();
    m_anchor = -1;
    QStringList columns{S("NUMBER_TPO"), S("TPO_NUMBER"), S("TPO_DATE"),   S("REGIM"),
                        S("PAYER"),      S("ORDER_TYPE"), S("TOVCOST_PL"), S("SUM_RUB")};
    // The dBASE set has no full order number.
    if (tpoT) columns.removeFirst();
    m_model->setColumns(columns);

    const orv::OutsideTable& orders = m_tables.table(form, TpoRole::Orders);
    const orv::OutsideTable& orgs = m_tables.table(form, TpoRole::Organisations);
    const orv::OutsideTable& persons = m_tables.table(form, TpoRole::Persons);
    // A table without the field yields empty text rather than an error.
    auto text = [](const orv::OutsideTable& t, const orv::OutsideRow& r, const char* f) {
        return t.hasField(QString::fromLatin1(f)) ? r.text(QString::fromLatin1(f)).trimmed() : QString();
    };
    // A full scan for each order: the first row whose key matches ignoring case, or by SameKey,
    // wins; an empty key finds nothing.
    auto findRow = [&](const orv::OutsideTable& t, const char* keyField, const QString& key) -> int {
        if (key.isEmpty()) return -1;
        for (int r = 0; r < t.rowCount(); ++r) {
            const QString k = text(t, t.row(r), keyField);
            if (k.compare(key, Qt::CaseInsensitive) == 0 || orv::tpo::SameKey(k, key)) return r;
        }
        return -1;
    };
    // A missing field, an empty value or an unreadable amount all give an empty cell, so one bad
    // amount does not end the fill.
    auto amount = [&](const orv::OutsideRow& r, const char* f) -> QVariant {
        if (!orders.hasField(QString::fromLatin1(f))) return {};
        try {
            const auto d = r.decimal(QString::fromLatin1(f));
            return d ? orv::data::toVariant(*d) : QVariant();
        } catch (const orv::OutsideTableError&) {
            return {};
        }
    };
    // On any other error the row being added is cancelled and the error goes on; rows already
    // posted stay listed.
    try {
        for (int r = 0; r < orders.rowCount(); ++r) {
            const orv::OutsideRow row = orders.row(r);
            const QString tpoNumber = text(orders, row, "TPO_NUMBER");
            l.append();
            l.fieldByName(S("ROW_NO")).setValue(r);
            l.fieldByName(S("TPO_NUMBER")).setValue(tpoNumber);
            if (!tpoT) l.fieldByName(S("NUMBER_TPO")).setValue(text(orders, row, "NUMBER_TPO"));
            // An order whose day, month and year form no date is listed undated.
            const QDate date = orv::tpo::TpoOrderDate(row);
            l.fieldByName(S("TPO_DATE")).setValue(date.isValid() ? QVariant(date) : QVariant());
            const QString orderType = text(orders, row, "ORDER_TYPE");
            const QString idPayer = text(orders, row, "IDPAYER");
            QString payer;
            // Orders not of type "Ф" take their payer from organisations, the others from persons.
            // A TpoT set matches the first 8 (or 10) characters of IDPAYER, so "1234567890" looks
            // for COD "12345678"; the Paradox tables match NUM_TPO against the order's own number.
            if (orderType.toUpper() != S("Ф")) {
                const int o =
                    findRow(orgs, tpoT ? "COD" : "NUM_TPO", tpoT ? idPayer.left(8).trimmed() : tpoNumber);
                if (o >= 0) payer = text(orgs, orgs.row(o), "NAME");
            } else {
                const int p = findRow(persons, tpoT ? "NUM_DOC" : "NUM_TPO",
                                      tpoT ? idPayer.left(10).trimmed() : tpoNumber);
                if (p >= 0) {
                    const orv::OutsideRow pr = persons.row(p);
                    payer = orv::tpo::PersonName(text(persons, pr, "FAMILIA"), text(persons, pr, "IMYA"),
                                                 text(persons, pr, "OTCHESTVO"));
                }
            }
            // Cut to the widths the fields were given in the constructor.
            l.fieldByName(S("PAYER")).setValue(payer.left(80));
            l.fieldByName(S("REGIM")).setValue(text(orders, row, "REGIM").left(2));
            l.fieldByName(S("ORDER_TYPE")).setValue(orderType.left(1));
            l.fieldByName(S("TOVCOST_PL")).setValue(amount(row, "TOVCOST_PL"));
            l.fieldByName(S("SUM_RUB")).setValue(amount(row, "SUM_RUB"));
            l.post();
        }
    } catch (...) {
        if (l.isEditing()) l.cancel();
        l.enableControls();
        throw;
    }
    l.first();
    l.enableControls();
    m_ui->lbOverall->setText(QString::number(l.recordCount()));
    showSelectedCount();
}

// Only a show the program asks for resets the period; one the window system sends does not.
void TfmSelectTPO::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TfmSelectTPO::FormShow() {
    // When m_today is set it supplies the date instead of the system clock; the period starts 90
    // days before it.
    const QDate today = m_today ? m_today() : QDate::currentDate();
    m_ui->DateEdit1->setDate(today.addDays(-90));
    m_ui->DateEdit2->setDate(today);
    RxSpeedButton1Click();
    // Whole numbers, dates, amounts and titles: the window widens to show them.
    orv::data::fitColumns(m_ui->grG07FromTPO);
    orv::data::widenToColumns(m_ui->grG07FromTPO);
}

// Applies the period filter; when the date inputs are refused, the list and its filter stay as
// they were.
void TfmSelectTPO::RxSpeedButton1Click() {
    auto& l = *m_list;
    if (!l.isActive()) l.open();
    // An empty bound is no bound; with both empty the undated orders are listed too.
    if (!orv::app::checkDateInputs(
            {{m_ui->DateEdit1, QStringLiteral("Фильтр по дате оформления ТПО: с"), false},
             {m_ui->DateEdit2, QStringLiteral("Фильтр по дате оформления ТПО: по"), false}},
            this))
        return;
    const QDate from = m_ui->DateEdit1->date(), to = m_ui->DateEdit2->date();
    l.disableControls();
    l.setFilter([from, to](const orv::data::Record& r) {
        const QDate d = r.value(QStringLiteral("TPO_DATE")).toDate();
        // Both bounds are inclusive, and an undated order passes only when both bounds are empty.
        if (!d.isValid()) return !from.isValid() && !to.isValid();
        return (!from.isValid() || d >= from) && (!to.isValid() || d <= to);
    });
    l.setFiltered(true);
    l.first();
    l.enableControls();
    // Positions shift under the new filter, so the anchor is dropped; marks stay.
    m_anchor = -1;
    m_ui->lbOverall->setText(QString::number(l.recordCount()));
    showSelectedCount();
}

// Without a sender the quarter is 0 and applyQuarter does nothing.
void TfmSelectTPO::RxSpeedButton2Click() {
    const QObject* button = sender();
    applyQuarter(button ? button->property("tag").toInt() : 0);
}

// Quarter q starts in month 3(q−1)+1: quarter 3 starts 1 July and ends one day before 1 October,
// on 30 September.
void TfmSelectTPO::applyQuarter(int quarter) {
    if (quarter < 1 || quarter > 4) return;
    const int year = (m_today ? m_today() : QDate::currentDate()).year();
    const QDate first(year, 3 * (quarter - 1) + 1, 1);
    m_ui->DateEdit1->setDate(first);
    m_ui->DateEdit2->setDate(first.addMonths(3).addDays(-1));
    RxSpeedButton1Click();
}

// Maps a position in the filtered list to its source row number.
int TfmSelectTPO::rowNo(int row) const {
    return m_list->value(row, m_list->fieldIndex(S("ROW_NO"))).toInt();
}

bool TfmSelectTPO::isMarked(int row) const {
    return row >= 0 && row < m_list->recordCount() && m_marks.contains(rowNo(row));
}

// Positions outside the list are ignored; the row is repainted so the style rule shows the change.
void TfmSelectTPO::setMarked(int row, bool on) {
    if (row < 0 || row >= m_list->recordCount()) return;
    if (on)
        m_marks.insert(rowNo(row));
    else
        m_marks.remove(rowNo(row));
    emit m_model->dataChanged(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
}

// Ctrl toggles one row and moves the anchor there; Shift marks the whole range from the anchor,
// both ends included, keeping other marks and the anchor (anchor 2, click 5 marks 2 to 5); Shift
// without an anchor acts as a plain click.
void TfmSelectTPO::grG07FromTPOCellClick(const QModelIndex& index) {
    if (index.isValid()) {
        const Qt::KeyboardModifiers mods = m_clickModifiers;
        const int row = index.row();
        if (mods & Qt::ControlModifier) {
            setMarked(row, !isMarked(row));
            m_anchor = row;
        } else if ((mods & Qt::ShiftModifier) && m_anchor >= 0) {
            for (int r = qMin(m_anchor, row); r <= qMax(m_anchor, row); ++r)
                setMarked(r, true);
        } else {
            // A plain click marks this row alone.
            m_marks.clear();
            m_marks.insert(rowNo(row));
            emit m_model->dataChanged(m_model->index(0, 0),
                                      m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1));
            m_anchor = row;
        }
    }
    showSelectedCount();
}

// Space toggles the current record and makes it the anchor.
void TfmSelectTPO::grG07FromTPOKeyPress() {
    if (!m_list->isActive() || m_list->isEmpty()) return;
    const int row = m_list->recNo();
    setMarked(row, !isMarked(row));
    m_anchor = row;
    showSelectedCount();
}

// Space is consumed so the grid does not also act on it; mouse presses only have their modifiers
// noted and go on.
bool TfmSelectTPO::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->grG07FromTPO && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        grG07FromTPOKeyPress();
        return true;
    }
    if (watched == m_ui->grG07FromTPO->viewport() && event->type() == QEvent::MouseButtonPress)
        m_clickModifiers = static_cast<QMouseEvent*>(event)->modifiers();
    return QDialog::eventFilter(watched, event);
}

// Marks only the rows the period shows; marks on hidden rows stay as they are.
void TfmSelectTPO::sbSelectAllClick() {
    for (int r = 0; r < m_list->recordCount(); ++r)
        m_marks.insert(rowNo(r));
    if (m_model->rowCount() > 0)
        emit m_model->dataChanged(m_model->index(0, 0),
                                  m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1));
    showSelectedCount();
}

void TfmSelectTPO::sbUnselectAllClick() {
    m_marks.clear();
    if (m_model->rowCount() > 0)
        emit m_model->dataChanged(m_model->index(0, 0),
                                  m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1));
    showSelectedCount();
}

// Counts only marked rows the period shows, matching what GetSelected returns.
void TfmSelectTPO::showSelectedCount() {
    int n = 0;
    if (m_list->isActive())
        for (int r = 0; r < m_list->recordCount(); ++r)
            if (m_marks.contains(rowNo(r))) ++n;
    m_ui->lbSelected->setText(QString::number(n));
}

// Appends the TPO_NUMBER of each marked shown row in list order, without clearing what the
// caller's list already holds.
void TfmSelectTPO::GetSelected(QStringList& list) {
    // Only the orders the period shows are loaded: a mark on a row the period hides stays,
    // but does not count.
    if (!m_list->isActive()) return;
    const int tpoNumber = m_list->fieldIndex(S("TPO_NUMBER"));
    for (int r = 0; r < m_list->recordCount(); ++r)
        if (m_marks.contains(rowNo(r))) list << m_list->value(r, tpoNumber).toString();
}
