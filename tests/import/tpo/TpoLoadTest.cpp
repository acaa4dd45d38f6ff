// The receipt-order loads against an embedded database: order tables written by the test in both
// forms, the data module's goods and payment datasets, and what the user is shown.

#include "TpoFixture.h"

#include "app/dm/TDM.h"
#include "import/framework/DmLinks.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadInterfaces.h"
#include "import/tpo/TpoLoader.h"
#include "import/tpo/TpoTables.h"
#include "platform/data/Query.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace orv;
using namespace orv::tpo;
using orv::tpo::test::dec;
using orv::tpo::test::S;

namespace {

// Numbers compare by value ("300" and "300.00" alike), other texts as they are.
QString norm(const QString& text) {
    bool ok = false;
    text.toDouble(&ok);
    return ok ? Decimal::parse(text).rounded(2).toPlainString() : text;
}

class RecordingUi : public load::LoadProgress, public load::LoadQuestions, public load::MessageListSink {
public:
    QStringList informed, errors, messages;
    int loaded = 0, failed = 0, total = 0;
    QString caption;
    void SetCaption(const QString& c) override { caption = c; }
    void Start(int t) override { total = t; }
    void StepLoaded() override { ++loaded; }
    void StepError() override { ++failed; }
    void Stop() override {}
    int GetLoaded() const override { return loaded; }
    int GetTotal() const override { return total; }
    int GetErrors() const override { return failed; }
    qint64 GetElapsed() const override { return 0; }
    Answer askReplace(const QString&) override { return Answer::No; }
    void inform(const QString& m) override { informed << m; }
    void showMessages(const QStringList& lines) override { messages << lines; }
};

const QDate kToday(2024, 5, 20);

// The error box of an order the batch could not load: the order, then the error.
QString refused(const char* order, const QString& error) {
    return S("ТПО №%1 не загружен:\n").arg(S(order)) + error;
}

class TpoLoadTest : public ::testing::Test {
protected:
    TpoLoadTest()
        : settings(dir.filePath(S("ORV.ini"))), tables(settings), dm(db.attachment(), settings),
          loader(TpoContext{load::mainDataOf(dm), &tables, &settings, &ui, &ui,
                            [this](const QString& m) { ui.errors << m; }, &ui, [] { return kToday; }}) {}

    void SetUp() override {
        auto& a = db.attachment();
        a.exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2024-01-01', '840', 30, 1)"));
        a.exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2024-01-01', '978', 33, 1)"));
    }
    int count(const QString& sql, const fb::Params& p = {}) { return db.attachment().scalar(sql, p).toInt(); }
    QString value(const QString& sql, const fb::Params& p = {}) {
        const auto v = db.attachment().scalar(sql, p);
        return v.isNull() ? QString() : norm(v.toString());
    }
    QString goodsField(const QString& number, int goods, const char* f) {
        return value(S("SELECT ") + QString::fromLatin1(f) +
                         S(" FROM GTD_TOV WHERE ID_GTD = :ID AND ID_TOV = :T"),
                     {{S("ID"), number}, {S("T"), goods}});
    }
    QString payField(const QString& number, const char* f) {
        return value(S("SELECT ") + QString::fromLatin1(f) + S(" FROM VIEW_PAY_RUB WHERE ID_GTD = :ID"),
                     {{S("ID"), number}});
    }
    // Loads a ТПО-Т set as the chooser would have opened it.
    int batchTpoT(const QStringList& numbers) {
        const QString folder = dir.filePath(S("tpot"));
        set.writeTpoT(folder);
        tables.OpenTpoTTables(folder);
        return loader.LoadTpoBatch(numbers, true, folder);
    }
    int batchParadox(const QStringList& numbers) {
        const QString folder = dir.filePath(S("px"));
        set.writeParadox(folder);
        settings.writeString(S("Decl"), S("TPO"), folder);
        tables.OpenTpoTables();
        return loader.LoadTpoBatch(numbers, false, QString());
    }

    QTemporaryDir dir;
    orv::test::TestDatabase db;
    SettingsIni settings;
    TpoTables tables;
    dm::TDM dm;
    RecordingUi ui;
    TpoLoader loader;
    orv::tpo::test::TpoSet set;
};

} // namespace

