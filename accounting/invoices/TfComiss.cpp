/*
 * Edits one commission item through RecordDialog and, alongside it, the service catalogue
 * tComissCatalogEdit, restricted to the contract's tariff. The catalogue is shown twice: as a tree
 * built from the rows' PARENT links, and as an indented combo built from that tree, which chooses
 * the item's service. Tree edits insert, rename, delete and move catalogue rows. A confirmed
 * change is posted, tComissCatalog is reopened and both views are rebuilt in that order, since the
 * combo reads the tree. m_building keeps the tree's signal handlers quiet while items are made,
 * and unposted catalogue changes block OK, a new insert and a move.
 */
#include "accounting/invoices/TfComiss.h"

#include "ui_TfComiss.h"

#include "accounting/KeyProcedures.h"
#include "accounting/UserQuestions.h"
#include "accounting/invoices/CommissionCatalog.h"
#include "app/AppException.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/Query.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QSet>
#include <QTreeWidget>

namespace orv::accounting::invoices {

namespace {

const QString kUnconfirmed =
    QStringLiteral("Присутствуют неподтвержденные изменения в каталоге услуг! Подтвердите или отмените их.");
const QString kHasChildren = QStringLiteral("Нельзя удалить услугу, в которую вложены другие услуги.");
const QString kDeleteNode = QStringLiteral("Удалить услугу из каталога?");

// Item data role that holds a node's catalogue ID; every lookup between tree items and rows goes
// through it.
constexpr int IdRole = Qt::UserRole + 1;

// Null counts as 0, so a row with a null PARENT becomes a top-level node.
int intOf(const QVariant& v) {
    return v.isNull() ? 0 : v.toInt();
}

// The catalogue tree: a drop moves the dragged node under the node it falls on (or to the top)
// through the dialog, which rewrites PARENT and builds the tree again.
class CatalogTree : public QTreeWidget {
public:
    std::function<void(int id, int newParent)> onMove;

protected:
    void dropEvent(QDropEvent* event) override {
        QTreeWidgetItem* dragged = currentItem();
        QTreeWidgetItem* target = itemAt(event->position().toPoint());
        // The drop is accepted but ignored, so the view does not move items itself; the tree is
        // rebuilt from the rows instead.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (!dragged || !onMove) return;
        const int id = dragged->data(0, IdRole).toInt();
        // A drop on empty space gives parent 0, the top level.
        const int parent = target ? target->data(0, IdRole).toInt() : 0;
        // Queued, so rebuildTree, which clears the tree and deletes the dragged item, runs only
        // after this drop event has returned.
        QMetaObject::invokeMethod(
            this, [this, id, parent] { onMove(id, parent); }, Qt::QueuedConnection);
    }
};

} // namespace

TfComiss::TfComiss(const RecordContext& context, const CommissionLists& lists, QWidget* owner)
    : RecordDialog(context, lists.qComiss, QStringLiteral("ID_COMISSION"), QStringLiteral("COMISSION"),
                   owner),
      m_ui(std::make_unique<Ui::TfComiss>()), m_lists(lists) {
    m_ui->setupUi(this);
    // The form's plain tree gives way to the catalogue tree with its drop handling.
    auto* tree = new CatalogTree;
    tree->setHeaderHidden(true);
    tree->setObjectName(QStringLiteral("DBTreeView1"));
    tree->setMinimumHeight(m_ui->DBTreeView1->minimumHeight());
    m_ui->catalogLayout->replaceWidget(m_ui->DBTreeView1, tree);
    delete m_ui->DBTreeView1;
    // The pointer is replaced so every later use of DBTreeView1 reaches the catalogue tree.
    m_ui->DBTreeView1 = tree;
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    tree->onMove = [this](int id, int parent) {
        orv::app::runGuarded(orv::app::ErrorSender::of(this), [&] { moveNode(id, parent); });
    };

    // The catalogue restricted to the contract's tariff.
    QString tarif;
    if (m_lists.qDogovor && m_lists.qDogovor->isActive() && m_lists.qDogovor->recNo() >= 0) {
        const QVariant t = m_lists.qDogovor->currentRecord().value(QStringLiteral("TARIF_ID"));
        // With no contract row or a null TARIF_ID the tariff stays empty.
        tarif = t.isNull() ? QString() : t.toString();
    }
    const auto restriction = context.db ? TariffRestriction(*context.db, tarif) : std::nullopt;
    m_filterText = restriction ? restriction->filterText : QString();
    // The edit catalogue takes the result even when it is empty, while tComissCatalog is touched
    // only when there is a restriction.
    ApplyCatalogRestriction(*m_lists.tComissCatalogEdit, restriction);
    if (restriction && m_lists.tComissCatalog) ApplyCatalogRestriction(*m_lists.tComissCatalog, restriction);
    // Reopened so the restriction applies to the rows the tree is built from.
    m_lists.tComissCatalogEdit->close();
    m_lists.tComissCatalogEdit->open();

    // The item's editors.
    orv::data::FieldBinder* b = binder();
    b->bind(m_ui->DBEdit1, QStringLiteral("SUM_VAL"));
    b->bind(m_ui->DBEdit2, QStringLiteral("COL_USL"));

    // The catalogue row's editors.
    m_catalogBinder = new orv::data::FieldBinder(m_lists.tComissCatalogEdit, this);
    // Errors from writing the catalogue editors go to the application's handler instead of being
    // thrown.
    m_catalogBinder->setErrorHandler([this](const std::exception&) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(this), std::current_exception());
    });
    m_catalogBinder->bind(m_ui->DBEdit3, QStringLiteral("ED_IZM"));
    m_catalogBinder->bind(m_ui->DBEdit4, QStringLiteral("TARIF"));
    m_valuta = std::make_unique<orv::data::Query>(context.db,
                                                  QStringLiteral("SELECT * FROM VALUTA ORDER BY NAME_VAL"));
    m_valuta->setKeyFields(QStringLiteral("ID_VAL"));
    m_valuta->setReadOnly(true);
    m_valuta->open();
    m_catalogBinder->bindLookup(m_ui->DBLcbKODVAL, QStringLiteral("ID_VAL"), m_valuta.get(),
                                QStringLiteral("ID_VAL"), QStringLiteral("NAME_VAL"));

    // The tree comes first because rebuildServiceBox reads its items.
    rebuildTree();
    rebuildServiceBox();

    connect(m_ui->DBTreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { treeCurrentChanged(item); });
    connect(m_ui->DBTreeView1, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { treeItemEdited(item); });
    connect(m_ui->DbTreeLookupComboBox1, &QComboBox::activated, this, [this](int index) {
        orv::app::runGuarded(orv::app::ErrorSender::of(this),
                             [&] { chooseService(m_ui->DbTreeLookupComboBox1->itemData(index).toInt()); });
    });
    auto guarded = [this](void (TfComiss::*f)()) {
        return [this, f] { orv::app::runGuarded(orv::app::ErrorSender::of(this), [&] { (this->*f)(); }); };
    };
    connect(m_ui->siSum, &QPushButton::clicked, this, guarded(&TfComiss::siSumClick));
    connect(m_ui->siComissOk, &QPushButton::clicked, this, guarded(&TfComiss::siComissOkClick));
    connect(m_ui->siComissCancel, &QPushButton::clicked, this, guarded(&TfComiss::siComissCancelClick));
    connect(m_ui->bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
    connect(m_ui->bCancel, &QPushButton::clicked, this, [this] { reject(); });

    // Filtered for the Enter walk and for the tree's Insert and Delete keys.
    for (QWidget* w : {static_cast<QWidget*>(m_ui->DbTreeLookupComboBox1),
                       static_cast<QWidget*>(m_ui->DBEdit1), static_cast<QWidget*>(m_ui->DBEdit2),
                       static_cast<QWidget*>(m_ui->DBTreeView1), static_cast<QWidget*>(m_ui->DBEdit3),
                       static_cast<QWidget*>(m_ui->DBEdit4), static_cast<QWidget*>(m_ui->DBLcbKODVAL)})
        w->installEventFilter(this);
}

