/*
 * Dialog with two read-only lists of cards, each joined to its contract and organisation: archived
 * cards above, current cards below. The constructor builds both queries through makeList and their
 * grids through attachGrid, opens them and wires the buttons. The date boxes and quarter buttons
 * rebuild the lower list for a period through BegDateEdChange. Either move button collects the
 * chosen numbers of one grid with chosenCards and flips ARCHIVED through SetCardsArchived. It then
 * reports the count, repositions the main card list and closes the window.
 */
#include "accounting/card/TfUCArchive.h"

#include "ui_TfUCArchive.h"

#include "accounting/RecordCommands.h"
#include "accounting/card/CardRules.h"
#include "accounting/card/CardStatements.h"
#include "app/AppException.h"
#include "app/AppMessages.h"
#include "app/GridsSorting.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

namespace orv::card {

namespace {

using orv::data::Query;

// The column list and joined tables are shared by the archived and current queries, which differ
// only in the ARCHIVED value they select.
const QString kSelect = QStringLiteral("SELECT U.ID_UCHCARD, U.UCHCARD_DATE, D.NUM_DOG, O.NAME_ORGANIZ\n"
                                       "FROM UCHCARD U, DOGOVOR D, ORGANIZ O\n");
const QString kArchivedSql =
    kSelect + QStringLiteral("WHERE (U.ARCHIVED=1) AND (U.ID_DOG=D.ID_DOG) AND (D.ID_ORGANIZ=O.ID_ORGANIZ)\n"
                             "ORDER BY %ORDERFIELD");
const QString kCurrentSql =
    kSelect + QStringLiteral("WHERE (U.ARCHIVED=0) AND (U.ID_DOG=D.ID_DOG) AND (D.ID_ORGANIZ=O.ID_ORGANIZ)\n"
                             "ORDER BY %ORDERFIELD");
// Period query of the lower list: current cards whose date lies between the two parameters, both
// ends included.
const QString kPeriodSql = QStringLiteral(
    "SELECT U.ID_UCHCARD, U.UCHCARD_DATE, D.NUM_DOG, O.NAME_ORGANIZ FROM UCHCARD U, DOGOVOR D, ORGANIZ O "
    "WHERE (U.ARCHIVED=0) AND (U.ID_DOG=D.ID_DOG) AND (D.ID_ORGANIZ=O.ID_ORGANIZ) "
    "AND (U.UCHCARD_DATE BETWEEN :BEG_DATE AND :END_DATE) ORDER BY %ORDERFIELD");
// Both orders are registered as the allowed values of the ORDERFIELD macro; the initial one sorts
// by organisation, then contract, then card.
const QString kInitialOrder = QStringLiteral("NAME_ORGANIZ, NUM_DOG, ID_UCHCARD");
const QString kPeriodOrder = QStringLiteral("ID_UCHCARD");

} // namespace

TfUCArchive::TfUCArchive(orv::fb::Attachment& db, orv::data::Dataset* cards,
                         std::function<void(const QString&)> message, QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfUCArchive>()), m_db(db), m_cards(cards),
      m_message(std::move(message)) {
    m_ui->setupUi(this);
    // The quarter buttons fill in dates of this year unless setPeriodYear sets another one.
    m_year = QDate::currentDate().year();
    using orv::app::guarded;

    // FormCreate: both lists open, their titles sort.
    m_qUCArchive = makeList(kArchivedSql);
    m_qUCArchive->setObjectName(QStringLiteral("qUCArchive"));
    m_qUCArchivePack = makeList(kCurrentSql);
    m_qUCArchivePack->setObjectName(QStringLiteral("qUCArchivePack"));
    attachGrid(m_ui->grUCArchive, m_qUCArchive);
    attachGrid(m_ui->grUCArchivePack, m_qUCArchivePack);
    m_qUCArchive->open();
    m_qUCArchivePack->open();
    // Opening moves each grid to its first row; no row is chosen until the user chooses it.
    m_ui->grUCArchive->clearSelection();
    m_ui->grUCArchivePack->clearSelection();
    // Only the upper grid gets the Space handling of eventFilter.
    m_ui->grUCArchive->installEventFilter(this);

    // Both boxes call the same handler, so a change at either end reruns the period query with
    // both dates.
    connect(m_ui->BegDateEd, &orv::data::NullableDateEdit::nullableDateChanged, this,
            guarded(m_ui->BegDateEd, [this](const QDate&) { BegDateEdChange(); }));
    connect(m_ui->EndDateEd, &orv::data::NullableDateEdit::nullableDateChanged, this,
            guarded(m_ui->EndDateEd, [this](const QDate&) { BegDateEdChange(); }));
    // The period list follows only dates that read; a text that is no date is named as soon as
    // its box is left (the message comes after the focus has moved, not inside the move).
    const std::pair<orv::data::NullableDateEdit*, QLabel*> periodBoxes[] = {
        {m_ui->BegDateEd, m_ui->lBegDate}, {m_ui->EndDateEd, m_ui->lEndDate}};
    for (const auto& [box, label] : periodBoxes) {
        connect(box, &QLineEdit::editingFinished, this, [this, box = box, label = label] {
            if (!box->hasInvalidText()) return;
            // The check is deferred by a zero-length timer owned by the box. It is repeated when
            // the timer fires, since the text may be corrected or the box hidden in between.
            QTimer::singleShot(0, box, [this, box, label] {
                if (box->hasInvalidText() && box->isVisible())
                    orv::app::checkDateInputs({{box, label->text(), false}}, this);
            });
        });
    }
    const QList<QRadioButton*> quarters{m_ui->rbQuarter1, m_ui->rbQuarter2, m_ui->rbQuarter3,
                                        m_ui->rbQuarter4};
    // Each button passes its index 0 to 3, which QuatersClick turns into quarter 1 to 4.
    for (int i = 0; i < quarters.size(); ++i)
        connect(quarters[i], &QRadioButton::clicked, this,
                guarded(quarters[i], [this, i](bool) { QuatersClick(i); }));
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, guarded(m_ui->BitBtn1, [this] { BitBtn1Click(); }));
    connect(m_ui->BitBtn3, &QPushButton::clicked, this, guarded(m_ui->BitBtn3, [this] { BitBtn3Click(); }));
    connect(m_ui->bOk, &QPushButton::clicked, this, guarded(m_ui->bOk, [this] { bOkClick(); }));
    connect(m_ui->bOkPack, &QPushButton::clicked, this, guarded(m_ui->bOkPack, [this] { bOkPackClick(); }));
    connect(m_ui->bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfUCArchive::~TfUCArchive() {
    // FormDestroy: both lists closed.
    m_qUCArchive->close();
    m_qUCArchivePack->close();
}

// Each list is read-only, keyed on the card number and owned by this window.
Query* TfUCArchive::makeList(const QString& sql) {
    auto* q = new Query(&m_db, sql, this);
    q->registerMacro(QStringLiteral("ORDERFIELD"), {kInitialOrder, kPeriodOrder}, kInitialOrder);
    q->setKeyFields(QStringLiteral("ID_UCHCARD"));
    q->setReadOnly(true);
    return q;
}

void TfUCArchive::attachGrid(QTableView* grid, Query* list) {
    auto* model = new orv::data::TableModel(list, grid);
    model->setColumns({QStringLiteral("ID_UCHCARD"), QStringLiteral("UCHCARD_DATE"),
                       QStringLiteral("NUM_DOG"), QStringLiteral("NAME_ORGANIZ")});
    model->setColumnTitle(QStringLiteral("ID_UCHCARD"), QStringLiteral("№ УК"));
    model->setColumnTitle(QStringLiteral("UCHCARD_DATE"), QStringLiteral("Дата УК"));
    model->setColumnTitle(QStringLiteral("NUM_DOG"), QStringLiteral("Номер договора"));
    model->setColumnTitle(QStringLiteral("NAME_ORGANIZ"), QStringLiteral("Название организации"));
    model->setErrorHandler([grid](const std::exception&) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(grid), std::current_exception());
    });
    model->attachView(grid);
    // Rows can't be edited in place, and ExtendedSelection lets several cards be chosen with Ctrl
    // and Shift.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(0, 140);
    grid->setColumnWidth(1, 100);
    grid->setColumnWidth(2, 160);
    orv::app::installTitleSorting(grid);
    // A sort reopens the list: the choice starts afresh.
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, grid,
            [grid](int) { grid->clearSelection(); });
}

