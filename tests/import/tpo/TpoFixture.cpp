/*
 * Builds the order tables that the ТПО tests read. The fluent TpoSet calls collect rows in m_rows,
 * grouped by table role. writeTpoT or writeParadox then write those same rows either as dBASE
 * files or as Paradox tables, both following one shared column list. Each writer creates every
 * table on that list, empty where no rows were added, unless its file name is passed as skip.
 * orderCode and orderDate only edit rows already added by order, so they must be called after it.
 */
#include "TpoFixture.h"

#include "platform/paradox/ParadoxTable.h"

#include <QDir>

namespace orv::tpo::test {

// Turns a UTF-8 literal into a QString; the tests write their Cyrillic text through it.
QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}
// Amounts are given as text, e.g. "1000.00", and parsed into Decimal.
Decimal dec(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

namespace {

// One column in both layouts: the dBASE type letter with its width and decimal places, and the
// Paradox type with its size, which is set only for Alpha columns and is 0 elsewhere.
struct Column {
    const char* name;
    char dbfType;
    int width, decimals;
    ParadoxFieldType pxType;
    int pxSize;
};
using A = ParadoxFieldType;

// role names the m_rows group whose rows go into this table; dbf and paradox are the table's file
// names in each form.
struct Table {
    const char* role;
    const char* dbf;
    const char* paradox;
    std::vector<Column> columns;
};

// Both forms share the columns but for a few: NUMBER_TPO and the document's parts only in
// Paradox, IDPAYER, COD and PDOC only in ТПО-Т (they are simply left blank in the other).
const std::vector<Table>& tables() {
    // Built on the first call and shared by both writers; the column order here is the order in
    // which fields are written.
    static const std::vector<Table> t{
        {"orders",
         "ftpo.dbf",
         "DTPO.DB",
         {{"TPO_NUMBER", 'C', 10, 0, A::Alpha, 10},
          {"NUMBER_TPO", 'C', 26, 0, A::Alpha, 26},
          {"CODE", 'C', 8, 0, A::Alpha, 8},
          {"DAY_TPO", 'N', 2, 0, A::Short, 0},
          {"MON_TPO", 'N', 2, 0, A::Short, 0},
          {"JAR_TPO", 'N', 4, 0, A::Short, 0},
          {"ORDER_TYPE", 'C', 1, 0, A::Alpha, 1},
          {"IDPAYER", 'C', 20, 0, A::Alpha, 20},
          {"REGIM", 'C', 2, 0, A::Alpha, 2},
          {"CURS_USD", 'N', 10, 4, A::Number, 0},
          {"TOVCOST_PL", 'N', 15, 2, A::Number, 0},
          {"SUM_RUB", 'N', 15, 2, A::Number, 0}}},
        {"goods",
         "fgoods.dbf",
         "DGOODS.DB",
         {{"NUM_TPO", 'C', 10, 0, A::Alpha, 10},
          {"NUM_DTPO", 'N', 3, 0, A::Short, 0},
          {"POS_DTPO", 'N', 3, 0, A::Short, 0},
          {"CODTNVED", 'C', 10, 0, A::Alpha, 10},
          {"NAIMENOV", 'C', 100, 0, A::Alpha, 100},
          {"TOVCOST_PL", 'N', 15, 2, A::Number, 0},
          {"PR_SBR", 'C', 1, 0, A::Alpha, 1},
          {"EDSTAV", 'N', 2, 0, A::Short, 0},
          {"STAVKA", 'N', 12, 2, A::Number, 0},
          {"COD_PLAT", 'C', 4, 0, A::Alpha, 4},
          {"SUM_VAL", 'N', 15, 2, A::Number, 0}}},
        {"duties",
         "ftpo_tdo.dbf",
         "DTPO_TDO.DB",
         {{"NUM_TPO", 'C', 10, 0, A::Alpha, 10},
          {"NUM_DTPO", 'N', 3, 0, A::Short, 0},
          {"POS_DTPO", 'N', 3, 0, A::Short, 0},
          {"STO", 'N', 6, 2, A::Number, 0},
          {"SUMPOSHL", 'N', 15, 2, A::Number, 0},
          {"EDPOSHL", 'N', 2, 0, A::Short, 0},
          {"SUMAKCIZ", 'N', 15, 2, A::Number, 0},
          {"EDAKCIZ", 'N', 2, 0, A::Short, 0},
          {"SUMNDS", 'N', 15, 2, A::Number, 0},
          {"EDNDS", 'N', 2, 0, A::Short, 0}}},
        {"docs",
         "ftpo_doc.dbf",
         "MTPO_DOC.DB",
         {{"NUM_TPO", 'C', 10, 0, A::Alpha, 10},
          {"PDOC", 'C', 100, 0, A::Alpha, 100},
          {"NUM_DOC", 'C', 20, 0, A::Alpha, 20},
          {"DAT_DOC", 'D', 8, 0, A::Date, 0},
          {"DOC_CODE", 'C', 3, 0, A::Alpha, 3}}},
        {"orgs",
         "fokpo.dbf",
         "MOKPO.DB",
         {{"NUM_TPO", 'C', 10, 0, A::Alpha, 10},
          {"COD", 'C', 8, 0, A::Alpha, 8},
          {"NAME", 'C', 100, 0, A::Alpha, 100},
          {"INN", 'C', 12, 0, A::Alpha, 12}}},
        {"persons",
         "ffizlic.dbf",
         "MFIZLIC.DB",
         {{"NUM_TPO", 'C', 10, 0, A::Alpha, 10},
          {"NUM_DOC", 'C', 10, 0, A::Alpha, 10},
          {"FAMILIA", 'C', 30, 0, A::Alpha, 30},
          {"IMYA", 'C', 30, 0, A::Alpha, 30},
          {"OTCHESTVO", 'C', 30, 0, A::Alpha, 30},
          {"SER_DOC", 'C', 10, 0, A::Alpha, 10}}},
        {"pays",
         "ftpo_itp.dbf",
         "DTPO_ITP.DB",
         {{"NUM_TPO", 'C', 10, 0, A::Alpha, 10},
          {"COD_PLAT", 'C', 4, 0, A::Alpha, 4},
          {"SUM_RUB", 'N', 15, 2, A::Number, 0},
          {"EDSTAV", 'N', 2, 0, A::Short, 0}}},
    };
    return t;
}

} // namespace

TpoSet& TpoSet::order(const QString& tpoNumber, const QDate& date, const char* regim, const char* orderType,
                      const QString& payer, const char* cursUsd, const QString& numberTpo) {
    // TPO_NUMBER must stay the first pair, because orderCode and orderDate find an order through
    // row.front(). Every order gets CODE 10216100, a goods value of 1000.00 and a payment sum of
    // 150.00.
    m_rows[S("orders")].push_back({{S("TPO_NUMBER"), tpoNumber},
                                   {S("NUMBER_TPO"), numberTpo},
                                   {S("CODE"), S("10216100")},
                                   {S("DAY_TPO"), qint64(date.day())},
                                   {S("MON_TPO"), qint64(date.month())},
                                   {S("JAR_TPO"), qint64(date.year())},
                                   {S("ORDER_TYPE"), S(orderType)},
                                   {S("IDPAYER"), payer},
                                   {S("REGIM"), S(regim)},
                                   {S("CURS_USD"), dec(cursUsd)},
                                   {S("TOVCOST_PL"), dec("1000.00")},
                                   {S("SUM_RUB"), dec("150.00")}});
    // In the Paradox form the payer rows are keyed by the order.
    return *this;
}

TpoSet& TpoSet::orderCode(const QString& tpoNumber, const QString& code) {
    for (DbfValues& row : m_rows[S("orders")]) {
        // Rows of other orders are skipped; if two orders share a number, both are changed.
        if (std::get<QString>(row.front().second) != tpoNumber) continue;
        for (auto& [field, value] : row)
            if (field == S("CODE")) value = code;
    }
    return *this;
}

// Stores the three parts as given, without building a QDate, so an impossible day such as
// 31.02.2024 can be kept for an order that has to read as undated.
TpoSet& TpoSet::orderDate(const QString& tpoNumber, qint64 day, qint64 month, qint64 year) {
    for (DbfValues& row : m_rows[S("orders")]) {
        if (std::get<QString>(row.front().second) != tpoNumber) continue;
        for (auto& [field, value] : row) {
            if (field == S("DAY_TPO")) value = day;
            if (field == S("MON_TPO")) value = month;
            if (field == S("JAR_TPO")) value = year;
        }
    }
    return *this;
}

// The key fills both NUM_TPO and COD, so the same row is found by order number in the Paradox form
// and by the payer code IDPAYER in ТПО-Т.
TpoSet& TpoSet::organisation(const QString& key, const QString& name, const QString& inn) {
    m_rows[S("orgs")].push_back({{S("NUM_TPO"), key}, {S("COD"), key}, {S("NAME"), name}, {S("INN"), inn}});
    return *this;
}

// As in organisation, the key goes into both NUM_TPO and NUM_DOC.
TpoSet& TpoSet::person(const QString& key, const QString& surname, const QString& firstName,
                       const QString& patronymic, const QString& series) {
    m_rows[S("persons")].push_back({{S("NUM_TPO"), key},
                                    {S("NUM_DOC"), key},
                                    {S("FAMILIA"), surname},
                                    {S("IMYA"), firstName},
                                    {S("OTCHESTVO"), patronymic},
                                    {S("SER_DOC"), series}});
    return *this;
}

TpoSet& TpoSet::goods(const QString& tpoNumber, int position, const QString& tnved, const char* value,
                      const DbfValues& extra) {
    // NUM_DTPO is always 1, and the name comes from the position, e.g. position 3 gives "Товар 3".
    DbfValues v{{S("NUM_TPO"), tpoNumber},
                {S("NUM_DTPO"), qint64(1)},
                {S("POS_DTPO"), qint64(position)},
                {S("CODTNVED"), tnved},
                {S("NAIMENOV"), S("Товар %1").arg(position)},
                {S("TOVCOST_PL"), dec(value)}};
    // extra pairs follow the fixed ones; in the Paradox form a repeated field takes the later
    // value, since the matching loop assigns in row order.
    v.insert(v.end(), extra.begin(), extra.end());
    m_rows[S("goods")].push_back(v);
    return *this;
}

TpoSet& TpoSet::duty(const QString& tpoNumber, int position, const DbfValues& values) {
    // The duty amounts come from values, placed after the order number and position.
    DbfValues v{{S("NUM_TPO"), tpoNumber}, {S("NUM_DTPO"), qint64(1)}, {S("POS_DTPO"), qint64(position)}};
    v.insert(v.end(), values.begin(), values.end());
    m_rows[S("duties")].push_back(v);
    return *this;
}

TpoSet& TpoSet::payment(const QString& tpoNumber, const char* code, const char* amount, int unit) {
    m_rows[S("pays")].push_back({{S("NUM_TPO"), tpoNumber},
                                 {S("COD_PLAT"), S(code)},
                                 {S("SUM_RUB"), dec(amount)},
                                 {S("EDSTAV"), qint64(unit)}});
    return *this;
}

TpoSet& TpoSet::document(const QString& tpoNumber, const QString& pdoc, const QString& number,
                         const QDate& date, const char* code) {
    DbfValues v{
        {S("NUM_TPO"), tpoNumber}, {S("PDOC"), pdoc}, {S("NUM_DOC"), number}, {S("DOC_CODE"), S(code)}};
    // An invalid date leaves DAT_DOC out of the row, so that column is written blank.
    if (date.isValid()) v.push_back({S("DAT_DOC"), date});
    m_rows[S("docs")].push_back(v);
    return *this;
}

void TpoSet::writeTpoT(const QString& folder, bool withoutF, const QString& skip) const {
    QDir().mkpath(folder);
    for (const Table& t : tables()) {
        QString name = QString::fromLatin1(t.dbf);
        // skip is compared with the full name, e.g. ftpo.dbf, before withoutF shortens it.
        if (name == skip) continue;
        // withoutF drops the leading letter, e.g. ftpo.dbf becomes tpo.dbf.
        if (withoutF) name = name.mid(1);
        QList<DbfFieldSpec> specs;
        for (const Column& c : t.columns)
            specs.append({QString::fromLatin1(c.name), c.dbfType, c.width, c.decimals});
        const QString path = QDir(folder).filePath(name);
        // The file is first created with its field header and then reopened for appending.
        DbfWriter::create(path, specs);
        DbfWriter w(path);
        // A role with no rows yields an empty list here, which leaves an empty table on disk.
        for (const DbfValues& row : m_rows.value(QString::fromLatin1(t.role)))
            w.append(row);
    }
}

void TpoSet::writeParadox(const QString& folder, const QString& skip) const {
    QDir().mkpath(folder);
    for (const Table& t : tables()) {
        const QString name = QString::fromLatin1(t.paradox);
        if (name == skip) continue;
        QList<ParadoxFieldSpec> specs;
        for (const Column& c : t.columns)
            specs.append({QString::fromLatin1(c.name), c.pxType, c.pxSize});
        std::vector<std::vector<OutsideValue>> rows;
        for (const DbfValues& row : m_rows.value(QString::fromLatin1(t.role))) {
            // Columns the row does not give keep a default-constructed OutsideValue, and fields
            // the table lacks are dropped.
            std::vector<OutsideValue> values(specs.size());
            for (const auto& [field, value] : row)
                for (int i = 0; i < specs.size(); ++i)
                    if (specs[i].name == field) values[size_t(i)] = value;
            rows.push_back(values);
        }
        ParadoxTable::write(QDir(folder).filePath(name), specs, rows);
    }
}

} // namespace orv::tpo::test
