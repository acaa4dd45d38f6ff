/*
 * Checks splitScript, which cuts an SQL script into statements, each without its terminator and
 * with the 1-based line it starts on. A broken script makes it throw a Usage Error naming a line.
 * The cases show terminators inside comments, strings, quoted names and q'{...}' literals being
 * ignored. They also show SET TERM switching the terminator without becoming a statement.
 */
#include "platform/fb/Error.h"
#include "platform/fb/ScriptRunner.h"

#include <gtest/gtest.h>

using namespace orv::fb;

namespace {

struct SplitCase {
    const char* name;
    const char* script;
    QStringList statements;
    QList<int> lines;
};

class ScriptSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ScriptSplitTest, SplitsIntoStatementsWithTheirLines) {
    const SplitCase& c = GetParam();
    const auto parts = splitScript(QString::fromUtf8(c.script));
    QStringList sql;
    QList<int> lines;
    for (const auto& p : parts) {
        sql.append(p.sql);
        lines.append(p.line);
    }
    EXPECT_EQ(sql, c.statements);
    EXPECT_EQ(lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptSplitTest,
    ::testing::Values(
        SplitCase{"plain",
                  "CREATE TABLE A (X INTEGER);\nCREATE TABLE B (Y INTEGER);\n",
                  {"CREATE TABLE A (X INTEGER)", "CREATE TABLE B (Y INTEGER)"},
                  {1, 2}},
        SplitCase{"comments",
                  "-- head; comment\n/* block; \n comment */\nINSERT INTO A VALUES (1); -- tail\n",
                  {"INSERT INTO A VALUES (1)"},
                  {4}},
        SplitCase{"strings",
                  "INSERT INTO A VALUES ('a;b', 'it''s;');\nINSERT INTO \"X;Y\" VALUES (q'{;'}');",
                  {"INSERT INTO A VALUES ('a;b', 'it''s;')", "INSERT INTO \"X;Y\" VALUES (q'{;'}')"},
                  {1, 2}},
        SplitCase{"multi-line string keeps line count",
                  "INSERT INTO A VALUES ('one\ntwo');\n\nSELECT 1 FROM RDB$DATABASE;",
                  {"INSERT INTO A VALUES ('one\ntwo')", "SELECT 1 FROM RDB$DATABASE"},
                  {1, 4}},
        SplitCase{"set term",
                  "SET TERM ^ ;\nCREATE PROCEDURE P AS\nBEGIN\n  EXIT;\nEND^\nSET TERM ; ^\nCOMMIT;",
                  {"CREATE PROCEDURE P AS\nBEGIN\n  EXIT;\nEND", "COMMIT"},
                  {2, 7}},
        SplitCase{"long terminator",
                  "set term !! ;\nEXECUTE BLOCK AS BEGIN EXIT; END!!\nset term ; !!\n",
                  {"EXECUTE BLOCK AS BEGIN EXIT; END"},
                  {2}},
        SplitCase{"only comments", "-- nothing here\n/* at all */\n", {}, {}}),
    [](const auto& info) {
        // Turns each case's label into its test name; spaces and hyphens become underscores
        // because gtest names take only letters, digits and underscores.
        QString n = QString::fromUtf8(info.param.name);
        n.replace(QLatin1Char(' '), QLatin1Char('_'));
        n.replace(QLatin1Char('-'), QLatin1Char('_'));
        return n.toStdString();
    });

TEST(ScriptSplit, BrokenScriptsNameTheLine) {
    struct Bad {
        const char* script;
        const char* lineText;
    };
    const Bad cases[] = {
        {"SELECT 1 FROM RDB$DATABASE;\nINSERT INTO A VALUES ('open", "Line 2"},
        {"SELECT 1 FROM RDB$DATABASE;\n\n/* never closed", "Line 3"},
        {"SELECT 1 FROM RDB$DATABASE;\nSELECT 2 FROM RDB$DATABASE", "Line 2"},
        {"SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXIT; END;\n", "Line 2"},
    };
    for (const Bad& b : cases) {
        try {
            splitScript(QString::fromUtf8(b.script));
            ADD_FAILURE() << "no error for: " << b.script;
        } catch (const Error& e) {
            EXPECT_EQ(e.category(), ErrorCategory::Usage);
            EXPECT_TRUE(e.message().contains(QLatin1String(b.lineText))) << e.what();
        }
    }
}

} // namespace
