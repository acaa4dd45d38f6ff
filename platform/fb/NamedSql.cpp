/*
 * Turns SQL with ":name" parameters into "?" placeholders and records one marker per placeholder,
 * with an empty marker for a plain "?", so a caller can bind values by name. Statements whose
 * first word is a DDL keyword are passed through untouched. Quoted text and comments are copied
 * verbatim, so markers are never found inside them. For EXECUTE BLOCK, rewriting stops at the
 * top-level AS, leaving the body's PSQL ":variables" alone.
 */
#include "platform/fb/NamedSql.h"

namespace orv::fb {

namespace {

bool isNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The first words of the text, upper case, comments skipped.
QStringList leadingWords(const QString& sql, int count) {
    // Stops at the first character that is not a space, a comment or the start of a name:
    // "(SELECT" gives no words, while "-- x\n select 1" gives ["SELECT"]. An unclosed block
    // comment uses up the rest of the text.
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n && words.size() < count) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (isNameStart(c)) {
            const qsizetype start = i;
            while (i < n && isNameChar(sql.at(i)))
                ++i;
            words.append(sql.mid(start, i - start).toUpper());
        } else {
            break;
        }
    }
    return words;
}

} // namespace

// Returns an empty string when the text begins with anything other than a name.
QString firstKeyword(const QString& sql) {
    return leadingWords(sql, 1).value(0);
}

QStringList NamedSql::names() const {
    // Markers in order of first appearance, with duplicates and positional "" dropped: [A, "", B,
    // A] gives [A, B].
    QStringList out;
    for (const QString& m : markers)
        if (!m.isEmpty() && !out.contains(m)) out.append(m);
    return out;
}

NamedSql parseNamedSql(const QString& sql) {
    NamedSql result;
    const QStringList words = leadingWords(sql, 2);
    static const QStringList ddl = {
        QStringLiteral("CREATE"), QStringLiteral("ALTER"),   QStringLiteral("RECREATE"),
        QStringLiteral("DROP"),   QStringLiteral("DECLARE"), QStringLiteral("COMMENT"),
        QStringLiteral("GRANT"),  QStringLiteral("REVOKE"),  QStringLiteral("SET")};
    // DDL comes back unchanged with no markers, so ":x" inside a procedure or trigger body is not
    // rewritten.
    if (!words.isEmpty() && ddl.contains(words.first())) {
        result.sql = sql;
        return result;
    }
    const bool executeBlock =
        words.size() == 2 && words.at(0) == QLatin1String("EXECUTE") && words.at(1) == QLatin1String("BLOCK");

    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    int depth = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // Copied as it stands so that ':' and '?' inside it are not taken as parameters; an
        // unclosed quote runs to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A literal or a quoted identifier; a doubled quote stays inside.
            const qsizetype start = i++;
            while (i < n) {
                if (sql.at(i) == c) {
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.append(QStringView(sql).mid(start, i - start));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const qsizetype start = i;
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            out.append(QStringView(sql).mid(start, i - start));
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out.append(QStringView(sql).mid(i, stop - i));
            i = stop;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            result.markers.append(sql.mid(i + 1, j - i - 1).toUpper());
            out.append(QLatin1Char('?'));
            i = j;
        } else if (c == QLatin1Char('?')) {
            // An empty marker keeps markers[k] lined up with the k-th placeholder.
            result.markers.append(QString());
            out.append(c);
            ++i;
        } else if (executeBlock && isNameStart(c)) {
            qsizetype j = i;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            out.append(word);
            i = j;
            // depth 0 keeps an AS inside parentheses in the parameter list, such as a CAST, from
            // being taken as the start of the body; markers before the body are still rewritten.
            if (depth == 0 && word.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0) {
                // The body of the block: its ":variables" belong to PSQL.
                out.append(QStringView(sql).mid(i));
                break;
            }
        } else {
            // Parentheses are counted only outside quotes and comments, since those branches
            // consume their text first.
            if (c == QLatin1Char('(')) ++depth;
            if (c == QLatin1Char(')')) --depth;
            out.append(c);
            ++i;
        }
    }
    result.sql = out;
    return result;
}

} // namespace orv::fb
