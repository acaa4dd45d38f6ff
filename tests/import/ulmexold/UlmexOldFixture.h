/*
 * Builds older-layout table sets in a test folder in two stages: the builder calls queue rows per
 * table file, each row starting with the declaration's three key fields, and write() then creates
 * every dBASE file afresh with a fixed field list and appends the queued rows. Adjustment heads
 * are gathered by serial so that KTCHead.Dbf gets one row per serial. Contract texts are gathered
 * separately for DECL.ccs. Rows must be queued before write(), and write() can run again after
 * more rows are added, rewriting every file. importHead supplies a header row with defaults that
 * callers can override field by field.
 */
#pragma once
// Writes an older-layout ULMEX table set for tests (Dclhead.dbf and its siblings, the КТС
// tables and DECL.ccs, cp866 dBASE files), rows given by field name.

#include "platform/core/Decimal.h"
#include "platform/dbf/DbfWriter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <vector>

namespace ulmexoldtest {

using orv::DbfFieldSpec;
using orv::DbfValues;
using orv::DbfWriter;

// Reads the literal as UTF-8, so Cyrillic literals in the tests come through intact.
inline QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}
// Turns a Latin-1 literal such as "300.00" into a Decimal for the numeric fields.
inline orv::Decimal dec(const char* text) {
    return orv::Decimal::parse(QString::fromLatin1(text));
}

// One declaration of the table set.
struct Decl {
    // The serial has no default; the date and the office do, so Decl{S("0000001")} names a
    // declaration of 2002-03-15 at office 10130010.
    QString g073;
    QDate g072 = QDate(2002, 3, 15);
    QString g071 = S("10130010");
    // Joins office, date as ddMMyy and serial with slashes: the defaults with serial 0000001 give
    // "10130010/150302/0000001". An invalid date gives an empty middle part.
    QString number() const { return g071 + S("/") + g072.toString(S("ddMMyy")) + S("/") + g073; }
};

// Writes the six files of an older-layout table set.
class OldSet {
public:
    // mkpath also creates missing parent folders, so write() can create its files without further
    // checks.
    explicit OldSet(QString folder) : m_folder(std::move(folder)) { QDir().mkpath(m_folder); }
    QString folder() const { return m_folder; }

    OldSet& head(const Decl& d, const DbfValues& v) { return add(S("Dclhead.dbf"), d, v); }
    // The default goods row is named "Товар N" after its number and carries a G46 of 10.00. Each
    // entry of extra replaces the default of the same name in place, and an unknown name is
    // appended at the end.
    OldSet& goods(const Decl& d, int g32, const QString& tnved, const char* value, const QString& blank = {},
                  const DbfValues& extra = {}) {
        DbfValues v{{S("G32"), qint64(g32)},  {S("G31_1"), S("Товар %1").arg(g32)},
                    {S("G33"), tnved},        {S("G45"), dec(value)},
                    {S("G46"), dec("10.00")}, {S("NBLANK"), blank}};
        // When extra names a field twice, the later entry wins, because every pass overwrites the
        // match.
        for (const auto& e : extra) {
            bool replaced = false;
            for (auto& r : v)
                if (r.first == e.first) r.second = e.second, replaced = true;
            if (!replaced) v.push_back(e);
        }
        return add(S("Dcltovar.Dbf"), d, v);
    }
    OldSet& boxB(const Decl& d, int iret, const char* code, const char* amount, const char* currency) {
        return add(S("Dclplatv.Dbf"), d,
                   {{S("IRET"), qint64(iret)},
                    {S("GB1"), S(code)},
                    {S("GB2"), dec(amount)},
                    {S("GB3"), S(currency)}});
    }
    OldSet& box47(const Decl& d, int g32, const char* code, const char* amount, const char* method = "",
                  const char* rate = "", const char* percentSign = "") {
        return add(S("Dclplatr.Dbf"), d,
                   {{S("G32"), qint64(g32)},
                    {S("G471"), S(code)},
                    {S("G473"), S(rate)},
                    {S("G4731"), S(percentSign)},
                    {S("G474"), dec(amount)},
                    {S("G475"), S(method)}});
    }
    // Only the kind and the number of the document are filled; the row has no date field.
    OldSet& box44(const Decl& d, const char* kind, const char* number) {
        return add(S("Dcltechd.Dbf"), d, {{S("G441"), S(kind)}, {S("G442"), S(number)}});
    }
    // A goods row and a payment row of a value adjustment (КТС) of the declaration.
    OldSet& ktsGoods(const Decl& d, int k32, const char* kind, const char* stat, const char* customs) {
        // The map is keyed by serial alone: two declarations that share a serial but differ in
        // office or date leave only the last one inserted in KTCHead.Dbf.
        m_ktsHeads.insert(d.g073, d);
        return add(S("KTCTovIz.Dbf"), d,
                   {{S("K013"), S(kind)},
                    {S("K32"), qint64(k32)},
                    {S("K46"), dec(stat)},
                    {S("K451"), dec(customs)}});
    }
    // Unlike ktsGoods, this adds nothing to KTCHead.Dbf; an adjustment with only payment rows
    // needs ktsHead or ktsGoods as well.
    OldSet& ktsPay(const Decl& d, int k32, const char* code, const char* amount, const char* method = "",
                   const char* rate = "", const char* percentSign = "") {
        return add(S("KTCPltIz.Dbf"), d,
                   {{S("K32"), qint64(k32)},
                    {S("K471"), S(code)},
                    {S("K473"), S(rate)},
                    {S("K4731"), S(percentSign)},
                    {S("K474"), dec(amount)},
                    {S("K475"), S(method)}});
    }
    // An adjustment listed in KTCHead.Dbf without goods rows of its own.
    OldSet& ktsHead(const Decl& d) {
        // Uses the same map as ktsGoods, so calling both for one declaration still yields a single
        // head row.
        m_ktsHeads.insert(d.g073, d);
        return *this;
    }
    OldSet& contract(const Decl& d, const QString& text) {
        // A DECL.ccs row is keyed by the whole declaration number rather than by the three key
        // fields.
        m_ccs.push_back({{S("ND"), d.number()}, {S("G143_D"), text}});
        return *this;
    }