TfComiss::~TfComiss() {
    // Exceptions are handled here so none leaves the destructor; unposted catalogue changes are
    // cancelled and the filters on both catalogue datasets are dropped.
    try {
        if (m_lists.tComissCatalogEdit->isEditing()) m_lists.tComissCatalogEdit->cancel();
        m_lists.tComissCatalogEdit->setFiltered(false);
        if (m_lists.tComissCatalog) m_lists.tComissCatalog->setFiltered(false);
        m_lists.tComissCatalogEdit->close();
    } catch (...) {
        orv::app::handleApplicationException(orv::app::ErrorSender::plain(QStringLiteral("TfComiss")),
                                             std::current_exception());
    }
}

void TfComiss::PrepareAdd() {
    beginAdd(QStringLiteral("Добавление статьи комиссионного вознаграждения"));
    QVariant card;
    // The new item takes the current card's ID_UCHCARD, or null when there is no current card.
    if (m_lists.qUchCard && m_lists.qUchCard->isActive() && m_lists.qUchCard->recNo() >= 0)
        card = m_lists.qUchCard->currentRecord().value(QStringLiteral("ID_UCHCARD"));
    dataset()->fieldByName(QStringLiteral("ID_UCHCARD")).setValue(card);
    // showEvent reads an empty service box as a new item.
    m_ui->DbTreeLookupComboBox1->setCurrentIndex(-1);
}

