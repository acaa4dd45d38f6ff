/*
 * Builds the blank-moving dialog over two grids: the free blanks of qGTDBlanksCand and the used
 * ones of qGTDBlanksSost, each shown through a TableModel whose rows are marked one by one. The
 * kind combo is filled from tBlankTypes, and choosing an item moves that table's current record,
 * which the free list follows. bMoveClick collects the marked keys of both grids and passes them,
 * with the current declaration's ID_GTD, to MoveBlanks. It then reopens the blank lists so that
 * both grids show what was committed.
 */
#include "accounting/declarations/TfGTDBlank.h"

#include "ui_TfGTDBlank.h"

#include "app/AppException.h"
#include "platform/data/Dataset.h"
#include "platform/data/TableModel.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace orv::accounting {

using orv::data::Dataset;

namespace {
const QString kKindName = QStringLiteral("BLANK_NAME");
const QString kNum = QStringLiteral("NUM_BLANK");
const QString kKind = QStringLiteral("ID_BLANK");
} // namespace

TfGTDBlank::TfGTDBlank(const DeclarationContext& context, QWidget* owner)
    : QDialog(owner), m_context(context), m_ui(std::make_unique<Ui::TfGTDBlank>()) {
    m_ui->setupUi(this);
    const RecordLists& l = m_context.records.lists;
    // The used blanks are shown with their kind's name.
    if (l.qGTDBlanksSost && m_context.tBlankTypes && !l.qGTDBlanksSost->findField(kKindName))
        l.qGTDBlanksSost->addLookupField(kKindName, orv::data::FieldType::Text, m_context.tBlankTypes, kKind,
                                         kKind, kKindName, 10);

    // The models have the dialog as parent and go with it, so the raw pointers are never deleted
    // here.
    m_candModel = new orv::data::TableModel(l.qGTDBlanksCand, this);
    m_candModel->setColumns({kNum});
    m_candModel->setColumnTitle(kNum, QStringLiteral("Номер"));
    setUpGrid(m_ui->grCand, m_candModel);
    m_sostModel = new orv::data::TableModel(l.qGTDBlanksSost, this);
    m_sostModel->setColumns({kKindName, kNum});
    m_sostModel->setColumnTitle(kKindName, QStringLiteral("Тип"));
    m_sostModel->setColumnTitle(kNum, QStringLiteral("Номер"));
    setUpGrid(m_ui->grSost, m_sostModel);
    // Item i of the combo stands for record i of tBlankTypes, because fillKinds adds one item per
    // record in order.
    fillKinds();

    using orv::app::guarded;
    connect(m_ui->cbBlankType, qOverload<int>(&QComboBox::activated), this,
            guarded(m_ui->cbBlankType, [this](int i) {
                // The item index is used as the record number, which relies on that one-to-one
                // order; with the kind table missing or closed, a choice changes nothing.
                if (Dataset* t = m_context.tBlankTypes; t && t->isActive()) t->moveTo(i);
            }));
    connect(m_ui->bSelectAllCand, &QPushButton::clicked, this, [this] { m_ui->grCand->selectAll(); });
    connect(m_ui->bClearCand, &QPushButton::clicked, this, [this] { m_ui->grCand->clearSelection(); });
    connect(m_ui->bSelectAllSost, &QPushButton::clicked, this, [this] { m_ui->grSost->selectAll(); });
    connect(m_ui->bClearSost, &QPushButton::clicked, this, [this] { m_ui->grSost->clearSelection(); });
    connect(m_ui->bMove, &QPushButton::clicked, this, guarded(m_ui->bMove, [this] { bMoveClick(); }));
    // OK and Cancel only close, because every move was committed by bMoveClick when it was made.
    connect(m_ui->bOK, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_ui->bCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TfGTDBlank::~TfGTDBlank() = default;

void TfGTDBlank::setUpGrid(QTableView* view, orv::data::TableModel* model) {
    // std::current_exception yields the exception being handled, so the report depends on the
    // model calling this handler while it handles that exception.
    model->setErrorHandler([this](const std::exception&) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(this), std::current_exception());
    });
    view->setModel(model);
    model->attachView(view);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Marks are set and cleared row by row (a click or Space toggles one); moving the current
    // row marks nothing.
    view->setSelectionMode(QAbstractItemView::MultiSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->setStretchLastSection(true);
    // The filter gives these grids the Space toggle, handled in eventFilter.
    view->installEventFilter(this);
}

void TfGTDBlank::fillKinds() {
    QComboBox* combo = m_ui->cbBlankType;
    combo->clear();
    const Dataset* t = m_context.tBlankTypes;
    // With a missing or closed kind table, the combo stays empty.
    if (!t || !t->isActive()) return;
    for (int r = 0; r < t->recordCount(); ++r)
        combo->addItem(t->record(r).displayText(kKindName));
    // Shows the kind that is current in the table; a recNo of -1 leaves no item chosen.
    combo->setCurrentIndex(t->recNo());
}

bool TfGTDBlank::eventFilter(QObject* watched, QEvent* event) {
    auto* view = qobject_cast<QTableView*>(watched);
    if (view && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        // Space marks or unmarks the current row of a list that has rows.
        const QModelIndex current = view->currentIndex();
        if (view->model() && view->model()->rowCount() > 0 && current.isValid())
            view->selectionModel()->select(current, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        // Space is consumed even when nothing was toggled, so the view's own Space handling never
        // runs; every other event goes on to QDialog.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QList<BlankKey> TfGTDBlank::selected(const QTableView* view, const Dataset* ds) const {
    QList<BlankKey> keys;
    // A missing or closed list, or a view without a selection model, gives no keys, so nothing is
    // moved.
    if (!ds || !ds->isActive() || !view->selectionModel()) return keys;
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    for (const QModelIndex& i : rows) {
        // An index outside the dataset's records is skipped rather than read.
        if (i.row() < 0 || i.row() >= ds->recordCount()) continue;
        const orv::data::Record r = ds->record(i.row());
        // A row with NUM_BLANK "0045" and ID_BLANK 3 gives the key {"0045", 3}.
        keys << BlankKey{r.value(kNum).toString(), r.value(kKind).toInt()};
    }
    return keys;
}

QList<BlankKey> TfGTDBlank::selectedCand() const {
    return selected(m_ui->grCand, m_context.records.lists.qGTDBlanksCand);
}

QList<BlankKey> TfGTDBlank::selectedSost() const {
    return selected(m_ui->grSost, m_context.records.lists.qGTDBlanksSost);
}

void TfGTDBlank::bMoveClick() {
    const RecordLists& l = m_context.records.lists;
    QString idGtd;
    // With no active declaration or no current row, idGtd stays empty.
    if (const Dataset* gtd = l.qGTD; gtd && gtd->isActive() && gtd->recNo() >= 0)
        idGtd = gtd->currentRecord().value(QStringLiteral("ID_GTD")).toString();
    const QList<BlankKey> release = selectedSost();
    // Without a declaration there is nothing to give the free blanks to.
    const QList<BlankKey> assign = idGtd.isEmpty() ? QList<BlankKey>() : selectedCand();
    // records.db is dereferenced, so it must be set; the release and the assignment go through
    // this single call.
    MoveBlanks(*m_context.records.db, idGtd, release, assign);
    // The marks are cleared before the reopen and again after it, so that no mark survives on a
    // row that holds a different blank once the lists are reloaded.
    m_ui->grCand->clearSelection();
    m_ui->grSost->clearSelection();
    // qGTDBlanksCandAll has no grid here but is reopened as well; a null list is skipped.
    for (Dataset* ds : {l.qGTDBlanksSost, l.qGTDBlanksCand, l.qGTDBlanksCandAll})
        if (ds) ds->reopen();
    m_ui->grCand->clearSelection();
    m_ui->grSost->clearSelection();
}

} // namespace orv::accounting
