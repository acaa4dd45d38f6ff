// orv_bench_gen: builds a database from db/ and fills it with the load of a busy brokerage, for
// the benchmarks. Sizes come from the command line; without them a small set is written.
//
//   orv_bench_gen --out /tmp/orv-bench.fdb [--full] [--orgs N] [--contracts N] [--cards N]
//                 [--decls N] [--goods N] [--orders N] [--rate-years N] [--no-forced-writes]
//                 [--stale-statistics]   (index selectivities left as the empty tables had them)

#include "bench/BenchSupport.h"

#include "platform/core/Decimal.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/DatabaseBuilder.h"
#include "platform/fb/Error.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

using namespace orv;
using orv::bench::Measure;

namespace {

// The defaults are the small set. In main, `--full` replaces every count, each count can then be
// overridden, and every count is clamped to at least 1. `statistics` turns off under
// `--stale-statistics`.
struct Sizes {
    int orgs = 500;
    int contracts = 1000;
    int cards = 10000;
    int decls = 15000;
    int goods = 10; // goods rows per declaration
    int orders = 2000;
    int rateYears = 5;
    bool statistics = true;
};

// Indexed by the currency slot c in rates(), in the same order as the base rates there. Code 156
// is added to VALUTA by rates() when it is absent.
const QString kRateCurrencies[] = {QStringLiteral("840"), QStringLiteral("978"), QStringLiteral("156")};

// Converts the UTF-8 literals, which carry Cyrillic SQL text and values, into QString.
QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Rows are written in transactions of this many statements.
constexpr int kRowsPerCommit = 20000;

// Fills the schema's tables in an order where each table's referenced rows already exist. Keys are
// derived from a 1-based row index by the helper methods, so later steps recompute the same keys
// instead of reading them back.
class Filler {
public:
    // The fixed seed makes the money amounts repeat from run to run. The dates hang on today,
    // though: the range ends today and starts rateYears back plus one day, so it shifts with the
    // day of the run.
    Filler(fb::Attachment& db, const Sizes& sizes) : m_db(db), m_sizes(sizes), m_rng(20240315) {
        m_last = QDate::currentDate();
        m_first = m_last.addYears(-sizes.rateYears).addDays(1);
    }

    void run() {
        step("gen: rates", [this] { rates(); });
        step("gen: organisations", [this] { organisations(); });
        step("gen: contracts", [this] { contracts(); });
        step("gen: accounting cards", [this] { cards(); });
        step("gen: payment orders", [this] { orders(); });
        step("gen: declarations+goods", [this] { declarations(); });
        // Index selectivities are those of the empty tables until recomputed; the payment
        // triggers' balance queries then scan every payment (see RESULTS.md).
        if (m_sizes.statistics) step("gen: index statistics", [this] { statistics(); });
        // The balance triggers recompute an organisation's whole balance per payment row; the
        // bulk load switches them off and recomputes every balance and remainder once after.
        step("gen: balance triggers off", [this] { balanceTriggers(false); });
        // Payments must follow declarations because they are keyed by gtdId. Payment links must
        // follow both payments and orders.
        step("gen: payments", [this] { payments(); });
        step("gen: payment links", [this] { paymentLinks(); });
        step("gen: invoices", [this] { invoices(); });
        step("gen: balance triggers on", [this] { balanceTriggers(true); });
        // A second pass runs because the payment tables were empty at the first pass.
        if (m_sizes.statistics) step("gen: index statistics", [this] { statistics(); });
        // Balances are recomputed only after the triggers are active again. Every organisation and
        // order is recomputed, since no trigger ran during the bulk load.
        step("gen: balances and remainders", [this] { recompute(); });
    }

private:
    // m_rows is reset after each step, so each printed row count belongs to that step alone.
    template <typename F> void step(const char* name, F body) {
        Measure m(QString::fromLatin1(name));
        body();
        m.finish(QStringLiteral("%1 rows").arg(m_rows));
        m_rows = 0;
    }

