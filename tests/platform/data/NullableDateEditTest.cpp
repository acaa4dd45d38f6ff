// The date editor as a clerk uses it: dates typed with or without separators and taken when
// the field is left by Tab, cleared by Delete, the calendar of an empty editor, and an
// impossible date that stops the post with a message naming the field.
#include "platform/data/NullableDateEdit.h"
#include "platform/data/DataError.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/MemoryDataset.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orv::data;

namespace {

// A window with the editor and a second field after it, shown and active, the editor focused.
struct Form {
    // The window is the parent of both editors, so Qt deletes them together with the Form when a
    // case or test ends.
    QWidget window;
    NullableDateEdit* date = new NullableDateEdit(&window);
    QLineEdit* next = new QLineEdit(&window);
    // Order matters: the window is shown and made active before setFocus, because focus and key
    // clicks only reach an active window. The EXPECT reports a window that never became active
    // instead of letting the keys go nowhere.
    Form() {
        auto* lay = new QVBoxLayout(&window);
        lay->addWidget(date);
        lay->addWidget(next);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        date->setFocus();
    }
};

} // namespace

TEST(NullableDateEdit, TypedDatesAreTakenWhenTabLeavesTheField) {
    // Read at run time for the one case typed without a year, which is expected to take the
    // current year.
    const int year = QDate::currentDate().year();
    struct Case {
        const char* typed;
        QDate date;        // expected date; invalid for an empty editor
        bool valid;        // false: the text is no date and stays, marked
        const char* shown; // the text afterwards
    };
    const Case cases[] = {
        {"01.12.2026", QDate(2026, 12, 1), true, "01.12.2026"},
        {"01122026", QDate(2026, 12, 1), true, "01.12.2026"},
        {"1.12.26", QDate(2026, 12, 1), true, "01.12.2026"},
        {"011226", QDate(2026, 12, 1), true, "01.12.2026"},
        {"5/3/1999", QDate(1999, 3, 5), true, "05.03.1999"},
        {"15.06", QDate(year, 6, 15), true, ""},
        {"31.02.2026", QDate(), false, "31.02.2026"},
        {"32122026", QDate(), false, "32122026"},
        {"1.2.3.4", QDate(), false, "1.2.3.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh Form per case, so focus, text and the spy start clean each time.
        Form f;
        QSignalSpy changed(f.date, &NullableDateEdit::nullableDateChanged);
        QTest::keyClicks(f.date, QString::fromLatin1(c.typed));
        QTest::keyClick(f.date, Qt::Key_Tab);
        EXPECT_TRUE(f.next->hasFocus()) << "Tab must leave the date field";
        EXPECT_EQ(f.date->nullableDate(), c.date);
        EXPECT_EQ(f.date->hasInvalidText(), !c.valid);
        // An empty expected text marks the case whose output depends on the current year, so it is
        // built from the expected date instead.
        if (*c.shown)
            EXPECT_EQ(f.date->text(), QString::fromLatin1(c.shown));
        else
            EXPECT_EQ(f.date->text(), c.date.toString(QStringLiteral("dd.MM.yyyy")));
        // The change signal fires once when a date is taken and never when the text is left
        // invalid.
        EXPECT_EQ(changed.count(), c.valid ? 1 : 0);
    }
}

TEST(NullableDateEdit, LettersAreNotTakenAndDeleteEmptiesTheField) {
    Form f;
    // Characters that cannot belong to a date are dropped as they are typed, leaving only the
    // digits and dots.
    QTest::keyClicks(f.date, QStringLiteral("ab01.x12.2026"));
    EXPECT_EQ(f.date->text(), QStringLiteral("01.12.2026"));

    f.date->setNullableDate(QDate(2026, 3, 4));
    // The spy is created after setNullableDate, so only the change made by Delete and Tab is
    // counted; its argument is an invalid QDate, which stands for the null value.
    QSignalSpy changed(f.date, &NullableDateEdit::nullableDateChanged);
    f.date->setFocus();
    f.date->selectAll();
    QTest::keyClick(f.date, Qt::Key_Delete);
    QTest::keyClick(f.date, Qt::Key_Tab);
    EXPECT_TRUE(f.date->isNull());
    EXPECT_TRUE(f.date->text().isEmpty());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed.at(0).at(0).toDate().isValid());
}

TEST(NullableDateEdit, TheCalendarOpensAtTodayWhenEmptyAndPicksADate) {
    Form f;
    f.date->showCalendar();
    ASSERT_NE(f.date->calendar(), nullptr);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(f.date->calendar()->yearShown(), today.year());
    EXPECT_EQ(f.date->calendar()->monthShown(), today.month());
    EXPECT_TRUE(f.date->isNull()) << "opening the calendar chooses nothing";

    // Emitting clicked acts as the mouse pick: the editor takes the date, shows it as dd.MM.yyyy
    // and hides the popup.
    emit f.date->calendar()->clicked(QDate(2025, 7, 9));
    EXPECT_EQ(f.date->nullableDate(), QDate(2025, 7, 9));
    EXPECT_EQ(f.date->text(), QStringLiteral("09.07.2025"));
    EXPECT_FALSE(f.date->calendar()->isVisible());

    // Once a date is set, reopening the calendar shows that date's month instead of today's.
    f.date->showCalendar();
    EXPECT_EQ(f.date->calendar()->yearShown(), 2025);
    EXPECT_EQ(f.date->calendar()->monthShown(), 7);
}

TEST(NullableDateEdit, AnImpossibleDateStopsThePostAndNamesTheField) {
    MemoryDataset ds;
    ds.addField(QStringLiteral("ID"), FieldType::Integer);
    ds.addField(QStringLiteral("PP_DATE"), FieldType::Date).setDisplayLabel(QStringLiteral("Дата П/П"));
    ds.setKeyFields(QStringLiteral("ID"));
    ds.open();
    ds.append();
    ds.fieldByName(QStringLiteral("ID")).setValue(1);
    ds.post();

    Form f;
    // The binder carries the editor's date into PP_DATE and hands its errors to the handler
    // instead of throwing them at the test.
    FieldBinder binder(&ds);
    QStringList reported;
    binder.setErrorHandler([&](const std::exception& e) { reported << QString::fromUtf8(e.what()); });
    binder.bind(f.date, QStringLiteral("PP_DATE"));
    f.date->setFocus();

    QTest::keyClicks(f.date, QStringLiteral("31.02.2026"));
    QTest::keyClick(f.date, Qt::Key_Tab);
    // One report is expected, and it carries both the display label and the typed text. The
    // dataset moved into Edit when the field was touched.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.first().contains(QStringLiteral("Дата П/П"))) << reported.first().toStdString();
    EXPECT_TRUE(reported.first().contains(QStringLiteral("31.02.2026")));
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    // An explicit post also fails, with a Conversion error, and the dataset stays in Edit, so a
    // row with an impossible date cannot be saved.
    try {
        ds.post();
        ADD_FAILURE() << "an impossible date was posted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.kind(), DataError::Kind::Conversion);
    }
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    EXPECT_EQ(f.date->text(), QStringLiteral("31.02.2026")) << "the typed text stays for correction";
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("PP_DATE")).isNull());

    // Corrected without dots, it goes in.
    f.date->setFocus();
    f.date->selectAll();
    // No Tab here: the post itself takes the corrected eight digits, and afterwards the editor
    // shows the formatted date.
    QTest::keyClicks(f.date, QStringLiteral("28022026"));
    ds.post();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("PP_DATE")).asDate(), QDate(2026, 2, 28));
    EXPECT_EQ(f.date->text(), QStringLiteral("28.02.2026"));
}
