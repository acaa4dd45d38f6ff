// A window fits an 800×600 screen: one whose fields need more room scrolls them, with its buttons
// below in sight and the field the keyboard reaches scrolled into view; one that fits is left as
// it is.
#include "app/KeyboardHabits.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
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
        QSize madeAt; // the size the window's maker gives it, if any
    } cases[] = {
        {"fits", 8, 300, false, {}},
        {"too tall", 40, 300, true, {}},
        {"too wide", 3, 1200, true, {}},
        {"too tall, made larger than the screen", 40, 300, true, {1120, 824}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form form(c.fields, c.width);
        if (c.madeAt.isValid()) form.dialog.resize(c.madeAt);
        form.dialog.show();
        // A window that scrolls opens no larger than its screen (offscreen: 800×600).
        if (c.scrolls) {
            const QSize room = form.dialog.screen()->availableGeometry().size();
            EXPECT_LE(form.dialog.width(), room.width());
            EXPECT_LE(form.dialog.height(), room.height());
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form.dialog));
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

} // namespace