void TfComiss::PrepareEdit() {
    beginEdit(QStringLiteral("Редактирование статьи комиссионного вознаграждения"));
    // The item's ID names its catalogue row, and the catalogue editors, the tree and the box move
    // to it; an ID that is not in the box clears the box.
    const int id = intOf(dataset()->fieldByName(QStringLiteral("ID")).value());
    m_lists.tComissCatalogEdit->locate(QStringLiteral("ID"), id);
    if (QTreeWidgetItem* item = itemOf(id)) m_ui->DBTreeView1->setCurrentItem(item);
    m_ui->DbTreeLookupComboBox1->setCurrentIndex(m_ui->DbTreeLookupComboBox1->findData(id));
}

void TfComiss::showEvent(QShowEvent* event) {
    RecordDialog::showEvent(event);
    if (!m_valuta->isActive()) m_valuta->open();
    // A new item: the currency box shows the US dollar.
    if (m_ui->DbTreeLookupComboBox1->currentIndex() < 0) {
        // The preset applies only while no service is chosen, the state PrepareAdd leaves.
        const int i = m_ui->DBLcbKODVAL->findData(QStringLiteral("840"));
        if (i >= 0) {
            const QSignalBlocker block(m_ui->DBLcbKODVAL);
            m_ui->DBLcbKODVAL->setCurrentIndex(i);
        }
    }
}

bool TfComiss::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* tree = m_ui->DBTreeView1;
        if (watched == tree) {
            // Handled keys are consumed so the tree's own handling does not run, and errors go to
            // the application's handler.
            if (key == Qt::Key_Insert) {
                orv::app::runGuarded(orv::app::ErrorSender::of(this), [&] { insertChildNode(); });
                return true;
            }
            if (key == Qt::Key_Delete) {
                orv::app::runGuarded(orv::app::ErrorSender::of(this), [&] { deleteCurrentNode(); });
                return true;
            }
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter walks: service -> amount -> quantity -> tree -> unit -> tariff -> currency -> tree.
            const QList<QPair<QObject*, QWidget*>> next{{m_ui->DbTreeLookupComboBox1, m_ui->DBEdit1},
                                                        {m_ui->DBEdit1, m_ui->DBEdit2},
                                                        {m_ui->DBEdit2, tree},
                                                        {tree, m_ui->DBEdit3},
                                                        {m_ui->DBEdit3, m_ui->DBEdit4},
                                                        {m_ui->DBEdit4, m_ui->DBLcbKODVAL},
                                                        {m_ui->DBLcbKODVAL, tree}};
            // A widget outside the walk passes Enter on to the base filter unchanged.
            for (const auto& [from, to] : next)
                if (from == watched) {
                    to->setFocus();
                    return true;
                }
        }
    }
    return RecordDialog::eventFilter(watched, event);
}

bool TfComiss::catalogEditing() const {
    return m_lists.tComissCatalogEdit->isEditing();
}

// The amount is quantity times tariff, so quantity 3 and tariff 12 give "36". An empty text stops
// with a message and puts the focus on that edit, and a text that does not parse leaves the amount
// unchanged.
void TfComiss::siSumClick() {
    const QString qty = m_ui->DBEdit2->text().trimmed();
    if (qty.isEmpty()) {
        m_ui->DBEdit2->setFocus();
        if (context().questions) context().questions->message(QStringLiteral("Задайте количество услуг"));
        return;
    }
    const QString tarif = m_ui->DBEdit4->text().trimmed();
    if (tarif.isEmpty()) {
        m_ui->DBEdit4->setFocus();
        if (context().questions)
            context().questions->message(QStringLiteral("Задайте тариф выбранной услуги"));
        return;
    }
    m_ui->DBEdit1->setFocus();
    const auto q = Decimal::tryParse(qty);
    const auto t = Decimal::tryParse(tarif);
    if (!q || !t) return;
    const QString amount = (*q * *t).toPlainString(QLatin1Char(','));
    m_ui->DBEdit1->setText(amount);
    // The text reaches the field as the user's typing would.
    emit m_ui->DBEdit1->textEdited(amount);
    // flush writes the pending edit into the record at once.
    binder()->flush();
}

