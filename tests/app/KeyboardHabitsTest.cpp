// The keyboard habits every window shares: Enter presses the focused button, Tab leaves a grid
// and a memo, Ctrl+Enter in a memo presses OK, a message box is as wide as its title, and after
// a message box the window behind it has the keyboard again on the field the checking code
// focused.
#include "app/KeyboardHabits.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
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
             {static_cast<QWidget*>(first), static_cast<QWidget*>(second), static_cast<QWidget*>(grid),
              static_cast<QWidget*>(memo), static_cast<QWidget*>(time), static_cast<QWidget*>(add),
              static_cast<QWidget*>(tool), static_cast<QWidget*>(ok)})
            lay->addWidget(w);
        cells.setRowCount(2);
        cells.setColumnCount(3);
        grid->setModel(&cells);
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
    QTableView* grid = new QTableView;
    QStandardItemModel cells;
    QPlainTextEdit* memo = new QPlainTextEdit;
    QTimeEdit* time = new QTimeEdit;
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

// Tab and Shift+Tab go from a grid, a memo and a time box to the next and the previous box (a
// grid does not walk its cells, a memo takes no tab character, a time box's parts go by the
// arrows); Enter in a memo is a new line, Ctrl+Enter presses the dialog's default button.
TEST_F(Habits, TabLeavesGridsAndMemosAndCtrlEnterInAMemoPressesOK) {
    const struct {
        QWidget* from;
        Qt::Key key;
        QWidget* to;
    } steps[] = {{second, Qt::Key_Tab, grid},    {grid, Qt::Key_Tab, memo},     {memo, Qt::Key_Tab, time},
                 {time, Qt::Key_Tab, add},       {time, Qt::Key_Backtab, memo}, {memo, Qt::Key_Backtab, grid},
                 {grid, Qt::Key_Backtab, second}};
    grid->setCurrentIndex(cells.index(0, 0));
    for (const auto& s : steps) {
        s.from->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s.from, s.key);
        EXPECT_EQ(QApplication::focusWidget(), s.to) << s.from->metaObject()->className() << " " << s.key;
    }
    EXPECT_EQ(grid->currentIndex(), cells.index(0, 0));
    EXPECT_FALSE(memo->toPlainText().contains(QLatin1Char('\t')));

    memo->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(memo, QStringLiteral("a"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("b"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nb"));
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
