/*
 * Writes loaded declarations into the main database through a LoadSession: the client
 * organisation, its contract, a card, the GTD header, the box-B payment rows, the goods, control
 * sums and customs value adjustments. In write, one lookUpClient query gives the client, its
 * contract and whether the number is stored. A group's ClientMemo may reuse that answer. Then
 * client, contract, card, writeNew and writeRows run in that order, each needing the key the step
 * before returns. writeOlderLayout takes the same steps by the older matching rules and announces
 * each one. ReplaceQuestion, ClientMemo and StoredAhead carry answers across a batch.
 */
#include "import/framework/DeclarationStore.h"

#include "app/dm/LoadSession.h"
#include "app/helpers/Amounts.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/GroupedBatch.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadInterfaces.h"
#include "platform/fb/Error.h"

namespace orv::load {

namespace {

// An empty text is bound as null, so such a column stores null rather than an empty string.
orv::fb::Value textOrNull(const QString& text) {
    return text.isEmpty() ? orv::fb::Value() : orv::fb::Value(text);
}
// An invalid date is bound as null.
orv::fb::Value dateOrNull(const QDate& date) {
    return date.isValid() ? orv::fb::Value(date) : orv::fb::Value();
}
// An absent value is bound as null.
orv::fb::Value decimalOrNull(const std::optional<orv::Decimal>& v) {
    return v ? orv::fb::Value(*v) : orv::fb::Value();
}

// An amount of a row as it is stored: amounts to two decimals, the own-method flags (names
// ending in "_U") as whole numbers, null when the row has none.
orv::fb::Value storedAmount(const AmountRow& row, const QString& column) {
    // A column missing from the row yields a default Value, which binds as null.
    const auto it = row.constFind(column);
    if (it == row.constEnd()) return {};
    // Flags whose names end in "_U" are stored as the int of truncated(); every other amount goes
    // through Round2.
    if (column.endsWith(QLatin1String("_U"))) return orv::fb::Value(int(it->truncated()));
    return orv::fb::Value(Round2(*it));
}

// `params` gets the amounts of `amounts` in the order of `amountColumns`.
void appendAmounts(orv::fb::Params& params, const QStringList& amountColumns, const AmountRow& amounts) {
    // There is one parameter for every amount column, null where the row has no amount, so every
    // placeholder that insertOf made for these columns gets a value.
    params.reserve(params.size() + amountColumns.size());
    for (const QString& c : amountColumns)
        params.append({c, storedAmount(amounts, c)});
}

// "INSERT INTO table (a, b, ...) VALUES (:a, :b, ...)" over the fixed columns and the amount
// columns (the callers build it once and keep it).
QString insertOf(const QString& table, const QStringList& columns, const QStringList& amountColumns) {
    // For table "T", columns {A} and amounts {B} this gives "INSERT INTO T (A, B) VALUES (:A,
    // :B)".
    QStringList all = columns;
    all << amountColumns;
    QStringList marks;
    for (const QString& c : all)
        marks << QLatin1Char(':') + c;
    return S("INSERT INTO ") + table + S(" (") + all.join(S(", ")) + S(") VALUES (") + marks.join(S(", ")) +
           S(")");
}

// The look-ups of an organisation or a contract by a column of its own order their few rows by
// key as "ORDER BY <key> + 0": sorted once found through the column's index, where an order by the
// bare key walks the whole primary key index in key order up to the first row that matches (a
// thousand pages for a recent client's contract on a large database).

// An INN as the client look-ups bind it: a null or empty one is null, so that it never matches.
orv::fb::Value innOrNull(const QVariant& inn) {
    // A QVariant holding an empty string counts as no INN, just like a null one.
    return inn.isNull() || inn.toString().isEmpty() ? orv::fb::Value() : orv::fb::Value(inn.toString());
}

} // namespace

// The statement is built once. The declarant's name and document fields are bound as they are,
// empty strings included. Only the attorney number and date, the act and the kind become null when
// they are empty.
void DeclarationStore::writeHeader(const DeclarationHeader& h) {
    const Declarant& d = h.declarant;
    static const QString sql =
        S("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE, DECL_FIO, DECL_I, DECL_O, "
          "DECL_DUL_SER, DECL_DUL_NUM, DECL_ATT_NUM, DECL_ATT_DAT, AKT_NUM, AKT_DAT, TPO, GBSUM, "
          "G47SUM) VALUES (:ID_GTD, :ID_UCHCARD, :GTD_DATE, :GTD_TYPE, :DECL_FIO, :DECL_I, :DECL_O, "
          ":DECL_DUL_SER, :DECL_DUL_NUM, :DECL_ATT_NUM, :DECL_ATT_DAT, :AKT_NUM, :AKT_DAT, :TPO, "
          ":GBSUM, :G47SUM)");
    // GBSUM and G47SUM are 0 unless writeNew copied known sums into the header, so a later
    // writeControlSums with Keep can still fill them.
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

// The fixed columns come first and the box-47 amounts after them. Both the statement and the
// parameters take the amount columns from GoodsPaymentColumns, so each placeholder is bound.
void DeclarationStore::writeGoods(const QString& idGtd, const DeclarationGoods& g) {
    orv::fb::Params params{{S("ID_GTD"), idGtd},
                           {S("ID_TOV"), g.number},
                           {S("NAME_TOV"), g.name},
                           {S("T_TNVED"), g.tnved},
                           {S("T_STATCOST"), decimalOrNull(g.statCost)},
                           {S("T_CUSTCOST"), decimalOrNull(g.custCost)},
                           {S("T_NETTO"), decimalOrNull(g.netto)},
                           {S("T_TRANSPORT"), g.transport}};
    // The statement is built once, at the first call, and reused for every goods row after.
    static const QString sql = insertOf(S("GTD_TOV"),
                                        {S("ID_GTD"), S("ID_TOV"), S("NAME_TOV"), S("T_TNVED"),
                                         S("T_STATCOST"), S("T_CUSTCOST"), S("T_NETTO"), S("T_TRANSPORT")},
                                        GoodsPaymentColumns());
    appendAmounts(params, GoodsPaymentColumns(), g.payments);
    m_session.exec(sql, params);
}

// Returns whether a currency row was written as well as the rouble row.
bool DeclarationStore::writePayments(const QString& idGtd, const BoxBPayments& p) {
    writePaymentRow(PaymentRow::Rouble, idGtd, p.whoPaid, p.pp, p.rouble);
    // Only a transfer application pays a currency row: without one it is not kept.
    if (p.zp.number.isEmpty()) return false;
    writePaymentRow(PaymentRow::Currency, idGtd, p.whoPaid, p.zp, p.currency);
    return true;
}

// With Keep, the sums are set only on a row whose two sums are still 0; with Replace they are
// always set.
void DeclarationStore::writeControlSums(const QString& idGtd, const ControlSums& sums, StoredSums stored) {
    static const QString keep = S("UPDATE GTD SET GBSUM = :GBSUM, G47SUM = :G47SUM WHERE ID_GTD = :ID_GTD "
                                  "AND GBSUM = 0 AND G47SUM = 0");
    static const QString replace =
        S("UPDATE GTD SET GBSUM = :GBSUM, G47SUM = :G47SUM WHERE ID_GTD = :ID_GTD");
    const auto touched = m_session.exec(
        stored == StoredSums::Keep ? keep : replace,
        {{S("GBSUM"), Round2(sums.gbSum)}, {S("G47SUM"), Round2(sums.g47Sum)}, {S("ID_GTD"), idGtd}});
    // Touching no row is ambiguous: the row may be missing, or Keep may have met sums already set.
    // Example: Keep on a row with GBSUM 150 touches 0 rows, the select finds the row, and nothing
    // is thrown.
    if (touched == 0 &&
        m_session.query(S("SELECT 1 FROM GTD WHERE ID_GTD = :ID_GTD"), {{S("ID_GTD"), idGtd}}).isEmpty())
        throw LoadError(QStringLiteral("декларация не найдена"));
}

// True when GTD_KTS already records this sheet for the declaration; applyKts checks this first.
bool DeclarationStore::ktsApplied(const QString& idGtd, const QString& mark) {
    return !m_session
                .query(S("SELECT 1 FROM GTD_KTS WHERE ID_GTD = :ID_GTD AND NBLKTC1 = :NBLKTC1"),
                       {{S("ID_GTD"), idGtd}, {S("NBLKTC1"), mark}})
                .isEmpty();
}

std::optional<KtsGoodsBefore> DeclarationStore::ktsGoods(const QString& idGtd, qint64 number) {
    const auto found = m_session.query(
        S("SELECT T_STATCOST, T_CUSTCOST, T_NETTO, T_TAMPROC, T_TAMPROC_U, T_IMPPOSHL_U, "
          "T_AKCIZ_U, T_NDS_U, T_TNVED FROM GTD_TOV WHERE ID_GTD = :ID_GTD AND ID_TOV = :ID_TOV"),
        {{S("ID_GTD"), idGtd}, {S("ID_TOV"), number}});
    // A missing goods row gives nullopt; LocateKtsGoods and refillKts each turn that into their
    // own error.
    if (found.isEmpty()) return std::nullopt;
    // Costs are taken from columns 0 to 2 and the TNVED code from column 8; the kept map is filled
    // below.
    KtsGoodsBefore g{
        found.value(0, 0), found.value(0, 1), found.value(0, 2), {}, found.value(0, 8).toString()};
    static const char* const kept[] = {"T_TAMPROC", "T_TAMPROC_U", "T_IMPPOSHL_U", "T_AKCIZ_U", "T_NDS_U"};
    // Column 3+i holds kept[i]. A null column is left out of the map, so it stays null when
    // writeKtsGoods writes it back.
    for (int i = 0; i < 5; ++i)
        if (!found.value(0, 3 + i).isNull()) g.kept[S(kept[i])] = found.value(0, 3 + i).toDecimal();
    return g;
}

void DeclarationStore::writeKtsGoods(const QString& idGtd, const KtsGoods& g) {
    static const char* const written[] = {"T_TAMPROC",   "T_IMPPOSHL",   "T_AKCIZ",   "T_NDS",  "T_DOP3",
                                          "T_TAMPROC_U", "T_IMPPOSHL_U", "T_AKCIZ_U", "T_NDS_U"};
    static const char* const emptied[] = {"T_SPECPOSHL", "T_PENI",       "T_DOPLATA", "T_OTSR",
                                          "U_T_TAMPROC", "U_T_IMPPOSHL", "U_T_AKCIZ", "U_T_NDS"};
    // The statement is built once. The written columns are bound from the row's payments. The
    // emptied columns are always set to NULL, so a value in them does not survive an adjustment.
    static const QString sql = [] {
        QString sets = S("T_STATCOST = :T_STATCOST, T_CUSTCOST = :T_CUSTCOST, T_NETTO = :T_NETTO");
        for (const char* f : written)
            sets += S(", ") + S(f) + S(" = :") + S(f);
        for (const char* f : emptied)
            sets += S(", ") + S(f) + S(" = NULL");
        return S("UPDATE GTD_TOV SET ") + sets + S(" WHERE ID_GTD = :ID_GTD AND ID_TOV = :ID_TOV");
    }();
    orv::fb::Params p{{S("ID_GTD"), idGtd},
                      {S("ID_TOV"), g.number},
                      {S("T_STATCOST"), g.statCost},
                      {S("T_CUSTCOST"), g.custCost},
                      {S("T_NETTO"), g.netto}};
    // A written column that g.payments does not hold is bound as null.
    for (const char* f : written)
        p.append({S(f), storedAmount(g.payments, S(f))});
    m_session.exec(sql, p);
}

// Once the sheet is recorded, ktsApplied refuses it on any later load.
void DeclarationStore::markKtsApplied(const QString& idGtd, const QString& mark) {
    m_session.exec(S("INSERT INTO GTD_KTS (ID_GTD, NBLKTC1) VALUES (:ID_GTD, :NBLKTC1)"),
                   {{S("ID_GTD"), idGtd}, {S("NBLKTC1"), mark}});
}

std::optional<OrganizationRow> DeclarationStore::findOrganizationByInn(const QVariant& inn) {
    const orv::fb::Value bound = innOrNull(inn);
    // With no INN there is no query at all; the caller then adds or matches by other means.
    if (bound.isNull()) return std::nullopt;
    const auto r = m_session.query(
        QStringLiteral("SELECT ID_Organiz, NAME_ORGANIZ, ADR_ORGANIZ FROM Organiz WHERE Inn = :Inn "
                       "ORDER BY ID_Organiz + 0"),
        {{QStringLiteral("Inn"), bound}});
    // When several organisations share the INN, the first row, the one with the lowest key, is
    // taken.
    if (r.isEmpty()) return std::nullopt;
    return OrganizationRow{r.value(0, 0).toInt(), r.value(0, 1).toString(), r.value(0, 2).toString()};
}

ClientLookup DeclarationStore::lookUpClient(const QVariant& inn, const QString& contractNumber,
                                            const QString& idGtd) {
    // Selecting from RDB$DATABASE with left joins always returns exactly one row. The organisation
    // and contract columns are null when not found, and the count says whether the number is
    // already stored.
    const auto r = m_session.query(
        QStringLiteral(
            "SELECT O.ID_ORGANIZ, O.NAME_ORGANIZ, O.ADR_ORGANIZ, "
            "C.ID_DOG, C.DOG_DATE, "
            "(SELECT COUNT(*) FROM GTD G WHERE G.ID_GTD = :ID_GTD) "
            "FROM RDB$DATABASE LEFT JOIN (SELECT FIRST 1 ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ FROM ORGANIZ "
            "WHERE INN = :INN ORDER BY ID_ORGANIZ + 0) O ON 1 = 1 "
            "LEFT JOIN DOGOVOR C ON C.ID_DOG = (SELECT FIRST 1 D.ID_DOG FROM DOGOVOR D "
            "WHERE D.ID_ORGANIZ = O.ID_ORGANIZ AND D.NUM_DOG = :NUM_DOG ORDER BY D.ID_DOG + 0)"),
        {{QStringLiteral("NUM_DOG"),
          contractNumber.isEmpty() ? orv::fb::Value() : orv::fb::Value(contractNumber)},
         {QStringLiteral("ID_GTD"), idGtd},
         {QStringLiteral("INN"), innOrNull(inn)}});
    ClientLookup found;
    if (r.isEmpty()) return found;
    if (!r.value(0, 0).isNull())
        found.organization =
            OrganizationRow{r.value(0, 0).toInt(), r.value(0, 1).toString(), r.value(0, 2).toString()};
    // A contract is taken only when an organisation was found; the join already ties the contract
    // to that organisation.
    if (found.organization && !r.value(0, 3).isNull()) {
        found.contract = r.value(0, 3).toInt();
        // contract() uses this to skip the date update when the stored contract already has a
        // date.
        found.contractDateMissing = r.value(0, 4).isNull();
    }
    // This is filled even when no organisation matched, since the count does not depend on the
    // joins.
    found.declarationExists = r.value(0, 5).toInt() > 0;
    return found;
}

int DeclarationStore::insertOrganization(const QString& name, const QVariant& address, const QVariant& inn,
                                         const std::optional<QString>& okpo) {
    // The key is drawn from GENERATE_ID under "ORGANIZATION" before the insert.
    const int id = m_session.generateId(QStringLiteral("ORGANIZATION"));
    orv::fb::Params params{{QStringLiteral("ID_Organiz"), id},
                           {QStringLiteral("Name_Organiz"), name},
                           {QStringLiteral("Adr_Organiz"), orv::fb::Value::fromVariant(address)},
                           {QStringLiteral("Inn"), orv::fb::Value::fromVariant(inn)}};
    // OKPO is listed only when it was read, so without one the column is left to its default
    // rather than bound as null.
    if (okpo) {
        params.append({QStringLiteral("Okpo"), *okpo});
        m_session.exec(
            QStringLiteral("INSERT INTO V_ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ, INN, OKPO) VALUES "
                           "(:ID_Organiz, :Name_Organiz, :Adr_Organiz, :Inn, :Okpo)"),
            params);
    } else {
        m_session.exec(
            QStringLiteral("INSERT INTO V_ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ, INN) VALUES "
                           "(:ID_Organiz, :Name_Organiz, :Adr_Organiz, :Inn)"),
            params);
    }
    return id;
}

// Draws a fresh contract number from the database procedure for the brokerage's licence.
QString DeclarationStore::generateContractNumber(const QString& license) {
    return m_session
        .scalar(QStringLiteral("SELECT GENERATED_ID FROM GENERATE_ID_DOGOVOR(:TB_License)"),
                {{QStringLiteral("TB_License"), license}})
        .toString();
}

std::optional<int> DeclarationStore::findContract(int idOrganiz, const QString& number) {
    const auto r = m_session.query(
        QStringLiteral("SELECT ID_Dog FROM DOGOVOR WHERE ID_Organiz = :ID_Organiz AND Num_Dog = :Num_Dog "
                       "ORDER BY ID_Dog + 0"),
        {{QStringLiteral("ID_Organiz"), idOrganiz}, {QStringLiteral("Num_Dog"), number}});
    // For that organisation and number, the lowest key is returned; nullopt means a contract has
    // to be inserted.
    if (r.isEmpty()) return std::nullopt;
    return r.value(0, 0).toInt();
}

int DeclarationStore::insertContract(int idOrganiz, const QString& number, const QDate& date) {
    const int id = m_session.generateId(QStringLiteral("DOGOVOR"));
    // State '02' is what contractInForce looks for, so a contract inserted here is taken as in
    // force by later loads without a number.
    m_session.exec(QStringLiteral("INSERT INTO DOGOVOR(ID_DOG, ID_ORGANIZ, NUM_DOG, DOG_DATE, STATE) VALUES "
                                  "(:ID_Dog, :ID_Organiz, :Num_Dog, :Dog_Date, '02')"),
                   {{QStringLiteral("ID_Dog"), id},
                    {QStringLiteral("ID_Organiz"), idOrganiz},
                    {QStringLiteral("Num_Dog"), number},
                    {QStringLiteral("Dog_Date"), date}});
    return id;
}

QString DeclarationStore::addCard(int idDog, const QDate& today) {
    // The card's date travels as a bound date, whatever the machine's date format.
    const orv::fb::Params params{{QStringLiteral("ID_Dog"), idDog}, {QStringLiteral("UchCard_Date"), today}};
    if (m_session.inTransaction()) {
        // In a load the number is drawn and the card inserted by one statement. The running
        // number comes straight from the cards' sequence, "<number>/<yy>" as GENERATE_ID_UCHCARD
        // makes it: the contract is checked by the card's foreign key. Only a number a card was
        // given by hand can be taken; then the procedure draws on, skipping the taken ones.
        static const QString direct =
            S("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, GRUZ_TO, UCHCARD_DATE) VALUES "
              "(GEN_ID(GEN_UCHCARD_NUM, 1) || '/' || :YY, :ID_Dog, 0, :UchCard_Date) RETURNING ID_UCHCARD");
        // Without a valid date no year can be formed, so the direct insert is skipped and the
        // procedure is used instead.
        if (today.isValid()) {
            orv::fb::Params withYear = params;
            withYear.append(
                {S("YY"), QString::number(today.year() % 100).rightJustified(2, QLatin1Char('0'))});
            try {
                return m_session.scalar(direct, withYear).toString();
            } catch (const orv::fb::Error& e) {
                // A unique violation means the drawn number is already taken by a hand-numbered
                // card, so control falls through to the procedure. Any other error propagates.
                if (e.category() != orv::fb::ErrorCategory::UniqueViolation) throw;
            }
        }
        return m_session
            .scalar(QStringLiteral(
                        "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, GRUZ_TO, UCHCARD_DATE) VALUES "
                        "((SELECT GENERATED_ID FROM GENERATE_ID_UCHCARD(:ID_Dog, :UchCard_Date, NULL)), "
                        ":ID_Dog, 0, :UchCard_Date) RETURNING ID_UCHCARD"),
                    params)
            .toString();
    }
    // Outside a transaction, the number is drawn first and the card is inserted by a second
    // statement.
    const QString id =
        m_session
            .scalar(QStringLiteral("SELECT GENERATED_ID FROM GENERATE_ID_UCHCARD(:ID_DOG, :DAT, :OLD_GEN)"),
                    {{QStringLiteral("ID_DOG"), idDog},
                     {QStringLiteral("DAT"), today},
                     {QStringLiteral("OLD_GEN"), orv::fb::Value()}})
            .toString();
    m_session.exec(QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, GRUZ_TO, UCHCARD_DATE) VALUES "
                                  "(:ID_Uchcard, :ID_Dog, 0, :UchCard_Date)"),
                   {{QStringLiteral("ID_Uchcard"), id},
                    {QStringLiteral("ID_Dog"), idDog},
                    {QStringLiteral("UchCard_Date"), today}});
    return id;
}

