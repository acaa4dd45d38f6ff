/*
 * Lists the main window's direct TFileToolbar children and the actions returned by the callback,
 * filtered by the category chosen in Cats. Showing the dialog puts every listed toolbar into
 * customising mode and hiding it takes them out again. Command items keep their QAction under
 * kActionRole, and CommandsTree packs a dragged item's action name together with the tree's own
 * name. The toolbar list keeps each toolbar as a QObject* under Qt::UserRole; the buttons act on
 * the selected toolbar, and rename and delete are enabled only for user toolbars.
 */
#include "shell/TCustomizeDialog.h"
#include "ui_TCustomizeDialog.h"

#include "app/AppException.h"
#include "shell/TFileToolbar.h"

#include <QAction>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLayout>
#include <QMainWindow>
#include <QMimeData>
#include <QScreen>

using orv::app::guarded;

// A QPointer, so it also reads null again once the dialog has been destroyed.
QPointer<TCustomizeDialog> CustomizeDialog;

namespace {
// Column 0 of each command item holds its QAction under this role, apart from Qt::UserRole, which
// the toolbar list uses.
constexpr int kActionRole = Qt::UserRole + 1;
// The first row of Cats; fillCommands lists every action for it instead of filtering by category.
const QString kAll = QStringLiteral("(Все)");

// Drops only the first '&' of a caption, e.g. "&Файл" becomes "Файл" and "A&&B" becomes "A&B".
QString withoutFirstAmpersand(QString text) {
    const int amp = text.indexOf(QLatin1Char('&'));
    if (amp >= 0) text.remove(amp, 1);
    return text;
}
} // namespace

QStringList CommandsTree::mimeTypes() const {
    return {QString::fromLatin1(TFileToolbar::commandMimeType())};
}

// Only the first selected item is packed; with no items, or an item without an action, there is no
// drag data.
QMimeData* CommandsTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
    if (items.isEmpty()) return nullptr;
    auto* action = items.first()->data(0, kActionRole).value<QAction*>();
    if (!action) return nullptr;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(TFileToolbar::commandMimeType()), action->objectName().toUtf8());
    // TFileToolbar::acceptsDrag takes a command drag only when this source name is "Commands", so
    // the tree's object name must stay so.
    mime->setData(QLatin1String(TFileToolbar::sourceMimeType()), objectName().toUtf8());
    return mime;
}

// The window stays on top and has a fixed size and no help button; every widget signal is routed
// through guarded().
TCustomizeDialog::TCustomizeDialog(QMainWindow* mainWindow, std::function<QList<QAction*>()> actions,
                                   QWidget* parent)
    : QDialog(parent), m_ui(new Ui::TCustomizeDialog), m_main(mainWindow), m_actions(std::move(actions)) {
    m_ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) &
                   ~Qt::WindowContextHelpButtonHint);
    // Column 0 holds only the icon; the caption goes into column 1.
    m_ui->Commands->setColumnWidth(0, 28);
    // Keeps the dialog at its layout's size as GroupBox1 is shown and hidden.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_ui->tbNew, &QPushButton::clicked, this, guarded(this, [this] { tbNewClick(); }));
    connect(m_ui->tbRename, &QPushButton::clicked, this, guarded(this, [this] { tbRenameClick(); }));
    connect(m_ui->tbDelete, &QPushButton::clicked, this, guarded(this, [this] { tbDeleteClick(); }));
    connect(m_ui->tbShowHide, &QPushButton::clicked, this, guarded(this, [this] { tbShowHideClick(); }));
    connect(m_ui->Cats, &QListWidget::currentRowChanged, this, guarded(this, [this] { CatsClick(); }));
    connect(m_ui->Commands, &QTreeWidget::currentItemChanged, this,
            guarded(this, [this] { CommandsChange(); }));
    connect(m_ui->TbList, &QListWidget::currentRowChanged, this, guarded(this, [this] { TbListChange(); }));
    connect(m_ui->CloseDialog, &QPushButton::clicked, this, guarded(this, [this] { CloseDialogClick(); }));
    // The default question; the caption changes only when the user accepts, and false leaves it as
    // it was.
    askCaption = [this](QString& caption) {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, QStringLiteral("Изменить название"),
                                  QStringLiteral("Введите название"), QLineEdit::Normal, caption, &ok);
        if (ok) caption = text;
        return ok;
    };
}

TCustomizeDialog::~TCustomizeDialog() {
    delete m_ui;
}

// Delegates so the dialog's ids and the toolbars' "tbB" ids share one last-id record.
QString TCustomizeDialog::MakeUniqueId() {
    return TFileToolbar::MakeUniqueId();
}

// Direct children only; empty once the main window has gone.
QList<TFileToolbar*> TCustomizeDialog::toolbars() const {
    return m_main ? m_main->findChildren<TFileToolbar*>(QString(), Qt::FindDirectChildrenOnly)
                  : QList<TFileToolbar*>();
}

// Settings come first so onToolbarCreated can override them; a null owner leaves the toolbar
// unparented and undocked.
TFileToolbar* TCustomizeDialog::CreateToolbar(const QString& name, bool visible, QMainWindow* owner) {
    auto* tb = new TFileToolbar(owner);
    // An empty name gives a "tbU" name, which makes it a user toolbar; a given name without that
    // prefix does not.
    tb->setObjectName(name.isEmpty() ? QStringLiteral("tbU") + MakeUniqueId() : name);
    tb->setWindowTitle(QStringLiteral("<По умолчанию>"));
    tb->UseRegistry = true;
    if (m_actions) tb->Actions = m_actions();
    if (onToolbarCreated) onToolbarCreated(tb);
    if (owner) owner->addToolBar(Qt::TopToolBarArea, tb);
    tb->setVisible(visible);
    return tb;
}

