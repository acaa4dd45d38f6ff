/*
 * Splits isql-style scripts into statements and runs them on an attachment. splitScript walks the
 * text once, skipping comments and quoted text (q'…' literals too) while it looks for the current
 * terminator, which SET TERM changes, and it keeps each statement's first line. runScript runs the
 * statements in a transaction that a COMMIT, a ROLLBACK or any DDL statement ends and starts
 * again, and it skips isql's own settings, CONNECT and CREATE DATABASE/SCHEMA. runScriptFileIn
 * runs every statement in the caller's transaction and refuses those statements instead. Errors
 * take the file name, and the statement's line when known, as context.
 */
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/detail/Internal.h"

#include <QFile>
#include <QFileInfo>

namespace orv::fb {

namespace {

// Collapses whitespace and upper-cases at most `count` words, e.g. "set  term ^" with 3 gives SET,
// TERM, ^; fewer when the text is shorter.
QStringList firstWords(const QString& sql, int count) {
    QStringList words;
    const QString s = sql.simplified();
    for (const QString& w : s.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (words.size() == count) break;
        words.append(w.toUpper());
    }
    return words;
}

// isql's own settings: nothing for the engine to run.
bool isClientSetting(const QStringList& w) {
    // Only the word after SET is matched; SET TERM is absent because splitScript consumes it
    // before any statement reaches here.
    static const QStringList settings = {
        QStringLiteral("SQL"),      QStringLiteral("NAMES"),        QStringLiteral("AUTODDL"),
        QStringLiteral("ECHO"),     QStringLiteral("LIST"),         QStringLiteral("BAIL"),
        QStringLiteral("WARNINGS"), QStringLiteral("COUNT"),        QStringLiteral("HEADING"),
        QStringLiteral("PLAN"),     QStringLiteral("PLANONLY"),     QStringLiteral("STATS"),
        QStringLiteral("TIME"),     QStringLiteral("BLOB"),         QStringLiteral("BLOBDISPLAY"),
        QStringLiteral("WIDTH"),    QStringLiteral("ROWCOUNT"),     QStringLiteral("EXPLAIN"),
        QStringLiteral("WNG"),      QStringLiteral("SQLDA_DISPLAY")};
    // A lone "SET" is not a setting and goes to the engine.
    return w.size() >= 2 && w.at(0) == QLatin1String("SET") && settings.contains(w.at(1));
}

} // namespace

// `line` is counted only inside advance(), so every move of `i` must go through it or later line
// numbers drift.
QList<ScriptStatement> splitScript(const QString& text) {
    QList<ScriptStatement> out;
    QString term = QStringLiteral(";");
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;
    // Moves `i` up to `to`, never past the end, counting each newline it passes.
    auto advance = [&](qsizetype to) {
        for (; i < to && i < n; ++i)
            if (text.at(i) == QLatin1Char('\n')) ++line;
    };

    while (i < n) {
        // Skip blanks and comments before the statement.
        const QChar c = text.at(i);
        if (c.isSpace()) {
            advance(i + 1);
            continue;
        }
        // Stops at the newline itself, which the next turn of the loop consumes as a blank.
        if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            const qsizetype eol = text.indexOf(QLatin1Char('\n'), i);
            advance(eol < 0 ? n : eol);
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                throw Error(ErrorCategory::Usage, QStringLiteral("Line %1: comment not closed").arg(line));
            advance(end + 2);
            continue;
        }

        // Taken after blanks and comments, so an error names the line where the statement's text
        // begins.
        const int startLine = line;
        const qsizetype start = i;
        qsizetype end = -1;
        while (i < n) {
            const QChar ch = text.at(i);
            // The terminator is compared exactly and case-sensitively; one inside quotes or
            // comments is never seen because those branches consume them whole.
            if (text.mid(i, term.size()) == term) {
                end = i;
                advance(i + term.size());
                break;
            }
            // A doubled quote is part of the text: 'it''s' is one literal, and "a""b" one quoted
            // name.
            if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
                const int litLine = line;
                advance(i + 1);
                bool closed = false;
                while (i < n) {
                    if (text.at(i) == ch) {
                        if (i + 1 < n && text.at(i + 1) == ch) {
                            advance(i + 2);
                            continue;
                        }
                        advance(i + 1);
                        closed = true;
                        break;
                    }
                    advance(i + 1);
                }
                if (!closed)
                    throw Error(ErrorCategory::Usage,
                                QStringLiteral("Line %1: quoted text not closed").arg(litLine));
                continue;
            }
            // Taken only when the q does not end a longer word (a letter, digit or underscore
            // before it), and only when a delimiter follows the quote.
            if ((ch == QLatin1Char('q') || ch == QLatin1Char('Q')) && i + 2 < n &&
                text.at(i + 1) == QLatin1Char('\'') &&
                (i == 0 || !(text.at(i - 1).isLetterOrNumber() || text.at(i - 1) == QLatin1Char('_')))) {
                // q'{...}' literal: closes with the matching delimiter and a quote.
                const QChar open = text.at(i + 2);
                // Brackets close with their partner, any other delimiter with itself: q'{a'b}'
                // ends at "}'", searched from the character after '{'.
                QChar close = open;
                if (open == QLatin1Char('('))
                    close = QLatin1Char(')');
                else if (open == QLatin1Char('['))
                    close = QLatin1Char(']');
                else if (open == QLatin1Char('{'))
                    close = QLatin1Char('}');
                else if (open == QLatin1Char('<'))
                    close = QLatin1Char('>');
                const QString closing = QString(close) + QLatin1Char('\'');
                const qsizetype e = text.indexOf(closing, i + 3);
                if (e < 0)
                    throw Error(ErrorCategory::Usage,
                                QStringLiteral("Line %1: quoted text not closed").arg(line));
                advance(e + 2);
                continue;
            }
            if (ch == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
                const qsizetype eol = text.indexOf(QLatin1Char('\n'), i);
                advance(eol < 0 ? n : eol);
                continue;
            }
            if (ch == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
                const qsizetype e = text.indexOf(QStringLiteral("*/"), i + 2);
                if (e < 0)
                    throw Error(ErrorCategory::Usage,
                                QStringLiteral("Line %1: comment not closed").arg(line));
                advance(e + 2);
                continue;
            }
            advance(i + 1);
        }
        // The text ran out without the terminator, e.g. a body after SET TERM ^ that still ends
        // with ";".
        if (end < 0)
            throw Error(
                ErrorCategory::Usage,
                QStringLiteral("Line %1: statement without the terminator \"%2\"").arg(startLine).arg(term));