std::optional<DeclarationCard> DeclarationStore::cardOfDeclaration(const QString& idGtd) {
    const auto r =
        m_session.query(QStringLiteral("SELECT G.ID_UCHCARD, U.ID_DOG FROM GTD G LEFT JOIN UCHCARD U ON "
                                       "U.ID_UCHCARD = G.ID_UCHCARD WHERE G.ID_GTD = :ID_GTD"),
                        {{QStringLiteral("ID_GTD"), idGtd}});
    // nullopt when the declaration is missing or has no card.
    if (r.isEmpty() || r.value(0, 0).isNull()) return std::nullopt;
    DeclarationCard card{r.value(0, 0).toString(), std::nullopt};
    // The contract key stays empty when the card row itself is missing, since the join is a left
    // join.
    if (!r.value(0, 1).isNull()) card.idDog = r.value(0, 1).toInt();
    return card;
}

QString DeclarationStore::cardForReplacement(const std::optional<DeclarationCard>& former, int idDog,
                                             const QDate& today) {
    // The former card is reused only when it belongs to the same contract; otherwise a new card is
    // drawn.
    if (former && former->idDog == idDog) return former->idUchCard;
    return addCard(idDog, today);
}

void DeclarationStore::deleteReplacedDeclaration(const QString& idGtd,
                                                 const std::optional<DeclarationCard>& former,
                                                 const QString& newCard) {
    // Any failure of the delete is reported under one message, and the engine's own text is
    // dropped.
    try {
        m_session.exec(QStringLiteral("DELETE FROM GTD WHERE ID_GTD = :ID_GTD"),
                       {{QStringLiteral("ID_GTD"), idGtd}});
    } catch (const std::exception&) {
        throw LoadError(QStringLiteral("Ошибка при удалении декларации."));
    }
    // The former card is removed only when the replacement moved to a different card and no table
    // still refers to the former one.
    if (former && former->idUchCard != newCard) removeEmptyCard(former->idUchCard);
}

