/*
 * Checks parseNamedSql, which turns :name parameters into ? markers and lists the name of each
 * marker in order, together with its names() list and firstKeyword. The cases fix what must stay
 * untouched: string literals, quoted identifiers, comments, a time literal, and PSQL bodies.
 */
#include "platform/fb/NamedSql.h"

#include <gtest/gtest.h>

using orv::fb::parseNamedSql;

namespace {

struct NamedCase {
    const char* sql;
    const char* expected;
    QStringList markers;
};

class NamedSqlTest : public ::testing::TestWithParam<NamedCase> {};

TEST_P(NamedSqlTest, RewritesNamesToMarkers) {
    const NamedCase& c = GetParam();
    const auto r = parseNamedSql(QString::fromUtf8(c.sql));
    EXPECT_EQ(r.sql, QString::fromUtf8(c.expected));
    EXPECT_EQ(r.markers, c.markers);
}

// Names are upper-cased, so :a and :Id become A and ID. A bare ? gets an empty name so the list
// stays aligned with marker positions. Names may hold digits, _, $ and Cyrillic letters. A CREATE
// PROCEDURE is left whole. In EXECUTE BLOCK only the input list is rewritten, and :A in the body
// stays a PSQL variable.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamedSqlTest,
    ::testing::Values(
        NamedCase{
            "SELECT * FROM GTD WHERE ID_GTD = :ID_GTD", "SELECT * FROM GTD WHERE ID_GTD = ?", {"ID_GTD"}},
        NamedCase{"UPDATE T SET A = :a, B = :A WHERE ID = :Id",
                  "UPDATE T SET A = ?, B = ? WHERE ID = ?",
                  {"A", "A", "ID"}},
        NamedCase{"SELECT ':NOT_A_PARAM', 'it''s :X' FROM T WHERE A = :P",
                  "SELECT ':NOT_A_PARAM', 'it''s :X' FROM T WHERE A = ?",
                  {"P"}},
        NamedCase{"SELECT \"odd:name\" FROM T WHERE A = :P", "SELECT \"odd:name\" FROM T WHERE A = ?", {"P"}},
        NamedCase{"SELECT A -- where :X\nFROM T /* :Y */ WHERE B = :Z",
                  "SELECT A -- where :X\nFROM T /* :Y */ WHERE B = ?",
                  {"Z"}},
        NamedCase{
            "SELECT * FROM T WHERE A = ? AND B = :B", "SELECT * FROM T WHERE A = ? AND B = ?", {"", "B"}},
        NamedCase{"SELECT CAST('12:30' AS TIME) FROM T WHERE D = :D_1$",
                  "SELECT CAST('12:30' AS TIME) FROM T WHERE D = ?",
                  {"D_1$"}},
        NamedCase{"INSERT INTO T (N) VALUES (:ИМЯ)", "INSERT INTO T (N) VALUES (?)", {"ИМЯ"}},
        // PSQL bodies keep their variables.
        NamedCase{"CREATE PROCEDURE P (A INTEGER) AS DECLARE X INTEGER; BEGIN X = :A; END",
                  "CREATE PROCEDURE P (A INTEGER) AS DECLARE X INTEGER; BEGIN X = :A; END",
                  {}},
        NamedCase{"EXECUTE BLOCK (A INTEGER = :A) RETURNS (B INTEGER) AS BEGIN B = :A; SUSPEND; END",
                  "EXECUTE BLOCK (A INTEGER = ?) RETURNS (B INTEGER) AS BEGIN B = :A; SUSPEND; END",
                  {"A"}}));

TEST(NamedSql, NamesAreDistinctInOrderOfFirstUse) {
    // :b and :B collapse to B, kept where first seen, and the unnamed ? is dropped, giving B, A.
    const auto r = parseNamedSql(QStringLiteral("SELECT :b, :a, :B, ? FROM T"));
    EXPECT_EQ(r.names(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
}

TEST(NamedSql, FirstKeywordSkipsComments) {
    // Leading spaces, a block comment and a line comment are skipped, and the keyword comes back
    // upper-cased.
    EXPECT_EQ(orv::fb::firstKeyword(QStringLiteral("  /* x */ -- y\n update T set A = 1")),
              QStringLiteral("UPDATE"));
}

} // namespace
