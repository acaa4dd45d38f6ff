// Reading declarations of an older-layout Мирдекс database written by the test into values,
// with no main database: the answers it would give (rates, stored clients) come from the test.

#include "MirdexFixture.h"

#include "import/framework/LoadErrors.h"
#include "import/framework/NsiTables.h"
#include "import/framework/PaymentClass.h"
#include "import/mirdexold/DkdReader.h"
#include "import/mirdexold/MirdexOldReader.h"
#include "import/ulmexold/UlmexOldLoader.h"
#include "platform/dbf/DbfWriter.h"
#include "platform/paradox/ParadoxTable.h"

#include <QDir>
#include <QFile>
#include <QSet>

using namespace mirdextest;
using orv::load::Declaration;
using orv::load::DeclarationClient;
using orv::mirdexold::HeadRules;
using Match = orv::load::DeclarationClient::Match;

namespace {

using Recorded = QList<std::pair<int, int>>;

// Writes a set, reads its tables back in cp1251 and hands them to the readers with stub sources.
// No main database is involved, so the results depend only on the rows and on storedInns and
// storedNames. The stubs' effects are collected in recorded and phase.
class MirdexReaderTest : public ::testing::Test {
protected:
    MirdexReaderTest() : set(dir.filePath(S("mirdex"))) {}

    // The same NSI preparation as MirdexOldTest::SetUp, including the cache reset, so the payment
    // classes come from this test's reference tables.
    void SetUp() override {
        const QString nsi = dir.filePath(S("NSI"));
        QDir().mkpath(nsi);
        load::nsi::writeNsiTables(nsi);
        {
            DbfWriter w(nsi + S("/TAMPLAT.DBF"));
            for (const char* code : {"95", "96", "98"})
                w.append({{S("SHIFR"), S(code)},
                          {S("NAME"), S("Прочие")},
                          {S("DATBEG"), QDate(2003, 4, 22)},
                          {S("PR_PLAT"), qint64(9)}});
        }
        load::setNsiFolder(nsi);
        load::resetPaymentClassCache();
    }

    // The tables as written, read back; the reader's sources answering from the test's lists.
    void open() {
        // Must run after the set is written. Each call rereads every table.
        const auto read = [&](const char* name) {
            return ParadoxTable::read(set.folder() + S("/") + S(name), {std::nullopt, CodePage::Cp1251});
        };
        decl = read("Decl.Db");
        goods = read("DobList.Db");
        g47 = read("decl_g47.DB");
        gb = read("Decl_GB.Db");
        g44 = read("Decl_g44.Db");
        // Without Broker.Db, hasBroker is false and the broker member keeps whatever an earlier
        // open() read; tables() then passes null instead.
        hasBroker = QFile::exists(set.folder() + S("/Broker.Db"));
        if (hasBroker) broker = read("Broker.Db");
    }

    // The struct holds addresses of fixture members, so a later open() changes what a reader built
    // from it sees.
    mirdexold::MirdexOldTables tables() const {
        return {&goods,
                &g47,
                &gb,
                &g44,
                hasBroker ? &broker : nullptr,
                S("DobList.Db"),
                S("decl_g47.DB"),
                S("Decl_GB.Db"),
                &decl};
    }