bool DeclarationStore::removeEmptyCard(const QString& idUchCard) {
    // Returns true only when the card was deleted, that is when none of the listed tables has a
    // row on it.
    return m_session.exec(
               QStringLiteral(
                   "DELETE FROM UCHCARD U WHERE U.ID_UCHCARD = :ID_UCHCARD "
                   "AND NOT EXISTS (SELECT 1 FROM GTD X WHERE X.ID_UCHCARD = U.ID_UCHCARD) "
                   "AND NOT EXISTS (SELECT 1 FROM TOV_UCHCARD X WHERE X.ID_UCHCARD = U.ID_UCHCARD) "
                   "AND NOT EXISTS (SELECT 1 FROM DOCS_UCHCARD X WHERE X.ID_UCHCARD = U.ID_UCHCARD) "
                   "AND NOT EXISTS (SELECT 1 FROM TOV_SKLAD X WHERE X.ID_UCHCARD = U.ID_UCHCARD) "
                   "AND NOT EXISTS (SELECT 1 FROM UCHCARD_TRANS X WHERE X.ID_UCHCARD = U.ID_UCHCARD) "
                   "AND NOT EXISTS (SELECT 1 FROM UCHCARD_USL X WHERE X.ID_UCHCARD = U.ID_UCHCARD) "
                   "AND NOT EXISTS (SELECT 1 FROM UCHCARD_CODES X WHERE X.ID_UCHCARD = U.ID_UCHCARD) "
                   "AND NOT EXISTS (SELECT 1 FROM COMISSION X WHERE X.ID_UCHCARD = U.ID_UCHCARD)"),
               {{QStringLiteral("ID_UCHCARD"), idUchCard}}) > 0;
}