// Reads ID_UCHCARD from the dataset row at each selected row index. An index beyond the record
// count is skipped. A grid without a TableModel, or with an inactive list, gives an empty list.
QStringList TfUCArchive::chosenCards(QTableView* grid) const {
    QStringList out;
    auto* model = qobject_cast<orv::data::TableModel*>(grid->model());
    if (!model || !grid->selectionModel()) return out;
    const orv::data::Dataset* list = model->dataset();
    if (!list || !list->isActive()) return out;
    for (const QModelIndex& index : grid->selectionModel()->selectedRows()) {
        if (index.row() < 0 || index.row() >= list->recordCount()) continue;
        out << list->record(index.row()).value(QStringLiteral("ID_UCHCARD")).toString();
    }
    return out;
}

// After the first call the lower list stays on the period query, sorted by number; kCurrentSql is
// not restored while the window lives. With both boxes empty the period runs from day zero to day
// zero, so only cards of that date are listed.
void TfUCArchive::BegDateEdChange() {
    // An empty date box stands for day zero of the calendar.
    const QDate begin = m_ui->BegDateEd->isNull() ? calendarDayZero() : m_ui->BegDateEd->nullableDate();
    const QDate end = m_ui->EndDateEd->isNull() ? calendarDayZero() : m_ui->EndDateEd->nullableDate();
    // The list is closed before its SQL, order and parameters change, then reopened. Reopening
    // moves the grid to its first row, so the choice is cleared after it.
    m_qUCArchivePack->close();
    m_qUCArchivePack->setSql(kPeriodSql);
    m_qUCArchivePack->setMacro(QStringLiteral("ORDERFIELD"), kPeriodOrder);
    m_qUCArchivePack->setParam(QStringLiteral("BEG_DATE"), begin);
    m_qUCArchivePack->setParam(QStringLiteral("END_DATE"), end);
    m_qUCArchivePack->open();
    m_ui->grUCArchivePack->clearSelection();
}

