/*
 * Each layout control is a QAction marked with the kEntryKind property and named by its
 * objectName; entries() and layoutLines() walk actions() and skip unmarked ones. SaveToFile writes
 * layoutLines() and a LineOrder key into one store section. LoadFromfile reads that section back,
 * restores the toolbar order from LineOrder and hands the lines to applyLayoutLines, which
 * rebuilds the controls through addButton and addNamedSeparator. A command dropped from the dialog
 * becomes a new button at dropPosition. While customising, an event filter on each button turns
 * press-and-move into a drag, and a drop that nobody takes removes the button.
 */
#include "shell/TFileToolbar.h"

#include "platform/settings/SettingsIni.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTime>
#include <QToolButton>

#include <memory>

namespace {
// Line-name keys; applyLayoutLines tests a name against them by substring in this order.
const QString kCaption = QStringLiteral("Caption");
const QString kGT = QStringLiteral(".GT_Action");
const QString kG = QStringLiteral(".G_Action");
const QString kT = QStringLiteral(".T_Action");
const QString kSeparator = QStringLiteral(".Separator");
const QString kLineOrder = QStringLiteral("LineOrder");
// Property set on the QAction of each layout control; unmarked actions are left out of entries and
// layout lines.
const char* const kEntryKind = "orvEntryKind"; // "button" or "separator"

// Glyph and any other value give an icon-only button.
Qt::ToolButtonStyle styleOf(TFileToolbar::DisplayMode mode) {
    switch (mode) {
    case TFileToolbar::DisplayMode::GlyphText:
        return Qt::ToolButtonTextBesideIcon;
    case TFileToolbar::DisplayMode::Text:
        return Qt::ToolButtonTextOnly;
    default:
        return Qt::ToolButtonIconOnly;
    }
}

// TextUnderIcon also maps to GlyphText, so such a button is saved as ".GT_Action" and comes back
// with its text beside the icon.
TFileToolbar::DisplayMode modeOf(Qt::ToolButtonStyle style) {
    switch (style) {
    case Qt::ToolButtonTextBesideIcon:
    case Qt::ToolButtonTextUnderIcon:
        return TFileToolbar::DisplayMode::GlyphText;
    case Qt::ToolButtonTextOnly:
        return TFileToolbar::DisplayMode::Text;
    default:
        return TFileToolbar::DisplayMode::Glyph;
    }
}
} // namespace

// Drops reach the toolbar even over a button, because addButton turns drops off on each button.
TFileToolbar::TFileToolbar(QWidget* parent) : QToolBar(parent) {
    setAcceptDrops(true);
    setMovable(true);
}

TFileToolbar::~TFileToolbar() = default;

// Shared with CommandsTree, which writes the command and source formats.
const char* TFileToolbar::commandMimeType() {
    return "application/x-orv-command";
}
const char* TFileToolbar::sourceMimeType() {
    return "application/x-orv-drag-source";
}
const char* TFileToolbar::buttonMimeType() {
    return "application/x-orv-toolbar-button";
}

QString TFileToolbar::MakeUniqueId() {
    static QString last;
    const QDateTime now = QDateTime::currentDateTime();
    // Counted from 1, so 1 January of year 1 is day 1.
    const qint64 day = QDate(1, 1, 1).daysTo(now.date()) + 1;
    qint64 ms = now.time().msecsSinceStartOfDay();
    // Milliseconds are not zero-padded, so ids vary in length; e.g. day 738000 at 5000 ms gives
    // "7380005000", and a second call in that millisecond gives "7380005001".
    QString id = QString::number(day) + QString::number(ms);
    // Two ids in one millisecond would name two components alike.
    while (id <= last && id.size() == last.size())
        id = QString::number(day) + QString::number(++ms);
    // One record shared by every call in the process.
    last = id;
    return id;
}

// The prefix test is case-sensitive.
bool TFileToolbar::isUserToolbar() const {
    return objectName().startsWith(QLatin1String("tbU"));
}