void TfComiss::siComissOkClick() {
    orv::data::Dataset* cat = m_lists.tComissCatalogEdit;
    // With no current catalogue row there is nothing to confirm.
    if (!cat->isActive() || cat->recNo() < 0) return;
    m_catalogBinder->flush();
    // Put into edit when the editors changed nothing, so post has a row in edit or insert state.
    if (!cat->isEditing()) cat->edit();
    // The ID is kept so the node can be selected again once the tree is rebuilt.
    const int id = intOf(cat->fieldByName(QStringLiteral("ID")).value());
    cat->post();
    if (m_lists.tComissCatalog) m_lists.tComissCatalog->reopen();
    rebuildTree();
    rebuildServiceBox();
    if (QTreeWidgetItem* item = itemOf(id)) m_ui->DBTreeView1->setCurrentItem(item);
}

void TfComiss::siComissCancelClick() {
    orv::data::Dataset* cat = m_lists.tComissCatalogEdit;
    if (!cat->isEditing()) return;
    const bool inserted = cat->state() == orv::data::DatasetState::Insert;
    cat->cancel();
    // An inserted node has no row after cancel, so the tree is rebuilt without it. An edited node
    // gets its stored text back, with signals blocked so the change is not taken as a new edit.
    if (inserted)
        rebuildTree();
    else if (QTreeWidgetItem* item = m_ui->DBTreeView1->currentItem()) {
        const QSignalBlocker block(m_ui->DBTreeView1);
        item->setText(0, cat->currentRecord().value(QStringLiteral("TEXT")).toString());
    }
}

void TfComiss::bOkClick() {
    // A value typed into the catalogue row and not yet written counts as a change as well.
    if (!orv::app::runGuarded(orv::app::ErrorSender::of(this), [&] { m_catalogBinder->flush(); })) return;
    // A flush failure is reported by runGuarded and keeps the dialog open, as do unconfirmed
    // catalogue changes.
    if (catalogEditing()) {
        if (context().questions) context().questions->message(kUnconfirmed);
        return;
    }
    bOKClick();
}

void TfComiss::insertChildNode() {
    orv::data::Dataset* cat = m_lists.tComissCatalogEdit;
    if (cat->isEditing()) {
        if (context().questions) context().questions->message(kUnconfirmed);
        return;
    }
    QTreeWidgetItem* parentItem = m_ui->DBTreeView1->currentItem();
    const int parent = parentItem ? parentItem->data(0, IdRole).toInt() : 0;
    // The new node takes its ID from the COMISSION generator and its parent from the current node,
    // or 0 at the top level.
    const int id = GenerateID(*context().db, QStringLiteral("COMISSION"));
    cat->append();
    cat->fieldByName(QStringLiteral("ID")).setValue(id);
    cat->fieldByName(QStringLiteral("PARENT")).setValue(parent);
    // m_building keeps itemChanged from reaching treeItemEdited while the empty item is set up.
    m_building = true;
    auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_ui->DBTreeView1);
    item->setData(0, IdRole, id);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_building = false;
    if (parentItem) parentItem->setExpanded(true);
    {
        // Selecting with signals blocked keeps treeCurrentChanged from cancelling the insert just
        // begun.
        const QSignalBlocker block(m_ui->DBTreeView1);
        m_ui->DBTreeView1->setCurrentItem(item);
    }
    // The name typed in the editor reaches TEXT through treeItemEdited, and the row stays in
    // insert state until it is confirmed or cancelled.
    m_ui->DBTreeView1->editItem(item, 0);
}

