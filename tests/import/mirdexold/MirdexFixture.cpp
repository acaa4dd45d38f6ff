/*
 * Builds the test data for the older Мирдекс loads. MirdexSet collects rows per table in memory
 * through chained calls, and write() lays each list out as a Paradox table with a fixed field list
 * in the set's folder, so write() must follow the last builder call. MirdexOldTest wires a
 * settings file, that set, the old-layout tables and a data module over an embedded test database
 * into the loaders' context env. Its SetUp fills the reference tables, rates and blank kinds that
 * the loads look up.
 */
#include "MirdexFixture.h"

#include "import/framework/DmLinks.h"
#include "import/framework/NsiTables.h"
#include "import/framework/PaymentClass.h"
#include "platform/dbf/DbfWriter.h"
#include "platform/paradox/ParadoxTable.h"

#include <QDir>
#include <QFile>

namespace mirdextest {

namespace {

using FT = ParadoxFieldType;

// Each row becomes a positional value list in the order of `fields`. A field the row lacks gets a
// default OutsideValue, and row keys that name no field are never written.
void writeTable(const QString& path, const QList<ParadoxFieldSpec>& fields, const std::vector<Row>& rows) {
    std::vector<std::vector<OutsideValue>> values;
    for (const Row& r : rows) {
        std::vector<OutsideValue> v;
        for (const auto& f : fields)
            v.push_back(r.value(f.name, OutsideValue()));
        values.push_back(v);
    }
    ParadoxTable::write(path, fields, values);
}

// Gives every name the same Alpha width, e.g. four box codes of width 3 each.
QList<ParadoxFieldSpec> alpha(const QStringList& names, int size) {
    QList<ParadoxFieldSpec> out;
    for (const QString& n : names)
        out.append({n, FT::Alpha, size});
    return out;
}

} // namespace

// Creates the folder and its parents at once, so write() can place its files there.
MirdexSet::MirdexSet(QString folder) : m_folder(std::move(folder)) {
    QDir().mkpath(m_folder);
}

// The caller's values are copied first, then ND and G07 overwrite any keys of the same name, so
// the explicit arguments always win.
MirdexSet& MirdexSet::decl(int nd, const QString& g07, const Row& values) {
    Row r = values;
    r[S("ND")] = qint64(nd);
    r[S("G07")] = g07;
    m_decl.push_back(r);
    return *this;
}

// Every goods row starts with a name "Товар <g32>", a commodity code, customs value 1000 and
// statistical value 10. The caller's values replace these, and ND and G32 are set last so they
// cannot be overridden. For example, goods(1, 2) is named "Товар 2".
MirdexSet& MirdexSet::goods(int nd, int g32, const Row& values) {
    Row r{{S("G312"), S("Товар %1").arg(g32)},
          {S("G33"), S("8458110000")},
          {S("G45"), dec("1000")},
          {S("G46"), dec("10")}};
    for (auto it = values.begin(); it != values.end(); ++it)
        r[it.key()] = it.value();
    r[S("ND")] = qint64(nd);
    r[S("G32")] = qint64(g32);
    m_goods.push_back(r);
    return *this;
}

// One payment of box 47 for a goods line. The amount is parsed as a Decimal and the rest is kept
// as text, so the empty defaults still write empty strings rather than absent values.
MirdexSet& MirdexSet::box47(int nd, int g32, const char* code, const char* amount, const char* method,
                            const char* rate, const char* unit) {
    m_g47.push_back({{S("ND"), qint64(nd)},
                     {S("G32"), qint64(g32)},
                     {S("G471"), S(code)},
                     {S("G4731"), S(unit)},
                     {S("G473"), S(rate)},
                     {S("G474"), dec(amount)},
                     {S("G475"), S(method)}});
    return *this;
}

MirdexSet& MirdexSet::paymentClass(const char* paymentClass) {
    // Needs at least one earlier box47 call, since it amends the last row through back(). Any row
    // holding G470 makes write() add that column to decl_g47.DB.
    m_g47.back()[S("G470")] = S(paymentClass);
    return *this;
}

// IRET is stored as an integer and GB2 as a parsed Decimal. The readers use IRET, together with
// the code, to tell kept rows from recorded ones.
MirdexSet& MirdexSet::boxB(int nd, int iret, const char* code, const char* amount, const char* currency) {
    m_gb.push_back({{S("ND"), qint64(nd)},
                    {S("IRET"), qint64(iret)},
                    {S("GB1"), S(code)},
                    {S("GB2"), dec(amount)},
                    {S("GB3"), S(currency)}});
    return *this;
}

MirdexSet& MirdexSet::box44(int nd, int g32, const char* kind, const char* number) {
    m_g44.push_back(
        {{S("ND"), qint64(nd)}, {S("G32"), qint64(g32)}, {S("G441"), S(kind)}, {S("G442"), S(number)}});
    return *this;
}

// LV01 holds the box number. Broker.Db is written only while at least one such row exists.
MirdexSet& MirdexSet::broker(int nd, int box) {
    m_broker.push_back({{S("ND"), qint64(nd)}, {S("LV01"), qint64(box)}});
    return *this;
}

MirdexSet& MirdexSet::kts(int nd, int npp) {
    m_kts.push_back({{S("ND"), qint64(nd)}, {S("NPP"), qint64(npp)}});
    return *this;
}

// statValue goes to G46 and customsValue to G45, the reverse of the parameter order.
MirdexSet& MirdexSet::ktsGoods(int nd, int npp, int g32, const char* statValue, const char* customsValue) {
    m_ktsGoods.push_back({{S("ND"), qint64(nd)},
                          {S("NPP"), qint64(npp)},
                          {S("G32"), qint64(g32)},
                          {S("G45"), dec(customsValue)},
                          {S("G46"), dec(statValue)}});
    return *this;
}

// Same columns as box47, with NPP tying the payment to the adjustment and its corrected goods.
MirdexSet& MirdexSet::ktsPay(int nd, int npp, int g32, const char* code, const char* amount,
                             const char* method, const char* rate, const char* unit) {
    m_ktsG47.push_back({{S("ND"), qint64(nd)},
                        {S("NPP"), qint64(npp)},
                        {S("G32"), qint64(g32)},
                        {S("G471"), S(code)},
                        {S("G4731"), S(unit)},
                        {S("G473"), S(rate)},
                        {S("G474"), dec(amount)},
                        {S("G475"), S(method)}});
    return *this;
}

// Rewrites every table from the current lists on each call. writeTable runs for each list even
// when it is empty; Broker.Db is the one exception.
void MirdexSet::write() const {
    const auto path = [&](const char* name) { return m_folder + S("/") + S(name); };
    const ParadoxFieldSpec nd{S("ND"), FT::Long, 0};
    const ParadoxFieldSpec g32{S("G32"), FT::Long, 0};
    const auto num = [](const char* n) { return ParadoxFieldSpec{S(n), FT::Number, 0}; };

    // Decl.Db has G07 and ND first, then text columns grouped by width, then numbers, the filing
    // date G542, TYP_DCL and DELETED.
    QList<ParadoxFieldSpec> decl{{S("G07"), FT::Alpha, 23}, nd};
    decl += alpha({S("G011"), S("G012"), S("G251"), S("G261")}, 3);
    decl += alpha({S("G021"), S("G024C"), S("G081"), S("G084C"), S("G091"), S("G094C")}, 12);
    decl += alpha({S("G022"), S("G023"), S("G082"), S("G083"), S("G092"), S("G093")}, 120);
    decl += alpha({S("G121"), S("G221"), S("GB24"), S("GB34")}, 3);
    decl += alpha({S("G143_D"), S("G541FIO")}, 60);
    decl += alpha({S("G473"), S("G473A"), S("GB11"), S("GB21"), S("GB31")}, 10);
    decl += {num("G12"),
             num("G474"),
             num("GB22Rub"),
             num("G23"),
             num("GB12"),
             num("GB22"),
             num("GB32"),
             {S("G542"), FT::Date, 0},
             {S("TYP_DCL"), FT::Long, 0},
             {S("DELETED"), FT::Logical, 0}};
    writeTable(path("Decl.Db"), decl, m_decl);

    QList<ParadoxFieldSpec> goods{
        nd,         g32,        {S("G312"), FT::Alpha, 255}, {S("G33"), FT::Alpha, 10}, num("G45"),
        num("G46"), num("G42"), {S("NBLANK"), FT::Alpha, 10}};
    // Each of the five letters adds a code, an amount and a method column, e.g. G471B, G474B and
    // G475B. These hold the grouped payments of a goods row.
    for (const char* l : {"B", "E", "C", "D", "G"}) {
        goods += {{S("G471") + S(l), FT::Alpha, 4},
                  num(("G474" + std::string(l)).c_str()),
                  {S("G475") + S(l), FT::Alpha, 2}};
    }
    writeTable(path("DobList.Db"), goods, m_goods);
    QList<ParadoxFieldSpec> g47{nd,
                                g32,
                                {S("G471"), FT::Alpha, 4},
                                {S("G4731"), FT::Alpha, 2},
                                {S("G473"), FT::Alpha, 20},
                                num("G474"),
                                {S("G475"), FT::Alpha, 2}};
    // Later editions of Мирдекс keep the payment class beside the code.
    for (const Row& r : m_g47)
        if (r.contains(S("G470"))) {
            // The break keeps the column to a single copy, however many rows carry a class.
            g47.append({S("G470"), FT::Alpha, 2});
            break;
        }
    writeTable(path("decl_g47.DB"), g47, m_g47);
    writeTable(
        path("Decl_GB.Db"),
        {nd, {S("IRET"), FT::Short, 0}, {S("GB1"), FT::Alpha, 4}, num("GB2"), {S("GB3"), FT::Alpha, 3}},
        m_gb);
    writeTable(path("Decl_g44.Db"), {nd, g32, {S("G441"), FT::Alpha, 5}, {S("G442"), FT::Alpha, 50}}, m_g44);
    // Removing the file first means a rewrite without broker rows leaves no Broker.Db from an
    // earlier write. Readers decide by whether the file exists.
    QFile::remove(path("Broker.Db"));
    if (!m_broker.empty()) writeTable(path("Broker.Db"), {nd, {S("LV01"), FT::Short, 0}}, m_broker);
    const ParadoxFieldSpec npp{S("NPP"), FT::Short, 0};
    writeTable(path("KTS.Db"), {nd, npp}, m_kts);
    writeTable(path("KTS_Dob.Db"), {nd, npp, g32, num("G45"), num("G46")}, m_ktsGoods);
    writeTable(path("KTS_47.Db"),
               {nd,
                npp,
                g32,
                {S("G471"), FT::Alpha, 4},
                {S("G4731"), FT::Alpha, 2},
                {S("G473"), FT::Alpha, 20},
                num("G474"),
                {S("G475"), FT::Alpha, 2}},
               m_ktsG47);
}

// The defaults describe an import of type ИМ 40 in US dollars with contract text in G143_D. Any
// key in `extra` replaces a default or adds a column.
Row importDecl(const char* inn, const QString& name, const Row& extra) {
    Row r{{S("G011"), S("ИМ")},        {S("G012"), S("40")},
          {S("G081"), S("12345678")},  {S("G082"), name},
          {S("G083"), S("Москва")},    {S("G084C"), S(inn)},
          {S("G12"), dec("2000")},     {S("G121"), S("840")},
          {S("G251"), S("30")},        {S("G261"), S("00")},
          {S("G541FIO"), S("Петров")}, {S("GB22Rub"), dec("1500")},
          {S("G474"), dec("2500")},    {S("G542"), QDate(2004, 3, 15)},
          {S("TYP_DCL"), qint64(1)},   {S("G143_D"), S("123/45 от 01.02.03")}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        r[it.key()] = it.value();
    return r;
}

// The member order in the header puts dir before settings and set, so filePath works here. tables
// is built on settings, and dm on the database attachment.
MirdexOldTest::MirdexOldTest()
    : settings(dir.filePath(S("ORV.ini"))), set(dir.filePath(S("mirdex"))), tables(settings),
      dm(db.attachment(), settings) {
    // env holds addresses of fixture members, so it is valid only for the fixture's lifetime. The
    // recording UI serves as progress, questions and protocol at once.
    env.dm = load::mainDataOf(dm);
    env.tables = &tables;
    env.settings = &settings;
    env.progress = &ui;
    env.questions = &ui;
    env.protocol = &ui;
    // Today is fixed five days after the 15.03.2004 filing date of importDecl.
    env.today = [] { return QDate(2004, 3, 20); };
}

// The NSI tables are written before setNsiFolder, and the payment class cache is reset so that
// classes cached by an earlier test do not carry over.
void MirdexOldTest::SetUp() {
    const QString nsi = dir.filePath(S("NSI"));
    QDir().mkpath(nsi);
    load::nsi::writeNsiTables(nsi);
    {
        // Payment kinds of classes the shipped editions do not use, for the ДКД rules.
        DbfWriter w(nsi + S("/TAMPLAT.DBF"));
        // Adds codes 95, 96 and 98 as payment kind 9, valid from 22.04.2003.
        for (const char* code : {"95", "96", "98"})
            w.append({{S("SHIFR"), S(code)},
                      {S("NAME"), S("Прочие")},
                      {S("DATBEG"), QDate(2003, 4, 22)},
                      {S("PR_PLAT"), qint64(9)}});
    }
    load::setNsiFolder(nsi);
    load::resetPaymentClassCache();
    auto& a = db.attachment();
    a.exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2004-01-01', '840', 30, 1)"));
    a.exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2004-01-01', '978', 36, 1)"));
    // EDINIC 100 makes code 392 cost 27 roubles per 100 units, while 840 and 978 are quoted per
    // single unit.
    a.exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2004-01-01', '392', 27, 100)"));
    // Blank kinds 0 to 3 are named ТД0 to ТД3. UPDATE OR INSERT … MATCHING leaves one row per kind
    // even when a row already exists.
    for (int kind = 0; kind < 4; ++kind)
        a.exec(
            S("UPDATE OR INSERT INTO BLANK_TYPES (ID_BLANK, BLANK_NAME) VALUES (:K, :N) MATCHING (ID_BLANK)"),
            {{S("K"), kind}, {S("N"), S("ТД%1").arg(kind)}});
    // Points the loaders at the set's folder. The license string is stored beside it.
    settings.writeString(S("Decl"), S("Path"), set.folder());
    settings.writeString(S("Settings"), S("License"), S("0123/00"));
}

// Null gives "". A non-integer number is printed with two decimals through double, e.g. the
// decimal 1500 becomes "1500.00". Integers and text come back as their plain text, e.g. "50".
QString MirdexOldTest::value(const QString& sql, const fb::Params& p) {
    const auto v = db.attachment().scalar(sql, p);
    if (v.isNull()) return {};
    return v.isNumeric() && !v.isInteger() ? QString::number(v.toDecimal().toDouble(), 'f', 2) : v.toString();
}

// The column name f is spliced into the SQL text, while the declaration number and goods number
// are bound as parameters.
QString MirdexOldTest::goodsField(const QString& number, int goods, const char* f) {
    return value(S("SELECT ") + QString::fromLatin1(f) +
                     S(" FROM GTD_TOV WHERE ID_GTD = :ID AND ID_TOV = :T"),
                 {{S("ID"), number}, {S("T"), goods}});
}

// Both the view and the column are spliced into the SQL. Only ID_GTD is bound.
QString MirdexOldTest::payField(const QString& view, const QString& number, const char* f) {
    return value(S("SELECT ") + QString::fromLatin1(f) + S(" FROM ") + view + S(" WHERE ID_GTD = :ID"),
                 {{S("ID"), number}});
}

// Inserts a blank with no ID_GTD, i.e. not yet taken by any declaration.
void MirdexOldTest::addBlank(const char* number, int kind) {
    db.attachment().exec(S("INSERT INTO BLANKS (NUM_BLANK, ID_BLANK) VALUES (:N, :K)"),
                         {{S("N"), S(number)}, {S("K"), kind}});
}

} // namespace mirdextest