// Centred on the primary screen's free area after the base class has shown it, then refilled.
void TCustomizeDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    FormShow();
}

void TCustomizeDialog::hideEvent(QHideEvent* event) {
    FormClose();
    QDialog::hideEvent(event);
}

// Rebuilt on every show, so toolbars and actions added since the last show appear.
void TCustomizeDialog::FormShow() {
    m_ui->TbList->clear();
    for (TFileToolbar* tb : toolbars()) {
        auto* item = new QListWidgetItem(tb->windowTitle(), m_ui->TbList);
        item->setData(Qt::UserRole, QVariant::fromValue<QObject*>(tb));
    }
    m_ui->Cats->clear();
    QStringList categories;
    if (m_actions) {
        for (QAction* a : m_actions()) {
            const QString c = a->property("category").toString();
            // Categories in first-seen order, each once; actions without a category add none.
            if (!c.isEmpty() && !categories.contains(c)) categories << c;
        }
    }
    m_ui->Cats->addItem(kAll);
    m_ui->Cats->addItems(categories);
    fillCommands(kAll);
    for (TFileToolbar* tb : toolbars())
        tb->setCustomizing(true);
    // Nothing is selected after the refill, so rename and delete start disabled.
    TbListChange();
}

void TCustomizeDialog::FormClose() {
    for (TFileToolbar* tb : toolbars())
        tb->setCustomizing(false);
}

void TCustomizeDialog::fillCommands(const QString& category) {
    m_ui->Commands->clear();
    if (!m_actions) return;
    for (QAction* a : m_actions()) {
        // An action whose "tag" property is set and negative is never offered; one without the
        // property is.
        if (a->property("tag").isValid() && a->property("tag").toInt() < 0) continue;
        if (category != kAll && a->property("category").toString() != category) continue;
        auto* item = new QTreeWidgetItem(m_ui->Commands);
        item->setIcon(0, a->icon());
        item->setText(1, withoutFirstAmpersand(a->text()));
        item->setData(0, kActionRole, QVariant::fromValue(a));
        item->setFlags(item->flags() | Qt::ItemIsDragEnabled);
    }
}

void TCustomizeDialog::CatsClick() {
    // A new category empties the command list, so the description of the old selection is hidden.
    m_ui->GroupBox1->setVisible(false);
    const QListWidgetItem* item = m_ui->Cats->currentItem();
    fillCommands(item ? item->text() : kAll);
}

void TCustomizeDialog::CommandsChange() {
    const QTreeWidgetItem* item = m_ui->Commands->currentItem();
    auto* action = item ? item->data(0, kActionRole).value<QAction*>() : nullptr;
    m_ui->GroupBox1->setVisible(action != nullptr);
    m_ui->Label3->setText(action ? action->toolTip() : QString());
}

TFileToolbar* TCustomizeDialog::selectedToolbar() const {
    const QListWidgetItem* item = m_ui->TbList->currentItem();
    // Null when nothing is selected or the stored object is not a TFileToolbar.
    return item ? qobject_cast<TFileToolbar*>(item->data(Qt::UserRole).value<QObject*>()) : nullptr;
}

void TCustomizeDialog::TbListChange() {
    const TFileToolbar* tb = selectedToolbar();
    const bool user = tb && tb->isUserToolbar();
    m_ui->tbRename->setEnabled(user);
    m_ui->tbDelete->setEnabled(user);
}

// Always a visible user toolbar; it takes drags only if the dialog is open, and selecting it
// enables rename and delete.
void TCustomizeDialog::tbNewClick() {
    TFileToolbar* tb = CreateToolbar(QString(), true, m_main);
    tb->setCustomizing(isVisible());
    auto* item = new QListWidgetItem(tb->windowTitle(), m_ui->TbList);
    item->setData(Qt::UserRole, QVariant::fromValue<QObject*>(tb));
    m_ui->TbList->setCurrentItem(item);
}

void TCustomizeDialog::tbRenameClick() {
    QListWidgetItem* item = m_ui->TbList->currentItem();
    TFileToolbar* tb = selectedToolbar();
    if (!item || !tb) return;
    QString caption = tb->windowTitle();
    // Stops without a question set or when the user cancels.
    if (!askCaption || !askCaption(caption)) return;
    item->setText(caption);
    tb->setWindowTitle(caption);
}

void TCustomizeDialog::tbDeleteClick() {
    QListWidgetItem* item = m_ui->TbList->currentItem();
    TFileToolbar* tb = selectedToolbar();
    if (!item || !tb) return;
    // The list item goes first so the list never points at the freed toolbar; the refresh after
    // the deletion updates the buttons for the new selection.
    delete item;
    if (m_main) m_main->removeToolBar(tb);
    delete tb;
    TbListChange();
}

void TCustomizeDialog::tbShowHideClick() {
    // Toggles: a hidden toolbar is shown, a shown one hidden.
    if (TFileToolbar* tb = selectedToolbar()) tb->setVisible(tb->isHidden());
}

void TCustomizeDialog::CloseDialogClick() {
    // Hiding triggers hideEvent, so FormClose ends customising on every toolbar.
    close();
}
