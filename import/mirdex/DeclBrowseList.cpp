/*
 * Reads the Paradox table DECL.DB whole and applies in code the conditions of the browser's
 * statement to its rows: a non-blank G07, a filing day in the period, no DELETED mark, or in the
 * ДКД mode a TYP_DCL that PTYPES.DB marks with IDCOND 7, then the order of the order field. The
 * statement text itself is only built and edited here (baseSql, AddSqlCondition, RewriteNsiPath);
 * list and declarantNames never run it.
 */
#include "import/mirdex/DeclBrowseList.h"

#include "app/helpers/StringHelpers.h"
#include "platform/dbf/FileLookup.h"
#include "platform/paradox/ParadoxTable.h"

#include <QDir>
#include <QSet>
#include <algorithm>

namespace orv::mirdex {

namespace {

// An empty path from the lookup means no such table; the error names the path joined from folder
// and name.
OutsideTable readTable(const QString& folder, const QString& name) {
    const QString path = findFileNoCase(folder, name);
    if (path.isEmpty())
        throw OutsideTableError(QStringLiteral("Таблица не существует: ") + QDir(folder).filePath(name));
    return ParadoxTable::read(path, {std::nullopt, CodePage::Cp1251}); // "Pdox ANSI Cyrillic"
}

// The day a declaration was filed (G542); none when its cell holds no date (a damaged day
// count), so the list passes it over as one filed outside the period.
QDate filedOn(const OutsideTable& decl, int row, int g542) {
    try {
        return decl.date(row, g542).value_or(QDate());
    } catch (const OutsideTableError&) {
        return {};
    }
}

// Field names are upper-cased first, so "G541fio" from columnFields matches "G541FIO". G542 is
// compared as ISO text here, and any unknown name falls back to G07.
QString fieldOf(const DeclListRow& r, const QString& field) {
    const QString f = field.toUpper();
    if (f == S("G011")) return r.g011;
    if (f == S("G542")) return r.g542.toString(Qt::ISODate);
    if (f == S("ORGANIZ")) return r.organiz();
    if (f == S("G541FIO")) return r.g541fio;
    if (f == S("G022")) return r.g022;
    if (f == S("G082")) return r.g082;
    return r.g07;
}

} // namespace

QString DeclListRow::organiz() const {
    return g011 == QStringLiteral("ИМ") ? g082 : g022;
}

// Example: "SELECT A FROM T WHERE X ORDER BY A" with "(Y)" gives "SELECT A FROM T WHERE X AND (Y)
// ORDER BY A". Only the first "ORDER" found counts.
QString AddSqlCondition(const QString& sql, const QString& condition) {
    const QString upper = sql.toUpper();
    const int order = int(upper.indexOf(S("ORDER")));
    const int at = order >= 0 ? order : int(sql.size());
    const QString joint = upper.contains(S("WHERE")) ? S(" AND ") : S(" WHERE ");
    return sql.left(at) + joint + condition + sql.mid(at);
}

// Only the first occurrence is replaced; without one the text is returned unchanged.
QString RewriteNsiPath(const QString& sql, const QString& nsiFolder) {
    const QString relative = S("\"..\\NSI\\PTYPES.DB\"");
    const int at = int(sql.indexOf(relative));
    if (at < 0) return sql;
    const QString absolute = QLatin1Char('"') + QDir(nsiFolder).filePath(S("PTYPES.DB")) + QLatin1Char('"');
    return sql.left(at) + absolute + sql.mid(at + relative.size());
}

DeclBrowseList::DeclBrowseList(QString declFolder, QString nsiFolder, bool dkdMode)
    : m_folder(std::move(declFolder)), m_nsi(std::move(nsiFolder)), m_dkd(dkdMode) {}

const QStringList& DeclBrowseList::columnFields() {
    static const QStringList f{S("G07"), S("G011"), S("G542"), S("ORGANIZ"), S("G541fio")};
    return f;
}

QString DeclBrowseList::baseSql() const {
    if (m_dkd)
        return S("SELECT D.G07, D.G011, D.G022, D.G082, D.G542, D.G541fio, D.TYP_DCL FROM DECL D, "
                 "\"..\\NSI\\PTYPES.DB\" P "
                 "WHERE (D.TYP_DCL = P.TYPE) AND (P.IDCOND = 7) AND (D.G07 IS NOT NULL) AND (D.G07 <> '') "
                 "AND (D.G542 BETWEEN :BegDate AND :EndDate) ORDER BY D.G542");
    return S("SELECT G07, G011, G022, G082, G542, G541fio FROM DECL WHERE (G07 IS NOT NULL) AND (G07 <> '') "
             "AND (G542 BETWEEN :BegDate AND :EndDate) AND (DELETED = FALSE) ORDER BY ") +
           m_orderField;
}

QList<DeclListRow> DeclBrowseList::list(const QDate& begDate, const QDate& endDate,
                                        const std::optional<QString>& declName) const {
    const OutsideTable decl = readTable(m_folder, S("DECL.DB"));
    QSet<QString> dkdTypes;
    if (m_dkd) {
        const OutsideTable types = readTable(m_nsi, S("PTYPES.DB"));
        const int type = types.requireField(S("TYPE"));
        const int cond = types.requireField(S("IDCOND"));
        for (int r = 0; r < types.rowCount(); ++r)
            if (types.integer(r, cond).value_or(0) == 7) dkdTypes.insert(types.text(r, type));
    }
    const int g07 = decl.requireField(S("G07"));
    const int g542 = decl.requireField(S("G542"));
    // DELETED is looked up with fieldIndex, not requireField, so a table without it is listed
    // without that filter.
    const int deleted = m_dkd ? -1 : decl.fieldIndex(S("DELETED"));
    const int typDcl = m_dkd ? decl.requireField(S("TYP_DCL")) : -1;
    QList<DeclListRow> rows;
    for (int r = 0; r < decl.rowCount(); ++r) {
        const OutsideRow row = decl.row(r);
        if (decl.text(r, g07).trimmed().isEmpty()) continue;
        const QDate filed = filedOn(decl, r, g542);
        // Both ends of the period are included: a row filed on endDate is kept.
        if (!filed.isValid() || filed < begDate || filed > endDate) continue;
        if (deleted >= 0 && decl.logical(r, deleted).value_or(false)) continue;
        if (typDcl >= 0 && !dkdTypes.contains(decl.text(r, typDcl))) continue;
        DeclListRow d{
            decl.text(r, g07),     row.text(S("G011")), row.text(S("G022")), row.text(S("G082")), filed,
            row.text(S("G541fio"))};
        // declName is compared as given, so it must already be upper-case to match anything.
        if (declName && d.g541fio.toUpper() != *declName) continue;
        rows << d;
    }
    // Only the first word of the order field names the column. For example, "G022 DESC" sorts by
    // G022, descending. The ДКД mode always sorts by G542, ascending.
    QString field = m_dkd ? S("G542") : m_orderField.section(QLatin1Char(' '), 0, 0);
    const bool descending = !m_dkd && m_orderField.toUpper().endsWith(S(" DESC"));
    // stable_sort keeps the table's order among equal keys. Dates are compared as dates, and text
    // by QString::compare, which is case-sensitive.
    std::stable_sort(rows.begin(), rows.end(), [&](const DeclListRow& a, const DeclListRow& b) {
        const int c = field.compare(S("G542"), Qt::CaseInsensitive) == 0
                          ? (a.g542 < b.g542 ? -1 : (b.g542 < a.g542 ? 1 : 0))
                          : QString::compare(fieldOf(a, field), fieldOf(b, field));
        return descending ? c > 0 : c < 0;
    });
    return rows;
}

QStringList DeclBrowseList::declarantNames(const QDate& begDate, const QDate& endDate) const {
    const OutsideTable decl = readTable(m_folder, S("DECL.DB"));
    const int g542 = decl.requireField(S("G542"));
    const int fio = decl.requireField(S("G541fio"));
    QStringList names;
    for (int r = 0; r < decl.rowCount(); ++r) {
        const QDate filed = filedOn(decl, r, g542);
        if (filed.isValid() && filed >= begDate && filed <= endDate && !decl.isNull(r, fio))
            names << decl.text(r, fio);
    }
    // The names are sorted before upper-casing, so the order follows their stored case. For
    // example, "ivanov" sorts after "PETROV", which gives PETROV, IVANOV.
    std::stable_sort(names.begin(), names.end());
    QStringList result;
    for (const QString& n : names) {
        const QString upper = n.toUpper();
        if (!result.contains(upper, Qt::CaseInsensitive)) result << upper;
    }
    return result;
}

} // namespace orv::mirdex