TEST_F(TpoLoadTest, BatchCreatesTheWholeChainForEachOrder) {
    // An organisation's import: a fee of 100 shared by the items without their own percentage,
    // duties in euro, the order's payments by code.
    set.order(S("1001"), QDate(2024, 3, 15), "им", "", S("ORG00001-A"))
        .organisation(S("ORG00001"), S("ООО \"Ромашка\""), S("7701234567"))
        .goods(S("1001"), 1, S("8471300000"), "1000.00")
        .goods(S("1001"), 2, S("8471300001"), "2000.00")
        .goods(S("1001"), 3, S(""), "0",
               {{S("PR_SBR"), S("S")}, {S("EDSTAV"), qint64(5)}, {S("STAVKA"), dec("100.00")}})
        .goods(S("1001"), 4, S("8471300002"), "3000.00")
        .duty(S("1001"), 1,
              {{S("SUMPOSHL"), dec("50.00")}, {S("SUMNDS"), dec("10.00")}, {S("EDNDS"), qint64(2)}})
        .duty(S("1001"), 2, {{S("STO"), dec("0.1")}, {S("SUMAKCIZ"), dec("1.00")}, {S("EDAKCIZ"), qint64(4)}})
        .payment(S("1001"), "4410", "500.00")
        .payment(S("1001"), "2010", "70.00", 4)
        .payment(S("1001"), "9510", "5.00")
        .payment(S("1001"), "5010", "999.00")
        .document(S("1001"), S("Договор № Д-1 от 01.02.2024"));
    // A private person's export and a transit order of the same person: one client, one contract.
    set.order(S("1002"), QDate(2024, 3, 16), "ЭК", "ф", S("1234567890"))
        .person(S("1234567890"), S("Иванов"), S("Иван"), S("Иванович"), S("4501"))
        .goods(S("1002"), 1, S("6203420000"), "300.00")
        .document(S("1002"), S("Инвойс № И-2"));
    set.order(S("1003"), QDate(2024, 3, 17), "ТР", "Ф", S("1234567890"))
        .goods(S("1003"), 1, S("6203420000"), "600.00")
        .document(S("1003"), S("Инвойс № И-2"));

    EXPECT_EQ(batchTpoT({S("1001"), S("9999"), S("1002"), S("1003")}), 3);
    EXPECT_EQ(ui.caption, S("Загрузка ТПО"));
    EXPECT_EQ(ui.total, 4);
    EXPECT_EQ(ui.loaded, 3);
    EXPECT_EQ(ui.failed, 0); // the order that is not there is passed over
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(S("; ")).toStdString();
    EXPECT_EQ(ui.informed, QStringList{S("Успешно загружено 3 ТПО из 4.\nЗатрачено 0 секунд.")});
    EXPECT_FALSE(tables.isOpen(TpoForm::TpoT));

    const QString a = S("10216100/150324/1001"), b = S("10216100/160324/1002"), c = S("10216100/170324/1003");
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE TPO = '1'")), 3);
    EXPECT_EQ(value(S("SELECT GTD_TYPE FROM GTD WHERE ID_GTD = :N"), {{S("N"), a}}), S("ИМ40"));
    EXPECT_EQ(value(S("SELECT GTD_TYPE FROM GTD WHERE ID_GTD = :N"), {{S("N"), b}}), S("ЭК10"));
    EXPECT_EQ(value(S("SELECT GTD_TYPE FROM GTD WHERE ID_GTD = :N"), {{S("N"), c}}), QString());
    EXPECT_EQ(
        count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :N AND GTD_DATE = '2024-03-15'"), {{S("N"), a}}), 1);

    // Client, contract of the first document, a new card of today for each order.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD "
                      "JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ "
                      "WHERE G.ID_GTD = :N AND O.INN = '7701234567' AND O.NAME_ORGANIZ = 'ООО \"Ромашка\"' "
                      "AND D.NUM_DOG = 'Д-1' AND D.DOG_DATE = '2024-02-01' AND D.STATE = '02' AND "
                      "U.UCHCARD_DATE = '2024-05-20'"),
                    {{S("N"), a}}),
              1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '4501№1234567890' AND NAME_ORGANIZ = 'Иванов "
                      "Иван Иванович'")),
              1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR WHERE NUM_DOG = 'И-2' AND DOG_DATE = '2024-05-20'")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(DISTINCT ID_UCHCARD) FROM GTD")), 3);

    // Goods: numbered by their row among the order's goods rows, fees, duties in roubles, the
    // statistical value in dollars at the order's rate.
    const struct {
        int goods;
        const char* field;
        const char* value;
    } goods[] = {
        {1, "T_TAMPROC", "33.33"},   {1, "T_IMPPOSHL", "50.00"}, {1, "T_NDS", "330.00"},
        {1, "T_STATCOST", "33.33"},  {1, "T_TRANSPORT", "40"},   {1, "T_TNVED", "8471300000"},
        {1, "NAME_TOV", "Товар 1"},  {2, "T_TAMPROC", "2.00"},   {2, "T_AKCIZ", "30.00"},
        {2, "T_NDS", "0.00"},        {4, "T_TAMPROC", "33.34"},  {4, "T_IMPPOSHL", ""},
        {4, "T_STATCOST", "100.00"},
    };
    for (const auto& g : goods) {
        SCOPED_TRACE(std::string(g.field) + " of goods " + std::to_string(g.goods));
        EXPECT_EQ(goodsField(a, g.goods, g.field), norm(S(g.value)));
    }
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :N"), {{S("N"), a}}), 3);

    // One rouble payment paid by the client: the order's payments where it has them, the items'
    // totals otherwise.
    const struct {
        const char* field;
        const char* value;
    } pays[] = {{"R_TAMPROC", "500.00"}, {"R_IMPPOSHL", "2100.00"}, {"R_AKCIZ", "30.00"}, {"R_NDS", "330.00"},
                {"R_PENI", "5.00"},      {"R_DOPLATA", "0"},        {"R_WHOPAID", "1"}};
    for (const auto& p : pays) {
        SCOPED_TRACE(p.field);
        EXPECT_EQ(payField(a, p.field), norm(S(p.value)));
    }
    EXPECT_EQ(payField(b, "R_TAMPROC"), norm(S("0")));

    // The same orders again: each is refused as present already, and nothing is added.
    ui = RecordingUi();
    EXPECT_EQ(batchTpoT({S("1001"), S("1002")}), 0);
    const QString present = S("ТПО с таким номером уже присутствует в базе \"Ливорт\"");
    EXPECT_EQ(ui.errors, (QStringList{refused("1001", present), refused("1002", present)}));
    EXPECT_EQ(ui.failed, 2);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 3);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN IN ('7701234567', '4501№1234567890')")), 2);
}

