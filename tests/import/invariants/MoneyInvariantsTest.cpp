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
#include "platform/fb/Error.h"
#include "platform/settings/SettingsIni.h"
#include "reports/PaymentReports.h"
#include "reports/ReportSession.h"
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

// An amount as a report prints it ("1 234,50", blank for none) as a decimal.
Decimal shown(QString text) {
    text.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).replace(QLatin1Char(','), QLatin1Char('.'));
    return text.isEmpty() ? Decimal() : Decimal::parse(text);
}

// A field of a report's row as a decimal (null as 0).
Decimal amountOf(const orv::data::Dataset& q, int row, const QString& field) {
    const QVariant v = q.record(row).value(field);
    if (v.isNull()) return Decimal();
    return v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>() : Decimal::parse(v.toString());
}

QStringList printedTexts(const orv::report::GeneratedReport& g) {
    QStringList out;
    for (const orv::report::ReportPage& p : g.pages)
        for (const orv::report::PageItem& it : p.items)
            if (it.kind == orv::report::PageItem::Kind::Text && !it.text.isEmpty()) out << it.text;
    return out;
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
    // (currency at the dollar rate of the declaration's date), the whole to kopecks.
    void balancesReconcile() {
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM BF")), 0) << "a load issued an invoice";
        const QStringList stored =
            lines(S("SELECT ID_ORGANIZ, COALESCE(VIRT_SUMMA, 0) FROM V_ORGANIZ_VB ORDER BY 1"));
        const QStringList worked = lines(S(
            "SELECT O.ID_ORGANIZ, CAST("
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
            "- COALESCE((SELECT SUM((SELECT FIRST 1 (COALESCE(P.V_TAMPROC, 0) + COALESCE(P.V_IMPPOSHL, 0) "
            "     + COALESCE(P.V_AKCIZ, 0) + COALESCE(P.V_NDS, 0) + COALESCE(P.V_SPECPOSHL, 0) "
            "     + COALESCE(P.V_DOP3, 0) + COALESCE(P.V_PENI, 0) + COALESCE(P.V_DOPLATA, 0)) "
            "     * K.KURS / K.EDINIC FROM KURS K WHERE K.ID_VAL = '840' "
            "     AND K.DATE_KURS <= G.GTD_DATE ORDER BY K.DATE_KURS DESC)) "
            "            FROM PAY_VALUTE P JOIN GTD G ON G.ID_GTD = P.ID_GTD "
            "            JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG "
            "            WHERE D.ID_ORGANIZ = O.ID_ORGANIZ AND COALESCE(P.V_WHOPAID, 0) = 0), 0) "
            "AS NUMERIC(18,2)) FROM ORGANIZ O ORDER BY 1"));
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

// What must hold once a clerk has changed the database by hand beside the loaders: orders and
// applications edited after write-offs through the lists their dialogs edit (a cut below what
// is drawn is refused, a cut to it is not), receipts whose reversal was cleared, a declaration
// typed in with a type from the dialog's list beside loaded ones. Then every order has a
// remainder of 0 or more and sum = used + remainder; every organisation's balance is what the
// debit report lists less what the use reports list as spent for it; each report's row is the
// sum of its printed columns and each footer the sum of its rows; Приложение 8-1 counts a
// regime on one line whichever way its declarations came.
TEST_F(MoneyInvariants, HoldOnADatabaseChangedByHand) {
    loadUlmexNew(10);
    if (HasFatalFailure()) return;
    ui.answers.clear();
    loadMirdexNew(11);
    if (HasFatalFailure()) return;
    exec(S("EXECUTE PROCEDURE GTD_DOPLATA(0, '10130010/100304/0000001', 0, 0, 100, 0, '15', '2004-03-16', "
           "NULL, NULL, 0, 0)"));

    orv::dm::TDM dm(att(), settings);
    // Every order and application edited: first cut a kopeck below what is drawn, then to it.
    for (const auto& [list, table, numberCol, restCol] :
         {std::tuple{dm.qPP, "PP", "PP_NUMBER", "OSTATOK_RUB"},
          std::tuple{dm.qZP, "ZP", "ZP_NUMBER", "OSTATOK_VAL"}}) {
        const QStringList numbers = lines(S("SELECT %1 FROM %2 ORDER BY 1").arg(S(numberCol), S(table)));
        ASSERT_FALSE(numbers.isEmpty());
        // The dialogs edit the lists with every order shown.
        list->allowMacroTexts(S("WHERECONDITION"), {S("(0=0)")});
        list->setMacro(S("WHERECONDITION"), S("(0=0)"));
        list->open();
        for (const QString& number : numbers) {
            SCOPED_TRACE(number.toStdString());
            ASSERT_TRUE(list->locate(S(numberCol), number));
            const Decimal drawn =
                list->fieldByName(S("SUMMA")).asDecimal() - list->fieldByName(S(restCol)).asDecimal();
            list->edit();
            list->fieldByName(S("SUMMA")).setValue(QVariant::fromValue(drawn - D("0.01")));
            try {
                list->post();
                ADD_FAILURE() << "a cut below what is drawn was saved";
            } catch (const orv::fb::Error& e) {
                EXPECT_TRUE(e.exceptionText().contains(number)) << e.exceptionText().toStdString();
                list->cancel();
            }
            list->edit();
            list->fieldByName(S("SUMMA")).setValue(QVariant::fromValue(drawn));
            list->post();
        }
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM %1 WHERE %2 <> 0").arg(S(table), S(restCol))), 0);
    }
    // Receipts of the first client, one whose reversal was cleared in the receipt dialog.
    const int client = count(S("SELECT FIRST 1 ID_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ <> 0 ORDER BY 1"));
    exec(S("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, STORNO, DOC_OPER) "
           "VALUES ('901', '2004-03-18', :O, 100, 0, 'П/П 901')"),
         {{S("O"), client}});
    exec(S("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, STORNO, DOC_OPER) "
           "VALUES ('902', '2004-03-19', :O, 250, 40, 'П/П 902')"),
         {{S("O"), client}});
    exec(S("UPDATE OPER_IN SET STORNO = NULL WHERE NUM_PP_PKO = '902'"));
    // A declaration typed in beside the loaded ones, its type the dialog's first import type.
    const QString typed = att()
                              .scalar(S("SELECT FIRST 1 NAME FROM ZZGTDTYPES WHERE NAME STARTING WITH 'ИМ4' "
                                        "ORDER BY NAME"))
                              .toString();
    exec(S("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE) SELECT FIRST 1 "
           "'10130010/100304/0000099', G.ID_UCHCARD, '2004-03-10', :T FROM GTD G ORDER BY G.ID_GTD"),
         {{S("T"), typed}});

    ordersReconcile();
    balancesReconcile();

    orv::reports::ReportSession session(att(), settings);
    session.getDates = [](QString& d1, QString& d2) {
        d1 = S("01.01.2000");
        d2 = S("31.12.2099");
    };
    // Debit less what the use reports list as spent (currency at the dollar rate of the
    // declaration's date), per organisation, is its balance.
    QMap<QString, Decimal> worked;
    orv::reports::PrepareDebit(session);
    const orv::data::Dataset& debit = session.qReport();
    Decimal allDebit;
    for (int r = 0; r < debit.recordCount(); ++r) {
        worked[debit.record(r).value(S("NAME_ORGANIZ")).toString()] += amountOf(debit, r, S("SUMMA"));
        allDebit += amountOf(debit, r, S("SUMMA"));
    }
    {
        const auto g = session.generate();
        for (const auto& f : g.groupFooters) {
            const QString org = f.key.variant().toString();
            Decimal rows;
            for (int r = 0; r < debit.recordCount(); ++r)
                if (debit.record(r).value(S("NAME_ORGANIZ")).toString() == org)
                    rows += amountOf(debit, r, S("SUMMA"));
            EXPECT_EQ(shown(f.values.value(S("sumOrg")).text), rows) << org.toStdString();
        }
        const QStringList t = printedTexts(g);
        const qsizetype total = t.lastIndexOf(S("Итого по всем организациям:"));
        ASSERT_GE(total, 0);
        EXPECT_EQ(shown(t.value(total + 1)), allDebit);
    }
    orv::reports::PreparePPZPUse(session, true);
    for (int r = 0; r < session.qReport().recordCount(); ++r)
        worked[session.qReport().record(r).value(S("NAME_ORGANIZ")).toString()] -=
            amountOf(session.qReport(), r, S("SUM_GTD_BR"));
    orv::reports::PreparePPZPUse(session, false);
    for (int r = 0; r < session.qReport().recordCount(); ++r) {
        const Decimal rate =
            att()
                .scalar(S("SELECT FIRST 1 K.KURS / K.EDINIC FROM KURS K JOIN GTD G ON K.DATE_KURS <= "
                          "G.GTD_DATE WHERE K.ID_VAL = '840' AND G.ID_GTD = :G ORDER BY K.DATE_KURS DESC"),
                        {{S("G"), session.qReport().record(r).value(S("ID_GTD")).toString()}})
                .toDecimal();
        worked[session.qReport().record(r).value(S("NAME_ORGANIZ")).toString()] -=
            (amountOf(session.qReport(), r, S("SUM_GTD_BR")) * rate).rounded(2);
    }
    const auto balances = att().query(S("SELECT NAME_ORGANIZ, VIRT_SUMMA FROM V_ORGANIZ_VB"));
    for (int r = 0; r < balances.rowCount(); ++r) {
        const QString org = balances.value(r, 0).toString();
        const Decimal stored = balances.value(r, 1).toDecimal();
        EXPECT_TRUE(stored == worked.value(org))
            << org.toStdString() << ": balance " << stored.toPlainString().toStdString() << ", reports "
            << worked.value(org).toPlainString().toStdString();
    }
    // The receipts count whole, the cleared reversal as none.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM OPER_IN WHERE STORNO = 0")), 2);

    // The detail of the orders' and applications' use: a row is the sum of its kinds, the footer
    // the sum of the rows, split by office or not.
    for (const auto& [isPP, split] : {std::pair{true, 0}, std::pair{true, 1}, std::pair{false, 0}}) {
        SCOPED_TRACE((isPP ? "П/П" : "З/П") + std::string(split ? " split" : ""));
        settings.writeInteger(S("Reports"), S("PrilChopCust"), split);
        orv::reports::PreparePPZPUseDetail(session, isPP);
        const orv::data::Dataset& q = session.qReport();
        ASSERT_GT(q.recordCount(), 0);
        QStringList kinds{S("TAMPROC"),   S("IMPPOSHL"), S("AKCIZ"), S("NDS"),
                          S("SPECPOSHL"), S("DOP3"),     S("PENI"),  S("DOPLATA")};
        if (isPP) kinds << S("KTS");
        Decimal all;
        QMap<QString, Decimal> kindTotals;
        for (int r = 0; r < q.recordCount(); ++r) {
            Decimal sum;
            for (const QString& k : kinds) {
                sum += amountOf(q, r, k);
                kindTotals[k] += amountOf(q, r, k);
            }
            EXPECT_EQ(sum, amountOf(q, r, S("GTD_SUMMA")))
                << q.record(r).value(S("ID_GTD")).toString().toStdString();
            all += amountOf(q, r, S("GTD_SUMMA"));
        }
        if (isPP) {
            EXPECT_EQ(kindTotals.value(S("KTS")), D("100"));
        }
        const auto g = session.generate();
        if (split) {
            Decimal footers;
            for (const auto& f : g.groupFooters) {
                Decimal kindsSum;
                for (const QString& k : kinds)
                    kindsSum += shown(f.values.value(S("sum") + k).text);
                EXPECT_EQ(kindsSum, shown(f.values.value(S("sumGTD_SUMMA")).text));
                footers += shown(f.values.value(S("sumGTD_SUMMA")).text);
            }
            EXPECT_EQ(footers, all);
        } else {
            const QStringList t = printedTexts(g);
            const qsizetype total = t.lastIndexOf(S("Итого:"));
            ASSERT_GE(total, 0);
            ASSERT_EQ(t.size(), total + kinds.size() + 2);
            for (int i = 0; i < kinds.size(); ++i)
                EXPECT_EQ(shown(t[total + 1 + i]), kindTotals.value(kinds[i])) << kinds[i].toStdString();
            EXPECT_EQ(shown(t.last()), all);
        }
    }

    // Приложение 8-1 by declaration type: the typed declaration stands on the loaded ones' line.
    const QStringList regimes =
        lines(S("SELECT R_REZIM, R_COUNT FROM REP_PRIL_8_1('2004-03-10', '2004-03-10', 0)"));
    EXPECT_EQ(joined(regimes), "ИМ40|3");
}

} // namespace