// For example, the third button gives quarter 3 of m_year. Signals of both boxes are blocked while
// they are set, so the query reruns once rather than once per box.
void TfUCArchive::QuatersClick(int quarter) {
    const QPair<QDate, QDate> period = quarterDates(quarter + 1, m_year);
    {
        QSignalBlocker b1(m_ui->BegDateEd);
        QSignalBlocker b2(m_ui->EndDateEd);
        m_ui->BegDateEd->setNullableDate(period.first);
        m_ui->EndDateEd->setNullableDate(period.second);
    }
    BegDateEdChange();
}

void TfUCArchive::BitBtn1Click() {
    m_ui->grUCArchive->selectAll();
    m_ui->grUCArchive->setFocus();
}

void TfUCArchive::BitBtn3Click() {
    m_ui->grUCArchivePack->selectAll();
    m_ui->grUCArchivePack->setFocus();
}

// If SetCardsArchived throws, nothing after it runs: no message appears, the choice stays and the
// window stays open. With nothing chosen, zero cards are given and the window still closes with a
// count of 0.
void TfUCArchive::move(QTableView* grid, bool archived, const QString& messageStart) {
    const QStringList cards = chosenCards(grid);
    // Any error rolls every card back and leaves the window open.
    const int count = SetCardsArchived(m_db, cards, archived);
    if (m_message) m_message(messageStart + QString::number(count) + QStringLiteral(" учетных карточек"));
    grid->clearSelection();
    // The main card list is found again on ID_UCHCARD, since moving cards can change which of them
    // it holds.
    if (m_cards) orv::accounting::RecordCommands::relocate(m_cards, QStringLiteral("ID_UCHCARD"));
    QDialog::accept();
}

void TfUCArchive::bOkClick() {
    // The lower list holds current cards, so its choice goes into the archive; the upper list's
    // choice comes out of it.
    move(m_ui->grUCArchivePack, true, QStringLiteral("Загружено в архив: "));
}

void TfUCArchive::bOkPackClick() {
    move(m_ui->grUCArchive, false, QStringLiteral("Выгружено из архива: "));
}

bool TfUCArchive::eventFilter(QObject* watched, QEvent* event) {
    // Space toggles the choice of the upper list's current row.
    if (watched == m_ui->grUCArchive && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        QTableView* grid = m_ui->grUCArchive;
        // Toggles the row the dataset is on, not the view's current index; an inactive or empty
        // list toggles nothing.
        if (m_qUCArchive->isActive() && !m_qUCArchive->isEmpty() && m_qUCArchive->recNo() >= 0) {
            const QModelIndex index = grid->model()->index(m_qUCArchive->recNo(), 0);
            grid->selectionModel()->select(index, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        }
        // Space is consumed even when nothing was toggled, so the grid's own Space handling never
        // runs.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Every way of closing, including Cancel and Escape, clears both choices.
void TfUCArchive::done(int result) {
    m_ui->grUCArchive->clearSelection();
    m_ui->grUCArchivePack->clearSelection();
    QDialog::done(result);
}

} // namespace orv::card