    // Every table is created even when it has no queued rows, because value() returns an empty
    // list for a table never added to. With withCcs false, DECL.ccs is absent afterwards.
    void write(bool withCcs = true) const {
        const QList<DbfFieldSpec> keys{
            {S("G071"), 'C', 8, 0}, {S("G072"), 'D', 8, 0}, {S("G073"), 'C', 7, 0}};
        // The file is created first and then opened for appending, so rows follow in the order
        // they were queued.
        auto make = [&](const QString& name, QList<DbfFieldSpec> fields) {
            const QString path = m_folder + S("/") + name;
            DbfWriter::create(path, keys + fields);
            DbfWriter w(path);
            for (const auto& row : m_rows.value(name))
                w.append(row);
        };
        make(S("Dclhead.dbf"),
             {{S("G011"), 'C', 2, 0},   {S("G012"), 'C', 2, 0},    {S("G021"), 'C', 12, 0},
              {S("G022"), 'C', 120, 0}, {S("G023"), 'C', 80, 0},   {S("G024C"), 'C', 8, 0},
              {S("G081"), 'C', 12, 0},  {S("G082"), 'C', 120, 0},  {S("G083"), 'C', 80, 0},
              {S("G084C"), 'C', 8, 0},  {S("G091"), 'C', 12, 0},   {S("G092"), 'C', 120, 0},
              {S("G093"), 'C', 80, 0},  {S("G094C"), 'C', 8, 0},   {S("G12"), 'F', 17, 2},
              {S("G121"), 'C', 3, 0},   {S("G25"), 'C', 2, 0},     {S("G26"), 'C', 2, 0},
              {S("G5441"), 'C', 40, 0}, {S("GB_RUB"), 'F', 17, 2}, {S("G474_RUB"), 'F', 17, 2}});
        make(S("Dcltovar.Dbf"), {{S("NBLANK"), 'C', 10, 0},
                                 {S("G31_1"), 'C', 250, 0},
                                 {S("G32"), 'N', 5, 0},
                                 {S("G33"), 'C', 10, 0},
                                 {S("G45"), 'F', 17, 2},
                                 {S("G46"), 'F', 17, 2}});
        make(S("Dclplatv.Dbf"),
             {{S("IRET"), 'N', 2, 0}, {S("GB1"), 'C', 4, 0}, {S("GB2"), 'F', 17, 2}, {S("GB3"), 'C', 3, 0}});
        make(S("Dclplatr.Dbf"), {{S("G32"), 'N', 5, 0},
                                 {S("G471"), 'C', 4, 0},
                                 {S("G473"), 'C', 10, 0},
                                 {S("G4731"), 'C', 1, 0},
                                 {S("G474"), 'F', 17, 2},
                                 {S("G475"), 'C', 2, 0}});
        make(S("Dcltechd.Dbf"), {{S("G441"), 'C', 4, 0}, {S("G442"), 'C', 50, 0}});
        make(
            S("KTCTovIz.Dbf"),
            {{S("K013"), 'C', 1, 0}, {S("K32"), 'N', 5, 0}, {S("K46"), 'F', 17, 2}, {S("K451"), 'F', 17, 2}});
        make(S("KTCPltIz.Dbf"), {{S("K32"), 'N', 5, 0},
                                 {S("K471"), 'C', 4, 0},
                                 {S("K473"), 'C', 10, 0},
                                 {S("K4731"), 'C', 1, 0},
                                 {S("K474"), 'F', 17, 2},
                                 {S("K475"), 'C', 2, 0}});
        // KTCHead.Dbf holds only the key fields; since the QMap iterates by key, its rows come in
        // ascending serial order, not call order.
        const QString ktsHead = m_folder + S("/KTCHead.Dbf");
        DbfWriter::create(ktsHead, keys);
        {
            DbfWriter w(ktsHead);
            for (const Decl& d : m_ktsHeads)
                w.append({{S("G071"), d.g071}, {S("G072"), d.g072}, {S("G073"), d.g073}});
        }
        const QString ccs = m_folder + S("/DECL.ccs");
        // Removing the file first stops a DECL.ccs from an earlier write from surviving a
        // write(false).
        QFile::remove(ccs);
        if (withCcs) {
            DbfWriter::create(ccs, {{S("ND"), 'C', 23, 0}, {S("G143_D"), 'C', 60, 0}});
            DbfWriter w(ccs);
            for (const auto& row : m_ccs)
                w.append(row);
        }
    }

private:
    // The table name must match exactly the name used in write(), such as "Dcltovar.Dbf"; rows
    // queued under any other name are never written.
    OldSet& add(const QString& table, const Decl& d, const DbfValues& v) {
        DbfValues row{{S("G071"), d.g071}, {S("G072"), d.g072}, {S("G073"), d.g073}};
        row.insert(row.end(), v.begin(), v.end());
        m_rows[table].push_back(row);
        return *this;
    }
    // Holds the table file name and that file's rows in call order.
    QString m_folder;
    QMap<QString, std::vector<DbfValues>> m_rows;
    // Holds the rows for DECL.ccs, gathered by contract().
    std::vector<DbfValues> m_ccs;
    // Maps a serial to the declaration written to KTCHead.Dbf.
    QMap<QString, Decl> m_ktsHeads;
};