TEST_F(TpoLoadTest, AFailingOrderIsRolledBackAndTheBatchGoesOn) {
    set.order(S("1"), QDate(2024, 3, 1), "ИМ", "", S("NOBODY")) // no payer row
        .goods(S("1"), 1, S("8471300000"), "10.00")
        .document(S("1"), S("Договор № 1"));
    set.order(S("2"), QDate(2024, 3, 2), "ИМ", "", S("ORG2")) // no document
        .organisation(S("ORG2"), S("Лютик"), S("7702"))
        .goods(S("2"), 1, S("8471300000"), "10.00");
    set.order(S("3"), QDate(2024, 3, 3), "ИМ", "", S("ORG3")) // a contract number the database cannot hold
        .organisation(S("ORG3"), S("Клевер"), S("7703"))
        .goods(S("3"), 1, S("8471300000"), "10.00")
        .document(S("3"), S("Договор № ") + QString(60, QLatin1Char('9')));
    set.order(S("4"), QDate(2024, 3, 4), "ИМ", "", S("ORG4"))
        .organisation(S("ORG4"), S("Василёк"), S("7704"))
        .goods(S("4"), 1, S("8471300000"), "10.00")
        .document(S("4"), S("Договор № 4 от 01.01.2024"));
    EXPECT_EQ(batchTpoT({S("1"), S("2"), S("3"), S("4")}), 1);
    ASSERT_EQ(ui.errors.size(), 3);
    EXPECT_EQ(ui.errors[0],
              refused("1", S("таблица ftpo.dbf, запись 1, поле IDPAYER: Не удается найти название "
                             "организации (или имя физ. лица) в ТПО")));
    EXPECT_EQ(ui.errors[1],
              refused("2", S("таблица ftpo.dbf, запись 2, поле TPO_NUMBER: Не удается найти номер "
                             "документа в ТПО для создания номера договора")));
    EXPECT_TRUE(ui.errors[2].startsWith(refused("3", QString()))) << ui.errors[2].toStdString();
    EXPECT_GT(ui.errors[2].size(), refused("3", QString()).size());
    EXPECT_EQ(ui.failed, 3);
    // The failed orders leave no client, contract or card behind.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN IN ('7702', '7703')")), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = '10216100/040324/4'")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR WHERE NUM_DOG = '4' AND DOG_DATE = '2024-01-01'")), 1);
}

TEST_F(TpoLoadTest, PayersWithoutAnInnAndOrdersWithoutADate) {
    // A client without an INN is not taken for another client whose INN is empty too.
    db.attachment().exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (70, 'Чужая', '')"));
    set.order(S("8"), QDate(2024, 3, 8), "ИМ", "", S("ORG8"))
        .organisation(S("ORG8"), S("Без ИНН"), S(""))
        .goods(S("8"), 1, S("8471300000"), "10.00")
        .document(S("8"), S("Договор № 8"));
    // Day, month and year that form no date end their order.
    set.order(S("9"), QDate(2024, 3, 9), "ИМ", "", S("ORG8"))
        .orderDate(S("9"), 31, 2, 2024)
        .goods(S("9"), 1, S("8471300000"), "10.00")
        .document(S("9"), S("Договор № 9"));
    EXPECT_EQ(batchTpoT({S("8"), S("9")}), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD "
                      "JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ "
                      "WHERE O.NAME_ORGANIZ = 'Без ИНН' AND O.INN IS NULL")),
              1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR WHERE ID_ORGANIZ = 70")), 0);
    EXPECT_EQ(ui.errors,
              QStringList{refused("9", S("таблица ftpo.dbf, запись 2, поле DAY_TPO: '31.2.2024' не "
                                         "является правильной датой"))});
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 1);
}

// An order whose office code is damaged is refused, naming its table, record and field, and
// never loaded under the number the code would make; a goods row whose order key names no order
// belongs to none and is named as left out. The orders the damage leaves alone load.
TEST_F(TpoLoadTest, DamagedOrderKeysAreRefusedOrNamed) {
    const auto damaged = [](const char* table, int record, const char* field) {
        return S("Набор таблиц поврежден: таблица %1, запись %2, поле %3 не читается")
            .arg(S(table))
            .arg(record)
            .arg(S(field));
    };
    const auto orphan = [](const char* table, int record, const char* field, const char* key) {
        return S("Строка не загружена: таблица %1, запись %2, поле %3: нет декларации с таким ключом (%4)")
            .arg(S(table))
            .arg(record)
            .arg(S(field), S(key));
    };
    const struct {
        const char* what;
        QString first, second;
        std::function<void(orv::tpo::test::TpoSet&, const QString& first)> damage;
        int loaded;
        QStringList errors, messages;
    } cases[] = {
        {"garbled office code",
         S("100004"),
         S("100005"),
         [](orv::tpo::test::TpoSet& s, const QString& first) { s.orderCode(first, S("10╛16100")); },
         1,
         QStringList{refused("100004", damaged("ftpo.dbf", 1, "CODE"))},
         {}},
        {"garbled key of a goods row",
         S("100006"),
         S("100007"),
         [](orv::tpo::test::TpoSet& s, const QString&) { s.goods(S("1000О6"), 2, S("8471300000"), "5.00"); },
         2,
         {},
         QStringList{orphan("fgoods.dbf", 3, "NUM_TPO", "1000О6")}},
    };
    int stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set = orv::tpo::test::TpoSet();
        ui.errors.clear();
        ui.messages.clear();
        set.order(c.first, QDate(2024, 3, 15), "ИМ", "", S("ORG4"))
            .organisation(S("ORG4"), S("Ромашка"), S("7704"))
            .goods(c.first, 1, S("8471300000"), "10.00")
            .document(c.first, S("Договор № 4"));
        set.order(c.second, QDate(2024, 3, 15), "ИМ", "", S("ORG4"))
            .goods(c.second, 1, S("8471300000"), "10.00")
            .document(c.second, S("Договор № 5"));
        c.damage(set, c.first);
        EXPECT_EQ(batchTpoT({c.first, c.second}), c.loaded);
        EXPECT_EQ(ui.errors, c.errors);
        EXPECT_EQ(ui.messages, c.messages);
        stored += c.loaded;
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), stored);
        if (c.loaded > 0) {
            EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :N"),
                            {{S("N"), S("10216100/150324/") + c.second}}),
                      1);
        }
    }
}

