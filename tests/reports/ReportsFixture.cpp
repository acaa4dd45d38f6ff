/*
 * Sets up and fills the report tests' database. SetUp points the config folder at a temporary
 * directory, builds the settings store and a report session with a fixed period and clock, and
 * each add helper inserts one row through exec with named parameters. Keys come from nextKey,
 * which every keyed helper increments before use, so ids are unique within a test and never repeat
 * across tables. rows, texts and pageTexts turn datasets and generated pages into plain values for
 * comparison.
 */
#include "ReportsFixture.h"

#include <QFile>

namespace orv::reports::test {

void ReportsDb::SetUp() {
    // ASSERT_TRUE only returns from SetUp, so a failed temporary directory stops setup before
    // anything is built on its path.
    ASSERT_TRUE(dir.isValid());
    // The variable is set before the settings and session are constructed, so anything that reads
    // ORV_CONFIG_DIR while they are built sees the test's own folder.
    qputenv("ORV_CONFIG_DIR", QFile::encodeName(dir.path()));
    settings = std::make_unique<orv::SettingsIni>(dir.filePath(QStringLiteral("ORV.ini")));
    // The session keeps the settings passed by reference; session is declared after settings, so
    // it is destroyed first.
    session = std::make_unique<ReportSession>(att(), *settings);
    // The lambda reads periodBegin and periodEnd at call time, so a test's later setPeriod changes
    // the period the session gets.
    session->getDates = [this](QString& d1, QString& d2) {
        d1 = periodBegin;
        d2 = periodEnd;
    };
    // A fixed today and print time keep dates in reports the same on every run.
    session->today = [] { return QDate(2024, 5, 17); };
    session->printTime = [] { return QDateTime(QDate(2024, 5, 17), QTime(9, 30)); };
    // The default period is the first quarter of 2024; tests may override it with setPeriod.
    setPeriod(QStringLiteral("01.01.2024"), QStringLiteral("31.03.2024"));
}

int ReportsDb::addOrganiz(const QString& name) {
    // Pre-increment: the first key of a test is 1001.
    const int id = ++nextKey;
    exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (:ID, :NAME, :INN)"),
         {{"ID", id}, {"NAME", name}, {"INN", QString::number(7800000000LL + id)}});
    return id;
}

int ReportsDb::addDogovor(int idOrganiz, const QString& dogType) {
    const int id = ++nextKey;
    exec(QStringLiteral("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, DOG_TYPE, STATE) VALUES (:ID, "
                        ":ORG, :NUM, :T, '02')"),
         {{"ID", id}, {"ORG", idOrganiz}, {"NUM", QStringLiteral("Д-%1").arg(id)}, {"T", dogType}});
    return id;
}

QString ReportsDb::addCard(int idDog) {
    // The card id takes the next key plus a suffix, e.g. 1002 gives "1002/24"; every call makes a
    // new card.
    const QString id = QStringLiteral("%1/24").arg(++nextKey);
    exec(QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES (:ID, :DOG, :D)"),
         {{"ID", id}, {"DOG", idDog}, {"D", QDate(2024, 1, 1)}});
    return id;
}

void ReportsDb::addGtd(const QString& idGtd, const QDate& date, int idDog, const QString& customsCode) {
    exec(QStringLiteral(
             "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, CUSTOMS_CODE) VALUES (:ID, :UC, :D, :C)"),
         {{"ID", idGtd},
          {"UC", addCard(idDog)},
          {"D", date},
          {"C", customsCode.isEmpty() ? orv::fb::Value() : orv::fb::Value(customsCode)}});
}

void ReportsDb::addBlankType(int id, const QString& name) {
    exec(QStringLiteral(
             "UPDATE OR INSERT INTO BLANK_TYPES (ID_BLANK, BLANK_NAME) VALUES (:ID, :N) MATCHING (ID_BLANK)"),
         {{"ID", id}, {"N", name}});
}

void ReportsDb::addBlank(int kind, const QString& number, const QString& idGtd, const QDate& bad) {
    exec(
        QStringLiteral("INSERT INTO BLANKS (NUM_BLANK, ID_BLANK, ID_GTD, BAD_BLANK) VALUES (:N, :K, :G, :B)"),
        {{"N", number},
         {"K", kind},
         {"G", idGtd.isEmpty() ? orv::fb::Value() : orv::fb::Value(idGtd)},
         {"B", bad}});
}