// An import declaration of type 40 with its consignee in box 8.
inline DbfValues importHead(const char* inn, const QString& name, const DbfValues& extra = {}) {
    // The defaults describe a declaration of kind ИМ and type 40, with box-8 details, an invoice
    // of 2000.00 in currency 840, transport 30 and 00, a declarant and the two rouble control sums
    // 1500.00 and 2500.00.
    DbfValues v{{S("G011"), S("ИМ")},
                {S("G012"), S("40")},
                {S("G081"), S(inn)},
                {S("G082"), name},
                {S("G083"), S("Москва")},
                {S("G084C"), S("12345678")},
                {S("G12"), dec("2000.00")},
                {S("G121"), S("840")},
                {S("G25"), S("30")},
                {S("G26"), S("00")},
                {S("G5441"), S("Петров")},
                {S("GB_RUB"), dec("1500.00")},
                {S("G474_RUB"), dec("2500.00")}};
    // Overrides are merged in the same way as in OldSet::goods: a matching field is replaced in
    // place and anything else is appended.
    for (const auto& e : extra) {
        bool replaced = false;
        for (auto& r : v)
            if (r.first == e.first) r.second = e.second, replaced = true;
        if (!replaced) v.push_back(e);
    }
    return v;
}

} // namespace ulmexoldtest
