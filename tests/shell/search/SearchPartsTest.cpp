// The pieces without a database: the statement parts, the stored period dates, the handler list.

#include "platform/settings/SettingsIni.h"
#include "shell/search/SearchCommands.h"
#include "shell/search/SearchHandlers.h"
#include "shell/search/SearchPeriod.h"
#include "shell/search/StatementParts.h"

#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace orv::search;

namespace {

struct PartsCase {
    const char* sql;
    const char* select;
    const char* from;
    const char* where;
    const char* order;
};

TEST(StatementParts, CutsAtTheFirstKeywordOfEachPart) {
    const PartsCase cases[] = {
        {"SELECT A FROM T WHERE A=1 ORDER BY A", "SELECT A ", "FROM T ", "WHERE A=1 ", "ORDER BY A"},
        // no WHERE: the FROM part runs to the end (the ORDER part is cut all the same)
        {"SELECT A FROM T ORDER BY A", "SELECT A ", "FROM T ORDER BY A", "", "ORDER BY A"},
        // no ORDER: the WHERE part runs to the end
        {"SELECT A FROM T WHERE A=1", "SELECT A ", "FROM T ", "WHERE A=1", ""},
        // the first occurrence counts, also inside a sub-select
        {"SELECT A FROM T WHERE NOT EXISTS(SELECT B FROM U WHERE B=A) ORDER BY A", "SELECT A ", "FROM T ",
         "WHERE NOT EXISTS(SELECT B FROM U WHERE B=A) ", "ORDER BY A"},
        // exact case: lower-case keywords are no keywords
        {"select a from t where a=1", "", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const PartsCase& c : cases) {
        const StatementParts p = StatementParts::split(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.select, QString::fromUtf8(c.select)) << c.sql;
        EXPECT_EQ(p.from, QString::fromUtf8(c.from)) << c.sql;
        EXPECT_EQ(p.where, QString::fromUtf8(c.where)) << c.sql;
        EXPECT_EQ(p.order, QString::fromUtf8(c.order)) << c.sql;
    }
}

QByteArray doubleBytes(double d) {
    quint64 bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    QByteArray out(8, '\0');
    qToLittleEndian(bits, out.data());
    return out;
}

TEST(SearchPeriod, StoredDatesAreDaysSince30December1899) {
    EXPECT_EQ(encodePeriodDate(QDate(2023, 3, 15)), doubleBytes(45000.0));
    EXPECT_EQ(encodePeriodDate(QDate(1899, 12, 30)), doubleBytes(0.0));
    EXPECT_EQ(encodePeriodDate(QDate(1899, 12, 29)), doubleBytes(-1.0));

    const struct {
        QByteArray bytes;
        QDate date;
    } reads[] = {
        {doubleBytes(45000.0), QDate(2023, 3, 15)},
        {doubleBytes(45000.75), QDate(2023, 3, 15)}, // a time of day is dropped
        // Day 0 is how an empty date was stored: it, and what is no date, read as no date.
        {doubleBytes(0.0), QDate()},
        {QByteArray(), QDate()}, // missing
        {QByteArray("\x01\x02\x03", 3), QDate()},
        {doubleBytes(std::numeric_limits<double>::quiet_NaN()), QDate()},
        {doubleBytes(1.0e300), QDate()},
    };
    for (const auto& r : reads)
        EXPECT_EQ(decodePeriodDate(r.bytes), r.date) << r.bytes.toHex().constData();
}

TEST(SearchPeriod, ReadsWhatWasWrittenAndNoDateWhenMissing) {
    QTemporaryDir dir;
    orv::SettingsIni settings(dir.filePath(QStringLiteral("ORV.ini")));
    const SearchPeriod none = SearchPeriod::read(settings);
    EXPECT_FALSE(none.start.isValid());
    EXPECT_FALSE(none.end.isValid());

    SearchPeriod{QDate(2024, 1, 1), QDate(2024, 3, 31)}.write(settings);
    orv::SettingsIni again(dir.filePath(QStringLiteral("ORV.ini")));
    const SearchPeriod p = SearchPeriod::read(again);
    EXPECT_EQ(p.start, QDate(2024, 1, 1));
    EXPECT_EQ(p.end, QDate(2024, 3, 31));
    EXPECT_EQ(again.readBinary(QStringLiteral("UCDATE"), QStringLiteral("datest")).size(), 8);
}

TEST(SearchHandlers, EveryFindOfTheMainWindowOnce) {
    const QStringList expected = {
        "mnOrganizFindClick",       "mnDogovorFindNumClick",      "mnUchCardFindNumUCClick",
        "mnUchCardFindNumGTDClick", "mnUchCardFindSurnameClick",  "mnUchCardFindWithoutGTDClick",
        "mnUchCardFindCodesClick",  "mnGTDFindGTDClick",          "mnGTDFindGTDBFClick",
        "mnGTDFindGTDOutClick",     "mnGTDFindCurClientClick",    "mnGTDFindAllClick",
        "mnGTDFindWithoutTovClick", "mnVirtBillFindCandidatClick"};
    QStringList names;
    for (const SearchHandler& h : searchHandlers()) {
        names << h.name;
        EXPECT_NE(h.run, nullptr) << h.name.toStdString();
    }
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), QSet<QString>(expected.begin(), expected.end()));
    EXPECT_EQ(names.size(), expected.size());
}

} // namespace
