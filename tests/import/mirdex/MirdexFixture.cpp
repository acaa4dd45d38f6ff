/*
 * Builds the Paradox tables of a Мирдекс folder for tests. MirdexFolder keeps, per table file, a
 * field list set up in its constructor and rows held as field-name-to-value maps. Chainable
 * builders such as decl, goods and kts add rows with defaults that extra values can override, and
 * dropField and addField change a table's layout. Nothing reaches disk until write(), which writes
 * one file per table with each row's values in field order. writeBrowseDecl separately writes a
 * DECL.DB of the shape the declaration browser reads, and dateOf derives a date from a declaration
 * number.
 */
#include "MirdexFixture.h"

#include <QDir>

namespace mirdextest {

using orv::ParadoxFieldSpec;
using orv::ParadoxFieldType;

namespace {

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A gives an Alpha field of the given size; the builders below pass size 0 with the Number, Short,
// Date or Logical type.
ParadoxFieldSpec A(const char* name, int size) {
    return {QString::fromLatin1(name), ParadoxFieldType::Alpha, size};
}
ParadoxFieldSpec N(const char* name) {
    return {QString::fromLatin1(name), ParadoxFieldType::Number, 0};
}
ParadoxFieldSpec Sh(const char* name) {
    return {QString::fromLatin1(name), ParadoxFieldType::Short, 0};
}
ParadoxFieldSpec D(const char* name) {
    return {QString::fromLatin1(name), ParadoxFieldType::Date, 0};
}
ParadoxFieldSpec L(const char* name) {
    return {QString::fromLatin1(name), ParadoxFieldType::Logical, 0};
}

} // namespace

// Reads the middle section as ddMMyy in this century: "10130010/150304/0000001" gives "150304", so
// day 15, month 03 and year 2000+04, which is 2004-03-15. A number without that section gives
// QDate(2000, 0, 0), which is invalid.
QDate dateOf(const QString& number) {
    const QString part = number.section(QLatin1Char('/'), 1, 1);
    return QDate(2000 + part.mid(4, 2).toInt(), part.mid(2, 2).toInt(), part.left(2).toInt());
}

// One field list per table, keyed by the exact file name; write() creates a file for every key
// here, and these names decide which row values get written.
MirdexFolder::MirdexFolder(QString folder) : m_folder(std::move(folder)) {
    m_fields[S("Decl.db")] = {
        A("ND", 26),       A("G07", 26),      A("G011", 2),      A("G012", 2),         A("G022", 150),
        A("G023post", 10), A("G023subd", 50), A("G023city", 50), A("G023street", 100), A("G024C", 12),
        A("G082", 150),    A("G083post", 10), A("G083subd", 50), A("G083city", 50),    A("G083street", 100),
        A("G084C", 12),    N("G23"),          A("G541fio", 50),  A("G5452", 30),       D("G542"),
        L("DELETED"),      A("TYP_DCL", 4)};
    m_fields[S("Doblist.db")] = {A("ND", 26), Sh("G32"), A("G312", 250), A("G33", 10),
                                 N("G38"),    N("G45"),  N("G46"),       A("G37_1", 2)};
    m_fields[S("Decl_GB.db")] = {A("ND", 26), A("IRET", 2), A("GB1", 4), N("GB2"), A("GB3", 3)};
    m_fields[S("Decl_G47.db")] = {A("ND", 26),   Sh("G32"), A("G471", 4),  A("G4731", 1),
                                  N("G473_ARM"), N("G474"), A("G4741", 3), A("G475", 2)};
    m_fields[S("Decl_G44.db")] = {A("ND", 26), A("G441", 5), A("G442", 50), D("G443")};
    m_fields[S("Decl_DKD.db")] = {A("ND", 26), A("NGR", 2), A("VIDTRANS", 2)};
    m_fields[S("Decl_Reg.db")] = {A("ND", 26),        A("G5411", 50),  D("G5411D"),         A("G5441NM", 50),
                                  A("G5441MDNM", 50), A("G54521", 12), A("CERTNUMBER", 50), D("CERTDATE")};
    m_fields[S("Factura.db")] = {A("ND", 26), A("NAKT", 20), D("DAKT")};
    m_fields[S("KTS.db")] = {A("ND", 26), Sh("NPP")};
    m_fields[S("Kts_Dob.db")] = {A("ND", 26), Sh("NPP"), Sh("G32"), N("G38"), N("G45"), N("G46")};
    m_fields[S("Kts_47.db")] = {A("ND", 26),  Sh("NPP"), Sh("K32"),     A("K471", 4), A("G4731", 1),
                                N("G473ARM"), N("G474"), A("G4741", 3), A("G475", 2)};
}

// Rows are stored as given. Keys with no matching field are ignored by write(), and rows under a
// table name missing from m_fields are never written.
MirdexFolder& MirdexFolder::add(const QString& table, const Values& values) {
    m_rows[table].push_back(values);
    return *this;
}

// ND and G07 both carry the number, and G542 the date inside it. Each extra key replaces or adds a
// value, and a matching Decl_Reg.db row is added too. The folder is returned so calls chain, as in
// decl(n).goods(...).boxB(...).
MirdexFolder& MirdexFolder::decl(const QString& number, const Values& extra) {
    Values v{{S("ND"), number},
             {S("G07"), number},
             {S("G011"), S("ИМ")},
             {S("G022"), S("Shipper GmbH")},
             {S("G023city"), S("Hamburg")},
             {S("G024C"), S("")},
             {S("G082"), S("ООО \"Ромашка\"")},
             {S("G083post"), S("101000")},
             {S("G083subd"), S("Москва")},
             {S("G083city"), S("Москва")},
             {S("G083street"), S("ул. Лесная, 5")},
             {S("G084C"), S("7701234567")},
             {S("G23"), 30.0},
             {S("G541fio"), S("Петров")},
             {S("G5452"), S("123456")},
             {S("G542"), dateOf(number)},
             {S("DELETED"), false},
             {S("TYP_DCL"), S("ИМ40")}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        v[it.key()] = it.value();
    add(S("Decl.db"), v);
    return add(S("Decl_Reg.db"), {{S("ND"), number},
                                  {S("G5411"), S("Д-17/2004")},
                                  {S("G5411D"), QDate(2004, 1, 5)},
                                  {S("G5441NM"), S("Пётр")},
                                  {S("G5441MDNM"), S("Ильич")},
                                  {S("G54521"), S("45 03")}});
}

MirdexFolder& MirdexFolder::goods(const QString& number, int g32, const QString& tnved, double customsValue,
                                  const Values& extra) {
    // G45 and G46 both take customsValue, and G32 is stored as qint64 for its Short field.
    Values v{
        {S("ND"), number},        {S("G32"), qint64(g32)}, {S("G312"), S("Товар №") + QString::number(g32)},
        {S("G33"), tnved},        {S("G38"), 12.5},        {S("G45"), customsValue},
        {S("G46"), customsValue}, {S("G37_1"), S("40")}};
    // An empty code becomes a null G33 rather than an empty string.
    if (tnved.isEmpty()) v[S("G33")] = std::monostate();
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        v[it.key()] = it.value();
    return add(S("Doblist.db"), v);
}

MirdexFolder& MirdexFolder::boxB(const QString& number, const QString& code, double amount,
                                 const QString& currency, const Values& extra) {
    // IRET defaults to "1".
    Values v{
        {S("ND"), number}, {S("IRET"), S("1")}, {S("GB1"), code}, {S("GB2"), amount}, {S("GB3"), currency}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        v[it.key()] = it.value();
    return add(S("Decl_GB.db"), v);
}

MirdexFolder& MirdexFolder::box47(const QString& number, int g32, const QString& code, const QString& kind,
                                  double percent, double amount, const QString& currency,
                                  const QString& method) {
    return add(S("Decl_G47.db"), {{S("ND"), number},
                                  {S("G32"), qint64(g32)},
                                  {S("G471"), code},
                                  {S("G4731"), kind},
                                  {S("G473_ARM"), percent},
                                  {S("G474"), amount},
                                  {S("G4741"), currency},
                                  {S("G475"), method}});
}

MirdexFolder& MirdexFolder::kts(const QString& number, int npp) {
    return add(S("KTS.db"), {{S("ND"), number}, {S("NPP"), qint64(npp)}});
}

MirdexFolder& MirdexFolder::ktsGoods(const QString& number, int npp, int g32, double g45, double g46,
                                     double g38) {
    return add(S("Kts_Dob.db"), {{S("ND"), number},
                                 {S("NPP"), qint64(npp)},
                                 {S("G32"), qint64(g32)},
                                 {S("G45"), g45},
                                 {S("G46"), g46},
                                 {S("G38"), g38}});
}

MirdexFolder& MirdexFolder::kts47(const QString& number, int npp, int g32, const QString& code,
                                  const QString& kind, double percent, double amount, const QString& currency,
                                  const QString& method) {
    // Same data as box47, but under Kts_47.db's own field names: K32, K471 and G473ARM.
    return add(S("Kts_47.db"), {{S("ND"), number},
                                {S("NPP"), qint64(npp)},
                                {S("K32"), qint64(g32)},
                                {S("K471"), code},
                                {S("G4731"), kind},
                                {S("G473ARM"), percent},
                                {S("G474"), amount},
                                {S("G4741"), currency},
                                {S("G475"), method}});
}

// Names are compared without case and every match is removed; i-- makes the loop recheck the slot
// the next field moved into. Rows keep their values for the field, but write() no longer looks
// them up.
void MirdexFolder::dropField(const QString& table, const QString& field) {
    auto& list = m_fields[table];
    for (int i = 0; i < list.size(); ++i)
        if (list[i].name.compare(field, Qt::CaseInsensitive) == 0) list.removeAt(i--);
}

// The new field goes last, and rows that lack it are written with null.
void MirdexFolder::addField(const QString& table, const orv::ParadoxFieldSpec& spec) {
    m_fields[table].append(spec);
}

void MirdexFolder::write(const QStringList& leaveOut) {
    QDir().mkpath(m_folder);
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        // Tables named in leaveOut, by exact file name, get no file at all.
        if (leaveOut.contains(it.key())) continue;
        std::vector<std::vector<orv::OutsideValue>> rows;
        // A table with no rows still gets a file with its fields.
        for (const Values& v : m_rows.value(it.key())) {
            std::vector<orv::OutsideValue> row;
            for (const auto& f : it.value())
                row.push_back(v.value(f.name));
            rows.push_back(std::move(row));
        }
        orv::ParadoxTable::write(QDir(m_folder).filePath(it.key()), it.value(), rows);
    }
}

// Writes DECL.DB with only the eight fields the browser reads; each row's values must follow the
// order of the field list below.
void writeBrowseDecl(const QString& folder, const QList<BrowseRow>& rows) {
    QDir().mkpath(folder);
    std::vector<std::vector<orv::OutsideValue>> values;
    // A null g07 is stored as null, while a blank one like "  " stays text. G022 and G082 are
    // built from the number so tests can tell which of them a grid column shows.
    for (const auto& r : rows)
        values.push_back({r.g07.isNull() ? orv::OutsideValue() : orv::OutsideValue(r.g07), r.g011,
                          S("Отправитель ") + r.g07, S("Получатель ") + r.g07, r.g542, r.g541fio, r.typDcl,
                          r.deleted});
    orv::ParadoxTable::write(QDir(folder).filePath(S("DECL.DB")),
                             {A("G07", 26), A("G011", 2), A("G022", 150), A("G082", 150), D("G542"),
                              A("G541fio", 50), A("TYP_DCL", 4), L("DELETED")},
                             values);
}

} // namespace mirdextest