// A payer's name longer than its column is cut with a line, as the other loads cut it; a payer
// already stored keeps its name and gives no line.
TEST_F(TpoLoadTest, LongPayerNameIsCutWithALine) {
    const QString longName = S("Общество с ограниченной ответственностью ") + QString(60, QChar(0x042F));
    set.order(S("5"), QDate(2024, 3, 5), "ИМ", "", S("ORG5"))
        .organisation(S("ORG5"), longName, S("7705"))
        .goods(S("5"), 1, S("8471300000"), "10.00")
        .document(S("5"), S("Договор № 5"));
    set.order(S("6"), QDate(2024, 3, 6), "ИМ", "", S("ORG5"))
        .goods(S("6"), 1, S("8471300000"), "10.00")
        .document(S("6"), S("Договор № 6"));
    EXPECT_EQ(batchTpoT({S("5"), S("6")}), 2) << ui.errors.join(S("\n")).toStdString();
    EXPECT_EQ(value(S("SELECT NAME_ORGANIZ FROM ORGANIZ WHERE INN = '7705'")), longName.left(80));
    EXPECT_EQ(
        ui.messages,
        QStringList{S("ГТД № 10216100/050324/5: Поле \"Название организации\" обрезано до 80 символов")});
}

TEST_F(TpoLoadTest, ContractFromTheDocumentOfTheChosenKind) {
    settings.writeBool(S("Decl"), S("TPODocNum"), false);
    settings.writeInteger(S("Decl"), S("TPODogNumberKeyWord"), 1);
    set.order(S("5"), QDate(2024, 3, 5), "ИМ", "", S("ORG5"))
        .organisation(S("ORG5"), S("Ромашка"), S("7705"))
        .goods(S("5"), 1, S("8471300000"), "10.00")
        .document(S("5"), S("Инвойс № 77 от 01.03.2024"))
        .document(S("5"), S("Договор брокера № ДБ-3 от 10.01.2024"))
        .document(S("5"), S("Договор брокера № ДБ-4 от 11.01.2024"));
    set.order(S("6"), QDate(2024, 3, 6), "ИМ", "", S("ORG5"))
        .goods(S("6"), 1, S("8471300000"), "10.00")
        .document(S("6"), S("Инвойс № 78")); // no broker's contract
    EXPECT_EQ(batchTpoT({S("5"), S("6")}), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR WHERE NUM_DOG = 'ДБ-3' AND DOG_DATE = '2024-01-10'")), 1);
    EXPECT_EQ(ui.errors,
              QStringList{refused("6", S("таблица ftpo_doc.dbf, запись 4, поле PDOC: Не удается найти "
                                         "номер документа в ТПО для создания номера договора"))});
}

TEST_F(TpoLoadTest, ParadoxOrdersByTheirFullNumberOrTheReferenceNumber) {
    // The Paradox form keys payers and documents by the order.
    set.order(S("2001"), QDate(2024, 2, 5), "ИМ", "", QString(), "30", S("10216100/050224/П2001"))
        .organisation(S("2001"), S("Ромашка"), S("7711"))
        .goods(S("2001"), 1, S("8471300000"), "300.00")
        .document(S("2001"), QString(), S("П-1"), QDate(2024, 2, 1), "031")
        .document(S("2001"), QString(), S("П-2"), QDate(2024, 2, 2), "003");
    set.order(S("2002"), QDate(2024, 2, 6), "ИМ", "", QString()) // no full number
        .organisation(S("2002"), S("Лютик"), S("7712"))
        .goods(S("2002"), 1, S("8471300000"), "300.00")
        .document(S("2002"), QString(), S("П-3"), QDate(), "031");
    EXPECT_EQ(batchParadox({S("2001"), S("2002")}), 1);
    EXPECT_EQ(ui.errors,
              QStringList{refused(
                  "2002", S("таблица DTPO.DB, запись 2, поле NUMBER_TPO: Не удается загрузить номер ТПО"))});
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = '10216100/050224/П2001' AND TPO = '1'")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR WHERE NUM_DOG = 'П-1' AND DOG_DATE = '2024-02-01'")), 1);
    EXPECT_EQ(goodsField(S("10216100/050224/П2001"), 1, "T_STATCOST"), norm(S("10.00")));

    // With the reference number on, the number is made of the office, the date (the day read
    // from a number field, two digits) and the order; the contract of the document kind by its
    // code: 031 for an air waybill, 003 for an invoice.
    ui = RecordingUi();
    settings.writeBool(S("Decl"), S("SpravTPO"), true);
    settings.writeBool(S("Decl"), S("TPODocNum"), false);
    EXPECT_EQ(batchParadox({S("2002")}), 1);
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(S("; ")).toStdString();
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD "
                      "JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG WHERE G.ID_GTD = '10216100/060224/2002' "
                      "AND D.NUM_DOG = 'П-3' AND D.DOG_DATE IS NULL")),
              1);
    ui = RecordingUi();
    settings.writeInteger(S("Decl"), S("TPODogNumberKeyWord"), 2);
    EXPECT_EQ(batchParadox({S("2001")}), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = '10216100/050224/2001'")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR WHERE NUM_DOG = 'П-2' AND DOG_DATE = '2024-02-02'")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '7711'")), 1);
}

TEST_F(TpoLoadTest, OrderWithoutADollarRateIsKeptAndReported) {
    set.order(S("7"), QDate(2024, 3, 7), "ИМ", "", S("ORG7"), "0")
        .organisation(S("ORG7"), S("Ромашка"), S("7707"))
        .goods(S("7"), 1, S("8471300000"), "10.00")
        .document(S("7"), S("Договор № 7"));
    EXPECT_EQ(batchTpoT({S("7")}), 1);
    EXPECT_EQ(goodsField(S("10216100/070324/7"), 1, "T_STATCOST"), norm(S("0")));
    EXPECT_EQ(ui.messages,
              QStringList{S(
                  "10216100/070324/7: Не найден курс валюты на дату, указанную в таблице платежей по ТПО")});
}

