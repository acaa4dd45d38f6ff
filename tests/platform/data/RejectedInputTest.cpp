// A key a box refuses is told by the box once: letters in a number box, text beyond the length
// the box holds; other refusals and accepted keys say nothing.
#include "platform/data/RejectedInput.h"
#include "platform/data/FieldBinder.h"

#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

using namespace orv::data;

namespace {

// Types `keys` into `edit` key by key (any alphabet) and gives the tooltip text shown meanwhile
// (empty: none).
QString typedAndTold(QLineEdit* edit, const QString& keys) {
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    for (const QChar ch : keys)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

TEST(RejectedInput, TheBoxSaysOnceWhyAKeyWasNotTaken) {
    QWidget form;
    auto* number = new QLineEdit(&form);
    setNumberInput(number, 2); // a money box: two decimals
    auto* code = new QLineEdit(&form);
    code->setMaxLength(5);
    tellRejectedInput(code);
    tellRejectedInput(code); // a second install adds no second message
    number->move(0, 0);
    code->move(0, 40);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    struct Case {
        QLineEdit* edit;
        QString keys;
        QString told; // empty: nothing shown
        QString text; // what the box holds afterwards
    };
    const Case cases[] = {
        {number, QStringLiteral("12,5"), QString(), QStringLiteral("12,5")},
        // A third decimal is refused by its own rule: no word about letters.
        {number, QStringLiteral("07"), QString(), QStringLiteral("12,50")},
        {number, QStringLiteral("1а"), lettersRejectedText(), QStringLiteral("12,50")},
        {number, QStringLiteral("b"), QString(), QStringLiteral("12,50")}, // told once
        {code, QStringLiteral("10130"), QString(), QStringLiteral("10130")},
        {code, QStringLiteral("0"), tooLongText(5), QStringLiteral("10130")},
        {code, QStringLiteral("1"), QString(), QStringLiteral("10130")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        c.edit->setFocus();
        EXPECT_EQ(typedAndTold(c.edit, c.keys), c.told);
        EXPECT_EQ(c.edit->text(), c.text);
    }
}
