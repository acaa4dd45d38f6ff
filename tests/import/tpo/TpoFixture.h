#pragma once
// The tables of the receipt-order program written by the tests: the dBASE set "ТПО-Т" (ftpo.dbf
// and its siblings) or the Paradox database (DTPO.DB and its siblings), with the rows a test
// adds.

#include "platform/dbf/DbfWriter.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <vector>

namespace orv::tpo::test {

QString S(const char* utf8);
Decimal dec(const char* text);

// One order and its rows, as both forms hold them.
class TpoSet {
public:
    // An order; `payer` is IDPAYER (ТПО-Т) and the key of its organisation or person.
    TpoSet& order(const QString& tpoNumber, const QDate& date, const char* regim, const char* orderType,
                  const QString& payer, const char* cursUsd = "30", const QString& numberTpo = {});
    // Day, month and year of an order as the table holds them (also ones that form no date).
    TpoSet& orderDate(const QString& tpoNumber, qint64 day, qint64 month, qint64 year);
    // The office code of an order as the table holds it (also a damaged one).
    TpoSet& orderCode(const QString& tpoNumber, const QString& code);
    TpoSet& organisation(const QString& key, const QString& name, const QString& inn);
    TpoSet& person(const QString& key, const QString& surname, const QString& firstName,
                   const QString& patronymic, const QString& series);
    // A goods row: an item with a commodity code, or a fee row without one.
    TpoSet& goods(const QString& tpoNumber, int position, const QString& tnved, const char* value,
                  const DbfValues& extra = {});
    TpoSet& duty(const QString& tpoNumber, int position, const DbfValues& values);
    TpoSet& payment(const QString& tpoNumber, const char* code, const char* amount, int unit = 0);
    // ТПО-Т: the document as one text; Paradox: number, date and code.
    TpoSet& document(const QString& tpoNumber, const QString& pdoc, const QString& number = {},
                     const QDate& date = {}, const char* code = "");

    // The dBASE files; `withoutF` names them without the leading "f" ("tpo.dbf" ...); `skip`
    // leaves a file out.
    void writeTpoT(const QString& folder, bool withoutF = false, const QString& skip = {}) const;
    // The Paradox files; `skip` leaves one out.
    void writeParadox(const QString& folder, const QString& skip = {}) const;

private:
    QMap<QString, std::vector<DbfValues>> m_rows; // by role: orders, goods, duties, docs, orgs, persons, pays
};

} // namespace orv::tpo::test