namespace {} // namespace

// The batch commits its orders in groups: a group whose commit fails shows each of its orders as
// not loaded and leaves nothing of them, not even the warnings of their orders; the next group
// is loaded, each declaration with the office of its number.
TEST_F(TpoLoadTest, GroupThatCannotBeCommittedShowsEachOfItsOrdersAsNotLoaded) {
    db.refuseBalanceOf(700, S("Сбой"), S("7792"));
    // Order 1 has no dollar rate: its warning would be listed, had it been loaded.
    const struct {
        const char* number;
        const char* inn;
        const char* cursUsd;
    } orders[] = {{"1", "7791", "0"}, {"2", "7792", "30"}, {"3", "7793", "30"}};
    for (const auto& o : orders) {
        const QString n = S(o.number), payer = S("ORG") + n;
        set.order(n, QDate(2024, 3, 10), "ИМ", "", payer, o.cursUsd)
            .organisation(payer, S("Клиент ") + n, S(o.inn))
            .goods(n, 1, S("8471300000"), "10.00")
            .document(n, S("Договор № ") + n);
    }
    loader.setGroupLimits({2, 60000});
    EXPECT_EQ(batchTpoT({S("1"), S("2"), S("3")}), 1);
    EXPECT_EQ(ui.loaded, 1);
    EXPECT_EQ(ui.failed, 2);
    ASSERT_EQ(ui.errors.size(), 2);
    EXPECT_TRUE(ui.errors[0].startsWith(refused("1", QString()))) << ui.errors[0].toStdString();
    // The commit's error, for each order of its group.
    EXPECT_EQ(ui.errors[1], refused("2", ui.errors[0].mid(refused("1", QString()).size())));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(S("; ")).toStdString();
    EXPECT_EQ(ui.informed, QStringList{S("Успешно загружено 1 ТПО из 3.\nЗатрачено 0 секунд.")});
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '7791'")), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR WHERE NUM_DOG IN ('1', '2')")), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM PAY_RUBLE")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = '10216100/100324/3' AND TPO = '1' "
                      "AND CUSTOMS_CODE = '10216100'")),
              1);
}

// An order is loaded once whatever the batch asks: its number is taken once stored, before the
// batch or by it, and refused then before anything else of the order is read; a number whose
// group could not be committed is free again for the same order later in the batch.
TEST_F(TpoLoadTest, AnOrderIsLoadedOnceWhateverTheBatchAsks) {
    auto& a = db.attachment();
    db.refuseBalanceOf(700, S("Сбой"), S("7792"));
    for (const char* number : {"1", "2", "3"}) {
        const QString n = S(number), payer = S("ORG") + n;
        set.order(n, QDate(2024, 3, 10), "ИМ", "", payer)
            .organisation(payer, S("Клиент ") + n, S("779") + n)
            .goods(n, 1, S("8471300000"), "10.00")
            .document(n, S("Договор № ") + n);
    }
    // Stored before the batch, and its payer no longer in the set: still refused as stored.
    set.order(S("4"), QDate(2024, 3, 10), "ИМ", "", S("NOBODY"))
        .goods(S("4"), 1, S("8471300000"), "10.00")
        .document(S("4"), S("Договор № 4"));
    a.exec(S("INSERT INTO GTD (ID_GTD, GTD_DATE) VALUES ('10216100/100324/4', '2024-03-10')"));
    // A serial in letters of its own.
    set.order(S("ЖЖЖЖЖЖЖЖЖЖ"), QDate(2024, 3, 10), "ИМ", "", S("ORG5"))
        .organisation(S("ORG5"), S("Клиент 5"), S("7795"))
        .goods(S("ЖЖЖЖЖЖЖЖЖЖ"), 1, S("8471300000"), "10.00")
        .document(S("ЖЖЖЖЖЖЖЖЖЖ"), S("Договор № 5"));
    loader.setGroupLimits({2, 60000});
    EXPECT_EQ(batchTpoT({S("1"), S("2"), S("1"), S("3"), S("3"), S("4"), S("ЖЖЖЖЖЖЖЖЖЖ")}), 3);
    const QString present = S("ТПО с таким номером уже присутствует в базе \"Ливорт\"");
    ASSERT_EQ(ui.errors.size(), 4) << ui.errors.join(S("; ")).toStdString();
    // The first group's commit failed (order 2's client): order 1 is loaded with the next group.
    EXPECT_TRUE(ui.errors[0].startsWith(refused("1", QString()))) << ui.errors[0].toStdString();
    EXPECT_EQ(ui.errors[1], refused("2", ui.errors[0].mid(refused("1", QString()).size())));
    EXPECT_EQ(ui.errors[2], refused("3", present));
    EXPECT_EQ(ui.errors[3], refused("4", present));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD IN ('10216100/100324/1', "
                      "'10216100/100324/3', '10216100/100324/ЖЖЖЖЖЖЖЖЖЖ')")),
              3);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 4);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 3);
}