// Matched without regard to case, first match wins; an empty name or no match gives null.
QAction* TFileToolbar::findAction(const QString& name) const {
    if (name.isEmpty()) return nullptr;
    for (QAction* a : Actions)
        if (a && a->objectName().compare(name, Qt::CaseInsensitive) == 0) return a;
    return nullptr;
}

// Exact-case name, and only a marked control; an unmarked action of that name is ignored.
QAction* TFileToolbar::entryAction(const QString& name) const {
    for (QAction* a : actions())
        if (a->objectName() == name && a->property(kEntryKind).isValid()) return a;
    return nullptr;
}

int TFileToolbar::entryCount() const {
    int n = 0;
    for (QAction* a : actions())
        if (a->property(kEntryKind).isValid()) ++n;
    return n;
}

QList<TFileToolbar::Entry> TFileToolbar::entries() const {
    QList<Entry> list;
    for (QAction* a : actions()) {
        const QString kind = a->property(kEntryKind).toString();
        if (kind == QLatin1String("separator")) {
            list.append({a->objectName(), true, DisplayMode::Glyph, nullptr});
        } else if (kind == QLatin1String("button")) {
            // A button's mode is read back from its widget's style, and its action from the
            // button's default action (null for a "?" button).
            auto* button = qobject_cast<QToolButton*>(widgetForAction(a));
            list.append({a->objectName(), false,
                         button ? modeOf(button->toolButtonStyle()) : DisplayMode::Glyph,
                         button ? button->defaultAction() : nullptr});
        }
    }
    return list;
}

void TFileToolbar::removeEntry(const QString& name) {
    // Loops until no marked control of that name is left, so duplicates all go; removeAction takes
    // each out of actions() at once, which ends the loop even though deletion is deferred.
    while (QAction* a = entryAction(name)) {
        removeAction(a);
        if (QWidget* w = widgetForAction(a)) w->deleteLater();
        a->deleteLater();
    }
}

QToolButton* TFileToolbar::addButton(const QString& name, QAction* action, DisplayMode mode, int position) {
    // Any earlier control of this name is removed first, and position counts against the list left
    // after that.
    removeEntry(name);
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setToolButtonStyle(styleOf(mode));
    // Without an action the button reads "?" and is saved with an empty action name.
    if (action)
        button->setDefaultAction(action);
    else
        button->setText(QStringLiteral("?"));
    button->setAcceptDrops(false);
    button->installEventFilter(this);
    const QList<QAction*> list = actions();
    // An index into actions(): with A, B, C, position 1 inserts before B; -1 or past the end
    // appends.
    QAction* before = position >= 0 && position < list.size() ? list.at(position) : nullptr;
    QAction* entry = before ? insertWidget(before, button) : addWidget(button);
    // Both the button and its action get the name: the button's name is used for dragging, the
    // action's for lookup and saving.
    entry->setObjectName(name);
    entry->setProperty(kEntryKind, QStringLiteral("button"));
    return button;
}

QAction* TFileToolbar::addNamedSeparator(const QString& name, int position) {
    removeEntry(name);
    const QList<QAction*> list = actions();
    QAction* before = position >= 0 && position < list.size() ? list.at(position) : nullptr;
    QAction* sep = before ? insertSeparator(before) : addSeparator();
    sep->setObjectName(name);
    sep->setProperty(kEntryKind, QStringLiteral("separator"));
    return sep;
}

QStringList TFileToolbar::layoutLines() const {
    // e.g. "Caption=Мой", then "b1.G_Action=actOpen" for a button and "s1.Separator=X" for a
    // separator.
    QStringList lines{kCaption + QLatin1Char('=') + windowTitle()};
    for (const Entry& e : entries()) {
        if (e.separator) {
            lines << e.name + kSeparator + QStringLiteral("=X");
            continue;
        }
        const QString marker =
            e.mode == DisplayMode::GlyphText ? kGT : (e.mode == DisplayMode::Text ? kT : kG);
        // A button whose action has gone keeps its place with an empty action name.
        lines << e.name + marker + QLatin1Char('=') + (e.action ? e.action->objectName() : QString());
    }
    return lines;
}