void DeclarationStore::setAct(const QString& idGtd, const QString& number, const std::optional<QDate>& date) {
    static const QString withDate =
        S("UPDATE GTD SET AKT_NUM = :AKT_NUM, AKT_DAT = :AKT_DAT WHERE ID_GTD = :ID_GTD");
    static const QString withoutDate = S("UPDATE GTD SET AKT_NUM = :AKT_NUM WHERE ID_GTD = :ID_GTD");
    orv::fb::Params params{{S("AKT_NUM"), number}, {S("ID_GTD"), idGtd}};
    // Without a date, AKT_DAT is left as it is stored; with one, both columns are set.
    if (date) params.append({S("AKT_DAT"), *date});
    m_session.exec(date ? withDate : withoutDate, params);
}

// ---- the replace question ----

bool ReplaceQuestion::ask(const QString& number) {
    // Once "Yes to all" or "No to all" has been answered, or when there is no LoadQuestions,
    // nothing is asked any more. Example: "No" gives false for this number only, "No to all" gives
    // false from now on, and "Yes to all" gives true from now on.
    if (!m_yesToAll && !m_noToAll && m_questions) {
        using Answer = LoadQuestions::Answer;
        const Answer a = m_questions->askReplace(QStringLiteral("Декларация ") + number +
                                                 QStringLiteral(" уже существует, заменить?"));
        if (a == Answer::YesToAll) m_yesToAll = true;
        if (a == Answer::NoToAll) m_noToAll = true;
        if (a == Answer::Yes) return true;
    }
    // Without a sticky answer this is false, so a plain "No" or an unasked question means not
    // replacing.
    return m_yesToAll;
}

// Clears the sticky answers, so the next ask() questions the user again.
void ReplaceQuestion::reset() {
    m_yesToAll = false;
    m_noToAll = false;
}

// ---- a whole declaration ----

const ClientLookup* ClientMemo::find(const QString& inn, const QString& contractNumber) const {
    const auto it = m_found.constFind({inn, contractNumber});
    // The pointer points into the hash and is valid only until the next keep or forget.
    return it == m_found.cend() ? nullptr : &*it;
}

