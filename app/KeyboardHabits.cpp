#include "app/KeyboardHabits.h"

#include "app/ScreenFit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace orv::app {

namespace {

const char* const kInstalled = "orvKeyboardHabits";
const char* const kWidened = "orvTitleWidth";

bool isEnter(const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

bool isTab(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

bool isCtrlEnter(const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::ControlModifier;
}

bool isMemo(const QObject* o) {
    return qobject_cast<const QPlainTextEdit*>(o) || qobject_cast<const QTextEdit*>(o);
}

// The button Enter presses in the memo's dialog when the focus is in a one-line box.
QPushButton* defaultButtonOf(const QWidget* w) {
    const auto* dialog = qobject_cast<const QDialog*>(w->window());
    if (!dialog) return nullptr;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->isDefault() && b->isVisible() && b->isEnabled()) return b;
    return nullptr;
}

// A button that Enter does not press by itself: a push button that is neither a default nor
// an auto-default one, and every tool button.
bool leavesEnterAlone(const QAbstractButton* button) {
    if (const auto* push = qobject_cast<const QPushButton*>(button))
        return !push->autoDefault() && !push->isDefault() && !push->menu();
    return qobject_cast<const QToolButton*>(button) != nullptr;
}

// A window of the program's own (a dialog, a message, a window beside the main one), not a
// pop-up menu, a tool tip or a widget inside a window.
bool isOwnWindow(const QWidget* w) {
    if (!w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

// The box keeps a fixed size it works out from its text and buttons; a spacer across its grid
// makes room for the title (with the frame's buttons beside it).
void widenForTitle(QMessageBox* box) {
    if (box->property(kWidened).isValid()) return;
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (!grid) return;
    QFont titleFont = box->font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box->windowTitle()) + 160;
    box->setProperty(kWidened, width);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// A one-line question (a search's "Запрос по ИНН") is as wide as its title, with the frame's
// buttons beside it.
void widenForTitle(QInputDialog* box) {
    if (box->property(kWidened).isValid()) return;
    QFont titleFont = box->font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box->windowTitle()) + 160;
    box->setProperty(kWidened, width);
    if (box->width() < width) box->resize(width, box->height());
    box->setMinimumWidth(qMax(box->minimumWidth(), width));
}

} // namespace

KeyboardHabits::KeyboardHabits(QObject* parent) : QObject(parent) {}

bool KeyboardHabits::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Polish:
        // A window whose fields do not fit the smallest screen scrolls them (before it is shown).
        if (auto* window = qobject_cast<QWidget*>(watched); window && isOwnWindow(window))
            fitToSmallestScreen(window);
        // A grid is one stop of the Tab order, not a trap that walks its cells; a memo is a
        // box like the others: Tab leaves it (a note never needs a tab character).
        if (auto* view = qobject_cast<QAbstractItemView*>(watched))
            view->setTabKeyNavigation(false);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(watched))
            plain->setTabChangesFocus(true);
        else if (auto* rich = qobject_cast<QTextEdit*>(watched))
            rich->setTabChangesFocus(true);
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Enter in a memo presses the dialog's OK, as Enter does in a one-line box.
        if (isMemo(watched) && isCtrlEnter(key)) {
            if (QPushButton* ok = defaultButtonOf(static_cast<QWidget*>(watched))) {
                ok->click();
                return true;
            }
            break;
        }
        // A time or date box is one stop of the Tab order too (its parts go by the arrows):
        // the window moves the focus on, as for any box.
        if (auto* stamp = qobject_cast<QDateTimeEdit*>(watched); stamp && isTab(key)) {
            QKeyEvent tab(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(stamp->window(), &tab);
            return true;
        }
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !isEnter(key)) break;
        if (!button->hasFocus() || !button->isEnabled() || !leavesEnterAlone(button)) break;
        button->click();
        return true;
    }
    case QEvent::WindowActivate:
        // The last window that had the keyboard, for a window opened with none active (a menu
        // closing as its item opens a window of its own).
        if (auto* window = qobject_cast<QWidget*>(watched); window && isOwnWindow(window)) {
            // A window shown and hidden again before the window system activated it (a
            // progress window of a load of nothing) is activated after it has gone: the
            // window the keyboard was with takes it back.
            if (!window->isVisible()) {
                QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(window)] {
                    QWidget* back = m_lastActive.data();
                    if (!back || !back->isVisible() || QApplication::activeWindow() != window) return;
                    back->activateWindow();
                    if (QWidget* field = back->focusWidget()) field->setFocus(Qt::ActiveWindowFocusReason);
                });
                break;
            }
            m_lastActive = window;
        }
        break;
    case QEvent::Show:
        if (auto* window = qobject_cast<QWidget*>(watched); window && isOwnWindow(window)) {
            if (auto* box = qobject_cast<QMessageBox*>(window)) widenForTitle(box);
            if (auto* box = qobject_cast<QInputDialog*>(window)) widenForTitle(box);
            // Before it is placed: at the size its layout wants, within its screen.
            openAtFittingSize(window);
            // The window this one came over (for a message, its own field focused by the check
            // that speaks); with none active (one dialog closing as the next opens), or only the
            // menu whose item opened it (a window shown before that menu has closed), the window
            // it belongs to.
            QWidget* before = QApplication::activeWindow();
            if (before && !isOwnWindow(before)) before = nullptr;
            if ((!before || before == window) && window->parentWidget())
                before = window->parentWidget()->window();
            if (!before || before == window) before = m_lastActive.data();
            if (before && before != window) m_activeBefore.insert(window, before);
        }
        break;
    case QEvent::Hide:
        if (m_activeBefore.contains(watched)) {
            const QPointer<QWidget> before = m_activeBefore.take(watched);
            if (!before) break;
            // The windows opened over this one (and the last active one, if it was this) go back
            // to the one before it.
            for (QPointer<QWidget>& other : m_activeBefore)
                if (other == watched) other = before;
            if (m_lastActive == watched) m_lastActive = before;
            // After the window is gone and the window system has said who is active now.
            QTimer::singleShot(0, before, [before] {
                if (!before || !before->isVisible()) return;
                QWidget* modal = QApplication::activeModalWidget();
                if (modal && modal != before) return; // another question is open
                if (QApplication::activeWindow() == before) return;
                before->activateWindow();
                if (QWidget* field = before->focusWidget()) field->setFocus(Qt::ActiveWindowFocusReason);
            });
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void installKeyboardHabits(QApplication* app) {
    if (!app || app->property(kInstalled).toBool()) return;
    app->setProperty(kInstalled, true);
    app->installEventFilter(new KeyboardHabits(app));
}

} // namespace orv::app