void TfComiss::deleteCurrentNode() {
    QTreeWidgetItem* item = m_ui->DBTreeView1->currentItem();
    orv::data::Dataset* cat = m_lists.tComissCatalogEdit;
    if (!item || catalogEditing()) return;
    // A node with nodes below it would leave them hanging under a parent that is gone.
    if (item->childCount() > 0) {
        if (context().questions) context().questions->message(kHasChildren);
        return;
    }
    if (context().questions && !context().questions->askYesNo(kDeleteNode)) return;
    const int id = item->data(0, IdRole).toInt();
    // A node whose row is not found is left alone; otherwise the row is deleted at once, with no
    // confirm step.
    if (!cat->locate(QStringLiteral("ID"), id)) return;
    cat->deleteRecord();
    if (m_lists.tComissCatalog) m_lists.tComissCatalog->reopen();
    rebuildTree();
    rebuildServiceBox();
}

bool TfComiss::isBelow(int id, int ancestor) const {
    // The walk starts at the node itself, so an id equal to ancestor gives true.
    for (const QTreeWidgetItem* i = itemOf(id); i; i = i->parent())
        if (i->data(0, IdRole).toInt() == ancestor) return true;
    return false;
}

void TfComiss::moveNode(int id, int newParent) {
    orv::data::Dataset* cat = m_lists.tComissCatalogEdit;
    // A move onto the node itself or under its own descendant is refused: with 1 holding 2, moving
    // 1 under 2 calls isBelow(2, 1), which walks 2, then 1, and returns true.
    if (catalogEditing() || id == newParent || (newParent != 0 && isBelow(newParent, id))) return;
    if (!cat->locate(QStringLiteral("ID"), id)) return;
    cat->edit();
    cat->fieldByName(QStringLiteral("PARENT")).setValue(newParent);
    cat->post();
    if (m_lists.tComissCatalog) m_lists.tComissCatalog->reopen();
    rebuildTree();
    rebuildServiceBox();
    if (QTreeWidgetItem* item = itemOf(id)) m_ui->DBTreeView1->setCurrentItem(item);
}

void TfComiss::chooseService(int id) {
    // The item's service is set at once in edit mode; the catalogue editors follow only when no
    // catalogue change is pending.
    if (!dataset()->isEditing()) dataset()->edit();
    dataset()->fieldByName(QStringLiteral("ID")).setValue(id);
    const int i = m_ui->DbTreeLookupComboBox1->findData(id);
    // Compared first so a box already on the choice is not set again.
    if (i != m_ui->DbTreeLookupComboBox1->currentIndex()) m_ui->DbTreeLookupComboBox1->setCurrentIndex(i);
    // The catalogue edits show the chosen service.
    if (!catalogEditing()) {
        m_lists.tComissCatalogEdit->locate(QStringLiteral("ID"), id);
        if (QTreeWidgetItem* item = itemOf(id)) m_ui->DBTreeView1->setCurrentItem(item);
    }
}

int TfComiss::chosenService() const {
    const int i = m_ui->DbTreeLookupComboBox1->currentIndex();
    return i < 0 ? -1 : m_ui->DbTreeLookupComboBox1->itemData(i).toInt();
}

QTreeWidgetItem* TfComiss::itemOf(int id) const {
    // A linear walk over all nodes that returns the first one with the ID.
    for (QTreeWidgetItemIterator it(m_ui->DBTreeView1); *it; ++it)
        if ((*it)->data(0, IdRole).toInt() == id) return *it;
    return nullptr;
}

