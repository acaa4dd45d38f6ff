/*
 * Turns a declaration's parts into parameterised inserts and updates on GTD, GTD_TOV, the payment
 * views VIEW_PAY_RUB and VIEW_PAY_VAL, and GTD_KTS. The statement text depends only on fixed
 * column lists: an amount a row lacks is bound as null rather than left out. Each statement
 * therefore reads the same for every row. insertOf builds the column and parameter lists, withKey
 * adds a key drawn inside the statement, and storedAmount decides how each amount is bound. The
 * adjustment methods work as a set: ktsApplied checks a sheet, ktsGoods reads a row, writeKtsGoods
 * rewrites it and markKtsApplied records the sheet, so that ktsApplied finds it next time.
 */
#include "import/framework/DeclarationWriter.h"

#include "app/dm/LoadSession.h"
#include "app/helpers/Amounts.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/LoadErrors.h"

namespace orv::load {

namespace {

// An empty text or invalid date goes in as SQL null, so absent fields never store an empty string
// or a bogus date.
orv::fb::Value textOrNull(const QString& text) { return text.isEmpty() ? orv::fb::Value() : orv::fb::Value(text); }
orv::fb::Value dateOrNull(const QDate& date) { return date.isValid() ? orv::fb::Value(date) : orv::fb::Value(); }
orv::fb::Value decimalOrNull(const std::optional<orv::Decimal>& v) { return v ? orv::fb::Value(*v) : orv::fb::Value(); }

// An amount of a row as it is stored: amounts to two decimals, the own-method flags (names
// ending in "_U") as whole numbers, null when the row has none.
orv::fb::Value storedAmount(const AmountRow& row, const QString& column) {
    const auto it = row.constFind(column);
    if (it == row.constEnd()) return {};
    // Only a suffix counts: U_T_TAMPROC begins with "U_" and is rounded as an amount, while
    // T_TAMPROC_U becomes an int (a stored 1.00 is bound as 1).
    if (column.endsWith(QLatin1String("_U"))) return orv::fb::Value(int(it->truncated()));
    return orv::fb::Value(Round2(*it));
}

// "INSERT INTO table (a, b, ...) VALUES (:a, :b, ...)" over the fixed columns and the amount
// columns; `params` gets the amounts of `amounts` in the order of `amountColumns`.
QString insertOf(const QString& table, const QStringList& columns, const QStringList& amountColumns,
                 const AmountRow& amounts, orv::fb::Params& params) {
    // The caller's params already hold the fixed columns. Amounts are appended in amountColumns
    // order, so the names match the marks built below, and a column missing from `amounts` is
    // still bound, as null.
    QStringList all = columns;
    for (const QString& c : amountColumns) {
        all << c;
        params.append({c, storedAmount(amounts, c)});
    }
    QStringList marks;
    for (const QString& c : all) marks << QLatin1Char(':') + c;
    return S("INSERT INTO ") + table + S(" (") + all.join(S(", ")) + S(") VALUES (") + marks.join(S(", ")) + S(")");
}

// The insert with one more column, `keyColumn`, whose value is the next key of `keyString`
// drawn from GENERATE_ID as the row is inserted. Both names are the program's own words.
QString withKey(const QString& insert, const QString& keyColumn, const QString& keyString) {
    // The position comes from the original text. The value goes in just before the closing
    // parenthesis, which lies after that position, so the position stays right for the column. For
    // example, "INSERT INTO T (A) VALUES (:A)" with key K and string X gives "INSERT INTO T (A, K)
    // VALUES (:A, (SELECT GENERATED_ID FROM GENERATE_ID('X')))".
    const qsizetype columnsEnd = insert.indexOf(S(") VALUES ("));
    QString sql = insert;
    sql.insert(sql.size() - 1, S(", (SELECT GENERATED_ID FROM GENERATE_ID('") + keyString + S("'))"));
    sql.insert(columnsEnd, S(", ") + keyColumn);
    return sql;
}

} // namespace

// The order of these lists fixes the order of the columns and parameters in every goods insert.
// Keeping them static gives the same statement text on each call.
const QStringList& GoodsPaymentColumns() {
    static const QStringList columns{S("T_TAMPROC"),    S("T_IMPPOSHL"),   S("T_AKCIZ"),     S("T_NDS"),
                                     S("T_PENI"),       S("U_T_TAMPROC"),  S("U_T_IMPPOSHL"), S("U_T_AKCIZ"),
                                     S("U_T_NDS"),      S("T_TAMPROC_U"),  S("T_IMPPOSHL_U"), S("T_AKCIZ_U"),
                                     S("T_NDS_U"),      S("T_DOP3")};
    return columns;
}

const QStringList& RoublePaymentColumns() {
    static const QStringList columns{S("R_TAMPROC"), S("R_IMPPOSHL"), S("R_AKCIZ"),   S("R_NDS"),  S("R_SPECPOSHL"),
                                     S("R_DOP3"),    S("R_PENI"),     S("R_DOPLATA"), S("R_KTS")};
    return columns;
}

const QStringList& CurrencyPaymentColumns() {
    static const QStringList columns{S("V_TAMPROC"),   S("V_IMPPOSHL"), S("V_AKCIZ"), S("V_NDS"),
                                     S("V_SPECPOSHL"), S("V_DOP3"),     S("V_PENI"),  S("V_DOPLATA")};
    return columns;
}

void DeclarationWriter::writeHeader(const DeclarationHeader& h) {
    const Declarant& d = h.declarant;
    // Built once per process. Every header binds all sixteen columns, with null where the
    // declarant's attorney, the act or TPO is absent.
    static const QString sql = S("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE, DECL_FIO, DECL_I, DECL_O, "
                                 "DECL_DUL_SER, DECL_DUL_NUM, DECL_ATT_NUM, DECL_ATT_DAT, AKT_NUM, AKT_DAT, TPO, GBSUM, "
                                 "G47SUM) VALUES (:ID_GTD, :ID_UCHCARD, :GTD_DATE, :GTD_TYPE, :DECL_FIO, :DECL_I, :DECL_O, "
                                 ":DECL_DUL_SER, :DECL_DUL_NUM, :DECL_ATT_NUM, :DECL_ATT_DAT, :AKT_NUM, :AKT_DAT, :TPO, "
                                 ":GBSUM, :G47SUM)");
    m_session.exec(sql, {{S("ID_GTD"), h.idGtd},
                         {S("ID_UCHCARD"), h.idUchCard},
                         {S("GTD_DATE"), dateOrNull(h.date)},
                         {S("GTD_TYPE"), h.type},
                         {S("DECL_FIO"), d.name},
                         {S("DECL_I"), d.firstName},
                         {S("DECL_O"), d.patronymic},
                         {S("DECL_DUL_SER"), d.documentSeries},
                         {S("DECL_DUL_NUM"), d.documentNumber},
                         {S("DECL_ATT_NUM"), textOrNull(d.attorneyNumber)},
                         {S("DECL_ATT_DAT"), dateOrNull(d.attorneyDate)},
                         {S("AKT_NUM"), textOrNull(h.aktNumber)},
                         {S("AKT_DAT"), dateOrNull(h.aktDate)},
                         {S("TPO"), textOrNull(h.tpo)},
                         {S("GBSUM"), Round2(h.gbSum)},
                         {S("G47SUM"), Round2(h.g47Sum)}});
}

void DeclarationWriter::writeGoods(const QString& idGtd, const DeclarationGoods& g) {
    // Absent costs and netto go in as null rather than zero.
    orv::fb::Params params{{S("ID_GTD"), idGtd},
                           {S("ID_TOV"), g.number},
                           {S("NAME_TOV"), g.name},
                           {S("T_TNVED"), g.tnved},
                           {S("T_STATCOST"), decimalOrNull(g.statCost)},
                           {S("T_CUSTCOST"), decimalOrNull(g.custCost)},
                           {S("T_NETTO"), decimalOrNull(g.netto)},
                           {S("T_TRANSPORT"), g.transport}};
    static const QStringList columns{S("ID_GTD"),     S("ID_TOV"),     S("NAME_TOV"), S("T_TNVED"),
                                     S("T_STATCOST"), S("T_CUSTCOST"), S("T_NETTO"),  S("T_TRANSPORT")};
    // Payment amounts the goods row lacks are bound as null, so every goods row runs one identical
    // insert.
    m_session.exec(insertOf(S("GTD_TOV"), columns, GoodsPaymentColumns(), g.payments, params), params);
}

bool DeclarationWriter::writePayments(const QString& idGtd, const BoxBPayments& p) {
    // Each row's key is drawn from GENERATE_ID by the insert itself (one statement a row).
    orv::fb::Params rouble{{S("ID_GTD"), idGtd},
                           {S("R_WHOPAID"), p.whoPaid},
                           {S("PP_NUMBER"), textOrNull(p.pp.number)},
                           {S("PP_DATE"), dateOrNull(p.pp.date)}};
    static const QStringList roubleColumns{S("ID_GTD"), S("R_WHOPAID"), S("PP_NUMBER"), S("PP_DATE")};
    // The key column ID_RPAY is filled from the "PAY_RUBLE" key string inside the insert, so no
    // extra round trip fetches a key.
    m_session.exec(withKey(insertOf(S("VIEW_PAY_RUB"), roubleColumns, RoublePaymentColumns(), p.rouble, rouble),
                           S("ID_RPAY"), S("PAY_RUBLE")),
                   rouble);

    // Only a transfer application pays a currency row: without one it is not kept.
    if (p.zp.number.isEmpty()) return false;
    // The currency row records the same payer as the rouble row.
    orv::fb::Params currency{{S("ID_GTD"), idGtd},
                             {S("V_WHOPAID"), p.whoPaid},
                             {S("ZP_NUMBER"), textOrNull(p.zp.number)},
                             {S("ZP_DATE"), dateOrNull(p.zp.date)}};
    static const QStringList currencyColumns{S("ID_GTD"), S("V_WHOPAID"), S("ZP_NUMBER"), S("ZP_DATE")};
    m_session.exec(withKey(insertOf(S("VIEW_PAY_VAL"), currencyColumns, CurrencyPaymentColumns(), p.currency, currency),
                           S("ID_VPAY"), S("PAY_VALUTE")),
                   currency);
    return true;
}

void DeclarationWriter::writeControlSums(const QString& idGtd, const ControlSums& sums, StoredSums stored) {
    static const QString keep =
        S("UPDATE GTD SET GBSUM = :GBSUM, G47SUM = :G47SUM WHERE ID_GTD = :ID_GTD AND GBSUM = 0 AND G47SUM = 0");
    static const QString replace = S("UPDATE GTD SET GBSUM = :GBSUM, G47SUM = :G47SUM WHERE ID_GTD = :ID_GTD");
    // With Keep, a row whose GBSUM or G47SUM is already non-zero is not matched, so its sums stay.
    // With Replace, both sums are overwritten whatever they hold.
    const auto touched =
        m_session.exec(stored == StoredSums::Keep ? keep : replace,
                       {{S("GBSUM"), Round2(sums.gbSum)}, {S("G47SUM"), Round2(sums.g47Sum)}, {S("ID_GTD"), idGtd}});
    // A zero count means either no such declaration or, under Keep, sums already present. The
    // extra query tells these apart, so only a missing declaration throws, and kept sums pass
    // silently.
    if (touched == 0 && m_session.query(S("SELECT 1 FROM GTD WHERE ID_GTD = :ID_GTD"), {{S("ID_GTD"), idGtd}}).isEmpty())
        throw LoadError(QStringLiteral("декларация не найдена"));
}

bool DeclarationWriter::ktsApplied(const QString& idGtd, const QString& mark) {
    // True when any GTD_KTS row links this declaration to the sheet mark. markKtsApplied inserts
    // exactly such a row.
    return !m_session
                .query(S("SELECT 1 FROM GTD_KTS WHERE ID_GTD = :ID_GTD AND NBLKTC1 = :NBLKTC1"),
                       {{S("ID_GTD"), idGtd}, {S("NBLKTC1"), mark}})
                .isEmpty();
}

std::optional<KtsGoodsBefore> DeclarationWriter::ktsGoods(const QString& idGtd, qint64 number) {
    const auto found = m_session.query(S("SELECT T_STATCOST, T_CUSTCOST, T_NETTO, T_TAMPROC, T_TAMPROC_U, T_IMPPOSHL_U, "
                                         "T_AKCIZ_U, T_NDS_U, T_TNVED FROM GTD_TOV WHERE ID_GTD = :ID_GTD AND ID_TOV = :ID_TOV"),
                                       {{S("ID_GTD"), idGtd}, {S("ID_TOV"), number}});
    if (found.isEmpty()) return std::nullopt;
    // Costs and netto are kept as the raw database values, null included, so writeKtsGoods can
    // write them back unchanged.
    KtsGoodsBefore g{found.value(0, 0), found.value(0, 1), found.value(0, 2), {}, found.value(0, 8).toString()};
    static const char* const kept[] = {"T_TAMPROC", "T_TAMPROC_U", "T_IMPPOSHL_U", "T_AKCIZ_U", "T_NDS_U"};
    // Result columns 3 to 7 line up with the five names in `kept`. A null column is left out of
    // the map rather than stored as zero.
    for (int i = 0; i < 5; ++i)
        if (!found.value(0, 3 + i).isNull()) g.kept[S(kept[i])] = found.value(0, 3 + i).toDecimal();
    return g;
}

void DeclarationWriter::writeKtsGoods(const QString& idGtd, const KtsGoods& g) {
    static const char* const written[] = {"T_TAMPROC",   "T_IMPPOSHL",   "T_AKCIZ",   "T_NDS",    "T_DOP3",
                                           "T_TAMPROC_U", "T_IMPPOSHL_U", "T_AKCIZ_U", "T_NDS_U"};
    static const char* const emptied[] = {"T_SPECPOSHL", "T_PENI",       "T_DOPLATA", "T_OTSR",
                                          "U_T_TAMPROC", "U_T_IMPPOSHL", "U_T_AKCIZ", "U_T_NDS"};
    // The statement is assembled once. Every `written` column is bound, so a payment missing from
    // g.payments is set to null. Every `emptied` column is set to NULL in the text itself.
    static const QString sql = [] {
        QString sets = S("T_STATCOST = :T_STATCOST, T_CUSTCOST = :T_CUSTCOST, T_NETTO = :T_NETTO");
        for (const char* f : written) sets += S(", ") + S(f) + S(" = :") + S(f);
        for (const char* f : emptied) sets += S(", ") + S(f) + S(" = NULL");
        return S("UPDATE GTD_TOV SET ") + sets + S(" WHERE ID_GTD = :ID_GTD AND ID_TOV = :ID_TOV");
    }();
    orv::fb::Params p{{S("ID_GTD"), idGtd},
                      {S("ID_TOV"), g.number},
                      {S("T_STATCOST"), g.statCost},
                      {S("T_CUSTCOST"), g.custCost},
                      {S("T_NETTO"), g.netto}};
    // Flags pass through storedAmount and go in as whole numbers, while amounts are rounded as in
    // an insert.
    for (const char* f : written) p.append({S(f), storedAmount(g.payments, S(f))});
    m_session.exec(sql, p);
}

void DeclarationWriter::markKtsApplied(const QString& idGtd, const QString& mark) {
    // Running this twice for one sheet adds a second row. Callers check ktsApplied first.
    m_session.exec(S("INSERT INTO GTD_KTS (ID_GTD, NBLKTC1) VALUES (:ID_GTD, :NBLKTC1)"),
                   {{S("ID_GTD"), idGtd}, {S("NBLKTC1"), mark}});
}

} // namespace orv::load