    mirdexold::MirdexOldSources sources() {
        mirdexold::MirdexOldSources s;
        // Roubles per unit: the US dollar at 30, the euro at 36, 100 yen at 27.
        s.rate = [](const QString& from, const QString& to, const QDate&) {
            const auto perUnit = [](const QString& c) {
                if (c == S("840")) return dec("30");
                if (c == S("978")) return dec("36");
                if (c == S("392")) return dec("0.27");
                if (c.isEmpty() || c == S("643")) return dec("1");
                // Any other code throws the LoadError that the tests expect for codes 124 and 756.
                throw orv::load::LoadError(S("Не найден курс валюты с кодом %1").arg(c));
            };
            return perUnit(from).divided(perUnit(to), 10);
        };
        // Only 840 and 392 report a unit count (1 and 100). Every other currency answers with
        // none.
        s.rateUnits = [](const QString& c, const QDate&) -> std::optional<Decimal> {
            if (c == S("840")) return dec("1");
            if (c == S("392")) return dec("100");
            return std::nullopt;
        };
        // Clients and organisations count as stored only when the current case put their INN or
        // name into the sets.
        s.clientOfInn = [this](const QString& inn) { return storedInns.contains(inn); };
        s.organizationNamed = [this](const QString& name) { return storedNames.contains(name); };
        s.contractText = [](const QString& text) {
            const auto t = orv::ulmexold::ParseContractText(text);
            return mirdexold::ContractText{t.number, t.date};
        };
        // Codes are appended in call order as (code, goods) pairs, while phase keeps only the
        // latest phase text.
        s.record = [this](int code, int goods) { recorded << std::pair{code, goods}; };
        s.phase = [this](const QString& p) { phase = p; };
        s.box44Code = S("2017");
        s.today = QDate(2004, 3, 20);
        return s;
    }

    // Records a failure when no row of Decl.Db has the number. DeclarationOf turns the row into
    // the value the readers take.
    mirdexold::MirdexDeclaration declaration(const QString& number) {
        const auto row = mirdexold::FindDeclarationRow(decl, number);
        EXPECT_TRUE(row.has_value()) << number.toStdString();
        return mirdexold::DeclarationOf(*row);
    }

    // The error code a read ends with, 0 when it does not.
    template <typename F> int endsWith(F&& read) {
        // Yields the error class of an EGTDexception that ends the call. Any other exception
        // passes through to the test.
        try {
            read();
        } catch (const EGTDexception& e) {
            return e.GetErrorClass();
        }
        return 0;
    }

    QTemporaryDir dir;
    MirdexSet set;
    OutsideTable decl, goods, g47, gb, g44, broker;
    bool hasBroker = false;
    QSet<QString> storedInns, storedNames;
    Recorded recorded;
    QString phase;
};

// A ТР/ДК declaration whose consignee is in Тверь. `extra` overrides keys after the transit
// defaults are applied.
Row transit(const Row& extra = {}) {
    Row r = importDecl("7799", S("Перевозчик"),
                       {{S("G011"), S("ТР")}, {S("G012"), S("ДК")}, {S("G083"), S("Тверь")}});
    for (auto it = extra.begin(); it != extra.end(); ++it)
        r[it.key()] = it.value();
    return r;
}

} // namespace