// The orders loaded as declarations of the kind ТПО carry the office of their number: the
// Order 392 statements over ТПО split by office show them with their procedures and amounts.
TEST_F(TpoLoadTest, StatementsOverTheLoadedOrders) {
    set.order(S("11"), QDate(2024, 3, 11), "ИМ", "", S("ORG11"))
        .organisation(S("ORG11"), S("Ромашка"), S("7711"))
        .goods(S("11"), 1, S("8471300000"), "300.00")
        .goods(S("11"), 2, S("8471300001"), "600.00")
        .duty(S("11"), 1, {{S("SUMPOSHL"), dec("50.00")}})
        .document(S("11"), S("Договор № 11"));
    set.order(S("12"), QDate(2024, 3, 12), "ЭК", "", S("ORG11"))
        .goods(S("12"), 1, S("6203420000"), "900.00")
        .document(S("12"), S("Договор № 11"));
    ASSERT_EQ(batchTpoT({S("11"), S("12")}), 2);
    auto& a = db.attachment();
    const fb::Params period{{S("D1"), QDate(2024, 1, 1)}, {S("D2"), QDate(2024, 12, 31)}};
    const auto lines = [&](const QString& sql) {
        const fb::ResultSet rs = a.query(sql, period);
        QStringList out;
        for (int r = 0; r < rs.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < rs.columnCount(); ++c)
                cells << (rs.value(r, c).isNull() ? S("<null>") : norm(rs.value(r, c).toString()));
            out << cells.join(S("|"));
        }
        return out.join(S("\n")).toStdString();
    };
    EXPECT_EQ(lines(S("SELECT R_CUSTOMS_CODE, R_REZIM, R_COUNT, R_STATCOST, R_IMPPOSHL, R_TPO FROM "
                      "TPO_PRIL_8_1(:D1, :D2, 1)")),
              (QStringList{S("10216100|ИМ40|1|") + norm(S("30.00")) + S("|") + norm(S("50.00")) + S("|1"),
                           S("10216100|ЭК10|1|") + norm(S("30.00")) + S("|") + norm(S("0")) + S("|1")})
                  .join(S("\n"))
                  .toStdString());
    EXPECT_EQ(
        lines(S("SELECT R_TAMORG, R_IDGTD, R_REZIM FROM TPO_PRIL_6(:D1, :D2, 1) ORDER BY R_DATESTRING")),
        (QStringList{S("10216100|10216100/110324/11|ИМ40"), S("10216100|10216100/120324/12|ЭК10")})
            .join(S("\n"))
            .toStdString());
}

// ---- the single load ----

class TpoSingleTest : public TpoLoadTest {
protected:
    void SetUp() override {
        TpoLoadTest::SetUp();
        auto& a = db.attachment();
        a.exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (50, 'Ромашка')"));
        a.exec(S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (60, 50, 'Д-1', '02')"));
        a.exec(S(
            "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('0001/0524', 60, '2024-05-20')"));
        a.exec(S("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('17', '2024-03-01', 100000)"));
        for (const QString& n : {kA, kB})
            a.exec(S("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES (:N, '0001/0524', '2024-03-15')"),
                   {{S("N"), n}});
        for (const char* order : {"0003001", "0003002"})
            set.order(S(order), QDate(2024, 3, 15), "ИМ", "", QString())
                .goods(S(order), 1, S("8471300000"), "1000.00")
                .goods(S(order), 2, S("8471300001"), "3000.00")
                .goods(S(order), 3, S(""), "0",
                       {{S("COD_PLAT"), S("1010")},
                        {S("EDSTAV"), qint64(5)},
                        {S("STAVKA"), dec("100.00")},
                        {S("SUM_VAL"), dec("250.00")}})
                .duty(
                    S(order), 1,
                    {{S("SUMPOSHL"), dec("10.00")}, {S("EDPOSHL"), qint64(2)}, {S("SUMNDS"), dec("20.00")}});
        const QString folder = dir.filePath(S("px"));
        set.writeParadox(folder);
        settings.writeString(S("Decl"), S("TPO"), folder);
    }
    const QString kA = S("10216100/150324/0003001"), kB = S("10216100/150324/0003002");
};

TEST_F(TpoSingleTest, GoodsAndPaymentIntoTheCurrentDeclaration) {
    const load::WriteOffChoice choice{S("17"), S("01.03.2024"), QString(), QString(), false, false};
    loader.LoadTpoSingle(kA, choice);
    EXPECT_FALSE(tables.isOpen(TpoForm::Paradox));
    EXPECT_EQ(value(S("SELECT TPO FROM GTD WHERE ID_GTD = :N"), {{S("N"), kA}}), S("1"));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :N"), {{S("N"), kA}}), 2);
    // The item with its duty row: the shared fee, duty in euro, VAT; the other only its value.
    EXPECT_EQ(goodsField(kA, 1, "T_TAMPROC"), norm(S("50.00")));
    EXPECT_EQ(goodsField(kA, 1, "T_IMPPOSHL"), norm(S("330.00")));
    EXPECT_EQ(goodsField(kA, 1, "T_NDS"), norm(S("20.00")));
    EXPECT_EQ(goodsField(kA, 2, "T_TAMPROC"), QString());
    EXPECT_EQ(goodsField(kA, 2, "T_STATCOST"), norm(S("100.00")));
    EXPECT_EQ(goodsField(kA, 2, "T_TRANSPORT"), QString());
    // The fee row's sum replaces the items' fees; the broker pays from the chosen order.
    EXPECT_EQ(payField(kA, "R_TAMPROC"), norm(S("250.00")));
    EXPECT_EQ(payField(kA, "R_IMPPOSHL"), norm(S("330.00")));
    EXPECT_EQ(payField(kA, "R_NDS"), norm(S("20.00")));
    EXPECT_EQ(payField(kA, "R_WHOPAID"), norm(S("0")));
    EXPECT_EQ(payField(kA, "PP_NUMBER"), norm(S("17")));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM VIEW_PAY_RUB WHERE ID_GTD = :N AND PP_DATE = '2024-03-01'"),
                    {{S("N"), kA}}),
              1);
    EXPECT_TRUE(ui.informed.isEmpty());

    // A second load of the same order fails on its goods and leaves nothing of itself.
    EXPECT_ANY_THROW(loader.LoadTpoSingle(kA, choice));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM VIEW_PAY_RUB WHERE ID_GTD = :N"), {{S("N"), kA}}), 1);
    EXPECT_FALSE(dm.qPayRub->isEditing());
    EXPECT_FALSE(dm.qGTDTov->isEditing());
    EXPECT_FALSE(tables.isOpen(TpoForm::Paradox));
}

