/*
 * Tests the string helpers for cutting, splitting, paths, padding and membership, and the Russian
 * text helpers that put a legal form in front of a name, put the first word of a title into the
 * genitive and name the month of a date in three grammatical cases.
 */
#include "app/helpers/StringHelpers.h"

#include <gtest/gtest.h>

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

TEST(StringHelpers, CutAndSplit) {
    // Positions are 1-based: deleting 3 from position 2 of "abcdef" removes "bcd"; position 0 or
    // one past the end changes nothing, and a count running past the end is clipped.
    EXPECT_EQ(orv::StrDeleted("abcdef", 2, 3), "aef");
    EXPECT_EQ(orv::StrDeleted("abc", 0, 1), "abc");
    EXPECT_EQ(orv::StrDeleted("abc", 3, 5), "ab");
    EXPECT_EQ(orv::StrDeleted("abc", 4, 1), "abc");
    // Both split at the first occurrence of the delimiter; without one each returns an empty
    // string.
    EXPECT_EQ(orv::StrAfter("=", "a=b=c"), "b=c");
    EXPECT_EQ(orv::StrAfter("=", "abc"), "");
    EXPECT_EQ(orv::StrBefore("=", "a=b=c"), "a");
    EXPECT_EQ(orv::StrBefore("=", "abc"), "");
    EXPECT_EQ(orv::StrBefore("::", "x::y"), "x");

    struct Case {
        const char* in;
        QStringList pieces;
    } cases[] = {
        {"a;b;", {"a", "b"}}, {"a;;b", {"a", "", "b"}}, {"", {}},
        {"a", {"a"}},         {";a", {"", "a"}},        {";", {""}},
    };
    for (const Case& c : cases) {
        // The list starts non-empty to show that SplitStr replaces its contents; a trailing
        // separator adds no empty piece, so ";" gives a single empty string.
        QStringList list{"old"};
        orv::SplitStr(c.in, ";", list);
        EXPECT_EQ(list, c.pieces) << c.in;
    }
}

TEST(StringHelpers, PathsPaddingMembership) {
    // Empty input stays empty, and an ending in either slash or backslash counts as already
    // terminated.
    EXPECT_EQ(orv::AddBackslash(""), "");
    EXPECT_EQ(orv::AddBackslash("/tmp"), "/tmp/");
    EXPECT_EQ(orv::AddBackslash("/tmp/"), "/tmp/");
    EXPECT_EQ(orv::AddBackslash("C:\\x\\"), "C:\\x\\");
    EXPECT_EQ(orv::PadLeft("5", 3, '0'), "005");
    // A string longer than the width keeps its last characters: "12345" at width 3 becomes "345".
    EXPECT_EQ(orv::PadLeft("12345", 3, '0'), "345");
    EXPECT_EQ(orv::PadLeft("abc", 3, ' '), "abc");
    // Matching is case-sensitive.
    EXPECT_FALSE(orv::StrInArray("a", {"A", "b"}));
    EXPECT_TRUE(orv::StrInArray("b", {"A", "b"}));
    EXPECT_FALSE(orv::StrInArray("b", {}));
}

TEST(StringHelpers, LegalFormFirst) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Ромашка ООО", "ООО \"Ромашка\""},
        {"  Ромашка ООО  ", "ООО \"Ромашка\""},
        {"ООО \"Ромашка\"", "ООО \"Ромашка\""},
        {"\"Ромашка\" ЗАО", "ЗАО \"Ромашка\""},
        {"Завод ОАО Север", "ОАО \"Завод  Север\""},
        {"Ромашка ЗАО ОАО", "ОАО \"Ромашка ЗАО\""},
        {"Ромашка", "Ромашка"},
        {"ИП Иванов", "ИП Иванов"},
    };
    // The form at the end moves to the front and the rest is quoted; existing quotes are dropped,
    // a form in the middle leaves a double blank, only the last of two forms moves, and ИП or a
    // name without a form stays as it is.
    for (const Case& c : cases)
        EXPECT_EQ(orv::LegalFormFirst(u(c.in)), u(c.out)) << c.in;
}

TEST(StringHelpers, FirstWordGenitive) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Директор", "Директора"},
        {"Бухгалтер", "Бухгалтера"},
        {"Старший бухгалтер", "Старшего бухгалтер"},
        {"Ведущий специалист", "Ведущего специалист"},
        {"Строгий контролёр", "Строгого контролёр"},
        {"Главный бухгалтер", "Главный бухгалтер"},
        {"Генеральный директор", "Генеральный директор"},
        {"Глава", "Главой"},
        {"ДИРЕКТОР", "ДИРЕКТОРа"},
        {"Кий", "Кий"},
        {"Президент компании", "Президента компании"},
        {"", ""},
        {" Директор", " Директор"},
    };
    // Only the first word changes: a consonant gets "а" even after capitals, the adjective endings
    // seen here become "его" or "ого", a final "а" becomes "ой", while "ый" endings, "Кий", empty
    // input and a leading blank stay unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(orv::FirstWordGenitive(u(c.in)), u(c.out)) << c.in;
}

TEST(StringHelpers, MonthNames) {
    struct Case {
        int month;
        const char* nominative;
        const char* genitive;
        const char* prepositional;
    } cases[] = {
        {1, "январь", "января", "январе"},
        {3, "март", "марта", "марте"},
        {5, "май", "мая", "мае"},
        {12, "декабрь", "декабря", "декабре"},
    };
    for (const Case& c : cases) {
        const QDate d(2024, c.month, 15);
        EXPECT_EQ(orv::MonthNameNominative(d), u(c.nominative));
        EXPECT_EQ(orv::MonthNameGenitive(d), u(c.genitive));
        EXPECT_EQ(orv::MonthNamePrepositional(d), u(c.prepositional));
    }
    // An invalid date gives an empty name.
    EXPECT_EQ(orv::MonthNameGenitive(QDate()), "");
}

} // namespace