    // Runs `count` rows through one prepared statement, committing every kRowsPerCommit rows.
    template <typename F> void insertRows(const QString& sql, int count, F paramsOf) {
        // A single transaction and a single prepared statement serve all rows. commitRetaining
        // every 20 000 rows commits without dropping the transaction context the statement runs
        // in. With count 0 nothing executes, but the transaction is still committed.
        fb::Transaction tx = m_db.begin();
        fb::Statement st = m_db.prepare(tx, sql);
        // The index starts at 1 because every key helper (cardId, gtdId, ppNumber, dayInRange)
        // assumes 1-based rows.
        for (int i = 1; i <= count; ++i) {
            st.execute(tx, paramsOf(i));
            ++m_rows;
            if (i % kRowsPerCommit == 0) tx.commitRetaining();
        }
        tx.commit();
    }

    // Every non-system index is recomputed in one transaction. m_rows counts the indices.
    void statistics() {
        const auto names = m_db.query(QStringLiteral(
            "SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        fb::TransactionGuard tx(m_db);
        for (int r = 0; r < names.rowCount(); ++r) {
            m_db.executeImmediate(
                tx, QStringLiteral("SET STATISTICS INDEX \"%1\"").arg(names.value(r, 0).toString()));
            ++m_rows;
        }
        tx.commit();
        // The selectivities are read when a table is first used in an attachment: attach anew.
        const fb::ConnectParams params = m_db.params();
        m_db.detach();
        // m_db refers to main's Attachment, so this reassignment replaces the object that main
        // later detaches.
        m_db = fb::Attachment(params);
    }

    // Spreads rows evenly over the range. Five years is about 1826 days, so with count 1000, i =
    // 500 gives 500·1826/1000 = 913 days after m_first, and i = count gives m_last. The qint64
    // keeps i·days from overflowing int.
    QDate dayInRange(int i, int count) const {
        const qint64 days = m_first.daysTo(m_last);
        return m_first.addDays(count <= 1 ? 0 : qint64(i) * days / count);
    }

    // Draws whole kopecks uniformly, inclusive of both ends. For example, money(500, 30000) lies
    // between 500.00 and 30000.00. Each call advances m_rng, so the order of calls fixes every
    // amount.
    Decimal money(int lowRoubles, int highRoubles) {
        std::uniform_int_distribution<qint64> d(qint64(lowRoubles) * 100, qint64(highRoubles) * 100);
        return Decimal(d(m_rng), 2);
    }

    void rates() {
        {
            fb::TransactionGuard tx(m_db);
            // Only currency 156 is checked and added; 840 and 978 are taken to exist already in
            // the schema's data.
            if (m_db.scalar(tx, S("SELECT COUNT(*) FROM VALUTA WHERE ID_VAL = '156'")).toInt() == 0)
                m_db.exec(
                    tx,
                    S("INSERT INTO VALUTA (ID_VAL, NAME_VAL, MARKED) VALUES ('156', 'Китайский юань', 1)"));
            tx.commit();
        }
        // Both ends of the range count, so every day gets three rows, one per currency.
        const int days = int(m_first.daysTo(m_last)) + 1;
        const Decimal base[] = {Decimal(750000, 4), Decimal(820000, 4), Decimal(105000, 4)};
        insertRows(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (:D, :V, :K, :E)"), days * 3,
                   [&](int i) {
                       // Consecutive rows cycle through the three currencies within a day: rows 1
                       // to 3 are day 0, rows 4 to 6 are day 1.
                       const int c = (i - 1) % 3;
                       const int day = (i - 1) / 3;
                       // A slow drift with a small daily wobble.
                       const Decimal k =
                           base[c] + Decimal(qint64(day) * 37 % 250000 + (day * 7919) % 3000, 4);
                       return fb::Params{{S("D"), m_first.addDays(day)},
                                         {S("V"), kRateCurrencies[c]},
                                         {S("K"), k},
                                         {S("E"), c == 2 ? 10 : 1}};
                   });
    }

    void organisations() {
        static const char* kinds[] = {"ООО", "ЗАО", "ОАО", "ИП", "АО"};
        static const char* words[] = {"Альфа",  "Балтика", "Вектор", "Гранит",   "Днепр",  "Ёлка",
                                      "Жемчуг", "Звезда",  "Иволга", "Каскад",   "Ладога", "Меридиан",
                                      "Нева",   "Омега",   "Полюс",  "Ромашка",  "Сибирь", "Тайга",
                                      "Урал",   "Фрегат",  "Хопёр",  "Цитадель", "Чайка",  "Шторм"};
        // Computed from the array so that the modulo below follows the list if words are added.
        constexpr int nWords = int(sizeof(words) / sizeof(words[0]));
        insertRows(
            S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ, PHONE_ORGANIZ, INN, KPP, BANK, "
              "BANK_RS, BANK_BIK) VALUES (:ID, :N, :A, :P, :INN, :KPP, :B, :RS, :BIK)"),
            m_sizes.orgs, [&](int i) {
                // Three arguments fill %1 to %3, and the following arg(i) fills %4, so the number
                // keeps every name unique. Row 1 takes kinds[1], words[7] and words[4].
                const QString name =
                    QStringLiteral("%1 \"%2-%3 %4\"")
                        .arg(S(kinds[i % 5]), S(words[(i * 7) % nWords]), S(words[(i * 13 / 3) % nWords]))
                        .arg(i);
                return fb::Params{
                    {S("ID"), i},
                    {S("N"), name},
                    {S("A"), S("г. Москва, ул. Складская, д. %1").arg(i % 300 + 1)},
                    {S("P"), QStringLiteral("+7 495 %1").arg(1000000 + i)},
                    {S("INN"), QStringLiteral("77%1").arg(i, 8, 10, QLatin1Char('0'))},
                    {S("KPP"), QStringLiteral("7701%1").arg(i % 100000, 5, 10, QLatin1Char('0'))},
                    {S("B"), S("ПАО Банк")},
                    {S("RS"), QStringLiteral("40702810%1").arg(i, 12, 10, QLatin1Char('0'))},
                    {S("BIK"), S("044525225")}};
            });
    }

    void contracts() {
        insertRows(
            S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, DOG_TYPE, DOG_DATE, SROK, STATE, TRANSPORT, "
              "PAY_TYPE, PAY_DAYS) VALUES (:ID, :ORG, :NUM, :T, :D, :SROK, :ST, '3', '01', 10)"),
            m_sizes.contracts, [&](int i) {
                const QDate d = dayInRange(i, m_sizes.contracts);
                return fb::Params{
                    {S("ID"), i},
                    {S("ORG"), (i - 1) % m_sizes.orgs + 1},
                    {S("NUM"), QStringLiteral("Д-%1/%2").arg(i, 5, 10, QLatin1Char('0')).arg(d.year())},
                    {S("T"), i % 10 == 0 ? S("02") : S("01")},
                    {S("D"), d},
                    {S("SROK"), d.addYears(3)},
                    // Most contracts are in force; some are closed.
                    {S("ST"), i % 20 == 0 ? S("03") : S("02")}};
            });
    }

