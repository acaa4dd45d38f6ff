#pragma once
// The customs representative's report (order No. 2636 of 28.12.2010): one row per goods item of
// every declaration dated in the period. The rows are computed here, without a window: the
// reference lists (customs offices, payers, declarants), the statement, and one report row per
// statement row. TfmRep_2636 shows them and hands them to the exports.

#include "platform/core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orv::fb {
class Attachment;
class ResultSet;
} // namespace orv::fb

namespace orv::data {
class Dataset;
}

namespace orv::order2636 {

// Lists of "name=value" lines. A lookup goes by the part before the first "=", compared without
// regard to case; the first matching line wins.
int nameIndex(const QStringList& lines, const QString& name);
std::optional<QString> nameValue(const QStringList& lines, const QString& name);

// The reference lists the rows are made with.
struct Rep2636Lists {
    QStringList CustomsNames;       // CODE=NAMT
    QStringList Payers;             // ID_GTD=R_WHOPAID
    QStringList DeclarantNames;     // SURNAME=FIRST NAME PATRONYMIC
    QStringList DeclarantDocs;      // SURNAME=identity document
    QStringList DeclarantAttestats; // SURNAME=attestation
};

// CODE=NAMT lines of the customs offices table (Paradox, "Ktam.DB"). Throws OutsideTableError
// when the table is missing or unreadable.
QStringList loadCustomsNames(const QString& ktamPath);
// The path of the customs offices table under the program folder ("NSI\Ktam.DB", any case).
QString ktamPath(const QString& programDir);
// NAME_ORGANIZ of organisation 0 (the brokerage itself); empty when there is none.
QString getBrokerName(orv::fb::Attachment& db);
// One line per declaration of the period that has rouble payments: ID_GTD=R_WHOPAID of its
// first payment row.
QStringList loadPayers(orv::fb::Attachment& db, const QDate& begDate, const QDate& endDate);
// The three declarant lists from ZZDECLARANTS; the first record of a surname supplies all three.
void loadDeclarants(orv::fb::Attachment& db, Rep2636Lists& lists);

// The condition on the declaration kinds: empty with all three checked.
QString getKindFilter(bool gtd, bool tpo, bool dkd);
// The statement of the report, one line per list item.
QStringList reportSqlLines(const QString& kindFilter);
// Runs the statement for the period (dates bound as parameters).
orv::fb::ResultSet runReportQuery(orv::fb::Attachment& db, const QString& kindFilter, const QDate& begDate,
                                  const QDate& endDate);

// One row of the report table, in the table's field order.
struct Rep2636Row {
    int NPP = 0;
    QString CustCode;
    QString CustName;
    QString G07;
    QString CustProc;
    QString OrgName;
    QString DogNumDate;
    QString OrgPay;
    QString G312;
    QString G33;
    std::optional<orv::Decimal> TovCost;
    std::optional<orv::Decimal> TovNetto;
    orv::Decimal TovPlats;
    QString AktNumDate;
    QString DeclFIO;
    QString DeclDUL;
    QString DeclAttestat;
    QString Notes;
};

// The report row of result row `row`, numbered `npp`; `brokerName` is the payer shown when the
// brokerage paid.
Rep2636Row makeRow(const orv::fb::ResultSet& rs, int row, int npp, const Rep2636Lists& lists,
                   const QString& brokerName);

// All rows, numbered from startNpp. After each row `afterRow` is called; when it returns false
// the build stops and the rows made so far are kept.
QList<Rep2636Row> buildRows(const orv::fb::ResultSet& rs, int startNpp, const Rep2636Lists& lists,
                            const QString& brokerName, const std::function<bool()>& afterRow = {});

// The report table's fields (names, types, sizes, display labels) on a dataset not yet open.
void declareTamPredstFields(orv::data::Dataset& table);
// Appends and posts one row.
void appendTamPredstRow(orv::data::Dataset& table, const Rep2636Row& row);

} // namespace orv::order2636