// Box B rows, in order: a fee in roubles, a euro duty, a return (IRET -1, code 110), an unknown
// code 1A (112), an unknown direction (IRET 0, 111) and VAT without a currency. Box 47 adds
// percentage, specific, УН and УР payments.
TEST_F(MirdexReaderTest, AutomaticDeclarationAsAValue) {
    set.decl(7, N1, importDecl("7701234567", S("ООО \"Ромашка\"")))
        .goods(7, 1, {{S("NBLANK"), S("1234567")}})
        .goods(7, 2, {{S("G33"), S("4907003000")}})
        .goods(7, 3, {{S("G33"), S("")}, {S("G45"), dec("7000")}})
        .boxB(7, 1, "10", "300", "643")
        .boxB(7, 1, "20", "100", "978")
        .boxB(7, -1, "20", "5", "643")
        .boxB(7, 1, "1A", "7", "643")
        .boxB(7, 0, "20", "7", "643")
        .boxB(7, 1, "40", "50", "")
        .box47(7, 1, "10", "0", "УН", "0,15 %", "%")
        .box47(7, 1, "11", "0", "", "5", "EUR")
        .box47(7, 1, "20", "150", "УН")
        .box47(7, 1, "40", "200", "УР")
        .box47(7, 2, "81", "40")
        .box47(7, 2, "61", "1")
        .box47(7, 3, "50", "5")
        .write();
    open();
    auto d7 = declaration(N1);
    auto withLines = sources();
    // Each goods line is told before the messages of reading it (as code 0).
    withLines.goodsLine = [this](const OutsideRow& row) {
        recorded << std::pair{0, int(*row.integer(S("G32")))};
    };
    const Declaration d = mirdexold::MirdexOldReader(tables(), withLines).read(d7);

    EXPECT_EQ(d.number, N1);
    EXPECT_EQ(d.client.match, Match::None);
    EXPECT_EQ(d.client.inn, S("7701234567"));
    EXPECT_EQ(d.client.name, S("ООО \"Ромашка\""));
    EXPECT_EQ(d.client.address, S("Москва"));
    EXPECT_EQ(d.client.okpo, S("12345678"));
    EXPECT_EQ(d.contract.number, S("123/45"));
    EXPECT_EQ(d.contract.date, QDate(2003, 2, 1));
    EXPECT_EQ(d.header.type, S("ИМ40"));
    EXPECT_EQ(d.header.date, QDate(2004, 3, 15));
    EXPECT_EQ(d7.date, QDate(2004, 3, 15));
    EXPECT_EQ(d.header.declarant.name, S("Петров"));
    EXPECT_EQ(d.header.declarantRule, orv::load::DeclarationHeader::DeclarantRule::AsRead);
    EXPECT_TRUE(d.header.tpo.isNull());
    ASSERT_TRUE(d.sums.has_value());
    EXPECT_EQ(d.sums->gbSum, dec("1500"));
    EXPECT_EQ(d.sums->g47Sum, dec("2500"));

    // Box B: the fee in roubles, VAT without a currency in roubles; the euro duty is reckoned
    // into a currency row that is not kept.
    EXPECT_EQ(d.payments.whoPaid, 1);
    // Only code 10 and the currency-less code 40 reach the rouble row. The euro duty of code 20 is
    // counted in a currency row that is then dropped.
    EXPECT_EQ(d.payments.rouble,
              (orv::load::AmountRow{{S("R_TAMPROC"), dec("300")}, {S("R_NDS"), dec("50")}}));
    EXPECT_TRUE(d.payments.currency.isEmpty());

    ASSERT_EQ(d.goods.size(), 3);
    // goods is the G32 number, looked up at index goods - 1 of d.goods, which relies on the goods
    // staying in G32 order.
    const struct {
        int goods;
        const char* column;
        const char* amount; // nullptr: not in the row
    } amounts[] = {
        // 0.15 % of each customs value; goods 2 on the declaration's total of 2000 USD at 30.
        {1, "T_TAMPROC", "1.50"},  {1, "T_TAMPROC_U", "1"}, {1, "T_IMPPOSHL", "150"},
        {1, "T_IMPPOSHL_U", "1"},  {1, "T_NDS", "200"},     {1, "T_NDS_U", "1"},
        {2, "T_TAMPROC", "90.00"}, {2, "T_AKCIZ", "40"},    {2, "T_AKCIZ_U", nullptr},
        {3, "T_TAMPROC", "10.50"}, {3, "T_PENI", nullptr},
    };
    for (const auto& a : amounts) {
        SCOPED_TRACE(std::string(a.column) + " of goods " + std::to_string(a.goods));
        const auto& row = d.goods.at(a.goods - 1).payments;
        if (!a.amount)
            EXPECT_FALSE(row.contains(S(a.column)));
        else
            EXPECT_EQ(row.value(S(a.column)), dec(a.amount));
    }
    EXPECT_EQ(d.goods[0].number, 1);
    EXPECT_EQ(d.goods[0].name, S("Товар 1"));
    EXPECT_EQ(d.goods[0].tnved, S("8458110000"));
    EXPECT_EQ(d.goods[0].transport, S("30"));
    EXPECT_EQ(d.goods[0].statCost, dec("10"));
    // Goods 3 has an empty G33, which leaves its tnved null and records 150 for it.
    EXPECT_TRUE(d.goods[2].tnved.isNull());

    // Box B: return 110, unknown code 112, unknown direction 111; box 47: УР 122, class 7 and
    // class 8 of goods rows 120; no commodity code 150.
    EXPECT_EQ(
        recorded,
        (Recorded{
            {110, 0}, {112, 0}, {111, 0}, {0, 1}, {122, 1}, {0, 2}, {120, 2}, {0, 3}, {150, 3}, {120, 3}}));
    // A read that completes leaves no phase text behind.
    EXPECT_TRUE(phase.isEmpty());
}

