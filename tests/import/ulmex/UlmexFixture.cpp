/*
 * Builds ULMEX table-set folders for tests. Rows are collected per upper-cased table name, and
 * each row starts with the GUID and the G071–G073 keys from the declaration. The head, goods,
 * boxB, box47 and transport builders merge their default fields with caller extras and return the
 * folder so calls can be chained. write then creates one DBF for each table spec and fills it with
 * the collected rows.
 */
#include "UlmexFixture.h"

#include "import/ulmex/UlmexTables.h"

#include <QDir>
#include <QFile>

namespace orv::test {

// Parses the text as Latin-1 into a Decimal.
Decimal dec(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

// Joins g071, g072 as ddMMyy and g073 with slashes; for example, a g072 of 2004-03-15 becomes
// "150304" in the middle part.
QString UlmexDecl::number() const {
    return g071 + QStringLiteral("/") + g072.toString(QStringLiteral("ddMMyy")) + QStringLiteral("/") + g073;
}

UlmexFolder& UlmexFolder::add(const QString& table, const UlmexDecl& decl, const DbfValues& values) {
    // The GUID is g073 wrapped in braces, so two declarations with the same g073 get the same
    // GUID.
    DbfValues row{{QStringLiteral("GUID"), QStringLiteral("{") + decl.g073 + QStringLiteral("}")},
                  {QStringLiteral("G071"), decl.g071},
                  {QStringLiteral("G072"), decl.g072},
                  {QStringLiteral("G073"), decl.g073}};
    // A value whose key matches an existing key, ignoring case, replaces it, so callers can
    // override GUID or G07x; other values are appended.
    for (const auto& v : values) {
        bool replaced = false;
        for (auto& r : row)
            if (r.first.compare(v.first, Qt::CaseInsensitive) == 0) {
                r.second = v.second;
                replaced = true;
            }
        if (!replaced) row.push_back(v);
    }
    // Rows are stored under the upper-cased table name, in the order they were added.
    m_rows[table.toUpper()].push_back(row);
    return *this;
}

UlmexFolder& UlmexFolder::head(const UlmexDecl& decl, const DbfValues& extra) {
    DbfValues v{{QStringLiteral("G011"), QStringLiteral("ИМ")},
                {QStringLiteral("G0121"), QStringLiteral("40")},
                {QStringLiteral("G081"), QStringLiteral("7701234567")},
                {QStringLiteral("G082"), QStringLiteral("ООО \"Ромашка\"")},
                {QStringLiteral("G083POST"), QStringLiteral("101000")},
                {QStringLiteral("G083SUBD"), QStringLiteral("Москва")},
                {QStringLiteral("G083CITY"), QStringLiteral("Москва")},
                {QStringLiteral("G083STREET"), QStringLiteral("ул. Лесная, 5")},
                {QStringLiteral("G021"), QStringLiteral("")},
                {QStringLiteral("G022"), QStringLiteral("ACME GmbH")},
                {QStringLiteral("G23"), dec("30.0000")},
                {QStringLiteral("G5411"), QStringLiteral("Д-17/2004")},
                {QStringLiteral("G5411D"), QDate(2004, 1, 5)},
                {QStringLiteral("G5441"), QStringLiteral("Петров")},
                {QStringLiteral("G5441NM"), QStringLiteral("Пётр")},
                {QStringLiteral("G5441MDNM"), QStringLiteral("Ильич")},
                {QStringLiteral("G54521"), QStringLiteral("45 03")},
                {QStringLiteral("G54522"), QStringLiteral("123456")}};
    // Extras replace defaults with the same key, ignoring case, and any new keys are appended.
    for (const auto& e : extra) {
        bool replaced = false;
        for (auto& r : v)
            if (r.first.compare(e.first, Qt::CaseInsensitive) == 0) {
                r.second = e.second;
                replaced = true;
            }
        if (!replaced) v.push_back(e);
    }
    return add(QStringLiteral("DBRHEAD"), decl, v);
}

UlmexFolder& UlmexFolder::goods(const UlmexDecl& decl, int g32, const QString& tnved,
                                const char* customsValue, const DbfValues& extra) {
    // The goods defaults have a fixed description, weight and statistical value; only the number,
    // the TN VED code and the customs value come from the arguments.
    DbfValues v{{QStringLiteral("G32"), qint64(g32)},
                {QStringLiteral("G31_1"), QStringLiteral("Товар №%1: станки токарные").arg(g32)},
                {QStringLiteral("G33"), tnved},
                {QStringLiteral("G37"), QStringLiteral("4000000")},
                {QStringLiteral("G38"), dec("125.500000")},
                {QStringLiteral("G45"), dec(customsValue)},
                {QStringLiteral("G46"), dec("1000.00")}};
    for (const auto& e : extra) {
        bool replaced = false;
        for (auto& r : v)
            if (r.first.compare(e.first, Qt::CaseInsensitive) == 0) {
                r.second = e.second;
                replaced = true;
            }
        if (!replaced) v.push_back(e);
    }
    return add(QStringLiteral("DBRTOVAR"), decl, v);
}

UlmexFolder& UlmexFolder::boxB(const UlmexDecl& decl, const QString& code, const char* amount,
                               const QString& currency, const DbfValues& extra) {
    DbfValues v{{QStringLiteral("IRET"), qint64(1)},
                {QStringLiteral("GB1"), code},
                {QStringLiteral("GB2"), dec(amount)},
                {QStringLiteral("GB3"), currency}};
    // Unlike head and goods, extras here only replace keys that already exist and match exactly in
    // case; any other extra is dropped.
    for (const auto& e : extra)
        for (auto& r : v)
            if (r.first == e.first) r.second = e.second;
    return add(QStringLiteral("DBRPLATV"), decl, v);
}

UlmexFolder& UlmexFolder::box47(const UlmexDecl& decl, int g32, const QString& code, const QString& kind,
                                const char* percent, const char* amount, const QString& currency,
                                const QString& method) {
    // Box 47 rows have no defaults or extras; every field comes from the arguments.
    return add(QStringLiteral("DBRPLATR"), decl,
               {{QStringLiteral("G32"), qint64(g32)},
                {QStringLiteral("G471"), code},
                {QStringLiteral("G473"), dec(percent)},
                {QStringLiteral("G4731"), kind},
                {QStringLiteral("G474"), dec(amount)},
                {QStringLiteral("G4741"), currency},
                {QStringLiteral("G475"), method}});
}

UlmexFolder& UlmexFolder::transport(const UlmexDecl& decl, const QString& box, const QString& kind) {
    return add(QStringLiteral("DBRTRANS"), decl,
               {{QStringLiteral("NGR"), box}, {QStringLiteral("VIDTRANS"), kind}});
}

// Creates the folder and goes through every table spec: tables in leaveOut have their file
// removed, and all the others get a DBF with the spec's fields and any stored rows, so a table
// with no rows gets an empty file.
void UlmexFolder::write(const QStringList& leaveOut) {
    QDir().mkpath(m_folder);
    const QDir dir(m_folder);
    for (const auto& spec : orv::ulmex::ulmexNTableSpecs()) {
        const QString path = dir.filePath(spec.fileName);
        if (leaveOut.contains(spec.table, Qt::CaseInsensitive)) {
            QFile::remove(path);
            continue;
        }
        DbfWriter::create(path, spec.fields, 0x65);
        DbfWriter writer(path);
        for (const auto& row : m_rows.value(spec.table))
            writer.append(row);
    }
}

} // namespace orv::test