void ReportsDb::addPP(const QString& number, const QDate& date, const char* sum, const QString& kodTam) {
    // :S is bound to both SUMMA and OSTATOK_RUB, so a new order's remainder starts equal to its
    // sum; addZP does the same for OSTATOK_VAL.
    exec(QStringLiteral(
             "INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA, OSTATOK_RUB, KOD_TAM) VALUES (:N, :D, :S, :S, :K)"),
         {{"N", number},
          {"D", date},
          {"S", D(sum)},
          {"K", kodTam.isEmpty() ? orv::fb::Value() : orv::fb::Value(kodTam)}});
}

void ReportsDb::addZP(const QString& number, const QDate& date, const char* sum) {
    exec(QStringLiteral("INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA, OSTATOK_VAL) VALUES (:N, :D, :S, :S)"),
         {{"N", number}, {"D", date}, {"S", D(sum)}});
}

namespace {
// Pairs each column name with an amount in order; missing amounts become "0" and extra ones are
// ignored, e.g. {"10","20"} gives the first two columns 10 and 20 and the other six 0.
orv::fb::Params amountParams(const QStringList& names, const QList<const char*>& amounts) {
    orv::fb::Params p;
    for (int i = 0; i < names.size(); ++i)
        p.append({names[i], D(i < amounts.size() ? amounts[i] : "0")});
    return p;
}
} // namespace

int ReportsDb::addPayRub(const QString& idGtd, int who, const QList<const char*>& amounts,
                         const QString& ppNumber, const QDate& ppDate) {
    const int id = ++nextKey;
    const QStringList names{"R_TAMPROC",   "R_IMPPOSHL", "R_AKCIZ", "R_NDS",
                            "R_SPECPOSHL", "R_DOP3",     "R_PENI",  "R_DOPLATA"};
    orv::fb::Params p = amountParams(names, amounts);
    p.append({"ID", id});
    p.append({"G", idGtd});
    p.append({"W", who});
    // The column list and the placeholder list are both built from names, so they stay in the same
    // order; join(", :") after the leading ":" yields ":R_TAMPROC, :R_IMPPOSHL, …".
    exec(QStringLiteral("INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, ") + names.join(", ") +
             QStringLiteral(") VALUES (:ID, :G, :W, :") + names.join(", :") + QStringLiteral(")"),
         p);
    // The link to a payment order is written only when its number is given.
    if (!ppNumber.isEmpty())
        exec(QStringLiteral("INSERT INTO RUB_PO_PP (ID_RPAY, PP_NUMBER, PP_DATE) VALUES (:ID, :N, :D)"),
             {{"ID", id}, {"N", ppNumber}, {"D", ppDate}});
    return id;
}

int ReportsDb::addPayVal(const QString& idGtd, int who, const QList<const char*>& amounts,
                         const QString& zpNumber, const QDate& zpDate) {
    const int id = ++nextKey;
    const QStringList names{"V_TAMPROC",   "V_IMPPOSHL", "V_AKCIZ", "V_NDS",
                            "V_SPECPOSHL", "V_DOP3",     "V_PENI",  "V_DOPLATA"};
    orv::fb::Params p = amountParams(names, amounts);
    p.append({"ID", id});
    p.append({"G", idGtd});
    p.append({"W", who});
    exec(QStringLiteral("INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, ") + names.join(", ") +
             QStringLiteral(") VALUES (:ID, :G, :W, :") + names.join(", :") + QStringLiteral(")"),
         p);
    // Unlike addPayRub, the link to the currency order is written on every call.
    exec(QStringLiteral("INSERT INTO VAL_PO_ZP (ID_VPAY, ZP_NUMBER, ZP_DATE) VALUES (:ID, :N, :D)"),
         {{"ID", id}, {"N", zpNumber}, {"D", zpDate}});
    return id;
}

void ReportsDb::addReceipt(int idOrganiz, const QString& num, const QDate& date, const char* sum,
                           const char* storno, const QString& doc) {
    exec(QStringLiteral(
             "INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, STORNO, DOC_OPER) "
             "VALUES (:N, :D, :O, :S, :R, :DOC)"),
         {{"N", num}, {"D", date}, {"O", idOrganiz}, {"S", D(sum)}, {"R", D(storno)}, {"DOC", doc}});
}

