#include "app/KeyboardHabits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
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

// A button that Enter does not press by itself: a push button that is neither a default nor
// an auto-default one, and every tool button.
bool leavesEnterAlone(const QAbstractButton* button) {
    if (const auto* push = qobject_cast<const QPushButton*>(button))
        return !push->autoDefault() && !push->isDefault() && !push->menu();
    return qobject_cast<const QToolButton*>(button) != nullptr;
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

} // namespace

KeyboardHabits::KeyboardHabits(QObject* parent) : QObject(parent) {}

bool KeyboardHabits::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !isEnter(static_cast<QKeyEvent*>(event))) break;
        if (!button->hasFocus() || !button->isEnabled() || !leavesEnterAlone(button)) break;
        button->click();
        return true;
    }
    case QEvent::Show:
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            widenForTitle(box);
            // The window the box came over (its own field focused by the check that speaks).
            QWidget* before = QApplication::activeWindow();
            if (before && before != box) m_activeBefore.insert(box, before);
        }
        break;
    case QEvent::Hide:
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            const QPointer<QWidget> before = m_activeBefore.take(box);
            if (!before) break;
            // After the box is gone and the window system has said who is active now.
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
