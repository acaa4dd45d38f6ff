// Datasets held in memory: navigation, Locate, bookmarks, filters, calculated and lookup
// fields, editing states, signals and held-back notifications.
#include "platform/data/MemoryDataset.h"

#include <QSignalSpy>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>

using namespace orv::data;
using orv::Decimal;

namespace {

// One row of the fixture table. summa is text so it goes through setText like typed input, and
// cityCode is looked up in the cities list.
struct OrgRow {
    int id;
    const char* name;
    const char* city;
    const char* summa;
    int cityCode;
};

// Rows are kept in ID order. Rows 1 and 3 share Москва and code 10. Code 99 has no entry in the
// cities list. The Ё in row 4's name is used by the case-insensitive locate case.
const OrgRow kOrgs[] = {
    {1, "Альфа", "Москва", "100.50", 10},
    {2, "Ромашка", "Тверь", "2500.00", 20},
    {3, "Лютик", "Москва", "0.00", 10},
    {4, "Ёлка", "Тула", "-15.25", 99},
};

// The cities list (codes 10 and 20) is filled first, because ds's lookup field reads from it. ds
// then gets the calculated DOUBLED and the lookup CITY_TITLE, is keyed on ID, receives the four
// rows and is left on the first row.
class MemoryOrgs : public ::testing::Test {
protected:
    void SetUp() override {
        cities.addField(QStringLiteral("CODE"), FieldType::Integer);
        cities.addField(QStringLiteral("TITLE"), FieldType::Text, 30);
        cities.open();
        for (auto [code, title] : {std::pair{10, "г. Москва"}, std::pair{20, "г. Тверь"}}) {
            cities.append();
            cities.fieldByName(QStringLiteral("CODE")).setValue(code);
            cities.fieldByName(QStringLiteral("TITLE")).setValue(QString::fromUtf8(title));
            cities.post();
        }

        ds.addField(QStringLiteral("ID"), FieldType::Integer);
        ds.addField(QStringLiteral("NAME"), FieldType::Text, 40).setDisplayLabel(QStringLiteral("Название"));
        ds.addField(QStringLiteral("CITY"), FieldType::Text, 30);
        ds.addField(QStringLiteral("SUMMA"), FieldType::Decimal, 0, 2)
            .setDisplayFormat(QStringLiteral("#,0.00"));
        ds.addField(QStringLiteral("CITY_CODE"), FieldType::Integer);
        // DOUBLED gives null when SUMMA is null, otherwise SUMMA + SUMMA as a Decimal; for
        // example, 2500.00 gives 5000.
        ds.addCalculatedField(
            QStringLiteral("DOUBLED"), FieldType::Decimal,
            [](const Record& r) -> QVariant {
                if (r.isNull(QStringLiteral("SUMMA"))) return {};
                const Decimal s = r.value(QStringLiteral("SUMMA")).value<Decimal>();
                return QVariant::fromValue(s + s);
            },
            0, 2);
        // CITY_TITLE takes this row's CITY_CODE, finds the cities row whose CODE equals it, and
        // shows that row's TITLE. Code 99 finds nothing and gives null.
        ds.addLookupField(QStringLiteral("CITY_TITLE"), FieldType::Text, &cities, QStringLiteral("CITY_CODE"),
                          QStringLiteral("CODE"), QStringLiteral("TITLE"));
        // With ID as the key, a bookmark holds the key value rather than the row, as
        // BookmarksByKeyAndByRow checks.
        ds.setKeyFields(QStringLiteral("ID"));
        ds.open();
        for (const OrgRow& r : kOrgs) {
            ds.append();
            ds.fieldByName(QStringLiteral("ID")).setValue(r.id);
            ds.fieldByName(QStringLiteral("NAME")).setValue(QString::fromUtf8(r.name));
            ds.fieldByName(QStringLiteral("CITY")).setValue(QString::fromUtf8(r.city));
            ds.fieldByName(QStringLiteral("SUMMA")).setText(QString::fromLatin1(r.summa));
            ds.fieldByName(QStringLiteral("CITY_CODE")).setValue(r.cityCode);
            ds.post();
        }
        ds.first();
    }

