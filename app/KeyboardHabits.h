#pragma once
// The keyboard habits every window of the program shares, kept by one filter on the
// application's events instead of code in each window:
//   - Enter on a focused push or tool button presses it, as Space does (a button that is not
//     a dialog's default would otherwise leave Enter to the dialog, which presses its default);
//   - Tab leaves a grid, a memo and a time box for the next box (a grid does not walk its
//     cells, a memo takes no tab character, a time box's parts go by the arrows), and
//     Ctrl+Enter in a memo presses the dialog's default button;
//   - a message box is at least as wide as its title, so the title is never cut;
//   - a window fits the smallest screen (app/ScreenFit.h): its fields scroll where they need
//     more room;
//   - when a message box, a dialog or another window of the program closes, the window that
//     was active before it is active again (whether or not the desktop hands the activation
//     back), so the field that window's check focused (the field a message names) or the list
//     the window was opened from has the keyboard.
// Escape closing a dialog is the dialogs' own (QDialog), as is Enter on a default button.

#include <QHash>
#include <QObject>
#include <QPointer>

class QApplication;
class QWidget;

namespace orv::app {

class KeyboardHabits : public QObject {
    Q_OBJECT
public:
    explicit KeyboardHabits(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<QObject*, QPointer<QWidget>> m_activeBefore; // per open window
    QPointer<QWidget> m_lastActive;
};

// Installs the habits on the application once; later calls do nothing.
void installKeyboardHabits(QApplication* app);

} // namespace orv::app