// The client as the automatic load and the ДКД load read it: which box, found by which rule,
// and what is recorded or ends the declaration.
TEST_F(MirdexReaderTest, ClientRules) {
    // One letter longer than a new client's name may be. A new client gets it cut to 80 letters
    // and records 200.
    const QString longName(81, QChar(0x042F));
    const Row exportRow{{S("G011"), S("ЭК")},
                        {S("G021"), S("87654321")},
                        {S("G022"), S("Отправитель")},
                        {S("G023"), S("Псков")},
                        {S("G024C"), S("7813")}};
    const Row payer{
        {S("G012"), S("72")}, {S("G092"), S("Плательщик")}, {S("G093"), S("Сочи")}, {S("G094C"), S("7709")}};
    // brokerBox 0 means no Broker.Db. An endsWith of 0 means the client is read to the end. A null
    // inn or address means none.
    const struct {
        const char* what;
        HeadRules rules;
        Row row;
        int brokerBox; // 0: no row in "Broker.Db"
        QStringList storedInns, storedNames;
        int endsWith;
        Match match;
        const char* inn; // nullptr: none
        QString name;
        const char* address;
        Recorded recorded;
    } cases[] = {
        {"consignee stored",
         HeadRules::Automatic,
         importDecl("7701", longName),
         0,
         {S("7701")},
         {},
         0,
         Match::Inn,
         "7701",
         QString(),
         nullptr,
         {}},
        {"consignee new, name cut",
         HeadRules::Automatic,
         importDecl("7701", longName),
         0,
         {},
         {},
         0,
         Match::None,
         "7701",
         QString(80, QChar(0x042F)),
         "Москва",
         {{200, 0}}},
        {"no INN, a new one",
         HeadRules::Automatic,
         importDecl("", S("Без ИНН")),
         0,
         {},
         {},
         0,
         Match::None,
         nullptr,
         S("Без ИНН"),
         "Москва",
         {}},
        {"payer of type 72",
         HeadRules::Automatic,
         importDecl("7701", S("Ромашка"), payer),
         0,
         {},
         {},
         0,
         Match::None,
         "7709",
         S("Плательщик"),
         "Сочи",
         {}},
        {"sender of an export",
         HeadRules::Automatic,
         importDecl("", S(""), exportRow),
         0,
         {},
         {},
         0,
         Match::None,
         "7813",
         S("Отправитель"),
         "Псков",
         {}},
        {"export without a sender",
         HeadRules::Automatic,
         importDecl("", S(""), {{S("G011"), S("ЭК")}, {S("G024C"), S("7803")}}),
         0,
         {},
         {},
         10,
         Match::None,
         nullptr,
         QString(),
         nullptr,
         {}},
        {"box 9 by Broker.Db",
         HeadRules::Automatic,
         importDecl("7701", S("Ромашка"), payer),
         9,
         {},
         {},
         0,
         Match::None,
         "7709",
         S("Плательщик"),
         "Сочи",
         {}},
        {"box 5 by Broker.Db",
         HeadRules::Automatic,
         importDecl("7701", S("Ромашка")),
         5,
         {},
         {},
         31,
         Match::None,
         nullptr,
         QString(),
         nullptr,
         {}},
        {"ДКД consignee stored",
         HeadRules::Dkd,
         importDecl("7701", S("Ромашка")),
         0,
         {S("7701")},
         {},
         0,
         Match::Inn,
         "7701",
         QString(),
         nullptr,
         {}},
        {"ДКД export by its sender's INN",
         HeadRules::Dkd,
         importDecl("", S(""), exportRow),
         0,
         {S("7813")},
         {},
         0,
         Match::Inn,
         "7813",
         QString(),
         nullptr,
         {}},
        {"transit found by name",
         HeadRules::Dkd,
         transit(),
         0,
         {S("7799")},
         {S("Перевозчик")},
         0,
         Match::Name,
         nullptr,
         S("Перевозчик"),
         nullptr,
         {}},
        {"transit new, INN 0",
         HeadRules::Dkd,
         transit({{S("G082"), longName}}),
         0,
         {S("7799")},
         {},
         0,
         Match::None,
         "0",
         QString(80, QChar(0x042F)),
         "Тверь",
         {{200, 0}}},
        {"transit by Broker.Db with an empty box",
         HeadRules::Dkd,
         transit({{S("G092"), S("")}}),
         9,
         {},
         {S("Перевозчик")},
         0,
         Match::None,
         "0",
         S("Перевозчик"),
         "Тверь",
         {}},
    };
    // Each case writes its own folder client<n> with its own ND, so tables from earlier cases
    // cannot mix in.
    int nd = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++nd;
        MirdexSet s(dir.filePath(S("client%1").arg(nd)));
        s.decl(nd, N1, c.row).goods(nd, 1);
        if (c.brokerBox) s.broker(nd, c.brokerBox);
        s.write();
        // Replacing the fixture's set redirects open() to this case's folder.
        set = s;
        open();
        storedInns = QSet<QString>(c.storedInns.begin(), c.storedInns.end());
        storedNames = QSet<QString>(c.storedNames.begin(), c.storedNames.end());
        recorded.clear();
        mirdexold::MirdexOldReader reader(tables(), sources());
        const auto d = declaration(N1);
        DeclarationClient client;
        // The phase is checked after every case, including those that end, so it is set before any
        // ending.
        EXPECT_EQ(endsWith([&] { client = reader.client(d, c.rules); }), c.endsWith);
        EXPECT_EQ(phase, S("Фаза: загрузка организации."));
        // A case that ends has no client to compare.
        if (c.endsWith) continue;
        EXPECT_EQ(client.match, c.match);
        EXPECT_EQ(client.inn, c.inn ? std::optional<QString>(S(c.inn)) : std::nullopt);
        // Cases matched by INN leave the expected name empty, so the name is compared only for the
        // other matches.
        if (c.match != Match::Inn) {
            EXPECT_EQ(client.name, c.name);
        }
        EXPECT_EQ(client.address, c.address ? std::optional<QString>(S(c.address)) : std::nullopt);
        EXPECT_EQ(recorded, c.recorded);
    }
}

