// The keyboard habits every window shares: Enter presses the focused button, a message box is
// as wide as its title, and after a message box the window behind it has the keyboard again on
// the field the checking code focused.
#include "app/KeyboardHabits.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class Habits : public ::testing::Test {
protected:
    void SetUp() override {
        orv::app::installKeyboardHabits(qApp);
        mainWindow.resize(400, 300);
        mainWindow.show();
        auto* lay = new QHBoxLayout(&dialog);
        for (QWidget* w :
             {static_cast<QWidget*>(first), static_cast<QWidget*>(second), static_cast<QWidget*>(add),
              static_cast<QWidget*>(tool), static_cast<QWidget*>(ok)})
            lay->addWidget(w);
        add->setAutoDefault(false);
        ok->setDefault(true);
        QObject::connect(add, &QPushButton::clicked, [this] { ++added; });
        QObject::connect(tool, &QToolButton::clicked, [this] { ++tooled; });
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    QWidget mainWindow;
    QDialog dialog;
    QLineEdit* first = new QLineEdit;
    QLineEdit* second = new QLineEdit;
    QPushButton* add = new QPushButton(QStringLiteral("Добавить"));
    QToolButton* tool = new QToolButton;
    QPushButton* ok = new QPushButton(QStringLiteral("OK"));
    int added = 0;
    int tooled = 0;
};

TEST_F(Habits, EnterPressesTheFocusedButtonNotTheDefaultOne) {
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Return);
    tool->setFocus();
    QTest::keyClick(tool, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(tooled, 1);
    EXPECT_TRUE(dialog.isVisible());
    // Enter in a field is still the dialog's: its default button.
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Escape on a focused button or field closes the dialog without its OK.
TEST_F(Habits, EscapeClosesTheDialog) {
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(added, 0);
}

// A check focuses the field it names and speaks through a box over the main window, as the
// application's error handler does: when the box closes, the dialog is active again with that
// field focused (not the main window the box belonged to); the box was wide enough for its
// whole title.
TEST_F(Habits, AfterAMessageBoxTheNamedFieldHasTheKeyboard) {
    second->setFocus();
    int boxWidth = 0;
    int titleWidth = 0;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        boxWidth = box->width();
        QFont bold = box->font();
        bold.setBold(true);
        titleWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
        box->button(QMessageBox::Ok)->click();
    });
    first->setFocus();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Подтвердите правильность заполнения"),
                    QStringLiteral("Да?"), QMessageBox::Ok, &mainWindow);
    box.exec();
    QApplication::processEvents();
    QTest::qWait(20);
    EXPECT_EQ(QApplication::activeWindow(), &dialog);
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_GT(boxWidth, titleWidth);
}

} // namespace
