// How the rows of the exchange tables map to payment fields, goods amounts, types, transport
// codes and the final adjustment sheet, without a database.

#include "UlmexFixture.h"

#include "import/framework/LoadErrors.h"
#include "import/ulmex/UlmexDeclaration.h"
#include "import/ulmex/UlmexPayments.h"

#include "DbfFixture.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orv;
using namespace orv::ulmex;
using orv::test::dec;

namespace {

// 978 → 840 at 1.25, 840 → 643 at 30, 978 → 643 at 37.5.
Decimal testRate(const QString& from, const QString& to, const QDate&) {
    // Euros to dollars at 1.2345, which is where the 123.45 and 12.35 in the currency cases come
    // from. Any pair not listed throws LoadError, so a case that reached an unexpected conversion
    // would fail loudly.
    if (from == QLatin1String("978") && to == QLatin1String("840")) return dec("1.2345");
    if (from == QLatin1String("840") && to == QLatin1String("643")) return dec("30");
    if (from == QLatin1String("978") && to == QLatin1String("643")) return dec("37.5");
    throw orv::load::LoadError(QStringLiteral("Не найден курс валюты с кодом ") + from);
}

// Joins the fields as field=value in the row's iteration order. An empty row gives an empty
// string, which is what the cases expecting "" compare against. The expected strings list fields
// in ascending name order, so they match only while the row iterates by key.
QString describe(const PayRow& row) {
    QStringList parts;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value().toPlainString();
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Rouble and 810 amounts go to R_ fields at declaration level; other currencies go to V_ fields,
// converted to dollars and rounded (10 euros × 1.2345 = 12.345, stored as 12.35). Classes 5 and 7
// write nothing at either level.
TEST(UlmexPayments, AddPayAmountChoosesFieldAndMoney) {
    const struct {
        int cls;
        const char* currency;
        PayLevel level;
        bool special;
        // The box 23 rate is applied only to a foreign amount at goods level; cases where it is
        // unused pass 0.
        const char* rate;
        const char* amount;
        const char* expected;
    } cases[] = {
        {1, "643", PayLevel::Declaration, false, "0", "500", "R_TAMPROC=500"},
        {2, "810", PayLevel::Declaration, false, "0", "12.5", "R_IMPPOSHL=12.5"},
        {4, "840", PayLevel::Declaration, false, "0", "100", "V_NDS=100"},
        // 100 euros at 1.2345 dollars: Round2(123.45) in the currency row.
        {3, "978", PayLevel::Declaration, false, "0", "100", "V_AKCIZ=123.45"},
        {8, "643", PayLevel::Declaration, false, "0", "7", "R_PENI=7"},
        {8, "978", PayLevel::Declaration, false, "0", "10", "V_PENI=12.35"},
        {5, "643", PayLevel::Declaration, false, "0", "100", ""},
        {7, "643", PayLevel::Goods, false, "0", "100", ""},
        {2, "643", PayLevel::Goods, false, "30", "100", "T_IMPPOSHL=100"},
        // A foreign amount with the box 23 rate is taken into roubles by that rate.
        {2, "840", PayLevel::Goods, false, "30.5", "100", "T_IMPPOSHL=3050"},
        {4, "643", PayLevel::Goods, true, "30", "50", "U_T_NDS=50"},
        {1, "643", PayLevel::Goods, true, "0", "33.33", "T_TAMPROC_U=1 U_T_TAMPROC=33.33"},
        {1, "643", PayLevel::Goods, false, "0", "33.33", "T_TAMPROC=33.33"},
        {8, "643", PayLevel::Goods, true, "0", "3", "T_PENI=3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cls << " " << c.currency << " " << c.amount);
        PayRow row;
        // The date only reaches the rate routine, and testRate ignores it.
        AddPayAmount(row, c.cls, QString::fromLatin1(c.currency), c.level, c.special, dec(c.rate),
                     dec(c.amount), testRate, QDate(2004, 3, 15));
        EXPECT_EQ(describe(row), QString::fromLatin1(c.expected));
    }
}

TEST(UlmexPayments, AmountsAddUpAndANullFieldCountsAsZero) {
    PayRow row;
    row[QStringLiteral("T_NDS")] = dec("10");
    // Decimal() is a null box 23 rate; rouble amounts never consult it. The 5.25 is added to the
    // stored 10 (giving 15.25), and the absent T_IMPPOSHL starts from zero.
    AddPayAmount(row, 4, QStringLiteral("643"), PayLevel::Goods, false, Decimal(), dec("5.25"), testRate,
                 QDate());
    AddPayAmount(row, 2, QStringLiteral("643"), PayLevel::Goods, false, Decimal(), dec("1"), testRate,
                 QDate());
    EXPECT_EQ(describe(row), QStringLiteral("T_IMPPOSHL=1 T_NDS=15.25"));
}

TEST(UlmexPayments, AdjustmentVariantAddsToPlainFieldsAndSetsTheirFlags) {
    PayRow row;
    row[QStringLiteral("T_TAMPROC")] = dec("100");
    // The adjustment variant adds to plain T_ fields: 100 + 20 gives 120. The own-method euro VAT
    // lands in T_NDS as 100 × 1.2345 = 123.45 and sets T_NDS_U, not a U_ field. The class-8 amount
    // writes nothing.
    AddPayAmountKts(row, 1, QStringLiteral("643"), false, dec("20"), testRate, QDate());
    AddPayAmountKts(row, 4, QStringLiteral("978"), true, dec("100"), testRate, QDate());
    AddPayAmountKts(row, 8, QStringLiteral("643"), true, dec("5"), testRate, QDate());
    EXPECT_EQ(describe(row), QStringLiteral("T_NDS=123.45 T_NDS_U=1 T_TAMPROC=120"));
}

TEST(UlmexPayments, CustomsFeeAmountIsSpreadWithTheRestOnTheLastGoods) {
    // A class-1 line with no rate and a fixed amount of 100 roubles.
    const Box47Line fee{1, QStringLiteral("*"), Decimal(), dec("100.00"), QStringLiteral("643"), QString()};
    // The spread is built with the goods count, so it knows which goods is last and takes the
    // remainder: 100 / 3 = 33.33 twice, then 100 − 66.66 = 33.34.
    CustomsFeeSpread spread(3);
    QStringList shares;
    // Only the first goods carries the fee; it stays in force for the following ones.
    for (int pos = 1; pos <= 3; ++pos) {
        // A fixed amount ignores the customs value of 1000 passed here.
        const auto f = spread.next(pos, pos == 1 ? QList<Box47Line>{fee} : QList<Box47Line>{}, dec("1000"));
        ASSERT_TRUE(f.inForce);
        shares << f.value.toPlainString();
    }
    EXPECT_EQ(shares.join(QLatin1Char('/')), QStringLiteral("33.33/33.33/33.34"));
}

TEST(UlmexPayments, CustomsFeePercentageAppliesToEachCustomsValue) {
    // The rate 0.15 is a percentage of each goods' customs value: 20000 × 0.15% = 30 and 3000 ×
    // 0.15% = 4.5. The УН method marks the share as special.
    const Box47Line fee{1, QString(), dec("0.15"), Decimal(), QStringLiteral("643"), QStringLiteral("УН")};
    CustomsFeeSpread spread(2);
    const auto first = spread.next(1, {fee}, dec("20000"));
    const auto second = spread.next(2, {}, dec("3000"));
    EXPECT_EQ(first.value, dec("30"));
    EXPECT_TRUE(first.special);
    EXPECT_EQ(second.value, dec("4.5"));
    // The method belongs to the goods' own class-1 lines; the second goods has none.
    EXPECT_FALSE(second.special);
}

TEST(UlmexPayments, NoFeeUntilAGoodsCarriesOne) {
    const Box47Line duty{2, QStringLiteral("*"), Decimal(), dec("10"), QStringLiteral("643"), QString()};
    CustomsFeeSpread spread(2);
    // A class-2 line does not start the fee, so goods 1 has none in force.
    EXPECT_FALSE(spread.next(1, {duty}, dec("100")).inForce);
    const Box47Line fee{1, QStringLiteral("*"), Decimal(), dec("50"), QStringLiteral("643"), QString()};
    // The share is still worked out over both goods (50 / 2), even though goods 1 carried nothing.
    const auto f = spread.next(2, {fee}, dec("100"));
    EXPECT_TRUE(f.inForce);
    EXPECT_EQ(f.value, dec("25")); // the last goods: 50 − 25 × 1
}

TEST(UlmexPayments, OwnMethodAmountsFillEmptyPlainFields) {
    const struct {
        const char* own;
        const char* plain; // nullptr: null
        const char* expected;
    } cases[] = {
        {"50", nullptr, "T_NDS=50 T_NDS_U=1 U_T_NDS=50"},
        {"50", "50", "T_NDS=50 T_NDS_U=1 U_T_NDS=50"},
        {"50", "20", "T_NDS=20 U_T_NDS=50"},
    };
    for (const auto& c : cases) {
        PayRow row;
        row[QStringLiteral("U_T_NDS")] = dec(c.own);
        if (c.plain) row[QStringLiteral("T_NDS")] = dec(c.plain);
        // U_T_NDS is copied into T_NDS, with its flag, only when T_NDS is null or already equal. A
        // differing plain amount (20) is kept, and no flag is set. A row without U_ fields is left
        // as it was.
        CarryOwnMethodAmounts(row);
        EXPECT_EQ(describe(row), QString::fromLatin1(c.expected));
    }
    PayRow none;
    none[QStringLiteral("T_AKCIZ")] = dec("1");
    CarryOwnMethodAmounts(none);
    EXPECT_EQ(describe(none), QStringLiteral("T_AKCIZ=1"));
}

namespace {

class UlmexFolderTest : public ::testing::Test {
protected:
    const UlmexNDatabase& open() {
        // The files must be written before connecting, because connect reads the folder.
        folder.write();
        // True makes a missing table fail the connection (see MissingTableFailsTheConnection).
        dbn.connect(dir.path(), true);
        return dbn;
    }
    DeclKey key(const orv::test::UlmexDecl& d) { return {d.g071, d.g072, d.g073}; }
    // The declaration's rows in every table, as a reader looks them up.
    DeclarationRows rows(const orv::test::UlmexDecl& d) {
        // Looks up the declaration's rows in every table from its key and its header row index.
        return dbn.rowsOfDeclaration(key(d), dbn.findHead(key(d)));
    }

    QTemporaryDir dir;
    // Members initialise in declaration order, so dir must stay above folder, which takes
    // dir.path().
    orv::test::UlmexFolder folder{dir.path()};
    UlmexNDatabase dbn;
};

} // namespace

TEST_F(UlmexFolderTest, TransportCodeFromBox21ElseBox18Else99) {
    orv::test::UlmexDecl a{.g073 = QStringLiteral("0000001")}, b{.g073 = QStringLiteral("0000002")},
        c{.g073 = QStringLiteral("0000003")};
    // For a, the blank box 21 row is passed over, and box 21's 31 wins over box 18's 30. For b,
    // box 25 is ignored and box 18 gives 10. For c, nothing qualifies, so the result is 99.
    folder.transport(a, QStringLiteral("18"), QStringLiteral("30"))
        .transport(a, QStringLiteral("21"), QString())
        .transport(a, QStringLiteral("21"), QStringLiteral("31"));
    folder.transport(b, QStringLiteral("25"), QStringLiteral("40"))
        .transport(b, QStringLiteral("18"), QStringLiteral("10"));
    folder.transport(c, QStringLiteral("25"), QStringLiteral("40"));
    const auto& db = open();
    EXPECT_EQ(TransportOf(db, rows(a).transport), QStringLiteral("31"));
    EXPECT_EQ(TransportOf(db, rows(b).transport), QStringLiteral("10"));
    EXPECT_EQ(TransportOf(db, rows(c).transport), QStringLiteral("99"));
}

TEST_F(UlmexFolderTest, TypeTakesTheRegimeOfTheFirstGoodsElseOfTheHeader) {
    orv::test::UlmexDecl a{.g073 = QStringLiteral("0000001")}, b{.g073 = QStringLiteral("0000002")};
    // The goods' G37 supplies the regime 10 for a. For b, the empty G37 falls back to the header's
    // ЭК and 10.
    folder.head(a).goods(a, 1, QStringLiteral("8458110000"), "100",
                         {{QStringLiteral("G37"), QStringLiteral("1000000")}});
    folder
        .head(b, {{QStringLiteral("G011"), QStringLiteral("ЭК")},
                  {QStringLiteral("G0121"), QStringLiteral("10")}})
        .goods(b, 1, QStringLiteral("8458110000"), "100", {{QStringLiteral("G37"), QString()}});
    const auto& db = open();
    EXPECT_EQ(DeclarationType(db, rows(a)), QStringLiteral("ИМ10"));
    EXPECT_EQ(DeclarationType(db, rows(b)), QStringLiteral("ЭК10"));
    // An export takes the sender as the client.
    const auto org = OrganizationOf(db.table(UlmexTable::DbrHead), db.findHead(key(b)));
    EXPECT_EQ(org.name, QStringLiteral("ACME GmbH"));
}

TEST_F(UlmexFolderTest, FinalAdjustmentSheet) {
    auto sheet = [&](const orv::test::UlmexDecl& d, const char* blank, const char* previous) {
        folder.add(QStringLiteral("KBRHEAD"), d,
                   {{QStringLiteral("NBLKTC1"), QString::fromLatin1(blank)},
                    {QStringLiteral("NBLKTC1P"), QString::fromLatin1(previous)}});
    };
    orv::test::UlmexDecl chain{.g073 = QStringLiteral("0000001")}, loop{.g073 = QStringLiteral("0000002")},
        single{.g073 = QStringLiteral("0000003")}, unnumbered{.g073 = QStringLiteral("0000004")},
        none{.g073 = QStringLiteral("0000005")};
    // Sheets 1 <- 2 <- 3, listed out of order.
    sheet(chain, "00000002", "00000001");
    // Each loop sheet names the other as previous, so neither can be final, and the lookup throws.
    sheet(loop, "00000010", "00000011");
    sheet(chain, "00000003", "00000002");
    sheet(chain, "00000001", "");
    sheet(loop, "00000011", "00000010");
    // A lone sheet without numbers is still accepted as final.
    sheet(single, "", "");
    // Here one of two sheets has no number, which fails with its own message.
    sheet(unnumbered, "00000020", "");
    sheet(unnumbered, "", "00000020");
    const auto& db = open();
    const auto& head = db.table(UlmexTable::KbrHead);
    const int final = FindFinalKts(db, rows(chain).kts.heads);
    ASSERT_GE(final, 0);
    EXPECT_EQ(head.row(final).text(QStringLiteral("NBLKTC1")), QStringLiteral("00000003"));
    EXPECT_EQ(FindFinalKts(db, rows(single).kts.heads), 5);
    // A declaration with no sheets gives −1 rather than throwing.
    EXPECT_EQ(FindFinalKts(db, rows(none).kts.heads), -1);
    try {
        FindFinalKts(db, rows(loop).kts.heads);
        ADD_FAILURE() << "sheets naming each other were accepted";
    } catch (const orv::load::LoadError& e) {
        EXPECT_EQ(e.message(), QStringLiteral(" КТС: нет окончательной КТС..."));
    }
    try {
        FindFinalKts(db, rows(unnumbered).kts.heads);
        ADD_FAILURE() << "a sheet without a number was accepted";
    } catch (const orv::load::LoadError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Номер бланка (поле NBLKTC1) не заполнено.."));
    }
}

TEST_F(UlmexFolderTest, ControlSumsInRoubles) {
    orv::test::UlmexDecl d{.g073 = QStringLiteral("0000001")};
    folder.boxB(d, QStringLiteral("1010"), "500", QStringLiteral("643"))
        .boxB(d, QStringLiteral("5010"), "10", QStringLiteral("840"))
        .boxB(d, QStringLiteral("5010"), "99", QStringLiteral("643"), {{QStringLiteral("IRET"), qint64(2)}})
        .boxB(d, QStringLiteral("5010"), "7", QStringLiteral("643"), {{QStringLiteral("IRET"), qint64(-1)}})
        .boxB(d, QStringLiteral("2010"), "1", QStringLiteral("810"),
              {{QStringLiteral("IRET"), OutsideValue()}})
        .boxB(d, QStringLiteral("2010"), "4", QString());
    // Control sums convert euros straight to roubles at 37.5, not through dollars.
    folder.box47(d, 1, QStringLiteral("2010"), QStringLiteral("*"), "0", "2", QStringLiteral("978"))
        .box47(d, 1, QStringLiteral("1010"), QStringLiteral("*"), "0", "100", QStringLiteral("643"));
    const auto& db = open();
    const auto sums = ControlSumsOf(
        db, rows(d), [&](const QString& from, const QString& to) { return testRate(from, to, d.g072); });
    // 500 + 10 × 30 + 1 + 4 (a blank currency is roubles); the returns (IRET 2, -1) left out
    EXPECT_EQ(sums.gbSum, dec("805"));
    EXPECT_EQ(sums.g47Sum, dec("175")); // 2 × 37.5 + 100
}

// The declarants' files are read as cp866 whatever their language byte says, and left as their
// program wrote them.
TEST_F(UlmexFolderTest, ConnectingLeavesEveryFileAsItWas) {
    folder.write();
    QMap<QString, QByteArray> before;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
        before.insert(name, orv::test::fileBytes(QDir(dir.path()).filePath(name)));
    ASSERT_FALSE(before.isEmpty());
    // Byte 29 of a DBF header is its language byte. The test first checks that the fixture set it,
    // so that a rewrite by connect would show up.
    ASSERT_EQ(before.value(QStringLiteral("DBRTOVAR.DBF")).at(29), char(0x65));
    dbn.connect(dir.path(), true);
    // Every file must come back byte for byte after connecting.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(orv::test::fileBytes(QDir(dir.path()).filePath(it.key())), it.value())
            << it.key().toStdString();
}

TEST_F(UlmexFolderTest, MissingTableFailsTheConnection) {
    // KBRHEAD.DBF is left out of the written set.
    folder.write({QStringLiteral("KBRHEAD")});
    UlmexNDatabase db;
    // Without the strict flag a missing table is tolerated.
    EXPECT_NO_THROW(db.connect(dir.path(), false));
    try {
        db.connect(dir.path(), true);
        ADD_FAILURE() << "connected without KBRHEAD.DBF";
    } catch (const orv::load::LoadError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Не удается подключится к базе УЛМЕКС (")));
        // A failed connection must not leave the database marked as connected.
        EXPECT_FALSE(db.isConnected());
    }
}