TEST_F(MirdexReaderTest, ContractOfBox14OrBox44) {
    set.decl(1, N1, importDecl("7701", S("А"), {{S("G143_D"), S("К-1234567890123456789012 от 01.02.05")}}))
        .decl(2, N2, importDecl("7701", S("А"), {{S("G143_D"), S("")}}))
        .decl(3, N3, importDecl("7701", S("А")))
        .box44(3, 1, "02011", "X")
        .box44(3, 2, "2017", "К-2")
        .box44(3, 1, "2017", "К-77, доп.")
        .decl(4, N4, importDecl("7701", S("А")))
        .box44(4, 2, "2017", "К-78")
        .write();
    open();
    auto source = sources();
    mirdexold::MirdexOldReader box14(tables(), source);

    // Box 14 holds 24 characters before " от". The number keeps its first 20, "К-" plus 18 digits,
    // and the cut records 202.
    auto c = box14.contract(declaration(N1), HeadRules::Automatic);
    EXPECT_EQ(c.number, S("К-123456789012345678"));
    EXPECT_EQ(c.date, QDate(2005, 2, 1));
    EXPECT_EQ(recorded, (Recorded{{202, 0}}));

    // No box 14: the store's rule (the contract in force, else a drawn one); only the
    // automatic load records it.
    recorded.clear();
    // N2 has an empty box 14. Both rules return an empty number, but only the automatic one
    // records 100.
    EXPECT_TRUE(box14.contract(declaration(N2), HeadRules::Automatic).number.isEmpty());
    EXPECT_TRUE(box14.contract(declaration(N2), HeadRules::Dkd).number.isEmpty());
    EXPECT_EQ(recorded, (Recorded{{100, 0}}));

    source.contractByBox44 = true;
    mirdexold::MirdexOldReader box44(tables(), source);
    // N3 has two rows with the box 44 code 2017. The goods 1 row wins over the goods 2 row listed
    // before it, and its text gives "К-77" with no date.
    c = box44.contract(declaration(N3), HeadRules::Automatic);
    EXPECT_EQ(c.number, S("К-77"));
    EXPECT_FALSE(c.date.isValid());
    // N4 has a 2017 row only for goods 2, and the ДКД rule ends with class 20.
    EXPECT_EQ(endsWith([&] { box44.contract(declaration(N4), HeadRules::Dkd); }), 20);
}

