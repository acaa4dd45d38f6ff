/*
 * Describes the field layouts of the nine exchange tables and creates them as empty dBASE files.
 * Small helpers build character, numeric and date field specs. table() puts the four key fields in
 * front of each table's own fields. The list is built once and cached. Lookup by name and table
 * creation both walk that same list in its fixed order.
 */
#include "import/ulmex/UlmexTables.h"

#include "platform/dbf/DbfWriter.h"

#include <QDir>
#include <stdexcept>

namespace orv::ulmex {

namespace {

// Date fields are always width 8 with no decimals, as dBASE dates are.
DbfFieldSpec C(const char* name, int width) {
    return {QString::fromLatin1(name), 'C', width, 0};
}
DbfFieldSpec N(const char* name, int width, int decimals) {
    return {QString::fromLatin1(name), 'N', width, decimals};
}
DbfFieldSpec D(const char* name) {
    return {QString::fromLatin1(name), 'D', 8, 0};
}

UlmexTableSpec table(const char* name, QList<DbfFieldSpec> rest) {
    // Every table starts with GUID and G071..G073, the fields that tie its rows to one
    // declaration.
    QList<DbfFieldSpec> fields{C("GUID", 36), C("G071", 8), D("G072"), C("G073", 7)};
    fields += rest;
    const QString n = QString::fromLatin1(name);
    return {n, n + QStringLiteral(".DBF"), fields};
}

QList<UlmexTableSpec> makeSpecs() {
    return {
        table("DBRHEAD", {C("G011", 2),        C("G0121", 2),     C("G07", 3),         C("G081", 12),
                          C("G082", 150),      C("G083POST", 9),  C("G083SUBD", 50),   C("G083CITY", 35),
                          C("G083STREET", 50), C("G021", 12),     C("G022", 150),      C("G023POST", 9),
                          C("G023SUBD", 50),   C("G023CITY", 35), C("G023STREET", 50), N("G23", 11, 4),
                          C("G5411", 50),      D("G5411D"),       C("G5441", 150),     C("G5441NM", 150),
                          C("G5441MDNM", 150), C("G54521", 12),   C("G54522", 25),     C("VID_KTC", 1)}),
        table("DBRTOVAR", {N("G32", 5, 0), C("G31_1", 250), C("G33", 10), C("G37", 7), N("G38", 19, 6),
                           N("G45", 19, 2), N("G46", 19, 2)}),
        table("DBRTECHD", {N("G32", 5, 0), C("G441", 5), C("G442", 50), D("G443")}),
        table("DBRPLATR", {N("G32", 5, 0), C("G471", 4), N("G473", 12, 5), C("G4731", 1), N("G474", 17, 2),
                           C("G4741", 3), C("G475", 2)}),
        table("DBRPLATV", {N("IRET", 2, 0), C("GB1", 4), N("GB2", 19, 2), C("GB3", 3)}),
        table("DBRTRANS", {C("NGR", 2), C("VIDTRANS", 2)}),
        table("KBRHEAD", {C("NBLKTC1", 8), C("NBLKTC1P", 8)}),
        table("KBRTOVIZ", {C("K013", 1), N("K32", 5, 0), N("K38", 19, 6), N("K451", 17, 2), N("K452", 17, 2),
                           N("K46", 17, 2), C("NBLKTC1", 8), C("NBLKTC1P", 8)}),
        table("KBRPLTIZ", {N("K32", 5, 0), C("K471", 4), N("K473", 12, 5), C("K4731", 1), N("K474", 17, 2),
                           C("K4741", 3), C("K475", 2), C("NBLKTC1", 8), C("NBLKTC1P", 8)}),
    };
}

} // namespace

const QList<UlmexTableSpec>& ulmexNTableSpecs() {
    // The static is built on the first call only, and that start-up is thread-safe in C++11. Every
    // later caller gets the same list.
    static const QList<UlmexTableSpec> specs = makeSpecs();
    return specs;
}

// The first spec whose name matches ignoring case wins, so "dbrplatr" finds DBRPLATR.
const UlmexTableSpec& ulmexNTableSpec(const QString& table) {
    for (const auto& s : ulmexNTableSpecs())
        if (s.table.compare(table, Qt::CaseInsensitive) == 0) return s;
    throw std::out_of_range("unknown ULMEX table " + table.toStdString());
}

// Tables are created in list order. If one creation throws, the loop stops and the files already
// written stay in the folder.
void CreateUlmexNTables(const QString& folder) {
    const QDir dir(folder);
    for (const auto& s : ulmexNTableSpecs())
        DbfWriter::create(dir.filePath(s.fileName), s.fields, dbfLanguageByte(CodePage::Cp866));
}

} // namespace orv::ulmex