        // The terminator is left out; an empty statement, as between ";;", is dropped.
        const QString sql = text.mid(start, end - start).trimmed();
        if (sql.isEmpty()) continue;
        const QStringList w = firstWords(sql, 3);
        // With ";" as terminator, "SET TERM ^ ;" arrives as "SET TERM ^", so the third word "^"
        // becomes the terminator; "SET TERM ; ^" later gives ";" back.
        if (w.size() >= 2 && w.at(0) == QLatin1String("SET") && w.at(1) == QLatin1String("TERM")) {
            const QString rest = sql.simplified().section(QLatin1Char(' '), 2);
            const QString newTerm = rest.section(QLatin1Char(' '), 0, 0);
            if (newTerm.isEmpty())
                throw Error(ErrorCategory::Usage,
                            QStringLiteral("Line %1: SET TERM without a terminator").arg(startLine));
            term = newTerm;
            continue;
        }
        out.append(ScriptStatement{sql, startLine});
    }
    return out;
}

void runScript(Attachment& attachment, const QString& text, const QString& sourceName) {
    QList<ScriptStatement> statements;
    try {
        statements = splitScript(text);
    } catch (const Error& e) {
        throw e.withContext(sourceName);
    }
    // Each COMMIT, ROLLBACK and DDL statement below replaces `tx` with a new transaction, so `tx`
    // is always open for the next statement.
    Transaction tx(attachment);
    for (const ScriptStatement& st : statements) {
        const QStringList w = firstWords(st.sql, 2);
        const QString first = w.value(0);
        try {
            if (isClientSetting(w) || first == QLatin1String("CONNECT") ||
                (first == QLatin1String("CREATE") &&
                 (w.value(1) == QLatin1String("DATABASE") || w.value(1) == QLatin1String("SCHEMA"))))
                continue;
            if (first == QLatin1String("COMMIT")) {
                tx.commit();
                tx = Transaction(attachment);
                continue;
            }
            // Only a bare ROLLBACK or ROLLBACK WORK ends the transaction; ROLLBACK TO SAVEPOINT
            // goes to the engine.
            if (first == QLatin1String("ROLLBACK") &&
                (w.size() == 1 || w.value(1) == QLatin1String("WORK"))) {
                tx.rollback();
                tx = Transaction(attachment);
                continue;
            }
            attachment.executeImmediate(tx, st.sql);
            // A DDL statement is committed at once, on its own transaction, before the next
            // statement runs.
            if (detail::isDdlText(st.sql)) {
                tx.commit();
                tx = Transaction(attachment);
            }
        } catch (const Error& e) {
            // Only the open transaction is rolled back; whatever an earlier COMMIT or DDL
            // statement committed stays in the database.
            tx.rollback();
            throw e.withContext(QStringLiteral("%1:%2").arg(sourceName).arg(st.line));
        }
    }
    tx.commit();
}

namespace {

QString readScript(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(ErrorCategory::Usage, QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()));
    // The file is read whole as UTF-8.
    return QString::fromUtf8(f.readAll());
}

} // namespace

void runScriptFile(Attachment& attachment, const QString& path) {
    runScript(attachment, readScript(path), QFileInfo(path).fileName());
}

// Commits nothing and rolls nothing back, also on error: the caller's transaction decides what the
// whole script leaves.
void runScriptFileIn(Attachment& attachment, Transaction& tx, const QString& path) {
    const QString sourceName = QFileInfo(path).fileName();
    QList<ScriptStatement> statements;
    try {
        statements = splitScript(readScript(path));
    } catch (const Error& e) {
        throw e.withContext(sourceName);
    }
    for (const ScriptStatement& st : statements) {
        const QStringList w = firstWords(st.sql, 2);
        const QString first = w.value(0);
        if (isClientSetting(w)) continue;
        // Here every form of ROLLBACK is refused, since any statement that ends or changes the
        // transaction would break the single transaction the caller owns.
        if (first == QLatin1String("COMMIT") || first == QLatin1String("ROLLBACK") ||
            first == QLatin1String("CONNECT") ||
            (first == QLatin1String("CREATE") &&
             (w.value(1) == QLatin1String("DATABASE") || w.value(1) == QLatin1String("SCHEMA"))))
            throw Error(ErrorCategory::Usage,
                        QStringLiteral("%1:%2: %3 is not allowed in a script run in one transaction")
                            .arg(sourceName)
                            .arg(st.line)
                            .arg(first));
        try {
            attachment.executeImmediate(tx, st.sql);
        } catch (const Error& e) {
            throw e.withContext(QStringLiteral("%1:%2").arg(sourceName).arg(st.line));
        }
    }
}

} // namespace orv::fb
