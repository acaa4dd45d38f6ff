/*
 * Cuts a search statement at the first case-sensitive occurrence of each keyword; it is plain text
 * search, so a keyword inside a subquery or a literal also counts.
 */
#include "shell/search/StatementParts.h"

namespace orv::search {

namespace {

// From `start` up to `end` (both first occurrences); empty without `start`.
QString cut(const QString& sql, const QString& start, const QString& end) {
    const qsizetype from = sql.indexOf(start);
    if (from < 0) return QString();
    const qsizetype to = sql.indexOf(end);
    if (to < 0) return sql.mid(from);
    return sql.mid(from, to - from);
}

} // namespace

StatementParts StatementParts::split(const QString& sql) {
    StatementParts p;
    p.select = cut(sql, QStringLiteral("SELECT"), QStringLiteral("FROM"));
    p.from = cut(sql, QStringLiteral("FROM"), QStringLiteral("WHERE"));
    p.where = cut(sql, QStringLiteral("WHERE"), QStringLiteral("ORDER"));
    const qsizetype order = sql.indexOf(QStringLiteral("ORDER"));
    // Keeps everything from ORDER on, so the four parts joined give back the statement when the
    // keywords come in that order.
    if (order >= 0) p.order = sql.mid(order);
    return p;
}

} // namespace orv::search