void TFileToolbar::applyLayoutLines(const QStringList& lines, bool clear) {
    // An empty list neither clears the toolbar nor calls OnLoad.
    if (lines.isEmpty()) return;
    if (clear) {
        // Clearing frees every action, unmarked ones too; widgets go later.
        for (QAction* a : actions()) {
            removeAction(a);
            if (QWidget* w = widgetForAction(a)) w->deleteLater();
            a->deleteLater();
        }
    }
    for (const QString& line : lines) {
        // Split at the first '='; a line without one gets an empty value.
        const int eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        // ".GT_Action" is tested before ".G_Action"; neither contains the other, and the part
        // before the key is the control's name.
        if (name.contains(kCaption)) {
            setWindowTitle(value);
        } else if (name.contains(kGT)) {
            // An unknown action name still yields a "?" button that keeps its place.
            addButton(name.left(name.indexOf(kGT)), findAction(value), DisplayMode::GlyphText);
        } else if (name.contains(kG)) {
            addButton(name.left(name.indexOf(kG)), findAction(value), DisplayMode::Glyph);
        } else if (name.contains(kT)) {
            addButton(name.left(name.indexOf(kT)), findAction(value), DisplayMode::Text);
        } else if (name.contains(kSeparator)) {
            addNamedSeparator(name.left(name.indexOf(kSeparator)));
        }
    }
    if (OnLoad) OnLoad();
}

void TFileToolbar::SaveToFile(const QString& place) {
    if (place.isEmpty()) return;
    std::unique_ptr<orv::SettingsIni> own;
    orv::SettingsIni* store = Registry;
    QString section = objectName();
    // With the registry, the section is "place\name" and nothing is written without a store;
    // otherwise the INI file at place is opened and its section is the toolbar's name.
    if (UseRegistry) {
        if (!store) return;
        section = place + QLatin1Char('\\') + objectName();
    } else {
        own = std::make_unique<orv::SettingsIni>(place);
        store = own.get();
    }
    // Erased first so controls that were removed do not survive in the store.
    store->eraseSection(section);
    QStringList order;
    for (const QString& line : layoutLines()) {
        const int eq = line.indexOf(QLatin1Char('='));
        store->writeString(section, line.left(eq), line.mid(eq + 1));
        order << line.left(eq);
    }
    // Keys joined by '|', e.g. "Caption|b2.G_Action|b1.G_Action".
    store->writeString(section, kLineOrder, order.join(QLatin1Char('|')));
    if (OnSave) OnSave();
}

void TFileToolbar::LoadFromfile(const QString& place, bool clear) {
    if (place.isEmpty()) return;
    std::unique_ptr<orv::SettingsIni> own;
    orv::SettingsIni* store = Registry;
    QString section = objectName();
    if (UseRegistry) {
        if (!store) return;
        section = place + QLatin1Char('\\') + objectName();
    } else {
        // A missing INI file leaves the toolbar as it is.
        if (!QFileInfo::exists(place)) return;
        own = std::make_unique<orv::SettingsIni>(place);
        store = own.get();
    }
    QStringList stored;
    store->readSectionValues(section, stored);
    // The lines in the toolbar's order: first those LineOrder names, then the rest.
    QStringList ordered;
    const QString orderText = store->readString(section, kLineOrder, QString());
    // e.g. stored lines sorted as b1, b2, Caption with LineOrder "Caption|b2.G_Action|b1.G_Action"
    // come out as Caption, b2, b1; names are matched without regard to case, the first matching
    // line is taken and names without a line are skipped.
    for (const QString& name : orderText.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        for (int i = 0; i < stored.size(); ++i) {
            if (stored[i].section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0) {
                ordered << stored.takeAt(i);
                break;
            }
        }
    }
    // Lines LineOrder does not name keep the store's order; the LineOrder line itself is dropped.
    for (const QString& line : stored)
        if (line.section(QLatin1Char('='), 0, 0).compare(kLineOrder, Qt::CaseInsensitive) != 0)
            ordered << line;
    applyLayoutLines(ordered, clear);
}