TEST_F(MirdexReaderTest, ErrorsEndTheReadInTheirPhase) {
    set.decl(1, N1, importDecl("7701", S("А")))
        .goods(1, 1)
        .goods(1, 2)
        .box47(1, 2, "77", "1")
        .decl(2, N2, importDecl("7701", S("А")))
        .decl(3, S("10130010/1503/0000003"), importDecl("7701", S("А")))
        .goods(3, 1)
        .decl(4, N4, importDecl("7701", S("А")))
        .goods(4, 1)
        .boxB(4, 1, "20", "5", "124")
        .write();
    open();
    mirdexold::MirdexOldReader reader(tables(), sources());
    auto d1 = declaration(N1);
    // Code 77 of goods 2 ends the read with 85 in the box 47 phase, after goods 1 was read.
    EXPECT_EQ(endsWith([&] { reader.read(d1); }), 85);
    EXPECT_EQ(phase, S("Фаза: загрузка графы 47."));
    auto d2 = declaration(N2);
    // A declaration without goods rows ends with 40 in the goods phase.
    EXPECT_EQ(endsWith([&] { reader.read(d2); }), 40);
    EXPECT_EQ(phase, S("Фаза: загрузка товаров."));

    // A number whose date part is "1503" fails in the header phase. An unknown currency fails in
    // box B. Each message names the table, the record and the field.
    const struct {
        QString number;
        const char* phase;
        const char* message;
    } cases[] = {
        {S("10130010/1503/0000003"), "Фаза: создание заголовка ГТД.",
         "Неправильный формат даты в графе 7 (таблица Decl.Db, запись 3, поле G07)"},
        {N4, "Фаза: загрузка графы В.",
         "таблица Decl_GB.Db, запись 1, поле GB3: Не найден курс валюты с кодом 124"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto d = declaration(c.number);
        try {
            reader.read(d);
            ADD_FAILURE() << "read";
        } catch (const orv::load::LoadError& e) {
            EXPECT_EQ(e.message(), S(c.message));
        }
        EXPECT_EQ(phase, S(c.phase));
    }
}

// Goods 1 has two code 20 payments with classes "3" and "", and goods 2 a code 40 payment with
// class "X". Goods 2 also carries a name of 260 letters.
TEST_F(MirdexReaderTest, GoodsOnlyTakeTheClassFromTheReferenceTable) {
    set.decl(1, N1, importDecl("7701", S("А")))
        .goods(1, 1)
        .goods(1, 2, {{S("G312"), QString(260, QChar(0x0416))}})
        .box47(1, 1, "20", "10")
        .paymentClass("3")
        .box47(1, 1, "20", "7")
        .paymentClass("")
        .box47(1, 2, "40", "1")
        .paymentClass("X")
        .write();
    open();
    mirdexold::MirdexOldReader reader(tables(), sources());
    auto d = declaration(N1);
    // readGoods is given the filing date by hand. read takes it from the header, as d7.date shows
    // in the first test.
    d.date = QDate(2004, 3, 15);
    const auto goods = reader.readGoods(d);
    ASSERT_EQ(goods.size(), 2);
    // readGoods ignores G470, so both code 20 payments go by the reference table to the duty: 10 +
    // 7 = 17.
    EXPECT_EQ(goods[0].payments, (orv::load::AmountRow{{S("T_IMPPOSHL"), dec("17")}}));
    EXPECT_EQ(goods[1].payments, (orv::load::AmountRow{{S("T_NDS"), dec("1")}}));
    // The 260-letter name is cut to 250 and recorded as 203 for goods 2.
    EXPECT_EQ(goods[1].name.size(), 250);
    EXPECT_EQ(recorded, (Recorded{{203, 2}}));
    EXPECT_TRUE(phase.isEmpty());

    // The automatic load takes the class of the row's own column, and "X" is none.
    recorded.clear();
    const Declaration whole = reader.read(d);
    // read follows the row's class: class 3 sends 10 to excise, the empty class falls back to the
    // reference table and sends 7 to the duty, and "X" records 120 for goods 2.
    EXPECT_EQ(whole.goods[0].payments,
              (orv::load::AmountRow{{S("T_AKCIZ"), dec("10")}, {S("T_IMPPOSHL"), dec("7")}}));
    EXPECT_EQ(recorded, (Recorded{{203, 2}, {120, 2}}));
}

TEST_F(MirdexReaderTest, DkdAsAValue) {
    const auto dkd = [](const Row& extra) {
        Row r = importDecl(
            "7701", S("Ромашка"),
            {{S("G012"), S("ДК")}, {S("G143_D"), S("")}, {S("G221"), S("840")}, {S("G23"), dec("30")}});
        for (auto it = extra.begin(); it != extra.end(); ++it)
            r[it.key()] = it.value();
        return r;
    };
    // Builds the code, amount and method columns of one letter group of a goods row.
    const auto group = [](const char* letter, const char* code, const char* amount, const char* method = "") {
        return Row{{S("G471") + S(letter), S(code)},
                   {S("G474") + S(letter), dec(amount)},
                   {S("G475") + S(letter), S(method)}};
    };
    Row goods1{{S("G42"), dec("1000")}};
    // Goods 1 carries groups B, E, C and D. Codes 10 and 61 add nothing to its payments, and its
    // УР method records 122.
    for (const Row& g : {group("B", "20", "150", "УН"), group("E", "40", "200", "УР"), group("C", "10", "7"),
                         group("D", "61", "3")})
        for (auto it = g.begin(); it != g.end(); ++it)
            goods1[it.key()] = it.value();
    // Box B lies in the header's GB columns. G473 is a percentage rate and G473A a sum shared over
    // the goods.
    set.decl(1, N1,
             dkd({{S("GB11"), S("10")},
                  {S("GB12"), dec("300")},
                  {S("GB21"), S("98")},
                  {S("GB22"), dec("100")},
                  {S("GB24"), S("643")},
                  {S("GB31"), S("96")},
                  {S("GB32"), dec("50")},
                  {S("G473"), S("0,15%")},
                  {S("G473A"), S("500")}}))
        .goods(1, 1, goods1)
        .goods(1, 2, {{S("G42"), dec("1000")}})
        .goods(1, 3, {{S("G42"), dec("2000")}})
        .decl(2, N2, dkd({{S("G221"), S("392")}, {S("G23"), dec("27")}, {S("G473"), S("10%")}}))
        .goods(2, 1, {{S("G42"), dec("1000")}})
        .decl(3, N3, dkd({{S("G221"), S("756")}}))
        .goods(3, 1)
        .decl(4, N4, dkd({{S("GB21"), S("1A")}, {S("GB22"), dec("1")}}))
        .goods(4, 1)
        .write();
    open();
    mirdexold::DkdReader reader(tables(), sources());
    auto d1 = declaration(N1);
    const Declaration d = reader.read(d1);
    EXPECT_EQ(d.header.tpo, S("2"));
    EXPECT_EQ(d.header.declarantRule, orv::load::DeclarationHeader::DeclarantRule::AsRead);
    EXPECT_EQ(d.header.type, S("ИМДК"));
    EXPECT_FALSE(d.sums.has_value());
    EXPECT_TRUE(d.contract.number.isEmpty());
    // Box B: the fee in roubles, code 98 of class 9 to the duty, code 96 of class 9 nowhere.
    EXPECT_EQ(d.payments.rouble,
              (orv::load::AmountRow{{S("R_TAMPROC"), dec("300")}, {S("R_IMPPOSHL"), dec("100")}}));
    ASSERT_EQ(d.goods.size(), 3);
    // 0.15 % of 1000 at 30, plus a third of 500; the last line takes what is left.
    EXPECT_EQ(d.goods[0].payments, (orv::load::AmountRow{{S("T_TAMPROC"), dec("211.67")},
                                                         {S("T_IMPPOSHL"), dec("150")},
                                                         {S("T_IMPPOSHL_U"), dec("1")},
                                                         {S("T_NDS"), dec("200")},
                                                         {S("T_NDS_U"), dec("1")}}));
    // 0.15 % of 1000 USD at 30 is 45, plus 500 / 3 = 166.67, giving 211.67 for goods 1 and 2.
    EXPECT_EQ(d.goods[1].payments, (orv::load::AmountRow{{S("T_TAMPROC"), dec("211.67")}}));
    // 0.15 % of 2000 × 30 is 90, plus 500 − 2 × 166.67 = 166.66, giving 256.66, so the shares add
    // up to exactly 500.
    EXPECT_EQ(d.goods[2].payments, (orv::load::AmountRow{{S("T_TAMPROC"), dec("256.66")}}));
    EXPECT_EQ(recorded, (Recorded{{122, 1}, {120, 1}}));

    // The update reads the goods alone: a rate per 100 yen.
    auto d2 = declaration(N2);
    d2.date = QDate(2004, 3, 15);
    recorded.clear();
    const Declaration update = reader.readGoods(d2);
    EXPECT_EQ(update.number, N2);
    ASSERT_EQ(update.goods.size(), 1);
    // 10 % of 1000 yen at 27 roubles per 100 yen: 1000 × 0.27 × 0.10 = 27.00.
    EXPECT_EQ(update.goods[0].payments, (orv::load::AmountRow{{S("T_TAMPROC"), dec("27.00")}}));
    EXPECT_TRUE(recorded.isEmpty());

    // Both failures come in the box B phase: N3 has no rate for 756, and N4 has a GB21 code "1A"
    // that is not an integer. The messages name Decl.Db and the declaration's record.
    const struct {
        QString number;
        const char* phase;
        const char* message;
    } failures[] = {
        {N3, "Фаза: загрузка графы В.",
         "таблица Decl.Db, запись 3, поле G221: Не найден курс валюты с кодом 756"},
        {N4, "Фаза: загрузка графы В.",
         "таблица Decl.Db, запись 4, поле GB21: '1A' не является целым числом"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.message);
        auto decl = declaration(f.number);
        try {
            reader.read(decl);
            ADD_FAILURE() << "read";
        } catch (const orv::load::LoadError& e) {
            EXPECT_EQ(e.message(), S(f.message));
        }
        EXPECT_EQ(phase, S(f.phase));
    }
}