void ClientMemo::keep(const QString& inn, const QString& contractNumber, const ClientLookup& found) {
    ClientLookup kept = found;
    // Whether a declaration exists belongs to the declaration that looked it up, so it is not
    // reused for later ones.
    kept.declarationExists = false;
    m_found.insert({inn, contractNumber}, kept);
}

void ClientMemo::forget(const QString& inn, const QString& contractNumber) {
    m_found.remove({inn, contractNumber});
}

QString comparedForm(const QString& idGtd) {
    // Only trailing spaces are cut, so "A1  " and "A1" compare equal; leading and inner spaces
    // count.
    qsizetype n = idGtd.size();
    while (n > 0 && idGtd.at(n - 1) == QLatin1Char(' '))
        --n;
    return idGtd.left(n);
}

StoredAhead::StoredAhead(const QStringList& numbers) {
    QHash<QString, int> seen;
    for (const QString& n : numbers)
        ++seen[comparedForm(n)];
    for (const QString& n : numbers)
        if (const QString c = comparedForm(n); seen.value(c) == 1) m_numbers << c;
}

std::optional<bool> StoredAhead::stored(LoadSession& session, const QString& idGtd) {
    // The whole list is asked for at the first call and not before.
    if (!m_asked) ask(session);
    const auto it = m_answers.constFind(comparedForm(idGtd));
    // nullopt means "not asked ahead", either left out or in a chunk that failed; the caller then
    // has to look the number up itself.
    if (it == m_answers.cend()) return std::nullopt;
    return *it;
}

StoredNumbers storedNumbers(LoadSession& session, const QStringList& numbers) {
    // Every chunk binds all ten placeholders, so one statement text serves every query.
    constexpr int kChunk = 10;
    QString sql = S("SELECT ID_GTD FROM GTD WHERE ID_GTD IN (");
    for (int i = 0; i < kChunk; ++i)
        sql += (i ? S(", :N") : S(":N")) + QString::number(i);
    sql += S(")");
    StoredNumbers found;
    found.asked.reserve(numbers.size());
    for (qsizetype start = 0; start < numbers.size(); start += kChunk) {
        const QStringList chunk = numbers.mid(start, kChunk);
        // A short last chunk repeats its last number.
        orv::fb::Params params;
        // Example: 23 numbers give chunks of 10, 10 and 3; the last chunk binds N3 to N9 to its
        // third number as well.
        for (int i = 0; i < kChunk; ++i)
            params.append(
                {S("N") + QString::number(i), chunk.value(std::min<qsizetype>(i, chunk.size() - 1))});
        orv::fb::ResultSet rows;
        try {
            rows = session.query(sql, params);
        } catch (const orv::fb::Error& e) {
            // A number the statement cannot take (longer than the column) is asked again by its
            // own declaration; anything else (a lost connection) fails as any statement would.
            if (e.category() != orv::fb::ErrorCategory::TruncationOrOverflow &&
                e.category() != orv::fb::ErrorCategory::Conversion)
                throw;
            // The failed chunk's numbers stay out of `asked`, so stored() gives no answer for
            // them.
            continue;
        }
        for (const QString& n : chunk)
            found.asked.insert(n);
        for (int r = 0; r < rows.rowCount(); ++r)
            found.stored.insert(comparedForm(rows.value(r, 0).toString()));
    }
    return found;
}

void StoredAhead::ask(LoadSession& session) {
    // The flag is set before the query, so a throw there is not retried and later calls get no
    // answers.
    m_asked = true;
    const StoredNumbers found = storedNumbers(session, m_numbers);
    m_answers.reserve(found.asked.size());
    for (const QString& n : found.asked)
        m_answers.insert(n, found.stored.contains(n));
    // The list is no longer needed once its answers are kept.
    m_numbers.clear();
}

