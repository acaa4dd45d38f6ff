// A window fits an 800×600 screen: one whose fields need more room scrolls them, with its buttons
// below in sight and the field the keyboard reaches scrolled into view; one that fits is left as
// it is.
#include "app/KeyboardHabits.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A dialog of `fields` boxes `width` wide, one under the other, and OK and Cancel at its foot.
struct Form {
    QDialog dialog;
    QList<QLineEdit*> boxes;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    Form(int fields, int width) {
        auto* lay = new QVBoxLayout(&dialog);
        for (int i = 0; i < fields; ++i) {
            auto* box = new QLineEdit(&dialog);
            box->setMinimumWidth(width);
            boxes << box;
            lay->addWidget(box);
        }
        auto* row = new QHBoxLayout;
        row->addStretch();
        ok = new QPushButton(QStringLiteral("OK"), &dialog);
        cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
        row->addWidget(ok);
        row->addWidget(cancel);
        lay->addLayout(row);
    }
};

TEST(ScreenFit, AWindowTooLargeForASmallScreenScrollsItsFieldsAndKeepsItsButtons) {
    orv::app::installKeyboardHabits(qApp);
    const struct {
        const char* name;
        int fields, width;
        bool scrolls;
        QSize madeAt;       // the size the window's maker gives it, if any
        bool fixed = false; // a form of a fixed size, laid out before it shows
    } cases[] = {
        {"fits", 8, 300, false, {}},
        {"fits, made larger than the screen", 8, 300, false, {760, 640}},
        {"too tall", 40, 300, true, {}},
        {"too wide", 3, 1200, true, {}},
        {"too tall, made larger than the screen", 40, 300, true, {1120, 824}},
        {"too wide, made smaller than its fields", 3, 1200, true, {504, 375}},
        {"too tall, a form of a fixed size", 40, 300, true, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form form(c.fields, c.width);
        if (c.madeAt.isValid()) form.dialog.resize(c.madeAt);
        if (c.fixed) {
            form.dialog.layout()->setSizeConstraint(QLayout::SetFixedSize);
            form.dialog.layout()->activate();
        }
        form.dialog.show();
        // A window opens no larger than its screen (offscreen: 800×600), also one made larger.
        const QSize room = form.dialog.screen()->availableGeometry().size();
        EXPECT_LE(form.dialog.width(), room.width());
        EXPECT_LE(form.dialog.height(), room.height());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form.dialog));
        // One that scrolls opens as large as its fields want where the screen has room: it
        // scrolls only in the direction the screen is smaller.
        if (c.scrolls) {
            QApplication::processEvents();
            auto* area = form.dialog.findChild<QScrollArea*>();
            ASSERT_NE(area, nullptr);
            const QSize fields = area->widget()->sizeHint();
            const bool tooTall = fields.height() > room.height() - 40;
            const bool tooWide = fields.width() > room.width() - 10;
            EXPECT_EQ(area->verticalScrollBar()->isVisible(), tooTall)
                << form.dialog.width() << "x" << form.dialog.height();
            EXPECT_EQ(area->horizontalScrollBar()->isVisible(), tooWide)
                << form.dialog.width() << "x" << form.dialog.height();
        }
        const QSize least = form.dialog.minimumSizeHint().expandedTo(form.dialog.minimumSize());
        EXPECT_LE(least.width(), 790);
        EXPECT_LE(least.height(), 560);
        auto* area = form.dialog.findChild<QScrollArea*>();
        EXPECT_EQ(area != nullptr, c.scrolls);
        // Every box is still there, in the Tab order it had; the buttons stay outside the area.
        EXPECT_EQ(form.dialog.findChildren<QLineEdit*>().size(), c.fields);
        if (!area) continue;
        for (QLineEdit* box : form.boxes)
            EXPECT_TRUE(area->widget()->isAncestorOf(box));
        for (QPushButton* b : {form.ok, form.cancel}) {
            EXPECT_FALSE(area->isAncestorOf(b));
            EXPECT_FALSE(b->visibleRegion().isEmpty());
        }
        // The keyboard goes down the boxes and the last one comes into sight.
        form.boxes.first()->setFocus();
        form.dialog.resize(400, 300);
        for (int i = 1; i < c.fields; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), form.boxes.last());
        QApplication::processEvents();
        EXPECT_FALSE(form.boxes.last()->visibleRegion().isEmpty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), form.ok);
    }
}

// A box in a window that scrolls keeps the width its text wants on a narrow screen (the fields
// scroll sideways instead of squeezing it), and a one-line question is as wide as its title.
TEST(ScreenFit, ABoxIsNeverNarrowerThanItsTextAndAQuestionShowsItsTitle) {
    orv::app::installKeyboardHabits(qApp);
    Form form(3, 1200);
    auto* row = new QHBoxLayout;
    QList<QLineEdit*> narrow;
    for (int i = 0; i < 30; ++i) {
        auto* box = new QLineEdit(QStringLiteral("10130010/1503"), &form.dialog);
        narrow << box;
        row->addWidget(box);
    }
    qobject_cast<QVBoxLayout*>(form.dialog.layout())->insertLayout(0, row);
    form.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form.dialog));
    ASSERT_NE(form.dialog.findChild<QScrollArea*>(), nullptr);
    for (QLineEdit* box : narrow)
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->text()));

    QInputDialog ask;
    ask.setWindowTitle(QStringLiteral("Запрос по номеру договора"));
    ask.setLabelText(QStringLiteral("Введите номер договора"));
    ask.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ask));
    QFont bold = ask.font();
    bold.setBold(true);
    EXPECT_GT(ask.width(), QFontMetrics(bold).horizontalAdvance(ask.windowTitle()) + 100);
}

} // namespace
