// What must hold of the money on a database that only the loaders filled: every loader (ULMEX
// in both layouts, Мирдекс in both layouts, ТПО), single and batch, a replace, a final КТС, declarations paid
// by the broker and by the client, currency paid from a transfer application, customs-card orders.
//
// Each declaration loader brings the same two declarations, filed on a day of its own (ТПО two
// receipt orders of its own kind, one written off the customs card): X (its body loaded
// singly, paid by the broker from payment order 15 and transfer application 7, then adjusted by
// its КТС where the loader has one) and Y (loaded in a batch). Their goods carry a duty of 200
// and a VAT of 50 paid by the method УН; box B a fee of 100, the duty of 200 and 10 dollars of
// VAT. Then:
//   - every payment order and transfer application: sum = what the use reports list as spent
//     on it + remainder;
//   - every organisation's stored balance = its balance worked out from its receipts and the
//     broker's payments; a broker's payment is always drawn on an order;
//   - no accounting card is left without a declaration;
//   - X and Y stand in the same columns of Приложение 6, 8-1, 8-2, 8-3 and the annual report
//     whichever loader wrote them.

#include "MirdexFixture.h"
#include "TpoFixture.h"
#include "UlmexFixture.h"
#include "UlmexOldFixture.h"
#include "import/mirdexold/MirdexFixture.h"

#include "app/dm/TDM.h"
#include "import/framework/DmLinks.h"
#include "import/framework/NsiTables.h"
#include "import/framework/OldLayoutTables.h"
#include "import/framework/PaymentClass.h"
#include "import/mirdex/MirdexNLoader.h"
#include "import/mirdexold/MirdexOldLoader.h"
#include "import/tpo/TpoLoader.h"
#include "import/tpo/TpoTables.h"
#include "import/ulmex/UlmexNLoader.h"
#include "import/ulmexold/UlmexOldKts.h"
#include "import/ulmexold/UlmexOldLoader.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"
#include "support/import/RecordingLoadUi.h"
#include "support/import/ScriptedLoadUi.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <tuple>

