#pragma once
// What the declaration browser lists: the declarations (or, in the ДКД mode, the ДКД) of the
// older-layout Мирдекс table DECL.DB filed in a period, optionally of one declarant. The
// listing keeps the statement text the browser logs and filters by; the Paradox table is read
// whole and the statement's conditions are applied to its rows.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orv::mirdex {

struct DeclListRow {
    QString g07;
    QString g011;
    QString g022;
    QString g082;
    QDate g542;
    QString g541fio;
    // The organisation shown: the consignee of an import ("ИМ"), else the sender.
    QString organiz() const;
};

// Inserts `condition` into `sql` before "ORDER" (or at the end), joined by " AND " when the
// text has a "WHERE", else by " WHERE ". Both words are looked for without regard to case.
QString AddSqlCondition(const QString& sql, const QString& condition);
// Replaces the first "\"..\NSI\PTYPES.DB\"" by the quoted absolute name of PTYPES.DB in `nsiFolder`.
QString RewriteNsiPath(const QString& sql, const QString& nsiFolder);

class DeclBrowseList {
public:
    // `declFolder`: the folder of DECL.DB (Decl\Path); `nsiFolder`: where PTYPES.DB lies.
    DeclBrowseList(QString declFolder, QString nsiFolder, bool dkdMode);

    bool dkdMode() const { return m_dkd; }
    // The statement as the window opened it; the declaration list's sort column is its macro
    // ORDERFIELD ("G07" by default, or "<field> DESC").
    QString baseSql() const;
    void setOrderField(const QString& orderField) { m_orderField = orderField; }
    QString orderField() const { return m_orderField; }

    // The condition the declarant filter inserts into the statement.
    static QString declarantCondition() { return QStringLiteral("(upper(G541fio) = :DECLNAME)"); }

    // Reads DECL.DB (and PTYPES.DB in the ДКД mode) and gives the rows of the period, of the
    // declarant `declName` (compared with the upper-cased stored name, as typed) when given.
    // Throws OutsideTableError when a table cannot be read.
    QList<DeclListRow> list(const QDate& begDate, const QDate& endDate,
                            const std::optional<QString>& declName) const;
    // The declarants' names of the period, upper-cased, each once, in the order of the names.
    QStringList declarantNames(const QDate& begDate, const QDate& endDate) const;

    // The fields of the grid's columns, in order.
    static const QStringList& columnFields();

private:
    QString m_folder;
    QString m_nsi;
    bool m_dkd;
    QString m_orderField = QStringLiteral("G07");
};

} // namespace orv::mirdex