TEST_F(TpoSingleTest, WhoPaysAndMissingOrders) {
    loader.LoadTpoSingle(kB, load::WriteOffChoice{QString(), QString(), QString(), QString(), false, true});
    EXPECT_EQ(payField(kB, "R_WHOPAID"), norm(S("0")));
    const QString card = payField(kB, "PP_NUMBER");
    EXPECT_TRUE(card.startsWith(S("ТК-"))) << card.toStdString();
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM PP WHERE PP_NUMBER = :N"), {{S("N"), card}}), 1);

    const QString missing = S("10216100/150324/0009999");
    try {
        loader.LoadTpoSingle(missing,
                             load::WriteOffChoice{QString(), QString(), QString(), QString(), true, false});
        ADD_FAILURE() << "no error";
    } catch (const load::LoadError& e) {
        EXPECT_EQ(e.message(), S("ТПО с номером \"10216100/150324/0009999\" нет в базе ТПО"));
    }
    EXPECT_FALSE(tables.isOpen(TpoForm::Paradox));
}

TEST_F(TpoSingleTest, PaidByTheClientWithoutADollarRate) {
    set.order(S("0003003"), QDate(2024, 3, 15), "ИМ", "", QString(), "0")
        .goods(S("0003003"), 1, S("8471300000"), "10.00")
        .goods(S("0003003"), 2, S("8471300000"), "10.00");
    set.writeParadox(dir.filePath(S("px")));
    const QString n = S("10216100/150324/0003003");
    db.attachment().exec(
        S("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES (:N, '0001/0524', '2024-03-15')"),
        {{S("N"), n}});
    loader.LoadTpoSingle(n, load::WriteOffChoice{QString(), QString(), QString(), QString(), true, false});
    EXPECT_EQ(payField(n, "R_WHOPAID"), norm(S("1")));
    EXPECT_EQ(payField(n, "PP_NUMBER"), QString());
    EXPECT_EQ(goodsField(n, 2, "T_STATCOST"), norm(S("0")));
    // Said once for the order, not once per item.
    EXPECT_EQ(
        ui.informed,
        QStringList{S("Не найден курс доллара на дату ГТД. Статистическая стоимость будет равна \"0\"")});
}

// An order names no declarant: the batch leaves the declarants' directory as it is.
TEST_F(TpoLoadTest, OrdersAddNoDeclarant) {
    set.order(S("13"), QDate(2024, 3, 13), "ИМ", "", S("ORG13"))
        .organisation(S("ORG13"), S("Ромашка"), S("7713"))
        .goods(S("13"), 1, S("8471300000"), "300.00")
        .document(S("13"), S("Договор № 13"));
    ASSERT_EQ(batchTpoT({S("13")}), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ZZDECLARANTS")), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '7713' AND ADR_ORGANIZ IS NULL")), 1);
}

// An order without a declared item loads its payment and leaves the declaration's kind as it is.
TEST_F(TpoSingleTest, AnOrderWithoutItemsLeavesTheKind) {
    set.order(S("0003004"), QDate(2024, 3, 15), "ИМ", "", QString()).goods(S("0003004"), 1, S(""), "10.00");
    set.writeParadox(dir.filePath(S("px")));
    const QString n = S("10216100/150324/0003004");
    db.attachment().exec(
        S("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES (:N, '0001/0524', '2024-03-15')"),
        {{S("N"), n}});
    loader.LoadTpoSingle(n, load::WriteOffChoice{QString(), QString(), QString(), QString(), true, false});
    EXPECT_EQ(value(S("SELECT TPO FROM GTD WHERE ID_GTD = :N"), {{S("N"), n}}), QString());
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :N"), {{S("N"), n}}), 0);
    EXPECT_EQ(
        count(S("SELECT COUNT(*) FROM VIEW_PAY_RUB WHERE ID_GTD = :N AND R_WHOPAID = 1"), {{S("N"), n}}), 1);
}