namespace {

using orv::Decimal;
using Answer = orv::load::LoadQuestions::Answer;

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}
Decimal D(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

const QDate kToday(2004, 3, 20);

// The write-off choice of the single loads: order 15 and application 7 of 16.03.2004.
orv::load::WriteOffChoice brokerChoice() {
    orv::load::WriteOffChoice c;
    c.PPNumber = S("15");
    c.PPDate = S("16.03.2004");
    c.ZPNumber = S("7");
    c.ZPDate = S("16.03.2004");
    return c;
}

QString serial(int n) {
    return QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'));
}

// A cell as text: amounts rounded to kopecks without trailing zeros, null as "<null>".
QString cellText(const orv::fb::Value& v) {
    if (v.isNull()) return QStringLiteral("<null>");
    if (v.isNumeric() && !v.isInteger()) return v.toDecimal().rounded(2).toPlainString();
    return v.toString().trimmed();
}

// Rows as one text, so that a difference reads plainly.
std::string joined(const QStringList& rows) {
    return rows.join(QLatin1Char('\n')).toStdString();
}

class MoneyInvariants : public ::testing::Test {
protected:
    MoneyInvariants() : settings(dir.filePath(QStringLiteral("ORV.ini"))) {}

    void SetUp() override {
        const QString nsi = dir.filePath(QStringLiteral("NSI"));
        QDir().mkpath(nsi);
        orv::load::nsi::writeNsiTables(nsi);
        orv::load::setNsiFolder(nsi);
        exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2004-01-01', '840', 30, 1)"));
        exec(S("INSERT INTO ZZTAM (KOD, NAME) VALUES ('10130010', 'Московская')"));
        exec(S("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA, KOD_TAM) VALUES ('15', '2004-03-16', 10000, "
               "'10130010')"));
        exec(S("INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA, KOD_TAM) VALUES ('7', '2004-03-16', 1000, "
               "'10130010')"));
        settings.writeString(S("Settings"), S("License"), S("0123/00"));
    }

    orv::fb::Attachment& att() { return db.attachment(); }
    void exec(const QString& sql, const orv::fb::Params& p = {}) { att().exec(sql, p); }
    int count(const QString& sql, const orv::fb::Params& p = {}) { return att().scalar(sql, p).toInt(); }
    QStringList lines(const QString& sql, const orv::fb::Params& p = {}) {
        QStringList out;
        const auto rows = att().query(sql, p);
        for (int r = 0; r < rows.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < rows.columnCount(); ++c)
                cells << cellText(rows.value(r, c));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

public:
    // ---- the loaders (public: the test's table of loaders names them) ----

    orv::ulmex::UlmexContext ulmexEnv() {
        orv::ulmex::UlmexContext env;
        env.db = &att();
        env.settings = &settings;
        env.questions = &ui;
        env.messageList = &ui;
        env.today = [] { return kToday; };
        env.insertCardDocument = [this](orv::fb::Transaction& tx, bool currency, const QString& idGtd,
                                        const QList<Decimal>& amounts) {
            const auto [number, date] =
                orv::test::writeCardDocument(att(), tx, currency, idGtd, amounts, cardDocuments, kToday);
            return orv::load::PaymentDocument{number, date};
        };
        return env;
    }

    orv::mirdex::MirdexContext mirdexEnv() {
        orv::mirdex::MirdexContext env;
        env.db = &att();
        env.settings = &settings;
        env.questions = &ui;
        env.messageList = &ui;
        env.today = [] { return kToday; };
        env.insertCardDocument = [this](orv::fb::Transaction& tx, bool currency, const QString& idGtd,
                                        const QList<Decimal>& amounts) {
            const auto [number, date] =
                orv::test::writeCardDocument(att(), tx, currency, idGtd, amounts, cardDocuments, kToday);
            return orv::load::PaymentDocument{number, date};
        };
        return env;
    }

    static QString messages(const QStringList& m) { return m.join(QLatin1Char('\n')); }

    // The goods and box B of X and Y in a newer-layout ULMEX table set.
    static void ulmexBody(orv::test::UlmexFolder& f, const orv::test::UlmexDecl& d) {
        f.head(d)
            .transport(d, S("21"), S("30"))
            .goods(d, 1, S("8458110000"), "1000")
            .box47(d, 1, S("2010"), S("*"), "0", "200", S("643"))
            .box47(d, 1, S("5010"), S("*"), "0", "50", S("643"), S("УН"))
            .boxB(d, S("1010"), "100", S("643"))
            .boxB(d, S("2010"), "200", S("643"))
            .boxB(d, S("5010"), "10", S("840"));
    }

    // Newer ULMEX: X's header and Y whole in a batch, the batch again replacing both, X's body
    // singly, X's final КТС (the same goods and payments), and a declaration Z of its own
    // written off the customs card.
    void loadUlmexNew(int day) {
        const orv::test::UlmexDecl x{.g072 = QDate(2004, 3, day), .g073 = serial(1)};
        const orv::test::UlmexDecl y{.g072 = QDate(2004, 3, day), .g073 = serial(2)};
        // Z is filed the day before, so that the statements of X's day hold what every loader brings.
        const orv::test::UlmexDecl z{.g072 = QDate(2004, 3, day - 1), .g073 = serial(3)};
        orv::test::UlmexFolder heads(dir.filePath(QStringLiteral("ulmexHeads")));
        orv::test::UlmexFolder bodies(dir.filePath(QStringLiteral("ulmexBodies")));
        heads.head(x).head(z);
        ulmexBody(heads, y);
        heads.write();
        ulmexBody(bodies, x);
        ulmexBody(bodies, z);
        bodies.add(S("KBRHEAD"), x, {{S("NBLKTC1"), S("00000001")}, {S("NBLKTC1P"), S("")}});
        bodies.add(S("KBRTOVIZ"), x,
                   {{S("K013"), S("2")},
                    {S("K32"), qint64(1)},
                    {S("K38"), orv::test::dec("125.5")},
                    {S("K451"), orv::test::dec("1000")},
                    {S("K46"), orv::test::dec("1000")},
                    {S("NBLKTC1"), S("00000001")},
                    {S("NBLKTC1P"), S("")}});
        for (const auto& [code, amount, method] :
             {std::tuple{"2010", "200", ""}, std::tuple{"5010", "50", "УН"}})
            bodies.add(S("KBRPLTIZ"), x,
                       {{S("K32"), qint64(1)},
                        {S("K471"), S(code)},
                        {S("K4731"), S("*")},
                        {S("K474"), orv::test::dec(amount)},
                        {S("K4741"), S("643")},
                        {S("K475"), S(method)},
                        {S("NBLKTC1"), S("00000001")},
                        {S("NBLKTC1P"), S("")}});
        bodies.write();

        orv::ulmex::UlmexNLoader loader(ulmexEnv());
        auto s = loader.LoadUlmexNBatch(heads.folder(), false);
        ASSERT_EQ(s.loaded, 3) << messages(s.messages).toStdString();
        ui.answers.push_back(Answer::YesToAll);
        s = loader.LoadUlmexNBatch(heads.folder(), false);
        ASSERT_EQ(s.loaded, 3) << messages(s.messages).toStdString();
        settings.writeString(S("Decl"), S("ULMEX"), bodies.folder());
        s = loader.LoadUlmexNSingle(x.number(), false, brokerChoice());
        ASSERT_EQ(s.loaded, 1) << messages(s.messages).toStdString();
        orv::load::WriteOffChoice card;
        card.FromCustomsCard = true;
        s = loader.LoadUlmexNSingle(z.number(), false, card);
        ASSERT_EQ(s.loaded, 1) << messages(s.messages).toStdString();
        s = loader.LoadUlmexNKtsSingle(x.number(), bodies.folder());
        ASSERT_EQ(s.loaded, 1) << messages(s.messages).toStdString();
    }

    static void mirdexBody(mirdextest::MirdexFolder& f, const QString& n) {
        f.decl(n)
            .add(S("Decl_DKD.db"), {{S("ND"), n}, {S("NGR"), S("21")}, {S("VIDTRANS"), S("30")}})
            .goods(n, 1, S("8458110000"), 1000)
            .box47(n, 1, S("20"), S("*"), 0, 200, S("643"))
            .box47(n, 1, S("40"), S("*"), 0, 50, S("643"), S("УН"))
            .boxB(n, S("10"), 100, S("643"))
            .boxB(n, S("20"), 200, S("643"))
            .boxB(n, S("40"), 10, S("840"));
    }

    // Newer Мирдекс: as the newer ULMEX, without the customs card.
    void loadMirdexNew(int day) {
        const QString office = S("10130010/") + QDate(2004, 3, day).toString(S("ddMMyy")) + S("/");
        const QString x = office + serial(1), y = office + serial(2);
        mirdextest::MirdexFolder heads(dir.filePath(QStringLiteral("mirdexHeads")));
        mirdextest::MirdexFolder bodies(dir.filePath(QStringLiteral("mirdexBodies")));
        heads.decl(x, {{S("G012"), S("40")}});
        mirdexBody(heads, y);
        heads.write();
        mirdexBody(bodies, x);
        bodies.kts(x, 1).ktsGoods(x, 1, 1, 1000, 1000, 12.5);
        bodies.kts47(x, 1, 1, S("20"), S("*"), 0, 200, S("643"));
        bodies.kts47(x, 1, 1, S("40"), S("*"), 0, 50, S("643"), S("УН"));
        bodies.write();

        orv::mirdex::MirdexNLoader loader(mirdexEnv());
        auto s = loader.LoadDeclNBatch({x, y}, heads.folder(), false);
        ASSERT_EQ(s.loaded, 2) << messages(s.messages).toStdString();
        ui.answers.push_back(Answer::YesToAll);
        s = loader.LoadDeclNBatch({x, y}, heads.folder(), false);
        ASSERT_EQ(s.loaded, 2) << messages(s.messages).toStdString();
        settings.writeString(S("Decl"), S("Path"), bodies.folder());
        s = loader.LoadDeclNSingle(x, false, brokerChoice());
        ASSERT_EQ(s.loaded, 1) << messages(s.messages).toStdString();
        s = loader.LoadDeclNKts(x, bodies.folder());
        ASSERT_EQ(s.loaded, 1) << messages(s.messages).toStdString();
    }

    static void oldBody(ulmexoldtest::OldSet& f, const ulmexoldtest::Decl& d) {
        // Transport kind 30 at the border (box 25), as the other loaders' tables give it.
        f.head(d, ulmexoldtest::importHead("7701234567", S("ООО \"Ромашка\""),
                                           {{S("GB_RUB"), D("600")}, {S("G474_RUB"), D("250")}}))
            .goods(d, 1, S("8458110000"), "1000", {}, {{S("G46"), D("1000")}})
            .boxB(d, 1, "10", "100", "643")
            .boxB(d, 1, "20", "200", "643")
            .boxB(d, 1, "40", "10", "840")
            .box47(d, 1, "20", "200")
            .box47(d, 1, "40", "50", "УН");
    }

    // Older ULMEX: Y in a batch; X's header comes from a newer-layout batch (this layout loads
    // no declaration without goods), its body singly, then its КТС.
    void loadUlmexOld(int day) {
        const ulmexoldtest::Decl x{serial(1), QDate(2004, 3, day)}, y{serial(2), QDate(2004, 3, day)};
        orv::test::UlmexFolder heads(dir.filePath(QStringLiteral("oldHeads")));
        heads.head(orv::test::UlmexDecl{.g072 = x.g072, .g073 = x.g073});
        heads.write();
        orv::ulmex::UlmexNLoader newer(ulmexEnv());
        const auto s = newer.LoadUlmexNBatch(heads.folder(), false);
        ASSERT_EQ(s.loaded, 1) << messages(s.messages).toStdString();

        ulmexoldtest::OldSet set(dir.filePath(QStringLiteral("old")));
        oldBody(set, x);
        oldBody(set, y);
        set.ktsGoods(x, 1, "2", "1000", "1000").ktsPay(x, 1, "20", "200").ktsPay(x, 1, "40", "50", "УН");
        set.write();
        // The batch reads every declaration of the folder: X's goods are kept out of it by a
        // folder of Y alone.
        ulmexoldtest::OldSet batchSet(dir.filePath(QStringLiteral("oldBatch")));
        oldBody(batchSet, y);
        batchSet.write();

        orv::load::OldLayoutTables tables(settings);
        orv::dm::TDM dm(att(), settings);
        orv::test::RecordingLoadUi oldUi;
        const orv::ulmexold::UlmexOldContext env{
            orv::load::mainDataOf(dm), &tables, &settings, &oldUi, &oldUi, &oldUi, [] { return kToday; }};
        orv::ulmexold::UlmexOldLoader loader(env);
        settings.writeString(S("Decl"), S("ULMEX"), batchSet.folder());
        ASSERT_EQ(loader.LoadUlmexOldBatch(), 1);
        settings.writeString(S("Decl"), S("ULMEX"), set.folder());
        loader.LoadUlmexOldSingle(x.number(), x.g072, brokerChoice());
        orv::ulmexold::UlmexOldKtsLoader kts(env);
        kts.LoadKtsOld(x.number(), x.g072);
    }

    // Older Мирдекс: X and Y by the automatic load (paid by the client), then X's КТС.
    void loadMirdexOld(int day) {
        const QDate date(2004, 3, day);
        const QString office = S("10130010/") + date.toString(S("ddMMyy")) + S("/");
        const QString x = office + serial(1), y = office + serial(2);
        mirdextest::MirdexSet set(dir.filePath(QStringLiteral("mirdexOld")));
        int nd = 0;
        for (const QString& n : {x, y}) {
            ++nd;
            set.decl(nd, n,
                     mirdextest::importDecl(
                         "7701234567", S("ООО \"Ромашка\""),
                         {{S("G542"), date}, {S("GB22Rub"), D("600")}, {S("G474"), D("250")}}))
                .goods(nd, 1, {{S("G46"), D("1000")}})
                .box47(nd, 1, "20", "200")
                .box47(nd, 1, "40", "50", "УН")
                .boxB(nd, 1, "10", "100", "643")
                .boxB(nd, 1, "20", "200", "643")
                .boxB(nd, 1, "40", "10", "840");
        }
        set.kts(1, 1)
            .ktsGoods(1, 1, 1, "1000", "1000")
            .ktsPay(1, 1, 1, "20", "200")
            .ktsPay(1, 1, 1, "40", "50", "УН");
        set.write();
        settings.writeString(S("Decl"), S("Path"), set.folder());

        orv::load::OldLayoutTables tables(settings);
        orv::dm::TDM dm(att(), settings);
        orv::test::RecordingLoadUi oldUi;
        const orv::mirdexold::MirdexOldContext env{
            orv::load::mainDataOf(dm), &tables, &settings, &oldUi, &oldUi, &oldUi, [] { return kToday; }};
        orv::mirdexold::MirdexOldLoader loader(env);
        ASSERT_EQ(loader.LoadDeclarationHeadAuto({x, y}), 2);
        orv::ulmexold::UlmexOldKtsLoader kts(
            {orv::load::mainDataOf(dm), &tables, &settings, &oldUi, &oldUi, &oldUi, [] { return kToday; }});
        kts.LoadKtsOld(x, false, true, date);
    }

    // ТПО: order 1 in a batch of the dBASE form, order 2 singly from the Paradox form, written
    // off the customs card (its header from a newer-layout ULMEX batch, as the single load fills
    // a declaration that exists).
    void loadTpo(int day) {
        using orv::tpo::test::TpoSet;
        const QDate date(2004, 3, day);
        const QString a = serial(3001), b = serial(3002);
        TpoSet set;
        for (const QString& n : {a, b})
            set.order(n, date, "ИМ", "", S("ORG00001-A"))
                .goods(n, 1, S("8458110000"), "1000.00")
                .duty(n, 1, {{S("SUMPOSHL"), D("200.00")}, {S("SUMNDS"), D("50.00")}})
                .payment(n, "2010", "200.00")
                .document(n, S("Договор № Д-17/2004 от 05.01.2004"));
        set.organisation(S("ORG00001"), S("ООО \"Ромашка\""), S("7701234567"));
        orv::test::UlmexFolder heads(dir.filePath(QStringLiteral("tpoHeads")));
        heads.head(orv::test::UlmexDecl{.g071 = S("10216100"), .g072 = date, .g073 = b});
        heads.write();
        orv::ulmex::UlmexNLoader newer(ulmexEnv());
        const auto s = newer.LoadUlmexNBatch(heads.folder(), false);
        ASSERT_EQ(s.loaded, 1) << messages(s.messages).toStdString();

        orv::tpo::TpoTables tables(settings);
        orv::dm::TDM dm(att(), settings);
        orv::test::RecordingLoadUi progress;
        QStringList errors;
        orv::tpo::TpoLoader loader({orv::load::mainDataOf(dm), &tables, &settings, &progress, &ui,
                                    [&errors](const QString& m) { errors << m; }, &ui,
                                    [] { return kToday; }});
        const QString tpoT = dir.filePath(QStringLiteral("tpot"));
        set.writeTpoT(tpoT);
        tables.OpenTpoTTables(tpoT);
        ASSERT_EQ(loader.LoadTpoBatch({a}, true, tpoT), 1) << messages(errors).toStdString();
        const QString paradox = dir.filePath(QStringLiteral("tpopx"));
        set.writeParadox(paradox);
        settings.writeString(S("Decl"), S("TPO"), paradox);
        orv::load::WriteOffChoice card;
        card.FromCustomsCard = true;
        loader.LoadTpoSingle(S("10216100/") + date.toString(S("ddMMyy")) + S("/") + b, card);
    }

protected:
    // ---- the invariants ----

    // Sum = spent (as the use reports list it) + remainder, for every order and application.
    void ordersReconcile() {
        for (const auto& [table, numberCol, dateCol, restCol, report] :
             {std::tuple{"PP", "PP_NUMBER", "PP_DATE", "OSTATOK_RUB",
                         "SELECT * FROM REP_PP_USE('2000-01-01', '2099-12-31', 1)"},
              std::tuple{"PP", "PP_NUMBER", "PP_DATE", "OSTATOK_RUB",
                         "SELECT * FROM REP_PP_USE('2000-01-01', '2099-12-31', 0)"},
              std::tuple{"ZP", "ZP_NUMBER", "ZP_DATE", "OSTATOK_VAL",
                         "SELECT * FROM REP_ZP_USE('2000-01-01', '2099-12-31')"}}) {
            SCOPED_TRACE(report);
            QMap<QString, Decimal> spent;
            const auto used = att().query(S(report));
            for (int r = 0; r < used.rowCount(); ++r) {
                const QString key =
                    used.value(r, S("NUM")).toString() + S(" ") + used.value(r, S("DAT")).toString();
                spent[key] += used.value(r, S("SUM_GTD_BR")).toDecimal();
            }
            const auto orders = att().query(
                S("SELECT %1, %2, SUMMA, %3 FROM %4").arg(S(numberCol), S(dateCol), S(restCol), S(table)));
            ASSERT_GT(orders.rowCount(), 0);
            for (int r = 0; r < orders.rowCount(); ++r) {
                const QString key = orders.value(r, 0).toString() + S(" ") + orders.value(r, 1).toString();
                EXPECT_EQ(orders.value(r, 2).toDecimal().toPlainString().toStdString(),
                          (spent.value(key) + orders.value(r, 3).toDecimal()).toPlainString().toStdString())
                    << table << " " << key.toStdString() << ": spent "
                    << spent.value(key).toPlainString().toStdString();
                spent.remove(key);
            }
            EXPECT_TRUE(spent.isEmpty()) << "spent on unknown orders";
        }
    }

    // Every organisation's stored balance is its receipts less the broker's payments for it
    // (currency at the dollar rate of the declaration's date).
    void balancesReconcile() {
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM BF")), 0) << "a load issued an invoice";
        const QStringList stored =
            lines(S("SELECT ID_ORGANIZ, COALESCE(VIRT_SUMMA, 0) FROM V_ORGANIZ_VB ORDER BY 1"));
        const QStringList worked = lines(S(
            "SELECT O.ID_ORGANIZ, "
            "  COALESCE((SELECT SUM(COALESCE(I.SUMMA_PP_PKO, 0) - COALESCE(I.STORNO, 0)) FROM OPER_IN I "
            "            WHERE I.ID_ORGANIZ = O.ID_ORGANIZ), 0) "
            "- COALESCE((SELECT SUM(COALESCE(P.R_TAMPROC, 0) + COALESCE(P.R_IMPPOSHL, 0) + "
            "COALESCE(P.R_AKCIZ, 0) "
            "                     + COALESCE(P.R_NDS, 0) + COALESCE(P.R_SPECPOSHL, 0) + COALESCE(P.R_DOP3, "
            "0) "
            "                     + COALESCE(P.R_PENI, 0) + COALESCE(P.R_DOPLATA, 0) + COALESCE(P.R_KTS, 0)) "
            "            FROM PAY_RUBLE P JOIN GTD G ON G.ID_GTD = P.ID_GTD "
            "            JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG "
            "            WHERE D.ID_ORGANIZ = O.ID_ORGANIZ AND COALESCE(P.R_WHOPAID, 0) = 0), 0) "
            "- COALESCE((SELECT SUM(CAST((COALESCE(P.V_TAMPROC, 0) + COALESCE(P.V_IMPPOSHL, 0) + "
            "COALESCE(P.V_AKCIZ, 0) "
            "                     + COALESCE(P.V_NDS, 0) + COALESCE(P.V_SPECPOSHL, 0) + COALESCE(P.V_DOP3, "
            "0) "
            "                     + COALESCE(P.V_PENI, 0) + COALESCE(P.V_DOPLATA, 0)) * "
            "                    (SELECT FIRST 1 K.KURS / K.EDINIC FROM KURS K WHERE K.ID_VAL = '840' "
            "                     AND K.DATE_KURS <= G.GTD_DATE ORDER BY K.DATE_KURS DESC) AS "
            "NUMERIC(18,2))) "
            "            FROM PAY_VALUTE P JOIN GTD G ON G.ID_GTD = P.ID_GTD "
            "            JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG "
            "            WHERE D.ID_ORGANIZ = O.ID_ORGANIZ AND COALESCE(P.V_WHOPAID, 0) = 0), 0) "
            "FROM ORGANIZ O ORDER BY 1"));
        EXPECT_EQ(joined(stored), joined(worked));
        // A broker's payment is always drawn on an order: one that is not would lower the
        // client's balance with nothing to show for it on any order.
        EXPECT_EQ(joined(lines(S("SELECT P.ID_GTD FROM PAY_RUBLE P WHERE COALESCE(P.R_WHOPAID, 0) = 0 "
                                 "AND NOT EXISTS (SELECT 1 FROM RUB_PO_PP L WHERE L.ID_RPAY = P.ID_RPAY)"))),
                  "");
        EXPECT_EQ(joined(lines(S("SELECT P.ID_GTD FROM PAY_VALUTE P WHERE COALESCE(P.V_WHOPAID, 0) = 0 "
                                 "AND NOT EXISTS (SELECT 1 FROM VAL_PO_ZP L WHERE L.ID_VPAY = P.ID_VPAY)"))),
                  "");
    }

    void noEmptyCards() {
        EXPECT_EQ(
            joined(lines(S("SELECT U.ID_UCHCARD FROM UCHCARD U "
                           "WHERE NOT EXISTS (SELECT 1 FROM GTD G WHERE G.ID_UCHCARD = U.ID_UCHCARD)"))),
            "");
    }

    // What the Order 392 statements and the annual report show for the declarations of one day,
    // without the numbers and names that tell the loaders' declarations apart.
    QList<QStringList> statementsOf(int day) {
        const orv::fb::Params p{{S("D"), QDate(2004, 3, day)}};
        QList<QStringList> out;
        out << lines(
            S("SELECT R_TAMORG, R_REZIM, R_STATCOST, R_TAMPROC, R_IMPPOSHL, R_AKCIZ, R_NDS, R_OTSR, R_PENI, "
              "R_DOPLATA, R_U_TAMPROC, R_U_IMPPOSHL, R_U_AKCIZ, R_U_NDS, R_CUSTOMS_CODE, R_STATCOST_RUB "
              "FROM REP_PRIL_6(:D, :D, 3) ORDER BY R_DATESTRING"),
            p);
        const char* const pril8 =
            "SELECT R_CUSTOMS_CODE, %1, R_COUNT, R_STATCOST, R_TAMPROC, R_IMPPOSHL, R_AKCIZ, R_NDS, "
            "R_SPECPOSHL, R_DOP3, "
            "R_OTSR, R_PENI, R_DOPLATA, R_U_TAMPROC, R_U_IMPPOSHL, R_U_AKCIZ, R_U_NDS, R_STATCOST_RUB "
            "FROM REP_PRIL_8_%2(:D, :D, 3)";
        out << lines(S(pril8).arg(S("R_REZIM"), S("1")), p) << lines(S(pril8).arg(S("R_TNVED"), S("2")), p)
            << lines(S(pril8).arg(S("R_TRANSPORT"), S("3")), p);
        out << lines(S("SELECT * FROM REP_YEAR(:D, :D, 1)"), p);
        return out;
    }

    QTemporaryDir dir;
    orv::test::TestDatabase db;
    orv::SettingsIni settings;
    orv::test::ScriptedLoadUi ui;
    int cardDocuments = 0;
};

struct LoaderCase {
    const char* name;
    int day; // of March 2004
    void (MoneyInvariants::*load)(int day);
    bool sameDeclarations; // brings X and Y (ТПО brings orders of its own kind)
};

const LoaderCase kLoaders[] = {
    {"ULMEX, newer layout", 10, &MoneyInvariants::loadUlmexNew, true},
    {"Мирдекс, newer layout", 11, &MoneyInvariants::loadMirdexNew, true},
    {"ULMEX, older layout", 12, &MoneyInvariants::loadUlmexOld, true},
    {"Мирдекс, older layout", 14, &MoneyInvariants::loadMirdexOld, true},
    {"ТПО", 13, &MoneyInvariants::loadTpo, false},
};

TEST_F(MoneyInvariants, HoldOnADatabaseFilledByEveryLoader) {
    for (const LoaderCase& c : kLoaders) {
        SCOPED_TRACE(c.name);
        (this->*c.load)(c.day);
        if (HasFatalFailure()) return;
        ui.answers.clear();
    }
    // A КТС surcharge booked on the first loader's X, paid by the broker from order 15.
    exec(S("EXECUTE PROCEDURE GTD_DOPLATA(0, '10130010/100304/0000001', 0, 0, 100, 0, '15', '2004-03-16', "
           "NULL, NULL, 0, 0)"));

    ordersReconcile();
    balancesReconcile();
    noEmptyCards();

    // The orders were drawn on at all: the invariants above are not met by empty tables.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM VIEW_PAY_RUB WHERE PP_NUMBER = '15'")), 4);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM VIEW_PAY_VAL WHERE ZP_NUMBER = '7'")), 3);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM PP WHERE PP_NUMBER STARTING WITH 'ТК-'")), 2);
    // The customs-card order names no office (its KOD_TAM is the number's first five
    // characters): its write-offs stand under their declaration's office.
    EXPECT_EQ(joined(lines(S("SELECT DISTINCT CUSTOMS_CODE FROM REP_PP_USE('2000-01-01', '2099-12-31', 1) "
                             "WHERE NUM STARTING WITH 'ТК-' ORDER BY 1"))),
              "10130010\n10216100");

    const QList<QStringList> first = statementsOf(kLoaders[0].day);
    for (const QStringList& rows : first)
        EXPECT_FALSE(rows.isEmpty());
    // X's VAT of 50 was paid by the method УН: it stands among the conditional amounts.
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(first[0].isEmpty());
    EXPECT_TRUE(first[0][0].endsWith(S("|50|10130010|30000"))) << first[0][0].toStdString();
    for (const LoaderCase& c : kLoaders) {
        if (!c.sameDeclarations) continue;
        SCOPED_TRACE(c.name);
        const QList<QStringList> got = statementsOf(c.day);
        ASSERT_EQ(got.size(), first.size());
        for (int i = 0; i < got.size(); ++i)
            EXPECT_EQ(joined(got[i]), joined(first[i])) << "statement " << i;
    }
}

} // namespace