    // Card keys are strings: card 12 is Б-0000012.
    static QString cardId(int i) { return QStringLiteral("Б-%1").arg(i, 7, 10, QLatin1Char('0')); }
    // Cards opened lately whose declarations are still to come: after the cards that carry them.
    int cardsWithoutDeclarations() const { return std::max(1, m_sizes.cards / 50); }
    // Maps declarations onto cards 1 to cards in proportion. With 15 000 declarations on 10 000
    // cards, declarations 1 and 2 go to card 1 and declaration 3 to card 2. Each card gets one or
    // two as long as there are no more than twice as many declarations as cards. The result never
    // exceeds m_sizes.cards, and the qint64 prevents overflow.
    int cardOfDeclaration(int i) const { return int(qint64(i - 1) * m_sizes.cards / m_sizes.decls) + 1; }
    // Cards go round-robin over contracts, so declarations and invoices reach their contract
    // through this helper too.
    int contractOfCard(int card) const { return (card - 1) % m_sizes.contracts + 1; }

    void cards() {
        // The responsible persons' surnames, in upper case as the program keeps them.
        static const char* surnames[] = {"ИВАНОВА", "ПЕТРОВ", "ИВЛЕВ", "СИДОРОВА", "КУЗНЕЦОВ"};
        // The extra cards are numbered after m_sizes.cards, so cardOfDeclaration never reaches
        // them.
        const int all = m_sizes.cards + cardsWithoutDeclarations();
        insertRows(
            S("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE, NUM_POST, TRANSP_DOC, WEIGTH, PLACES, "
              "REZIM, INVOICE, ARCHIVED, SURNAME) VALUES (:ID, :DOG, :D, :POST, :TD, :W, :PL, '40', :INV, "
              ":AR, :SN)"),
            all, [&](int i) {
                return fb::Params{
                    {S("ID"), cardId(i)},
                    {S("DOG"), contractOfCard(i)},
                    {S("D"), i <= m_sizes.cards ? dayInRange(i, m_sizes.cards) : m_last.addDays(-(i % 300))},
                    {S("POST"), QStringLiteral("%1").arg(10000000 + i % 9000)},
                    {S("TD"), QStringLiteral("CMR %1").arg(i)},
                    {S("W"), 1000 + i % 20000},
                    {S("PL"), std::int16_t(1 + i % 30)},
                    {S("INV"), QStringLiteral("INV-%1").arg(i)},
                    // The older cards are archived.
                    {S("AR"), std::int16_t(i < m_sizes.cards / 10 ? 1 : 0)},
                    {S("SN"), S(surnames[i % 5])}};
            });
    }