int TFileToolbar::dropPosition(const QPoint& pos) const {
    QWidget* child = childAt(pos);
    // Climbs from the innermost widget to the toolbar's direct child, i.e. the button itself.
    while (child && child->parentWidget() != this)
        child = child->parentWidget();
    const QList<QAction*> list = actions();
    if (child) {
        for (int i = 0; i < list.size(); ++i)
            if (widgetForAction(list[i]) == child) return i;
    }
    // At least 1 to avoid dividing by zero; e.g. 24-pixel icons give a width of 32, so x = 70
    // gives position 2, clamped to the list size.
    const int buttonWidth = std::max(1, iconSize().width() + 8);
    return std::clamp(pos.x() / buttonWidth, 0, int(list.size()));
}

QToolButton* TFileToolbar::dropCommand(const QString& actionName, const QPoint& pos) {
    QAction* action = findAction(actionName);
    // An unknown action name adds nothing and returns null.
    if (!action) return nullptr;
    const int position = dropPosition(pos);
    QToolButton* button =
        addButton(QStringLiteral("tbB") + MakeUniqueId(), action, DisplayMode::Glyph, position);
    return button;
}

bool TFileToolbar::acceptsDrag(const QMimeData* mime) const {
    // Non-user toolbars refuse every drag.
    if (!isUserToolbar() || !mime) return false;
    if (mime->hasFormat(QLatin1String(commandMimeType())))
        return QString::fromUtf8(mime->data(QLatin1String(sourceMimeType()))) == QLatin1String("Commands");
    // Other sources are taken but their drop does nothing.
    return true;
}

void TFileToolbar::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFileToolbar::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFileToolbar::dropEvent(QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (!acceptsDrag(mime)) {
        event->ignore();
        return;
    }
    if (mime->hasFormat(QLatin1String(commandMimeType())))
        dropCommand(QString::fromUtf8(mime->data(QLatin1String(commandMimeType()))),
                    event->position().toPoint());
    // Accepted even when no button was added, so a toolbar button dropped here is not removed by
    // startButtonDrag.
    event->acceptProposedAction();
}

void TFileToolbar::setCustomizing(bool on) {
    // Only the flag; eventFilter reads it on each mouse event.
    m_customizing = on;
}

bool TFileToolbar::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QToolButton*>(watched);
    // Only this toolbar's own buttons, and only while customising; everything else passes through.
    if (m_customizing && button && button->parentWidget() == this) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressPos = static_cast<QMouseEvent*>(event)->position().toPoint();
            m_pressed = button;
            // The press is swallowed, so a button does not trigger its action while customising.
            return true;
        }
        // Manhattan distance: with a start distance of 10, moving 6 right and 4 down starts the
        // drag.
        if (event->type() == QEvent::MouseMove && m_pressed == button &&
            (static_cast<QMouseEvent*>(event)->position().toPoint() - m_pressPos).manhattanLength() >=
                QApplication::startDragDistance()) {
            // Cleared before the drag because exec() runs its own loop and the release may never
            // reach the filter.
            m_pressed = nullptr;
            startButtonDrag(button);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            m_pressed = nullptr;
            return true;
        }
    }
    return QToolBar::eventFilter(watched, event);
}

void TFileToolbar::startButtonDrag(QToolButton* button) {
    // exec() blocks until the drop; a drop that nobody takes returns IgnoreAction and removes the
    // button by its name, with deletion deferred because this runs inside the button's own mouse
    // event.
    auto* drag = new QDrag(button);
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(buttonMimeType()), button->objectName().toUtf8());
    mime->setData(QLatin1String(sourceMimeType()), objectName().toUtf8());
    drag->setMimeData(mime);
    if (drag->exec(Qt::MoveAction) == Qt::IgnoreAction) removeEntry(button->objectName());
}