void TfComiss::rebuildTree() {
    orv::data::Dataset* cat = m_lists.tComissCatalogEdit;
    const QSignalBlocker block(m_ui->DBTreeView1);
    m_building = true;
    m_ui->DBTreeView1->clear();
    QHash<int, QTreeWidgetItem*> items;
    QList<int> order;
    QMultiHash<int, int> children; // parent -> ids
    for (int r = 0; r < cat->recordCount(); ++r) {
        const orv::data::Record rec = cat->record(r);
        const int id = intOf(rec.value(QStringLiteral("ID")));
        // A repeated ID keeps only its first row.
        if (items.contains(id)) continue;
        auto* item = new QTreeWidgetItem;
        item->setText(0, rec.value(QStringLiteral("TEXT")).toString());
        item->setData(0, IdRole, id);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        items.insert(id, item);
        order << id;
        children.insert(intOf(rec.value(QStringLiteral("PARENT"))), id);
    }
    // From the root down; a node not reached that way (its parent not shown, or a loop of
    // parents) sits at the top.
    QSet<int> placed;
    // Children are placed in dataset row order, and placed stops a node from being added twice.
    std::function<void(int, QTreeWidgetItem*)> place = [&](int parent, QTreeWidgetItem* parentItem) {
        QList<int> ids = children.values(parent);
        std::sort(ids.begin(), ids.end(), [&](int a, int b) { return order.indexOf(a) < order.indexOf(b); });
        for (int id : ids) {
            if (placed.contains(id)) continue;
            placed.insert(id);
            QTreeWidgetItem* item = items.value(id);
            if (parentItem)
                parentItem->addChild(item);
            else
                m_ui->DBTreeView1->addTopLevelItem(item);
            place(id, item);
        }
    };
    place(0, nullptr);
    // Example: rows 5 with PARENT 6 and 6 with PARENT 5 are not reached from 0. This loop puts 5
    // at the top and 6 under it, then stops at 5 because it is already placed.
    for (int id : order)
        if (!placed.contains(id)) {
            placed.insert(id);
            m_ui->DBTreeView1->addTopLevelItem(items.value(id));
            place(id, items.value(id));
        }
    m_ui->DBTreeView1->expandAll();
    m_building = false;
    // The dataset's current row is selected again unless a catalogue change is pending.
    if (cat->recNo() >= 0 && !cat->isEditing())
        if (QTreeWidgetItem* item = itemOf(intOf(cat->currentRecord().value(QStringLiteral("ID")))))
            m_ui->DBTreeView1->setCurrentItem(item);
}

void TfComiss::rebuildServiceBox() {
    QComboBox* box = m_ui->DbTreeLookupComboBox1;
    // Read before the box is cleared, since clearing loses its choice.
    const int chosen = chosenService();
    const QSignalBlocker block(box);
    box->clear();
    // The tree in depth-first order, each level indented.
    std::function<void(QTreeWidgetItem*, int)> add = [&](QTreeWidgetItem* item, int depth) {
        // Four spaces per level, so a node two levels down starts with eight.
        box->addItem(QString(depth * 4, QLatin1Char(' ')) + item->text(0), item->data(0, IdRole));
        for (int i = 0; i < item->childCount(); ++i)
            add(item->child(i), depth + 1);
    };
    for (int i = 0; i < m_ui->DBTreeView1->topLevelItemCount(); ++i)
        add(m_ui->DBTreeView1->topLevelItem(i), 0);
    int current = -1;
    // The item's stored ID wins; the previous choice is kept only when the item dataset has no
    // current row.
    if (dataset()->isActive() && dataset()->recNo() >= 0) {
        const QVariant id = dataset()->currentRecord().value(QStringLiteral("ID"));
        if (!id.isNull()) current = box->findData(id.toInt());
    } else if (chosen >= 0) {
        current = box->findData(chosen);
    }
    box->setCurrentIndex(current);
}

void TfComiss::treeCurrentChanged(QTreeWidgetItem* item) {
    // Ignored while the tree is being built and when the selection is cleared.
    if (m_building || !item) return;
    orv::data::Dataset* cat = m_lists.tComissCatalogEdit;
    const int id = item->data(0, IdRole).toInt();
    orv::app::runGuarded(orv::app::ErrorSender::of(this), [&] {
        // Leaving a node drops its unconfirmed changes.
        if (cat->isEditing()) {
            const bool inserted = cat->state() == orv::data::DatasetState::Insert;
            cat->cancel();
            // A pending insert has no row after cancel, so the tree is rebuilt and the node just
            // chosen is selected again.
            if (inserted) {
                rebuildTree();
                if (QTreeWidgetItem* again = itemOf(id)) m_ui->DBTreeView1->setCurrentItem(again);
                return;
            }
        }
        // Otherwise the catalogue editors move to the chosen node's row.
        cat->locate(QStringLiteral("ID"), id);
    });
}

void TfComiss::treeItemEdited(QTreeWidgetItem* item) {
    if (m_building || !item) return;
    orv::data::Dataset* cat = m_lists.tComissCatalogEdit;
    orv::app::runGuarded(orv::app::ErrorSender::of(this), [&] {
        const int id = item->data(0, IdRole).toInt();
        // A rename starts an edit of the node's row when no edit is pending, and the text waits
        // unposted until it is confirmed; an ID with no row is ignored.
        if (!cat->isEditing()) {
            if (!cat->locate(QStringLiteral("ID"), id)) return;
            cat->edit();
        }
        cat->fieldByName(QStringLiteral("TEXT")).setValue(item->text(0));
    });
}

} // namespace orv::accounting::invoices