    // The key is rebuilt from i wherever it is needed: by goods, payments, invoices and their
    // lines. It stays the same within a run because m_first and m_last stay fixed.
    QString gtdId(int i) const {
        const QDate d = dayInRange(i, m_sizes.decls);
        return QStringLiteral("10130010/%1/%2")
            .arg(d.toString(QStringLiteral("ddMMyy")))
            .arg(i, 7, 10, QLatin1Char('0'));
    }
    // Serves as the number for both PP and ZP. Rows of the two tables with equal i share a number
    // but usually differ in date.
    static QString ppNumber(int i) { return QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')); }
    QDate ppDate(int i) const { return dayInRange(i, m_sizes.orders); }
    // There is a quarter as many ZP orders, and at least one, so the modulo in paymentLinks never
    // divides by zero.
    int zpCount() const { return std::max(1, m_sizes.orders / 4); }
    QDate zpDate(int i) const { return dayInRange(i, zpCount()); }

    void orders() {
        insertRows(
            S("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA, KOD_TAM, PRIM) VALUES (:N, :D, :S, '10130', :P)"),
            m_sizes.orders, [&](int i) {
                return fb::Params{{S("N"), ppNumber(i)},
                                  {S("D"), ppDate(i)},
                                  {S("S"), money(500000, 3000000)},
                                  {S("P"), S("Таможенные платежи")}};
            });
        insertRows(
            S("INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA, KOD_TAM, PRIM) VALUES (:N, :D, :S, '10130', :P)"),
            zpCount(), [&](int i) {
                return fb::Params{{S("N"), ppNumber(i)},
                                  {S("D"), zpDate(i)},
                                  {S("S"), money(10000, 100000)},
                                  {S("P"), S("Заявление на перевод")}};
            });
    }

    // Every fourth declaration is on an invoice, its line keyed by the declaration's number.
    static bool invoiced(int i) { return i % 4 == 1; }

    void declarations() {
        // Cards carry their declarations in order: a card holds one or two. Most are released a
        // few days after their date; a few lack their type or their declarant (the completeness
        // check finds them).
        insertRows(
            S("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE, TPO, DECL_FIO, DECL_I, DECL_O, "
              "DECL_DUL_SER, DECL_DUL_NUM, GBSUM, G47SUM, CUSTOMS_CODE, GTD_OUT, ID_STAT) VALUES (:ID, "
              ":CARD, "
              ":D, :T, :TPO, :FIO, 'Пётр', 'Ильич', '45 03', '123456', :GB, :G47, '10130010', :OUT, :STAT)"),
            m_sizes.decls, [&](int i) {
                const Decimal g47 = money(10000, 900000);
                const QDate d = dayInRange(i, m_sizes.decls);
                // Every 89th declaration gets null type and TPO, and every 97th an empty FIO.
                // Every tenth gets a default QDate for its release; the rest are released d plus 0
                // to 4 days.
                const bool untyped = i % 89 == 0;
                return fb::Params{{S("ID"), gtdId(i)},
                                  {S("CARD"), cardId(cardOfDeclaration(i))},
                                  {S("D"), d},
                                  {S("T"), untyped ? fb::Value() : fb::Value(S("ИМ40"))},
                                  {S("TPO"), untyped ? fb::Value() : fb::Value(S("0"))},
                                  {S("FIO"), i % 97 == 0 ? S("") : S("Петров")},
                                  {S("GB"), g47},
                                  {S("G47"), g47},
                                  {S("OUT"), i % 10 == 0 ? QDate() : d.addDays(i % 5)},
                                  {S("STAT"), invoiced(i) ? fb::Value(i) : fb::Value()}};
            });
        insertRows(
            S("INSERT INTO GTD_TOV (ID_TOV, ID_GTD, NAME_TOV, T_TNVED, T_TRANSPORT, T_STATCOST, T_CUSTCOST, "
              "T_NETTO, T_TAMPROC, T_IMPPOSHL, T_NDS, T_AKCIZ) VALUES (:T, :ID, :N, :TN, '31', :C, :C, :NET, "
              ":TP, :IP, :NDS, 0)"),
            m_sizes.decls * m_sizes.goods, [&](int i) {
                // With 10 goods per declaration, row 23 is goods 3 of declaration 3. ID_TOV
                // restarts at 1 within each declaration.
                const int g = (i - 1) / m_sizes.goods + 1;
                const int t = (i - 1) % m_sizes.goods + 1;
                const Decimal cost = money(10000, 5000000);
                return fb::Params{
                    {S("T"), t},
                    {S("ID"), gtdId(g)},
                    {S("N"), S("Товар №%1: станки и оборудование для обработки металла").arg(t)},
                    {S("TN"), QStringLiteral("84581%1").arg(i % 100000, 5, 10, QLatin1Char('0'))},
                    {S("C"), cost},
                    {S("NET"), Decimal(qint64(1000 + i % 100000) * 1000, 6)},
                    {S("TP"), money(500, 30000)},
                    {S("IP"), money(1000, 500000)},
                    {S("NDS"), money(1000, 900000)}};
            });
    }

    void payments() {
        // One rouble payment per declaration (half paid by the broker, those drawn on an order)
        // and a currency payment for every third.
        insertRows(
            S("INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_TAMPROC, R_IMPPOSHL, R_NDS, R_AKCIZ) "
              "VALUES (:ID, :G, :W, :TP, :IP, :NDS, 0)"),
            m_sizes.decls, [&](int i) {
                // Keys are given explicitly here, which is why the sequences are restarted at the
                // end of this method.
                return fb::Params{{S("ID"), i},
                                  {S("G"), gtdId(i)},
                                  {S("W"), std::int16_t(i % 2 == 0 ? 0 : 1)},
                                  {S("TP"), money(500, 30000)},
                                  {S("IP"), money(1000, 500000)},
                                  {S("NDS"), money(1000, 900000)}};
            });
        // Currency payments go to declarations 3, 6, 9 and so on. i·3 stays within decls because
        // currency is decls/3.
        const int currency = m_sizes.decls / 3;
        insertRows(S("INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_TAMPROC, V_IMPPOSHL, V_NDS) "
                     "VALUES (:ID, :G, :W, 0, :IP, :NDS)"),
                   currency, [&](int i) {
                       return fb::Params{{S("ID"), i},
                                         {S("G"), gtdId(i * 3)},
                                         {S("W"), std::int16_t(i % 2 == 0 ? 0 : 1)},
                                         {S("IP"), money(10, 5000)},
                                         {S("NDS"), money(10, 9000)}};
                   });
        // Move the key sequences past the rows written here.
        fb::TransactionGuard tx(m_db);
        // With 15 000 declarations the next generated rouble payment key is 15 001.
        m_db.executeImmediate(
            tx, QStringLiteral("ALTER SEQUENCE GEN_PAY_RUBLE RESTART WITH %1").arg(m_sizes.decls + 1));
        m_db.executeImmediate(
            tx, QStringLiteral("ALTER SEQUENCE GEN_PAY_VALUTE RESTART WITH %1").arg(currency + 1));
        tx.commit();
    }

    void balanceTriggers(bool active) {
        static const char* triggers[] = {"PAY_RUBLE_AIUD", "PAY_VALUTE_AIUD", "RUB_PO_PP_AIUD",
                                         "VAL_PO_ZP_AIUD", "BF_AIUD",         "BF_SOSTAV_AIUD"};
        fb::TransactionGuard tx(m_db);
        for (const char* t : triggers) {
            m_db.executeImmediate(tx, QStringLiteral("ALTER TRIGGER %1 %2")
                                          .arg(QString::fromLatin1(t), active ? QStringLiteral("ACTIVE")
                                                                              : QStringLiteral("INACTIVE")));
            // The step line reports the six triggers altered.
            ++m_rows;
        }
        tx.commit();
        const fb::ConnectParams params = m_db.params();
        m_db.detach();
        // Attaches anew after the change, the same way statistics() does.
        m_db = fb::Attachment(params);
    }

    void recompute() {
        // insertRows serves as a batch executor here, so the calls are committed in batches of 20
        // 000 and counted in m_rows.
        insertRows(S("EXECUTE PROCEDURE RECALCVB(:ID)"), m_sizes.orgs, [](int i) {
            return fb::Params{{S("ID"), i}};
        });
        // Number and date are derived as in orders(), so each call names an order written there.
        insertRows(S("EXECUTE PROCEDURE RecalcPP(:N, :D)"), m_sizes.orders, [&](int i) {
            return fb::Params{{S("N"), ppNumber(i)}, {S("D"), ppDate(i)}};
        });
        insertRows(S("EXECUTE PROCEDURE RecalcZP(:N, :D)"), zpCount(), [&](int i) {
            return fb::Params{{S("N"), ppNumber(i)}, {S("D"), zpDate(i)}};
        });
    }

    void paymentLinks() {
        insertRows(
            S("INSERT INTO RUB_PO_PP (ID_RPAY, PP_NUMBER, PP_DATE) VALUES (:ID, :N, :D)"), m_sizes.decls / 2,
            [&](int i) {
                // Links rouble payments 2, 4, and so on up to decls, cycling through the orders.
                const int order = (i - 1) % m_sizes.orders + 1;
                return fb::Params{{S("ID"), i * 2}, {S("N"), ppNumber(order)}, {S("D"), ppDate(order)}};
            });
        insertRows(
            S("INSERT INTO VAL_PO_ZP (ID_VPAY, ZP_NUMBER, ZP_DATE) VALUES (:ID, :N, :D)"), m_sizes.decls / 6,
            [&](int i) {
                const int order = (i - 1) % zpCount() + 1;
                // There are decls/6 links to currency payments 2, 4, and so on. The ids stay
                // within the decls/3 currency rows: 15 000 gives 2500 links among 5000 payments.
                return fb::Params{{S("ID"), i * 2}, {S("N"), ppNumber(order)}, {S("D"), zpDate(order)}};
            });
    }

    // The invoiced declarations: an invoice of each one's contract on its date, with the
    // declaration's customs payments as its line.
    void invoices() {
        // (decls+3)/4 counts the i with i % 4 == 1 in 1 to decls. For 15 000 that is 3750, the
        // last being declaration 14 997.
        const int count = (m_sizes.decls + 3) / 4;
        auto declarationOf = [](int n) { return 4 * (n - 1) + 1; };
        insertRows(S("INSERT INTO BF (NUM_BF, DATE_BF, NUM_BF20, SUM_FACT, ID_DOG, CLOSED) "
                     "VALUES (:N, :D, :N, :S, :DOG, 1)"),
                   count, [&](int n) {
                       const int i = declarationOf(n);
                       // The number is the declaration's number as text and fills both NUM_BF and
                       // NUM_BF20. Number and date repeat in BF_SOSTAV, tying each line to its
                       // invoice.
                       return fb::Params{{S("N"), QStringLiteral("%1").arg(i)},
                                         {S("D"), dayInRange(i, m_sizes.decls)},
                                         {S("S"), money(1000, 900000)},
                                         {S("DOG"), contractOfCard(cardOfDeclaration(i))}};
                   });
        insertRows(S("INSERT INTO BF_SOSTAV (NUM_BF, DATE_BF, STATIA, SUM_RUB, STATUS, ID_STAT, ID_GTD) "
                     "VALUES (:N, :D, :T, :S, 1, :ID, :G)"),
                   count, [&](int n) {
                       const int i = declarationOf(n);
                       return fb::Params{{S("N"), QStringLiteral("%1").arg(i)},
                                         {S("D"), dayInRange(i, m_sizes.decls)},
                                         {S("T"), S("Таможенные платежи по ГТД ") + gtdId(i)},
                                         {S("S"), money(1000, 900000)},
                                         {S("ID"), i},
                                         {S("G"), gtdId(i)}};
                   });
    }

    // A reference to main's attachment, which statistics() and balanceTriggers() replace in place.
    fb::Attachment& m_db;
    Sizes m_sizes;
    // Shared by every money() call across all steps.
    std::mt19937_64 m_rng;
    QDate m_first, m_last;
    int m_rows = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const orv::bench::Options opt(app.arguments());
    if (opt.has(QStringLiteral("help"))) {
        std::printf(
            "orv_bench_gen --out FILE.fdb [--full] [--orgs N] [--contracts N] [--cards N] [--decls N]\n"
            "              [--goods N] [--orders N] [--rate-years N] [--no-forced-writes]\n"
            "              [--stale-statistics]\n");
        return 0;
    }
    Sizes sizes;
    // The brokerage-sized set: 100 000 declarations with 1 000 000 goods rows.
    if (opt.has(QStringLiteral("full"))) sizes = Sizes{5000, 10000, 100000, 100000, 10, 20000, 5};
    // The clamp keeps every divisor and modulus in Filler at least 1: --orgs 0 becomes 1.
    sizes.orgs = std::max(1, opt.number(QStringLiteral("orgs"), sizes.orgs));
    sizes.contracts = std::max(1, opt.number(QStringLiteral("contracts"), sizes.contracts));
    sizes.cards = std::max(1, opt.number(QStringLiteral("cards"), sizes.cards));
    sizes.decls = std::max(1, opt.number(QStringLiteral("decls"), sizes.decls));
    sizes.goods = std::max(1, opt.number(QStringLiteral("goods"), sizes.goods));
    sizes.orders = std::max(1, opt.number(QStringLiteral("orders"), sizes.orders));
    sizes.rateYears = std::max(1, opt.number(QStringLiteral("rate-years"), sizes.rateYears));
    sizes.statistics = !opt.has(QStringLiteral("stale-statistics"));

    const QString out =
        QFileInfo(opt.text(QStringLiteral("out"), QDir::tempPath() + QStringLiteral("/orv-bench.fdb")))
            .absoluteFilePath();
    // The engine's work folder is temporary; QTemporaryDir removes it when main returns.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/orv-bench-gen-XXXXXX"));
    orv::bench::prepareEngine(work.path());
    // The old database must be gone before creation. If removal fails, the program exits before
    // anything is built.
    if (QFileInfo::exists(out) && !QFile::remove(out)) {
        std::fprintf(stderr, "cannot replace %s\n", qPrintable(out));
        return 1;
    }
    std::printf(
        "database %s: %d organisations, %d contracts, %d cards, %d declarations, %d goods rows, %d orders, "
        "%d years of rates\n",
        qPrintable(out), sizes.orgs, sizes.contracts, sizes.cards, sizes.decls, sizes.decls * sizes.goods,
        sizes.orders, sizes.rateYears);
    orv::bench::printTableHeader();
    try {
        fb::CreateOptions co;
        // Forced writes stay on unless --no-forced-writes is given.
        co.forcedWrites = !opt.has(QStringLiteral("no-forced-writes"));
        Measure total(QStringLiteral("gen: total"));
        fb::Attachment db;
        {
            Measure m(QStringLiteral("gen: schema from db/"));
            db = fb::createDatabaseFromFolder(out, orv::bench::sqlFolder(), co);
            m.finish();
        }
        Filler(db, sizes).run();
        // The file's size is read only after the attachment is closed.
        db.detach();
        // Integer MiB: 1 500 000 000 bytes prints as 1430.
        total.finish(QStringLiteral("%1 MiB on disk").arg(QFileInfo(out).size() / (1024 * 1024)));
    } catch (const fb::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