    int currentId() const { return int(ds.fieldByName(QStringLiteral("ID")).asInteger()); }
    Field& f(const char* name) { return ds.fieldByName(QString::fromLatin1(name)); }

    MemoryDataset cities;
    MemoryDataset ds;
};

// prior on the first row keeps both the row and bof. next past the last row sets eof and stays on
// row 4. recNo counts from zero, so the third row gives 2.
TEST_F(MemoryOrgs, NavigatesAndReportsEnds) {
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(currentId(), 1);
    EXPECT_TRUE(ds.bof());
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(currentId(), 1);
    ds.next();
    ds.next();
    EXPECT_EQ(currentId(), 3);
    EXPECT_EQ(ds.recNo(), 2);
    ds.last();
    EXPECT_EQ(currentId(), 4);
    ds.next();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(currentId(), 4);
}

// Each case leaves an open dataset with no rows in a different way, and all must report isEmpty,
// bof and eof at once.
TEST(MemoryDatasetEnds, AnEmptiedDatasetIsAtBothEnds) {
    // "bof and eof" is how callers ask whether a dataset has rows.
    struct Case {
        const char* what;
        std::function<void(MemoryDataset&)> act;
    };
    const Case cases[] = {
        {"a new row cancelled",
         [](MemoryDataset& d) {
             d.append();
             d.cancel();
         }},
        {"a new row inserted and cancelled",
         [](MemoryDataset& d) {
             d.insert();
             d.cancel();
         }},
        {"the only row deleted",
         [](MemoryDataset& d) {
             d.append();
             d.fieldByName(QStringLiteral("ID")).setValue(1);
             d.post();
             d.next(); // off the first row's bof
             d.deleteRecord();
         }},
        {"two rows deleted from the end",
         [](MemoryDataset& d) {
             for (int id : {1, 2}) {
                 d.append();
                 d.fieldByName(QStringLiteral("ID")).setValue(id);
                 d.post();
             }
             // Deleting the last of two rows leaves the cursor on the remaining row, so the second
             // deleteRecord removes that row and empties the dataset.
             d.last();
             d.deleteRecord();
             d.deleteRecord();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDataset d;
        d.addField(QStringLiteral("ID"), FieldType::Integer);
        d.open();
        c.act(d);
        EXPECT_TRUE(d.isEmpty());
        EXPECT_TRUE(d.bof());
        EXPECT_TRUE(d.eof());
    }
}

// Each case starts on row 2, so a failed locate shows as the row staying 2. Fields joined by ";"
// take a list of values, all of which must match. Values are compared case-sensitively unless
// CaseInsensitive is set, and PartialKey matches a prefix. Text "2500" finds decimal 2500.00 and
// text "3" finds integer ID 3, so values are converted to the field type before comparing. The
// lookup field CITY_TITLE can be located too.
TEST_F(MemoryOrgs, LocateOnOneOrSeveralFields) {
    struct Case {
        const char* fields;
        QVariant values;
        LocateOptions options;
        int expectedId; // 0: not found, the current row stays
    };
    const Case cases[] = {
        {"NAME", QStringLiteral("Ромашка"), 0, 2},
        {"name", QStringLiteral("ромашка"), 0, 0},
        {"NAME", QStringLiteral("ромашка"), int(LocateOption::CaseInsensitive), 2},
        {"NAME", QStringLiteral("ёлка"), int(LocateOption::CaseInsensitive), 4},
        {"CITY;NAME", QVariantList{QStringLiteral("Москва"), QStringLiteral("Лютик")}, 0, 3},
        {"CITY;NAME", QVariantList{QStringLiteral("Тверь"), QStringLiteral("Лютик")}, 0, 0},
        {"NAME", QStringLiteral("Ром"), int(LocateOption::PartialKey), 2},
        {"NAME", QStringLiteral("Ром"), 0, 0},
        {"SUMMA", QStringLiteral("2500"), 0, 2},
        {"SUMMA", QVariant::fromValue(Decimal(-1525, 2)), 0, 4},
        {"ID", QStringLiteral("3"), 0, 3},
        {"CITY_TITLE", QStringLiteral("г. Тверь"), 0, 2},
    };
    for (const Case& c : cases) {
        ds.first();
        ds.next(); // stand on 2
        const bool found = ds.locate(QString::fromLatin1(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.expectedId != 0) << c.fields << " " << c.values.toString().toStdString();
        EXPECT_EQ(currentId(), c.expectedId ? c.expectedId : 2) << c.fields;
    }
}

// afterScroll carries the cause of each move. next, append and cancel give User. Each locate gives
// Locate, even onto the row already current. reopen gives Reopen. That makes six signals.
TEST_F(MemoryOrgs, ScrollSignalsSayWhatMovedTheRow) {
    QList<ScrollCause> causes;
    QObject::connect(&ds, &Dataset::afterScroll, [&](ScrollCause c) { causes << c; });
    ds.next();
    ds.locate(QStringLiteral("ID"), 4);
    ds.locate(QStringLiteral("ID"), 4); // the same row again still reports the move
    ds.reopen();
    ds.append();
    ds.cancel();
    EXPECT_EQ(causes, (QList<ScrollCause>{ScrollCause::User, ScrollCause::Locate, ScrollCause::Locate,
                                          ScrollCause::Reopen, ScrollCause::User, ScrollCause::User}));
}

// With a key set, the bookmark holds ID 3 (byRowId is false), so a row inserted before it does not
// move it. Once that row is deleted, the bookmark is invalid and gotoBookmark returns false.
TEST_F(MemoryOrgs, BookmarksByKeyAndByRow) {
    ds.locate(QStringLiteral("ID"), 3);
    const Bookmark bm = ds.bookmark();
    ASSERT_FALSE(bm.byRowId);
    ds.first();
    ASSERT_TRUE(ds.gotoBookmark(bm));
    EXPECT_EQ(currentId(), 3);

    // Rows inserted before it do not move the bookmark.
    ds.first();
    ds.insert();
    f("ID").setValue(7);
    ds.post();
    EXPECT_TRUE(ds.gotoBookmark(bm));
    EXPECT_EQ(currentId(), 3);

    // The cursor is on row 3 after the goto, so this deletes the bookmarked row itself.
    ds.deleteRecord();
    EXPECT_FALSE(ds.bookmarkValid(bm));
    EXPECT_FALSE(ds.gotoBookmark(bm));

    // Without key fields a bookmark holds the row itself.
    ds.setKeyFields(QString());
    ds.locate(QStringLiteral("ID"), 2);
    const Bookmark rowBm = ds.bookmark();
    EXPECT_TRUE(rowBm.byRowId);
    ds.last();
    EXPECT_TRUE(ds.gotoBookmark(rowBm));
    EXPECT_EQ(currentId(), 2);
}

// The filter keeps the Москва rows, 1 and 3. recordCount counts only passing rows, and locate
// cannot reach hidden row 2. Turning the filter off brings back all four rows.
TEST_F(MemoryOrgs, FilterHidesRowsUntilItIsOff) {
    ds.locate(QStringLiteral("ID"), 3);
    ds.setFilter([](const Record& r) {
        return r.value(QStringLiteral("CITY")).toString() == QStringLiteral("Москва");
    });
    ds.setFiltered(true);
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(currentId(), 3); // the current row passes and stays current
    EXPECT_FALSE(ds.locate(QStringLiteral("ID"), 2));
    ds.first();
    QList<int> ids;
    while (!ds.eof()) {
        ids << currentId();
        ds.next();
    }
    EXPECT_EQ(ids, (QList<int>{1, 3}));
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_TRUE(ds.locate(QStringLiteral("ID"), 2));
}

TEST_F(MemoryOrgs, CalculatedAndLookupFieldsFollowTheRow) {
    ds.locate(QStringLiteral("ID"), 2);
    EXPECT_EQ(f("DOUBLED").asDecimal(), Decimal::parse(QStringLiteral("5000")));
    EXPECT_EQ(f("CITY_TITLE").value().toString(), QStringLiteral("г. Тверь"));
    EXPECT_TRUE(f("DOUBLED").readOnly());

    ds.edit();
    f("SUMMA").setText(QStringLiteral("1,25"));
    f("CITY_CODE").setValue(10);
    EXPECT_EQ(f("DOUBLED").asDecimal(), Decimal::parse(QStringLiteral("2.5")));
    EXPECT_EQ(f("CITY_TITLE").value().toString(), QStringLiteral("г. Москва"));
    ds.cancel();
    EXPECT_EQ(f("DOUBLED").asDecimal(), Decimal::parse(QStringLiteral("5000")));

    // A key missing from the list gives null.
    ds.locate(QStringLiteral("ID"), 4);
    EXPECT_TRUE(f("CITY_TITLE").isNull());

    // The list changes: the lookup shows the new text.
    cities.locate(QStringLiteral("CODE"), 20);
    cities.edit();
    cities.fieldByName(QStringLiteral("TITLE")).setValue(QStringLiteral("Тверь-2"));
    cities.post();
    ds.locate(QStringLiteral("ID"), 2);
    EXPECT_EQ(f("CITY_TITLE").value().toString(), QStringLiteral("Тверь-2"));
}

// The newRecord handler writes -1 into ID on both append and insert, so newRecords ends at 2. Only
// the single successful post fires beforePost and afterPost. A cancelled edit posts nothing, and
// deleteRecord adds no state change.
TEST_F(MemoryOrgs, EditPostCancelAndStates) {
    QList<DatasetState> states;
    int newRecords = 0, beforePosts = 0, afterPosts = 0;
    QObject::connect(&ds, &Dataset::stateChanged, [&](DatasetState s) { states << s; });
    QObject::connect(&ds, &Dataset::newRecord, [&] {
        ++newRecords;
        ds.fieldByName(QStringLiteral("ID")).setValue(-1); // a new row holds -1 until it gets a key
    });
    QObject::connect(&ds, &Dataset::beforePost, [&] { ++beforePosts; });
    QObject::connect(&ds, &Dataset::afterPost, [&] { ++afterPosts; });

    EXPECT_THROW(f("NAME").setValue(QStringLiteral("x")), DataError); // browsing

    ds.locate(QStringLiteral("ID"), 2);
    ds.edit();
    EXPECT_FALSE(ds.modified());
    f("NAME").setValue(QStringLiteral("Ромашка-2"));
    EXPECT_TRUE(ds.modified());
    ds.cancel();
    EXPECT_EQ(f("NAME").value().toString(), QStringLiteral("Ромашка"));

    ds.append();
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(f("ID").asInteger(), -1);
    // append puts the new row after the four existing ones, at zero-based position 4.
    EXPECT_EQ(ds.recNo(), 4);
    f("NAME").setValue(QStringLiteral("Новая"));
    f("ID").setValue(5); // the real key is taken before saving
    ds.post();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(currentId(), 5);

    // Cancelling a new row removes it and returns to the row that was current.
    ds.locate(QStringLiteral("ID"), 3);
    // insert adds the row at once, before the current one, so the count is 6 before the cancel
    // removes it and returns to row 3.
    ds.insert();
    EXPECT_EQ(ds.recordCount(), 6);
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(currentId(), 3);

    // Deleting row 3 makes the following row, ID 4, current.
    ds.deleteRecord();
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(currentId(), 4); // the next row

    EXPECT_EQ(newRecords, 2);
    EXPECT_EQ(beforePosts, 1);
    EXPECT_EQ(afterPosts, 1);
    // Six changes: Edit to Browse from the cancelled edit, Insert to Browse from the post, and
    // Insert to Browse from the cancelled insert.
    EXPECT_EQ(states,
              (QList<DatasetState>{DatasetState::Edit, DatasetState::Browse, DatasetState::Insert,
                                   DatasetState::Browse, DatasetState::Insert, DatasetState::Browse}));
}

// A post missing a required field throws DataError of kind Required, whose message uses the
// display label "Название". The state stays Insert and the typed values are kept. A before-post
// hook that throws stops the post the same way. addBeforePostHook returns an id, and removing the
// hook by that id lets the next post succeed.
TEST_F(MemoryOrgs, FailedPostKeepsTheEditAndTheTypedValues) {
    f("NAME").setRequired(true);
    ds.append();
    f("ID").setValue(9);
    f("SUMMA").setText(QStringLiteral("12,50"));
    try {
        ds.post();
        FAIL() << "post without the required name";
    } catch (const DataError& e) {
        EXPECT_EQ(e.kind(), DataError::Kind::Required);
        EXPECT_TRUE(e.message().contains(QStringLiteral("Название")));
    }
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(f("ID").asInteger(), 9);
    // "12,50" is stored as Decimal(1250, 2), that is, 1250 hundredths.
    EXPECT_EQ(f("SUMMA").asDecimal(), Decimal(1250, 2));
    f("NAME").setValue(QStringLiteral("Есть"));
    ds.post();
    EXPECT_EQ(ds.recordCount(), 5);

    // A hook that refuses stops the post the same way.
    const int hook =
        ds.addBeforePostHook([] { throw DataError(DataError::Kind::Conversion, QStringLiteral("нет")); });
    ds.edit();
    f("CITY").setValue(QStringLiteral("Псков"));
    EXPECT_THROW(ds.post(), DataError);
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    EXPECT_EQ(f("CITY").value().toString(), QStringLiteral("Псков"));
    ds.removeBeforePostHook(hook);
    ds.post();
    EXPECT_EQ(f("CITY").value().toString(), QStringLiteral("Псков"));
}

// Moving off a modified row posts it. The state returns to Browse, and the row keeps Омск when
// revisited.
TEST_F(MemoryOrgs, MovingAwayPostsAModifiedRow) {
    ds.edit();
    f("CITY").setValue(QStringLiteral("Омск"));
    ds.next();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    ds.first();
    EXPECT_EQ(f("CITY").value().toString(), QStringLiteral("Омск"));
}

// disableControls nests: after two calls, the first enableControls still holds notifications back.
// The last one emits a single dataSetChanged for the held next, reopen and last, with no
// activeRowChanged. afterScroll fires three times, once per move, while disabled.
TEST_F(MemoryOrgs, DisabledControlsHoldBackLinkNotifications) {
    QSignalSpy changed(&ds, &Dataset::dataSetChanged);
    QSignalSpy moved(&ds, &Dataset::activeRowChanged);
    QSignalSpy scrolled(&ds, &Dataset::afterScroll);
    ds.disableControls();
    ds.disableControls();
    ds.next();
    ds.reopen();
    ds.last();
    ds.enableControls();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(moved.count(), 0);
    ds.enableControls();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(scrolled.count(), 3); // events are not held back
    EXPECT_FALSE(ds.controlsDisabled());
}

// setText reads numbers the Russian way, with a space between thousands and a comma before the
// fraction. SUMMA rounds to two places, so "0.005" gives "0,01", and "12a" fails. ID rejects a
// fraction and 99999999999. Empty text gives empty text. NAME, 40 characters long, rejects 41.
TEST_F(MemoryOrgs, ValuesConvertToTheFieldType) {
    ds.edit();
    struct Case {
        const char* field;
        QString text;
        QString edit; // expected edit text, or empty with fails=true
        bool fails;
    };
    const Case cases[] = {
        {"SUMMA", QStringLiteral("1 234,5"), QStringLiteral("1234,50"), false},
        {"SUMMA", QStringLiteral("0.005"), QStringLiteral("0,01"), false},
        {"SUMMA", QStringLiteral("12a"), {}, true},
        {"ID", QStringLiteral("42"), QStringLiteral("42"), false},
        {"ID", QStringLiteral("4,2"), {}, true},
        {"ID", QStringLiteral("99999999999"), {}, true},
        {"ID", QString(), QString(), false},
        {"NAME", QString(41, QLatin1Char('x')), {}, true},
    };
    for (const Case& c : cases) {
        Field& fld = f(c.field);
        if (c.fails) {
            EXPECT_THROW(fld.setText(c.text), DataError) << c.field << " " << c.text.toStdString();
        } else {
            fld.setText(c.text);
            EXPECT_EQ(fld.text(), c.edit) << c.field << " " << c.text.toStdString();
        }
    }
    // A large amount that came as a double (a spreadsheet cell) still converts exactly.
    f("SUMMA").setValue(2.5e13);
    EXPECT_EQ(f("SUMMA").asDecimal(), Decimal::parse(QStringLiteral("25000000000000.00")));
    f("SUMMA").setText(QStringLiteral("1234,5"));
    // The display format "#,0.00" groups thousands with a no-break space (U+00A0) and uses a
    // comma, so 1234,5 shows as "1 234,50".
    EXPECT_EQ(f("SUMMA").displayText(), QStringLiteral("1") + QChar(0x00A0) + QStringLiteral("234,50"));
    EXPECT_EQ(f("NAME").displayLabel(), QStringLiteral("Название"));
    // A field without a set display label shows its own name.
    EXPECT_EQ(f("CITY").displayLabel(), QStringLiteral("CITY"));
}

// D's text is read as dd.MM.yyyy, so "01.02.2024" is 1 February. T's display format drops seconds,
// but the stored value keeps its 120 milliseconds.
TEST(MemoryDatasetDates, DatesParseAndShowTheRussianWay) {
    MemoryDataset ds;
    ds.addField(QStringLiteral("D"), FieldType::Date);
    ds.addField(QStringLiteral("T"), FieldType::Timestamp)
        .setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm"));
    ds.open();
    ds.append();
    ds.fieldByName(QStringLiteral("D")).setText(QStringLiteral("01.02.2024"));
    ds.fieldByName(QStringLiteral("T")).setValue(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 120)));
    ds.post();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("D")).asDate(), QDate(2024, 2, 1));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("D")).displayText(), QStringLiteral("01.02.2024"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("T")).displayText(), QStringLiteral("05.03.2024 14:07"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("T")).asDateTime().time().msec(), 120);
    ds.edit();
    {
        // A wall-clock time that a zone with summer time skips is still a time the user may type.
        const QByteArray oldTz = qgetenv("TZ");
        // In Europe/Berlin, clocks jumped from 02:00 to 03:00 on 28.03.2021, so 02:30 that day
        // does not exist as local time. tzset makes the C library reread TZ.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QString typed;
        // The error message is caught into typed, so TZ is restored before the check runs. A
        // failed parse then shows its message in the mismatch.
        try {
            ds.fieldByName(QStringLiteral("T")).setText(QStringLiteral("28.03.2021 02:30:00"));
            typed = ds.fieldByName(QStringLiteral("T")).text();
        } catch (const DataError& e) {
            typed = e.message();
        }
        if (oldTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldTz);
        tzset();
        EXPECT_EQ(typed, QStringLiteral("28.03.2021 02:30:00"));
    }
    // 31 February is refused with DataError, and blank text sets the date to null.
    EXPECT_THROW(ds.fieldByName(QStringLiteral("D")).setText(QStringLiteral("31.02.2024")), DataError);
    ds.fieldByName(QStringLiteral("D")).setText(QStringLiteral(" "));
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("D")).isNull());
}

} // namespace
