#pragma once
// Runs an SQL script: statements end with the terminator (";" unless SET TERM changed it, as
// procedures and triggers need), "--" and "/* */" comments and quoted strings are understood.
// DDL is committed as it goes; COMMIT [WORK] and ROLLBACK [WORK] in the script act on the script's
// transaction; other SET statements (SQL DIALECT, NAMES, AUTODDL, ...) and CREATE DATABASE /
// CONNECT are skipped, since the attachment is already open. An error names the file and the line
// where the failing statement starts.

#include <QList>
#include <QString>

namespace orv::fb {

class Attachment;
class Transaction;

struct ScriptStatement {
    QString sql;  // without the terminator, trimmed
    int line = 0; // 1-based line where the statement starts
};

// Splits a script into statements (SET TERM handled here and not returned).
// Throws Error(Usage) for an unterminated string or comment, or text left without a terminator.
QList<ScriptStatement> splitScript(const QString& text);

// Runs the statements; throws Error with context "<sourceName>:<line>".
void runScript(Attachment& attachment, const QString& text,
               const QString& sourceName = QStringLiteral("script"));
// Reads the file as UTF-8 and runs it.
void runScriptFile(Attachment& attachment, const QString& path);
// Runs the file's statements in `tx` and commits nothing (an upgrade step: all of it or nothing;
// its statements then cannot use columns or routines made earlier in the same file, which
// Firebird makes usable at commit). COMMIT and ROLLBACK in the file are refused.
void runScriptFileIn(Attachment& attachment, Transaction& tx, const QString& path);

} // namespace orv::fb
