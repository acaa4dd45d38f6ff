// The shared period chooser.
#include "app/AppMessages.h"
#include "app/TfDateChos.h"
#include "platform/data/NullableDateEdit.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Looks a child up by object name and returns null when none has that name, so callers that click
// the result check it first.
template <typename T> T* child(QWidget& w, const char* name) {
    return w.findChild<T*>(QString::fromLatin1(name));
}

// Collects the captions of all buttons anywhere under the widget, which lets the test check which
// buttons the dialog offers without knowing their names.
QStringList buttonTexts(QWidget& w) {
    QStringList texts;
    for (QPushButton* b : w.findChildren<QPushButton*>())
        texts << b->text();
    return texts;
}

} // namespace

TEST(PeriodChooser, StartsEmptyAndQuartersSetTheCurrentYear) {
    TfDateChos chooser;
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Выбор дат"));
    EXPECT_TRUE(buttonTexts(chooser).contains(QStringLiteral("Создать отчет")));
    EXPECT_FALSE(buttonTexts(chooser).contains(QStringLiteral("Отмена")));
    EXPECT_EQ(child<QGroupBox>(chooser, "gbQuarters")->title(), QStringLiteral("Кварталы"));

    // Both outputs start non-empty, so the checks below prove that GetDates clears them on a fresh
    // chooser rather than leaving them untouched.
    QString b = QStringLiteral("x"), e = QStringLiteral("x");
    chooser.GetDates(b, e);
    EXPECT_TRUE(b.isEmpty());
    EXPECT_TRUE(e.isEmpty());

    // The quarter buttons fill in the current year, so the expected dates are built from today's
    // year; in 2026, for example, the second quarter expects 01.04.2026 to 30.06.2026.
    const QString year = QString::number(QDate::currentDate().year());
    struct Case {
        const char* button;
        QString begin, end;
    };
    const Case cases[] = {
        {"btnQ1", QStringLiteral("01.01.") + year, QStringLiteral("31.03.") + year},
        {"btnQ2", QStringLiteral("01.04.") + year, QStringLiteral("30.06.") + year},
        {"btnQ3", QStringLiteral("01.07.") + year, QStringLiteral("30.09.") + year},
        {"btnQ4", QStringLiteral("01.10.") + year, QStringLiteral("31.12.") + year},
    };
    // The captions pair with the cases by index: i advances once per case, so the button of the
    // i-th case must carry the i-th Roman numeral.
    const char* captions[] = {"I", "II", "III", "IV"};
    int i = 0;
    for (const Case& c : cases) {
        QPushButton* button = child<QPushButton>(chooser, c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromLatin1(captions[i++]));
        QTest::mouseClick(button, Qt::LeftButton);
        chooser.GetDates(b, e);
        EXPECT_EQ(b, c.begin) << c.button;
        EXPECT_EQ(e, c.end) << c.button;
    }
}

TEST(PeriodChooser, KeepsTheLastPeriodWhateverWayItClosed) {
    TfDateChos chooser;
    chooser.BegDateEd()->setNullableDate(QDate(2011, 2, 3));
    chooser.EndDateEd()->setNullableDate(QDate(2011, 12, 31));
    chooser.show();
    QTest::mouseClick(chooser.findChild<QPushButton*>(QStringLiteral("btnCreate")), Qt::LeftButton);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_FALSE(chooser.isVisible());

    chooser.show();
    // The chooser is closed by reject after an earlier accept, and GetDates still reports the
    // dates set before, in dd.MM.yyyy form.
    chooser.reject();
    QString b, e;
    chooser.GetDates(b, e);
    EXPECT_EQ(b, QStringLiteral("03.02.2011"));
    EXPECT_EQ(e, QStringLiteral("31.12.2011"));
}

TEST(PeriodChooser, TypedDatesAreTakenAndAnImpossibleOneIsNamed) {
    QStringList messages;
    // The sink gathers plain messages into the list instead of showing them; the previous sink is
    // kept so it can be restored at the end.
    const auto previous = orv::app::setPlainMessageSink([&](const QString& text) { messages << text; });
    TfDateChos chooser;
    chooser.show();
    QPushButton* create = nullptr;
    for (QPushButton* b : chooser.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Создать отчет")) create = b;
    ASSERT_NE(create, nullptr);

    chooser.BegDateEd()->setFocus();
    // The eight digits are typed without dots and are still read as 01.01.2026, as the check after
    // the second click shows.
    QTest::keyClicks(chooser.BegDateEd(), QStringLiteral("01012026"));
    // The 31st of February is not a date, so the click must yield exactly one message naming the
    // end date and leave the dialog not accepted.
    QTest::keyClicks(chooser.EndDateEd(), QStringLiteral("31.02.2026"));
    create->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("Конечная дата"))) << messages.first().toStdString();
    EXPECT_NE(chooser.result(), QDialog::Accepted);

    chooser.EndDateEd()->selectAll();
    // A two-digit year is read as 2026, so this time no new message appears and the dialog is
    // accepted.
    QTest::keyClicks(chooser.EndDateEd(), QStringLiteral("31.03.26"));
    create->click();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    QString b, e;
    chooser.GetDates(b, e);
    EXPECT_EQ(b, QStringLiteral("01.01.2026"));
    EXPECT_EQ(e, QStringLiteral("31.03.2026"));
    // Restoring the sink keeps later code from writing into the list, which is a local of this
    // test and would no longer exist.
    orv::app::setPlainMessageSink(previous);
}