bool DeclarationStore::declarationStored(const QString& idGtd) {
    return m_session.scalar(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :ID_GTD"), {{S("ID_GTD"), idGtd}})
               .toInt() > 0;
}

StoredDeclaration DeclarationStore::write(const Declaration& d, const StoreContext& ctx) {
    // Client, contract and whether the number is taken, in one look-up; in a group, a client and
    // contract it found before and left as they were are taken as found then.
    const QVariant inn = d.client.inn ? QVariant(*d.client.inn) : QVariant();
    const QString innText = d.client.inn.value_or(QString());
    // The memo is keyed by INN and contract number, so it is used only in a group and only when
    // both are present.
    ClientMemo* memo =
        ctx.group && !innText.isEmpty() && !d.contract.number.isEmpty() ? &ctx.group->clients() : nullptr;
    ClientLookup found;
    bool answeredAhead = false;
    if (const ClientLookup* kept = memo ? memo->find(innText, d.contract.number) : nullptr) {
        found = *kept;
        // An answer given ahead may be out of date by the time the row is written; the failure
        // path below handles that.
        answeredAhead = ctx.stored.has_value();
        // Without an answer ahead, the reused look-up still needs the number checked for this
        // declaration.
        found.declarationExists = ctx.stored ? *ctx.stored : declarationStored(d.number);
    } else {
        found = lookUpClient(inn, d.contract.number, d.number);
    }
    StoredDeclaration stored;
    // The client must be known before the contract, and the contract before the card, since each
    // needs the key returned before it.
    stored.idOrganiz = client(d, found, ctx);
    stored.idDog = contract(d, found, stored.idOrganiz, ctx);
    if (memo) {
        // Kept while neither the client nor its contract is changed by a declaration.
        const DeclarationClient& c = d.client;
        // The client counts as unchanged when it was found and a refresh would not alter its name
        // or address.
        const bool clientAsFound =
            found.organization &&
            (!c.refreshStored || (found.organization->name == c.name &&
                                  found.organization->address == c.address.value_or(QString())));
        // The contract counts as unchanged when it was found and no missing date is filled in for
        // it.
        const bool contractAsFound =
            found.contract &&
            !(d.contract.fillMissingDate && d.contract.date.isValid() && found.contractDateMissing);
        // An entry changed by this declaration is dropped, so the next declaration looks the
        // client up again.
        if (clientAsFound && contractAsFound)
            memo->keep(innText, d.contract.number, found);
        else
            memo->forget(innText, d.contract.number);
    }

    DeclarationHeader header = d.header;
    // With FromDirectory, this may read the declarants' directory or add a row to it before the
    // header is written.
    completeDeclarant(header);
    // When the number is stored, card() may ask whether to replace it and then delete the old
    // declaration.
    stored.idUchCard = card(d, found, stored.idDog, ctx);
    if (answeredAhead && !found.declarationExists) {
        // Another workstation may have stored the number since the batch asked: its key taken is
        // then the question whether to replace it, as when the number is found stored. The card
        // drawn for the new row goes, left with nothing on it.
        try {
            // EngineError lets the unique violation reach the catch below as an engine error
            // rather than as a LoadError.
            writeNew(d, header, stored.idUchCard, TakenNumber::EngineError);
        } catch (const orv::fb::Error& e) {
            if (e.category() != orv::fb::ErrorCategory::UniqueViolation) throw;
            // Deletes the card that was just drawn for the new row.
            m_session.exec(S("DELETE FROM UCHCARD WHERE ID_UCHCARD = :ID_UCHCARD"),
                           {{S("ID_UCHCARD"), stored.idUchCard}});
            found.declarationExists = true;
            // With the declaration now known to exist, card() asks whether to replace it. After a
            // "No" it draws a new card, and writeNew then fails with "ГТД с таким номером уже
            // существует".
            stored.idUchCard = card(d, found, stored.idDog, ctx);
            writeNew(d, header, stored.idUchCard, TakenNumber::LoadError);
        }
    } else {
        writeNew(d, header, stored.idUchCard, TakenNumber::LoadError);
    }
    // Box B and the goods are written only once the header row exists.
    writeRows(d, ctx, {});
    return stored;
}

// Writes the rows of a declaration whose header already exists, then its control sums under the
// given rule.
void DeclarationStore::writeBody(const Declaration& d, const StoreContext& ctx, StoredSums stored) {
    writeRows(d, ctx, {});
    if (!d.sums) return;
    try {
        writeControlSums(d.number, *d.sums, stored);
    } catch (const std::exception& e) {
        // A failure to write the sums becomes a line in the message list, so the declaration still
        // loads.
        sumsNotWritten(d, MessageOf(e), ctx);
    }
}

void DeclarationStore::sumsNotWritten(const Declaration& d, const QString& why, const StoreContext& ctx) {
    // Without a message list the failure is dropped.
    if (!ctx.messages) return;
    *ctx.messages << QStringLiteral("ГТД № ") + d.number +
                         QStringLiteral(
                             ": не записаны контрольные суммы «Сумма по гр. В» и «Сумма по гр. 47» (") +
                         why + S(")");
}

int DeclarationStore::client(const Declaration& d, const ClientLookup& found, const StoreContext& ctx) {
    const DeclarationClient& c = d.client;
    const QVariant address = c.address ? QVariant(*c.address) : QVariant();
    // A client not found is added, and the notes made while reading it go to the message list.
    if (!found.organization) {
        if (ctx.messages) *ctx.messages << c.notesWhenAdded;
        return insertOrganization(c.name, address, c.inn ? QVariant(*c.inn) : QVariant(), c.okpo);
    }
    const OrganizationRow& o = *found.organization;
    // Without refreshStored, a found client keeps its stored name and address.
    if (c.refreshStored) {
        // Only the client the INN names is brought up to date, each change noted.
        const QString newAddress = c.address.value_or(QString());
        // Example: stored name "A", read name "B" gives three lines, the notice, " Было  : A" and
        // " Станет: B", followed by the update.
        if (o.name != c.name) {
            if (ctx.messages)
                *ctx.messages << QStringLiteral("ГТД № ") + d.number +
                                     QStringLiteral(" изменилось название организации")
                              << QStringLiteral(" Было  : ") + o.name << QStringLiteral(" Станет: ") + c.name;
            setOrganizationName(o.id, c.name);
        }
        if (o.address != newAddress) {
            if (ctx.messages)
                *ctx.messages << QStringLiteral("ГТД № ") + d.number +
                                     QStringLiteral(" изменился адрес организации")
                              << QStringLiteral(" Было  : ") + o.address
                              << QStringLiteral(" Станет: ") + newAddress;
            setOrganizationAddress(o.id, newAddress);
        }
    }
    return o.id;
}

int DeclarationStore::contract(const Declaration& d, const ClientLookup& found, int idOrganiz,
                               const StoreContext& ctx) {
    const DeclarationContract& c = d.contract;
    std::optional<int> idDog;
    QString number = c.number;
    bool dateMissing = true; // not known: the update below finds out
    // This holds only when client() returned the organisation the look-up found. A newly inserted
    // organisation has no contract to match, and an empty number was not looked up.
    if (!number.isEmpty() && found.organization && found.organization->id == idOrganiz) {
        // The look-up found the client and, when it has one, its contract of that number.
        idDog = found.contract;
        dateMissing = found.contractDateMissing;
    } else {
        // Without a number, the contract in force is preferred over drawing a new number.
        if (number.isEmpty() && c.takeInForce) {
            if (const auto inForce = contractInForce(idOrganiz)) return *inForce;
        }
        // A drawn number is still searched for, so an existing contract of that number is used
        // rather than inserted twice.
        if (number.isEmpty()) number = generateContractNumber(ctx.license);
        idDog = findContract(idOrganiz, number);
    }
    // A contract that is not found is inserted with the date that was read.
    if (!idDog) return insertContract(idOrganiz, number, c.date);
    // A contract found without a date takes the one read.
    if (c.fillMissingDate && c.date.isValid() && dateMissing)
        m_session.exec(
            S("UPDATE DOGOVOR SET DOG_DATE = :Dog_Date WHERE ID_DOG = :ID_DOG AND DOG_DATE IS NULL"),
            {{S("Dog_Date"), c.date}, {S("ID_DOG"), *idDog}});
    return *idDog;
}

QString DeclarationStore::card(const Declaration& d, const ClientLookup& found, int idDog,
                               const StoreContext& ctx) {
    // A replaced declaration's card is kept for its replacement of the same contract; one that
    // the replace leaves with nothing on it goes with the declaration.
    if (!found.declarationExists || !ctx.replace || !ctx.replace->ask(d.number))
        return addCard(idDog, ctx.today);
    const auto former = cardOfDeclaration(d.number);
    // This must run before the delete, because the delete is told which card the replacement
    // keeps.
    const QString idUchCard = cardForReplacement(former, idDog, ctx.today);
    deleteReplacedDeclaration(d.number, former, idUchCard);
    return idUchCard;
}

void DeclarationStore::setOrganizationName(int idOrganiz, const QString& name) {
    // The update goes through the V_ORGANIZ view, as the inserts of organisations do.
    m_session.exec(S("UPDATE V_ORGANIZ SET NAME_ORGANIZ = :Name_Organiz WHERE ID_ORGANIZ = :ID_Organiz"),
                   {{S("Name_Organiz"), name}, {S("ID_Organiz"), idOrganiz}});
}

void DeclarationStore::setOrganizationAddress(int idOrganiz, const QString& address) {
    m_session.exec(S("UPDATE V_ORGANIZ SET ADR_ORGANIZ = :Adr_Organiz WHERE ID_ORGANIZ = :ID_Organiz"),
                   {{S("Adr_Organiz"), address}, {S("ID_Organiz"), idOrganiz}});
}

// ---- customs value adjustments ----

bool DeclarationStore::applyKts(const QString& idGtd, const KtsAdjustment& kts) {
    // A sheet applied once is not applied again: its customs fee would be added a second time.
    if (ktsApplied(idGtd, kts.mark)) return false;
    // Any goods row that is missing stops the whole adjustment before the sheet is recorded.
    for (const KtsGoodsChange& change : kts.goods) {
        const KtsGoodsBefore found = LocateKtsGoods(idGtd, change.number);
        // Starts from the stored costs and kept columns. A given cost replaces the stored one, and
        // one not given keeps it.
        KtsGoods g{change.number, found.statCost, found.custCost, found.netto, found.kept};
        if (change.statCost) g.statCost = *change.statCost;
        if (change.custCost) g.custCost = *change.custCost;
        if (change.netto) g.netto = *change.netto;
        for (auto it = change.added.cbegin(); it != change.added.cend(); ++it) {
            // An own-method flag is set to the value given. Other amounts are added to the kept
            // one: kept T_TAMPROC 100 plus 50 gives 150. A written column that is neither kept nor
            // added becomes null.
            if (it.key().endsWith(QLatin1String("_U")))
                g.payments[it.key()] = it.value();
            else
                g.payments[it.key()] = g.payments.value(it.key()) + it.value();
        }
        writeKtsGoods(idGtd, g);
    }
    // The sheet is recorded only after all its goods are written; a throw before this leaves it
    // unrecorded.
    markKtsApplied(idGtd, kts.mark);
    return true;
}

KtsGoodsBefore DeclarationStore::LocateKtsGoods(const QString& idGtd, qint64 number) {
    const auto found = ktsGoods(idGtd, number);
    // The message names the declaration, not the goods row that was missing.
    if (!found)
        throw LoadError(QStringLiteral("ГТД №") + idGtd +
                        QStringLiteral(" (или товары по ней) не найдена в БД Ливорта..."));
    return *found;
}

// ---- the goods of a declaration, failures named by the goods (Мирдекс) ----

void DeclarationStore::writeGoodsOf(const Declaration& d) {
    for (const DeclarationGoods& g : d.goods) {
        // Without named failures, a row's error keeps the engine's text and is prefixed only by
        // its source record.
        if (!d.goodsFailureNamed) {
            // A row the store refuses is named by its source record when the reader gave it.
            try {
                writeGoods(d.number, g);
            } catch (const EGTDexception&) {
                throw;
            } catch (const std::exception& e) {
                // Without a source record, the original exception is rethrown as it is.
                if (g.source.isEmpty()) throw;
                throw LoadError(g.source + S(": ") + MessageOf(e));
            }
            continue;
        }
        try {
            writeGoods(d.number, g);
        } catch (const std::exception& e) {
            const QString place = g.source.isEmpty() ? QString() : g.source + S(": ");
            // Example: goods 3 with source S failing with message M gives "Ошибка загрузки товара
            // №3(S: M)".
            throw LoadError(QStringLiteral("Ошибка загрузки товара №") + QString::number(g.number) + S("(") +
                            place + MessageOf(e) + S(")"));
        }
    }
}

// ---- the older Мирдекс layout ----

StoredDeclaration DeclarationStore::writeOlderLayout(const Declaration& d, const StoreContext& ctx,
                                                     const std::function<void(OlderStep)>& step) {
    // The head takes the client, contract, card and header, then the rows follow through the same
    // writeRows that write uses.
    const StoredDeclaration stored = writeOlderHead(d, ctx, step);
    writeOlderRows(d, ctx, step);
    return stored;
}

void DeclarationStore::writeOlderRows(const Declaration& d, const StoreContext& ctx,
                                      const std::function<void(OlderStep)>& step) {
    writeRows(d, ctx, step);
}

StoredDeclaration DeclarationStore::writeOlderHead(const Declaration& d, const StoreContext& ctx,
                                                   const std::function<void(OlderStep)>& step) {
    // The step callback may be empty, in which case no step is announced.
    const auto begin = [&](OlderStep s) {
        if (step) step(s);
    };
    using Match = DeclarationClient::Match;
    const DeclarationClient& c = d.client;
    StoredDeclaration stored;

    begin(OlderStep::Client);
    std::optional<int> client;
    // With Match::None, `client` stays empty, so a new organisation is always inserted.
    if (c.match == Match::Inn) {
        if (const auto found = findOrganizationByInn(c.inn ? QVariant(*c.inn) : QVariant()))
            client = found->id;
    } else if (c.match == Match::Name) {
        client = findOrganizationByName(c.name);
    }
    // An organisation found by the older rules keeps its stored name and address; refreshStored is
    // not consulted here.
    stored.idOrganiz = client ? *client
                              : insertOrganization(c.name, c.address ? QVariant(*c.address) : QVariant(),
                                                   c.inn ? QVariant(*c.inn) : QVariant(), c.okpo);

    begin(OlderStep::Contract);
    std::optional<int> idDog;
    if (!d.contract.number.isEmpty()) {
        // A contract that is not found under its number is inserted with the date that was read.
        idDog = findContract(stored.idOrganiz, d.contract.number);
        if (!idDog) idDog = insertContract(stored.idOrganiz, d.contract.number, d.contract.date);
    } else {
        // Without a number, the contract in force is taken, or else one is inserted under a drawn
        // number and without a date.
        idDog = contractInForce(stored.idOrganiz);
        if (!idDog) idDog = insertContract(stored.idOrganiz, generateContractNumber(ctx.license), QDate());
    }
    stored.idDog = *idDog;

    begin(OlderStep::Card);
    // A new card is always drawn; this path never asks whether to replace a declaration.
    stored.idUchCard = addCard(stored.idDog, ctx.today);

    begin(OlderStep::Header);
    DeclarationHeader header = d.header;
    completeDeclarant(header);
    // With EngineError, a number already taken fails with the engine's own unique-key error.
    writeNew(d, header, stored.idUchCard, TakenNumber::EngineError);
    return stored;
}

std::optional<int> DeclarationStore::findOrganizationByName(const QString& name) {
    // The name must match exactly; of several organisations with that name, the lowest key is
    // taken.
    const auto r =
        m_session.query(S("SELECT ID_Organiz FROM Organiz WHERE Name_Organiz = :N_O ORDER BY ID_Organiz + 0"),
                        {{S("N_O"), name}});
    if (r.isEmpty()) return std::nullopt;
    return r.value(0, 0).toInt();
}

std::optional<int> DeclarationStore::contractInForce(int idOrganiz) {
    // Of several contracts in force, the one with the lowest key is taken.
    const auto r = m_session.query(
        S("SELECT ID_Dog FROM dogovor WHERE ID_Organiz = :ID_Organiz AND State = '02' ORDER BY ID_DOG + 0"),
        {{S("ID_Organiz"), idOrganiz}});
    if (r.isEmpty()) return std::nullopt;
    return r.value(0, 0).toInt();
}

void DeclarationStore::deleteGoods(const QString& idGtd, qint64 number) {
    // Removes a single goods row, found by declaration and goods number.
    m_session.exec(S("DELETE FROM GTD_TOV WHERE ID_GTD = :ID_GTD AND ID_TOV = :ID_TOV"),
                   {{S("ID_GTD"), idGtd}, {S("ID_TOV"), number}});
}

// ---- the older ULMEX layout: adjustments that refill their goods ----

void DeclarationStore::refillKts(const QString& idGtd, const KtsAdjustment& kts) {
    // Each goods row keeps its own-method flags; every other value and payment is emptied and
    // takes what the adjustment gives.
    for (const KtsGoodsChange& change : kts.goods) {
        const auto found = ktsGoods(idGtd, change.number);
        // A goods row that is missing stops the refill; rows already refilled before it stay as
        // written.
        if (!found) throw LoadError(QStringLiteral("Не найден товар для корректировки"));
        // The costs start empty, so a cost that is not given is written as null.
        KtsGoods g{change.number, {}, {}, {}, {}};
        if (change.statCost) g.statCost = *change.statCost;
        if (change.custCost) g.custCost = *change.custCost;
        if (change.netto) g.netto = *change.netto;
        // Only the own-method flags survive from the stored row; T_TAMPROC is not carried over.
        for (auto it = found->kept.cbegin(); it != found->kept.cend(); ++it)
            if (it.key().endsWith(QLatin1String("_U"))) g.payments[it.key()] = it.value();
        // A value given replaces the kept one and is not added to it; no sheet is recorded
        // afterwards.
        for (auto it = change.added.cbegin(); it != change.added.cend(); ++it)
            g.payments[it.key()] = it.value();
        writeKtsGoods(idGtd, g);
    }
}

// ---- the kind of a stored declaration ----

void DeclarationStore::setDeclarationKind(const QString& idGtd, const QString& kind) {
    // A null kind leaves TPO as stored; an empty but non-null string is written.
    if (kind.isNull()) return;
    m_session.exec(S("UPDATE GTD SET TPO = :TPO WHERE ID_GTD = :ID_GTD"),
                   {{S("TPO"), kind}, {S("ID_GTD"), idGtd}});
}

// ---- the steps both whole writes share ----

void DeclarationStore::completeDeclarant(DeclarationHeader& header) {
    // With AsRead, the declarant goes into the header just as it was read, and the directory is
    // neither searched nor added to.
    if (header.declarantRule == DeclarationHeader::DeclarantRule::FromDirectory)
        FindOrAddDeclarant(m_session, header.declarant);
}

// The header is taken by value, so setting its key, card and sums leaves the caller's copy
// unchanged.
void DeclarationStore::writeNew(const Declaration& d, DeclarationHeader header, const QString& idUchCard,
                                TakenNumber taken) {
    header.idGtd = d.number;
    header.idUchCard = idUchCard;
    // Without sums, GBSUM and G47SUM keep whatever the header holds, 0 unless the reader set them.
    if (d.sums) {
        // A new row: its sums are still 0, so they are set as it is written.
        header.gbSum = d.sums->gbSum;
        header.g47Sum = d.sums->g47Sum;
    }
    try {
        writeHeader(header);
    } catch (const orv::fb::Error& e) {
        // Only the declaration's key already taken means the number exists; any other failure
        // keeps its own message.
        if (taken == TakenNumber::LoadError && e.category() == orv::fb::ErrorCategory::UniqueViolation)
            throw LoadError(QStringLiteral("ГТД с таким номером уже существует"));
        throw;
    }
}

void DeclarationStore::writeRows(const Declaration& d, const StoreContext& ctx,
                                 const std::function<void(OlderStep)>& step) {
    // Each step is announced before its writes, so an error carries the phase it happened in.
    if (step) step(OlderStep::Payments);
    if (!d.boxBFailureCode) {
        writePayments(d.number, d.payments);
    } else {
        try {
            writePayments(d.number, d.payments);
        } catch (const std::exception& e) {
            // With a code, any failure in box B is rewrapped together with the engine's message
            // and the debug log.
            throw BoxBPaymentError(*d.boxBFailureCode, MessageOf(e), ctx.debugLog);
        }
    }
    if (step) step(OlderStep::Goods);
    writeGoodsOf(d);
    // A reason why the sums could not be worked out is noted only when there are no sums.
    if (!d.sums && !d.sumsError.isEmpty()) sumsNotWritten(d, d.sumsError, ctx);
}

// ---- box B ----

void DeclarationStore::writePaymentRow(PaymentRow row, const QString& idGtd, int whoPaid,
                                       const PaymentDocument& document, const AmountRow& amounts) {
    // The names of each row: its view, who pays and the paying document (a payment order for the
    // rouble row, a transfer application for the currency row). The view's insert trigger draws
    // the row's key from the sequence of its key string ("PAY_RUBLE", "PAY_VALUTE"), as
    // GENERATE_ID would, in the same statement.
    struct Names {
        const char *view, *whoPaid, *number, *date;
    };
    // Each row kind pairs its view with its who-paid column and the columns of its paying
    // document.
    static const Names rouble{"VIEW_PAY_RUB", "R_WHOPAID", "PP_NUMBER", "PP_DATE"};
    static const Names currency{"VIEW_PAY_VAL", "V_WHOPAID", "ZP_NUMBER", "ZP_DATE"};
    const bool isRouble = row == PaymentRow::Rouble;
    const Names& n = isRouble ? rouble : currency;
    // The amount columns chosen here must be the same list the row's statement was built from, so
    // that each placeholder gets its value.
    const QStringList& amountColumns = isRouble ? RoublePaymentColumns() : CurrencyPaymentColumns();
    const auto sqlOf = [](const Names& names, const QStringList& amountsOfRow) {
        return insertOf(S(names.view), {S("ID_GTD"), S(names.whoPaid), S(names.number), S(names.date)},
                        amountsOfRow);
    };
    // Both statements are built once, at the first call, whichever row is written first.
    static const QString roubleSql = sqlOf(rouble, RoublePaymentColumns());
    static const QString currencySql = sqlOf(currency, CurrencyPaymentColumns());
    orv::fb::Params params{{S("ID_GTD"), idGtd},
                           {S(n.whoPaid), whoPaid},
                           {S(n.number), textOrNull(document.number)},
                           {S(n.date), dateOrNull(document.date)}};
    appendAmounts(params, amountColumns, amounts);
    m_session.exec(isRouble ? roubleSql : currencySql, params);
}

} // namespace orv::load