void ReportsDb::addInvoice(const QString& num, const QDate& date, int idDog, int closed, const char* sum,
                           const QDate& dateClient) {
    exec(QStringLiteral("INSERT INTO BF (NUM_BF, DATE_BF, ID_DOG, CLOSED, SUM_FACT, DATE_CLIENT) VALUES (:N, "
                        ":D, :G, :C, :S, :DC)"),
         {{"N", num}, {"D", date}, {"G", idDog}, {"C", closed}, {"S", D(sum)}, {"DC", dateClient}});
}

void ReportsDb::addInvoiceLine(const QString& num, const QDate& date, int status, const char* sum) {
    // ID_STAT also draws on nextKey, so line keys never clash with other keys.
    exec(QStringLiteral("INSERT INTO BF_SOSTAV (NUM_BF, DATE_BF, STATUS, SUM_RUB, ID_STAT) VALUES (:N, :D, "
                        ":ST, :S, :ID)"),
         {{"N", num}, {"D", date}, {"ST", status}, {"S", D(sum)}, {"ID", ++nextKey}});
}

void ReportsDb::setGtd(const QString& idGtd, const char* column, const orv::fb::Value& value) {
    // The column name is spliced into the SQL text, not bound as a parameter; only the value and
    // the key are parameters.
    exec(QStringLiteral("UPDATE GTD SET %1 = :V WHERE ID_GTD = :ID").arg(QString::fromLatin1(column)),
         {{"V", value}, {"ID", idGtd}});
}

void ReportsDb::addGoods(const QString& idGtd, int idTov,
                         const QList<QPair<const char*, orv::fb::Value>>& values) {
    QStringList names{QStringLiteral("ID_GTD"), QStringLiteral("ID_TOV")};
    // ID_GTD and ID_TOV come first, then the given columns in the order passed; the names double
    // as parameter names.
    orv::fb::Params p{{"ID_GTD", idGtd}, {"ID_TOV", idTov}};
    for (const auto& v : values) {
        names << QString::fromLatin1(v.first);
        p.append({QString::fromLatin1(v.first), v.second});
    }
    exec(QStringLiteral("INSERT INTO GTD_TOV (") + names.join(QStringLiteral(", ")) +
             QStringLiteral(") VALUES (:") + names.join(QStringLiteral(", :")) + QStringLiteral(")"),
         p);
}

void ReportsDb::addOffice(const QString& code, const QString& name) {
    exec(QStringLiteral("INSERT INTO ZZTAM (KOD, NAME) VALUES (:K, :N)"), {{"K", code}, {"N", name}});
}

void ReportsDb::addRate(const QString& currency, const QDate& date, const char* rate) {
    exec(QStringLiteral("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (:D, :V, :K, 1)"),
         {{"D", date}, {"V", currency}, {"K", D(rate)}});
}

QString ReportsDb::cardOf(const QString& idGtd) {
    return att()
        .scalar(QStringLiteral("SELECT ID_UCHCARD FROM GTD WHERE ID_GTD = :ID"), {{"ID", idGtd}})
        .toVariant()
        .toString();
}

QList<QVariantList> ReportsDb::rows(const orv::data::Dataset& q, const QStringList& fields) {
    QList<QVariantList> out;
    for (int r = 0; r < q.recordCount(); ++r) {
        QVariantList row;
        for (const QString& f : fields) {
            // Decimals become their text, dates "dd.MM.yyyy" (e.g. 31 March 2024 gives
            // "31.03.2024"), other non-null values text; nulls stay null so a missing value
            // differs from an empty one.
            QVariant v = q.record(r).value(f);
            if (v.metaType() == QMetaType::fromType<orv::Decimal>())
                v = v.value<orv::Decimal>().toString();
            else if (v.metaType().id() == QMetaType::QDate)
                v = v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
            else if (!v.isNull())
                v = v.toString();
            row << v;
        }
        out << row;
    }
    return out;
}

QStringList ReportsDb::pageTexts(const orv::report::ReportPage& p) {
    QStringList out;
    for (const orv::report::PageItem& it : p.items)
        if (it.kind == orv::report::PageItem::Kind::Text && !it.text.isEmpty()) out << it.text;
    return out;
}

QStringList ReportsDb::texts(const orv::report::GeneratedReport& g) {
    QStringList out;
    // Pages are taken in order, so the list runs through the report from its first page to its
    // last.
    for (const orv::report::ReportPage& p : g.pages)
        out << pageTexts(p);
    return out;
}

} // namespace orv::reports::test