// Another program writes the order tables in place, or cuts one short, at fixed points: between two
// tables' reads as the chooser opens the set, at a group's start of the batch. Every order the batch
// stores is as one state of the whole set held it (never the goods of one write with the payments
// of another); a set that cannot be read so is refused naming why, with nothing stored.
TEST_F(TpoLoadTest, TablesWrittenWhileTheSetIsReadLeaveEveryOrderOfOneState) {
    constexpr int kCount = 4;
    // What the set holds: each order's goods value (its statistical value in dollars at 30) and
    // the fee it paid.
    struct State {
        const char* goods = "1000.00";
        const char* paid = "500.00";
        const char* statCost = "33.33";
    };
    const State old, both{"2000.00", "900.00", "66.67"};
    // The Paradox form keys payers and documents by the order and gives its full number.
    const auto fill = [](orv::tpo::test::TpoSet& s, bool paradox, int first, const State& st) {
        s.organisation(S("ORG00001"), S("ООО \"Ромашка\""), S("7701234567"));
        for (int i = first; i < first + kCount; ++i) {
            const QString n = QString::number(i);
            if (paradox)
                s.order(n, QDate(2024, 3, 15), "ИМ", "", QString(), "30", S("10216100/150324/") + n)
                    .organisation(n, S("Ромашка"), S("7711"))
                    .document(n, QString(), S("П-1"), QDate(2024, 2, 1), "031");
            else
                s.order(n, QDate(2024, 3, 15), "им", "", S("ORG00001-A"))
                    .document(n, S("Договор № Д-1 от 01.02.2024"));
            s.goods(n, 1, S("8471300000"), st.goods).payment(n, "4410", st.paid);
        }
    };
    // The files named of a set of `st` put over those of `folder` in place, as another program
    // writes them.
    const auto writeInPlace = [&](bool paradox, const QString& folder, int first, const State& st,
                                  const QStringList& names) {
        QTemporaryDir otherDir;
        orv::tpo::test::TpoSet other;
        fill(other, paradox, first, st);
        if (paradox)
            other.writeParadox(otherDir.path());
        else
            other.writeTpoT(otherDir.path());
        for (const QString& name : QDir(otherDir.path()).entryList(QDir::Files)) {
            if (!names.contains(name, Qt::CaseInsensitive)) continue;
            QFile from(QDir(otherDir.path()).filePath(name));
            QFile to(QDir(folder).filePath(name));
            ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::ReadWrite))
                << name.toStdString();
            const QByteArray bytes = from.readAll();
            ASSERT_EQ(to.write(bytes), bytes.size());
            ASSERT_TRUE(to.resize(bytes.size()));
        }
    };
    const auto cut = [](const QString& folder, const char* name) {
        QFile file(QDir(folder).filePath(S(name)));
        ASSERT_TRUE(file.resize(file.size() / 2));
    };
    int toggles = 0;
    const struct {
        const char* title;
        bool paradox;
        const char* afterRead; // the change made once this table is read as the set is opened
        bool everyRead;        // at every reading of the set, not only the first
        int atLoaded;          // or once this many orders are told loaded
        std::function<void(const QString& folder, int first)> change;
        std::optional<State> stored; // none: the set is refused
        const char* told;            // what the refusal says
    } cases[] = {
        {"goods and payments, between the reads of fgoods.dbf and ftpo_tdo.dbf", false, "fgoods.dbf", false,
         0,
         [&](const QString& f, int first) {
             writeInPlace(false, f, first, both, {S("fgoods.dbf"), S("ftpo_itp.dbf")});
         },
         both, nullptr},
        {"Paradox: goods and payments, between the reads of DGOODS.DB and MTPO_DOC.DB", true, "DGOODS.DB",
         false, 0,
         [&](const QString& f, int first) {
             writeInPlace(true, f, first, both, {S("DGOODS.DB"), S("DTPO_ITP.DB")});
         },
         both, nullptr},
        {"goods and payments, at a group's start", false, nullptr, false, 2,
         [&](const QString& f, int first) {
             writeInPlace(false, f, first, both, {S("fgoods.dbf"), S("ftpo_itp.dbf")});
         },
         old, nullptr},
        {"the orders cut short, at a group's start", false, nullptr, false, 2,
         [&](const QString& f, int) { cut(f, "ftpo.dbf"); }, old, nullptr},
        {"the orders cut short, between the reads of fgoods.dbf and ftpo_tdo.dbf", false, "fgoods.dbf", false,
         0, [&](const QString& f, int) { cut(f, "ftpo.dbf"); }, std::nullopt, "ftpo.dbf"},
        {"the payments written again at every reading", false, "ftpo_itp.dbf", true, 0,
         [&](const QString& f, int first) {
             const QByteArray paid = QByteArray::number(500 + ++toggles) + ".00";
             writeInPlace(false, f, first, {"1000.00", paid.constData(), ""}, {S("ftpo_itp.dbf")});
         },
         std::nullopt, "Другая программа все время изменяет таблицы"},
    };
    int first = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        first += 10;
        const QString folder = dir.filePath(S("set%1").arg(first));
        orv::tpo::test::TpoSet initial;
        fill(initial, c.paradox, first, old);
        if (c.paradox) {
            initial.writeParadox(folder);
            settings.writeString(S("Decl"), S("TPO"), folder);
        } else {
            initial.writeTpoT(folder);
        }
        struct ChangingUi : RecordingUi {
            int at = 0;
            std::function<void()> change;
            void StepLoaded() override {
                RecordingUi::StepLoaded();
                if (loaded == at) change();
            }
        } changing;
        changing.at = c.atLoaded;
        changing.change = [&] { c.change(folder, first); };
        bool changed = false;
        tables.setReadObserver([&](const QString& table) {
            if (c.afterRead && table.compare(S(c.afterRead), Qt::CaseInsensitive) == 0 &&
                (c.everyRead || !changed)) {
                changed = true;
                c.change(folder, first);
            }
        });
        TpoLoader loader(TpoContext{load::mainDataOf(dm), &tables, &settings, &changing, &changing,
                                    [&](const QString& m) { changing.errors << m; }, &changing,
                                    [] { return kToday; }});
        loader.setGroupLimits({2, 600000});
        QStringList numbers;
        for (int i = first; i < first + kCount; ++i)
            numbers << QString::number(i);
        const auto stored = [&] {
            return count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD STARTING WITH '10216100/150324/") +
                         QString::number(first / 10) + S("'"));
        };
        QString refusal;
        try {
            if (c.paradox)
                tables.OpenTpoTables();
            else
                tables.OpenTpoTTables(folder);
        } catch (const load::LoadError& e) {
            refusal = e.message();
        }
        tables.setReadObserver({});
        if (!c.stored) {
            EXPECT_TRUE(refusal.contains(S(c.told))) << refusal.toStdString();
            EXPECT_EQ(stored(), 0);
            continue;
        }
        ASSERT_EQ(refusal, QString());
        EXPECT_EQ(loader.LoadTpoBatch(numbers, !c.paradox, folder), kCount)
            << changing.errors.join(S("; ")).toStdString();
        EXPECT_EQ(stored(), kCount);
        for (const QString& n : numbers) {
            const QString id = S("10216100/150324/") + n;
            EXPECT_EQ(goodsField(id, 1, "T_STATCOST"), norm(S(c.stored->statCost))) << n.toStdString();
            EXPECT_EQ(payField(id, "R_TAMPROC"), norm(S(c.stored->paid))) << n.toStdString();
        }
    }
}
