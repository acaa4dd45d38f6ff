/*
 * Runs the declaration browser: a grid of the rows DeclBrowseList fetches for a date period and an
 * optional declarant. The user's selection is mirrored into m_marked in the order the rows were
 * selected. FormShow runs once, on the first show; it creates the list, takes its base statement
 * into SavedSQL, sets the last 90 days and lists them. Every filter, quarter or sort then goes
 * through RxSpeedButton1Click, which rebuilds m_sql from SavedSQL. m_filling mutes the selection
 * and combo handlers while the code itself changes the grid or the combo, so those changes are
 * never taken as marks or new filters.
 */
#include "import/mirdex/TfDeclBrowse.h"

#include "app/AppException.h"
#include "app/AppMessages.h"
#include "app/LogProtocol.h"
#include "app/helpers/StringHelpers.h"
#include "platform/data/GridColumns.h"
#include "platform/data/NullableDateEdit.h"
#include "ui_TfDeclBrowse.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QSet>
#include <QShowEvent>
#include <algorithm>

namespace orv::mirdex {

TfDeclBrowse::TfDeclBrowse(QString declFolder, QString nsiFolder, QWidget* parent, QDate today)
    : QDialog(parent), m_ui(std::make_unique<Ui::TfDeclBrowse>()), m_folder(std::move(declFolder)),
      m_nsi(std::move(nsiFolder)), m_today(today.isValid() ? today : QDate::currentDate()) {
    m_ui->setupUi(this);
    logProtocol = [](const QString& line) { orv::app::LogProtocol(line); };
    // The declarant box stays hidden until the filter check box turns it on.
    m_ui->cbDeclName->setVisible(false);

    auto* grid = m_ui->grG07FromDecl;
    const QStringList titles{QStringLiteral("№ ГТД"), QStringLiteral("Напр."), QStringLiteral("Дата оформл."),
                             QStringLiteral("Организация"), QStringLiteral("Декларант")};
    grid->setColumnCount(int(titles.size()));
    grid->setHorizontalHeaderLabels(titles);
    const int widths[] = {150, 40, 64, 290, 150};
    for (int c = 0; c < 5; ++c)
        grid->setColumnWidth(c, widths[c]);
    grid->verticalHeader()->setVisible(false);
    // The filter sees key presses before the grid does, so the space bar can be taken over (see
    // eventFilter).
    grid->installEventFilter(this);

    const QList<QToolButton*> quarters{m_ui->RxSpeedButton2, m_ui->RxSpeedButton3, m_ui->RxSpeedButton4,
                                       m_ui->RxSpeedButton5};
    // Buttons 2 to 5 stand for quarters 1 to 4, and the tag property holds the same number.
    for (int q = 0; q < 4; ++q) {
        quarters[q]->setProperty("tag", q + 1);
        connect(quarters[q], &QToolButton::clicked, this,
                orv::app::guarded(quarters[q], [this, q] { SpeedButton1Click(q + 1); }));
    }
    connect(m_ui->RxSpeedButton1, &QToolButton::clicked, this,
            orv::app::guarded(m_ui->RxSpeedButton1, [this] { RxSpeedButton1Click(); }));
    connect(m_ui->BitcbFilterDecl, &QCheckBox::clicked, this,
            orv::app::guarded(m_ui->BitcbFilterDecl, [this] { BitcbFilterDeclClick(); }));
    connect(m_ui->cbDeclName, &QComboBox::currentTextChanged, this,
            orv::app::guarded(m_ui->cbDeclName, [this] {
                // Typing or picking a name reapplies the filter, but not while the code itself
                // fills or clears the box.
                if (!m_filling) RxSpeedButton1Click();
            }));
    connect(m_ui->sbSelectAll, &QToolButton::clicked, this, [this] { sbSelectAllClick(); });
    connect(m_ui->sbUnselectAll, &QToolButton::clicked, this, [this] { sbUnselectAllClick(); });
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            orv::app::guarded(grid, [this](int column) { TitleClick(column); }));
    // Every selection change, whether by mouse, space bar or the select buttons, updates the
    // marked order.
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { syncMarks(); });
    connect(m_ui->bOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfDeclBrowse::~TfDeclBrowse() = default;

void TfDeclBrowse::FormShow() {
    m_shown = true;
    if (DKDMode)
        logProtocol(
            QStringLiteral("Перед TfDeclBrowse.FormShow :: grG07FromDecl.DataSource := dsDKDG07FromDecl"));
    // The list is made here rather than in the constructor because the caller sets DKDMode between
    // construction and showing.
    m_list = std::make_unique<DeclBrowseList>(m_folder, m_nsi, DKDMode);
    SavedSQL = m_list->baseSql();
    m_ui->DateEdit1->setDate(m_today.addDays(-90));
    m_ui->DateEdit2->setDate(m_today);
    RxSpeedButton1Click();
    updateCounter();
}

void TfDeclBrowse::showEvent(QShowEvent* event) {
    // Only the first non-spontaneous show lists. If the caller already ran FormShow, m_shown is
    // set and the listing is not repeated; later shows do not re-list either.
    if (!m_shown && !event->spontaneous()) {
        try {
            FormShow();
        } catch (...) {
            // The error goes to the application handler instead of leaving the event handler, and
            // the dialog still shows.
            orv::app::handleApplicationException(orv::app::ErrorSender::of(this), std::current_exception());
        }
    }
    QDialog::showEvent(event);
}

bool TfDeclBrowse::eventFilter(QObject* watched, QEvent* event) {
    auto* grid = m_ui->grG07FromDecl;
    if (watched == grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        const QModelIndex current = grid->currentIndex();
        // Space toggles the selection of the whole current row. The key is consumed even on an
        // empty grid, so the grid never handles it itself.
        if (grid->rowCount() > 0 && current.isValid())
            grid->selectionModel()->select(current, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfDeclBrowse::RxSpeedButton1Click() {
    // The list is made on demand so that the actions also work before FormShow.
    if (!m_list) m_list = std::make_unique<DeclBrowseList>(m_folder, m_nsi, DKDMode);
    // An invalid date in either box ends the apply and leaves the grid as it was.
    if (!orv::app::checkDateInputs({{m_ui->DateEdit1, QStringLiteral("Фильтр по дате оформления ГТД: с")},
                                    {m_ui->DateEdit2, QStringLiteral("Фильтр по дате оформления ГТД: по")}},
                                   this))
        return;
    std::optional<QString> name;
    const QString typed = m_ui->cbDeclName->currentText();
    // Every apply starts from SavedSQL, so conditions never pile up from one apply to the next.
    m_sql = SavedSQL;
    // The declarant condition is added only when the box is checked and the name is not empty.
    if (m_ui->BitcbFilterDecl->isChecked() && !typed.isEmpty()) {
        m_sql = AddSqlCondition(SavedSQL, DeclBrowseList::declarantCondition());
        name = typed; // as typed: the stored names are compared upper-cased
    }
    if (DKDMode) {
        m_sql = RewriteNsiPath(m_sql, m_nsi);
        logProtocol(QStringLiteral("Перед DM.qDKDG07FromDecl.Open :: SQL.Text = ") + m_sql);
    }
    // The grid is emptied and the marks dropped before the fetch. If the fetch throws, the grid is
    // left empty rather than holding stale rows that old marks point at.
    m_rows.clear();
    m_marked.clear();
    fillGrid();
    m_rows = m_list->list(m_ui->DateEdit1->date(), m_ui->DateEdit2->date(), name);
    fillGrid();
    m_ui->lbOverall->setText(QStringLiteral("Всего записей: ") + QString::number(m_rows.size()));
    updateCounter();
}

void TfDeclBrowse::SpeedButton1Click(int quarter) {
    const int year = m_today.year();
    // For example, quarter 3 gives month 7, so the period runs from 1 July to 30 September of
    // today's year (three months on from the 1st, minus one day).
    const int first = (quarter - 1) * 3 + 1;
    const QDate begin(year, first, 1);
    m_ui->DateEdit1->setDate(begin);
    m_ui->DateEdit2->setDate(begin.addMonths(3).addDays(-1));
    RxSpeedButton1Click();
}

void TfDeclBrowse::BitcbFilterDeclClick() {
    const bool on = m_ui->BitcbFilterDecl->isChecked();
    // The combo is cleared under m_filling so that its text change does not start an apply of its
    // own; the one apply runs at the end.
    m_filling = true;
    m_ui->cbDeclName->setVisible(on);
    m_ui->cbDeclName->clear();
    m_filling = false;
    if (on) FillDeclarantNames();
    RxSpeedButton1Click();
}

void TfDeclBrowse::FillDeclarantNames() {
    if (!m_list) m_list = std::make_unique<DeclBrowseList>(m_folder, m_nsi, DKDMode);
    m_filling = true;
    m_ui->cbDeclName->addItems(m_list->declarantNames(m_ui->DateEdit1->date(), m_ui->DateEdit2->date()));
    // No name is preselected, so the apply that follows adds no declarant condition until the user
    // types or picks one.
    m_ui->cbDeclName->setCurrentIndex(-1);
    m_ui->cbDeclName->setEditText(QString());
    m_filling = false;
}

void TfDeclBrowse::TitleClick(int column) {
    // The ДКД list keeps its own order.
    if (DKDMode || !m_list || column < 0 || column >= DeclBrowseList::columnFields().size()) return;
    const QString field = DeclBrowseList::columnFields().at(column);
    // The first click orders by the column's field, and a second click on it gives "field DESC". A
    // third click finds "field DESC", which is not equal to field, so the order goes back to
    // ascending.
    m_list->setOrderField(m_list->orderField() == field ? field + S(" DESC") : field);
    // SavedSQL takes the new order, so later applies keep it.
    SavedSQL = m_list->baseSql();
    RxSpeedButton1Click();
}

void TfDeclBrowse::fillGrid() {
    auto* grid = m_ui->grG07FromDecl;
    m_filling = true;
    // Because m_filling is set, clearing the selection here does not reach syncMarks; the callers
    // clear m_marked themselves.
    grid->clearSelection();
    // Existing items are reused and new cells get fresh items; rows beyond the new count go with
    // setRowCount.
    grid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const DeclListRow& d = m_rows.at(r);
        const QStringList cells{d.g07, d.g011, d.g542.toString(QStringLiteral("dd.MM.yyyy")), d.organiz(),
                                d.g541fio};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = grid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                grid->setItem(r, c, item);
            }
            item->setText(cells.at(c));
        }
    }
    // Whole numbers, dates and titles: two declarations never look alike for a cut number.
    if (!m_rows.isEmpty()) {
        orv::data::fitColumns(grid);
        orv::data::widenToColumns(grid);
    }
    m_filling = false;
}

void TfDeclBrowse::syncMarks() {
    if (m_filling) return;
    QSet<int> selected;
    for (const QModelIndex& i : m_ui->grG07FromDecl->selectionModel()->selectedRows())
        selected.insert(i.row());
    // Rows that are no longer selected leave m_marked while the rest keep their order. Newly
    // selected rows join at the end, sorted by row when several arrive at once: with [5,2] marked,
    // selecting rows 3 and 0 gives [5,2,0,3].
    m_marked.erase(
        std::remove_if(m_marked.begin(), m_marked.end(), [&](int r) { return !selected.contains(r); }),
        m_marked.end());
    QList<int> added;
    for (int r : selected)
        if (!m_marked.contains(r)) added << r;
    std::sort(added.begin(), added.end());
    m_marked << added;
    updateCounter();
}

void TfDeclBrowse::sbSelectAllClick() {
    m_ui->grG07FromDecl->selectAll();
    syncMarks();
}

void TfDeclBrowse::sbUnselectAllClick() {
    m_ui->grG07FromDecl->clearSelection();
    syncMarks();
}

void TfDeclBrowse::updateCounter() {
    m_ui->lbSelected->setText(QStringLiteral("Выбрано для загрузки: ") + QString::number(m_marked.size()));
}

void TfDeclBrowse::GetSelected(QStringList& list) const {
    // The indexes point into m_rows of the last apply. Each apply clears m_marked along with
    // m_rows, so they stay in range.
    for (int r : m_marked)
        list << m_rows.at(r).g07;
}

} // namespace orv::mirdex
