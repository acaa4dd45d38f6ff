// The rules of a receipt order (contract texts, the shared fee, payment kinds, conversions) and
// the opening of both forms of the order tables from files the tests write.

#include "TpoFixture.h"

#include "import/framework/LoadErrors.h"
#include "import/tpo/TpoRules.h"
#include "import/tpo/TpoTables.h"
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/FileLookup.h"
#include "platform/settings/SettingsIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::tpo;
using orv::tpo::test::dec;
using orv::tpo::test::S;

// Each case pins both readers on the same text: the number after a free-standing sign and the date
// after "от". An empty number or a null QDate means nothing is expected. Capital "ОТ" also counts,
// and the two-digit year "24" is expected to read as 2024.
TEST(TpoRules, NumberAndDateOfADocumentText) {
    const struct {
        const char* text;
        const char* number;
        QDate date;
    } cases[] = {
        {"Договор брокера № 12/5 от 01.02.2024", "12/5", QDate(2024, 2, 1)},
        {"Авианакладная № 555-1234 ОТ 15.03.24", "555-1234", QDate(2024, 3, 15)},
        {"Инвойс № 7 от 31.02.2024", "7", QDate()},         // no such day
        {"Инвойс №7 от 01.02.2024", "", QDate(2024, 2, 1)}, // the sign must stand alone
        {"ТТН № 12 от", "12", QDate()},                     // "от" is the last word
        {"Коносамент 123", "", QDate()},
        {"№", "", QDate()},
    };
    for (const auto& c : cases) {
        // With seven cases in one test, the trace names the text of a failing case.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NumberAfterSign(S(c.text)), S(c.number));
        EXPECT_EQ(DateAfterOt(S(c.text)), c.date);
    }
}

// The kind picks which document the text must be. A case with matches false expects no contract at
// all. When the text carries no date, the contract is expected to take `today`, which is passed
// in.
TEST(TpoRules, ContractFromTheDocumentOfAKind) {
    const QDate today(2024, 5, 6);
    const struct {
        const char* text;
        int kind;
        bool matches;
        const char* number;
        QDate date;
    } cases[] = {
        {"АВИАНАКЛАДНАЯ № 1 от 01.01.2024", 0, true, "1", QDate(2024, 1, 1)},
        {"Договор брокерский № Д-7 от 02.02.2024", 1, true, "Д-7", QDate(2024, 2, 2)},
        {"Договор поставки № Д-8 от 02.02.2024", 1, false, "", QDate()},
        {"Инвойс № И-1", 2, true, "И-1", today}, // no date: today
        {"ТТН № Т-5 от 03.03.2024", 3, true, "Т-5", QDate(2024, 3, 3)},
        {"Авиа накладная № 9", 7, true, "9", today}, // any other kind counts as an air waybill
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = ContractFromDocument(S(c.text), c.kind, today);
        // A wrong match or miss ends the test here. The continue below skips the fields of a text
        // rightly refused, so an empty result is never read.
        ASSERT_EQ(r.has_value(), c.matches);
        if (!r) continue;
        EXPECT_EQ(r->number, S(c.number));
        EXPECT_EQ(r->date, c.date);
    }
    EXPECT_EQ(DocumentCodeOfKind(0), S("031"));
    EXPECT_EQ(DocumentCodeOfKind(1), S("038"));
    EXPECT_EQ(DocumentCodeOfKind(2), S("003"));
    EXPECT_EQ(DocumentCodeOfKind(3), S("039"));
    // Kind 9 is expected to give the same code as kind 0, just as kind 7 above was read as an air
    // waybill.
    EXPECT_EQ(DocumentCodeOfKind(9), S("031"));
}

TEST(TpoRules, FeeOfTheItems) {
    // A fixed fee of 100.00 shared by three items: equal hundredths, the rest on the last.
    const FeeRate shared{dec("100.00"), true};
    // The fixed fee of 100.00 split three ways gives 33.33 for items 1 and 2. Item 3 gets 100.00 −
    // 66.66 = 33.34, so the item fees add up to the whole fee.
    EXPECT_EQ(ItemFee(shared, 3, 1, dec("500"), std::nullopt), dec("33.33"));
    EXPECT_EQ(ItemFee(shared, 3, 2, dec("500"), std::nullopt), dec("33.33"));
    EXPECT_EQ(ItemFee(shared, 3, 3, dec("500"), std::nullopt), dec("33.34"));
    // The item's own percentage wins; 0 does not count.
    EXPECT_EQ(ItemFee(shared, 3, 1, dec("1234.00"), dec("0.15")), dec("1.85"));
    EXPECT_EQ(ItemFee(shared, 3, 1, dec("1234.00"), dec("0")), dec("33.33"));
    // A percentage of the order applies to each value.
    const FeeRate percent{dec("0.5"), false};
    // 2001.00 × 0.5 / 100 = 10.005 is expected as 10.01, so a half hundredth rounds up. The item
    // count and index have no effect here.
    EXPECT_EQ(ItemFee(percent, 2, 1, dec("2001.00"), std::nullopt), dec("10.01"));
}

TEST(TpoRules, FeeRateFromTheGoodsRows) {
    QTemporaryDir dir;
    orv::tpo::test::TpoSet set;
    // A fee row by payment code, then one marked "S" that ends the walk, then another code row.
    set.goods(S("1"), 1, S("8471300000"), "10.00")
        .goods(S("1"), 2, S(""), "0",
               {{S("COD_PLAT"), S("1010")}, {S("EDSTAV"), qint64(0)}, {S("STAVKA"), dec("0.3")}})
        .goods(S("1"), 3, S(""), "0",
               {{S("PR_SBR"), S("S")}, {S("EDSTAV"), qint64(5)}, {S("STAVKA"), dec("250.00")}})
        .goods(S("1"), 4, S(""), "0",
               {{S("COD_PLAT"), S("1010")}, {S("EDSTAV"), qint64(0)}, {S("STAVKA"), dec("1")}})
        .goods(S("2"), 1, S("8471300000"), "10.00")
        .goods(S("2"), 2, S("8471300001"), "10.00")
        .goods(S("3"), 1, S(""), "0",
               {{S("COD_PLAT"), S("1010")}, {S("EDSTAV"), qint64(2)}, {S("STAVKA"), dec("0.2")}});
    // The set is written and fgoods.dbf read back, so the rules see rows exactly as the reader
    // gives them, padding included.
    set.writeTpoT(dir.path());
    const OutsideTable goods = DbfReader::read(QDir(dir.path()).filePath(S("fgoods.dbf")));
    auto rowsOf = [&](const char* order) {
        QList<OutsideRow> rows;
        // Order numbers are compared trimmed, since character fields come back padded with blanks.
        for (int r = 0; r < goods.rowCount(); ++r)
            if (goods.row(r).text(S("NUM_TPO")).trimmed() == S(order)) rows << goods.row(r);
        return rows;
    };
    const FeeRate a = TpoFeeRate(rowsOf("1"));
    // Order 1 takes the 250.00 of its "S" row, not the 0.3 before it. Its last row's rate of 1
    // never applies, because the "S" row ends the walk. Only row 1 has a goods code, so the count
    // is 1.
    EXPECT_EQ(a.rate, dec("250.00"));
    EXPECT_TRUE(a.shared);
    EXPECT_EQ(CountCodedGoods(rowsOf("1")), 1);
    const FeeRate b = TpoFeeRate(rowsOf("2")); // no fee rows: nothing shared
    EXPECT_EQ(b.rate, Decimal());
    EXPECT_TRUE(b.shared);
    EXPECT_EQ(CountCodedGoods(rowsOf("2")), 2);
    // The single fee row with EDSTAV 2 gives its 0.2 as an unshared rate.
    const FeeRate c = TpoFeeRate(rowsOf("3"));
    EXPECT_EQ(c.rate, dec("0.2"));
    EXPECT_FALSE(c.shared);
}

TEST(TpoRules, KindsOfPaymentCodes) {
    const struct {
        const char* code;
        TpoPayKind kind;
    } cases[] = {
        {"1010", TpoPayKind::Fee},  {"4410", TpoPayKind::Fee},    {"2010", TpoPayKind::Duty},
        {"4420", TpoPayKind::Duty}, {"4427", TpoPayKind::Duty},   {"4421", TpoPayKind::None},
        {"30", TpoPayKind::Excise}, {"4539", TpoPayKind::Excise}, {"32", TpoPayKind::Vat},
        {"3232", TpoPayKind::Vat},  {"4432", TpoPayKind::Vat},    {"9510", TpoPayKind::Penalty},
        {"5010", TpoPayKind::None}, {"", TpoPayKind::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(PaymentKindOfCode(S(c.code)), c.kind);
    }
}

TEST(TpoRules, AmountsInEuroAndDollarsBecomeRoubles) {
    // Every call must ask for a rate into "643". The code compared with "978" gets 100.5, and any
    // other code gets 90.1234.
    const load::CrossRateFunction rate = [](const QString& from, const QString& to, const QDate&) {
        EXPECT_EQ(to, S("643"));
        return from == S("978") ? dec("100.5") : dec("90.1234");
    };
    const QDate d(2024, 1, 10);
    // Kind 2 gives 10.00 × 100.5 = 1005.00. Kind 4 gives 1.00 × 90.1234 = 90.1234, expected as
    // 90.12. Kinds 0 and 5 are expected back unchanged.
    EXPECT_EQ(ConvertTpoAmount(rate, 2, dec("10.00"), d), dec("1005.00"));
    EXPECT_EQ(ConvertTpoAmount(rate, 4, dec("1.00"), d), dec("90.12"));
    EXPECT_EQ(ConvertTpoAmount(rate, 0, dec("7.77"), d), dec("7.77"));
    EXPECT_EQ(ConvertTpoAmount(rate, 5, dec("7.77"), d), dec("7.77"));
}

TEST(TpoRules, KeysAndNames) {
    // Blanks around a key and a trailing ".0" do not matter, but letter case does.
    EXPECT_TRUE(SameKey(S(" 12"), S("12.0")));
    EXPECT_TRUE(SameKey(S("A1"), S("A1 ")));
    EXPECT_FALSE(SameKey(S("a1"), S("A1")));
    // Plain digits and the numbers of the general reading meet exactly when their values do.
    const struct {
        const char *a, *b;
        bool same;
    } keys[] = {{"007", "7", true},
                {"0", "-0", true},
                {"100", "1e2", false},
                {"12.50", "0012.5", true},
                {"12,5", "12.5", true},
                {"120", "12", false},
                {"123456789012345678", "123456789012345678.000", true},
                {"1234567890123456789", "1234567890123456789", true},
                {"12345678901234567890", "12345678901234567890.0", false},
                {"", " ", true},
                {"", "0", false}};
    for (const auto& k : keys) {
        EXPECT_EQ(SameKey(S(k.a), S(k.b)), k.same) << k.a << " / " << k.b;
        // Equal ComparableKey values must hold for exactly the pairs SameKey accepts, so lookups
        // by the derived key agree with direct comparison.
        EXPECT_EQ(ComparableKey(S(k.a)) == ComparableKey(S(k.b)), k.same) << k.a << " / " << k.b;
    }
    EXPECT_EQ(Padded(S("5"), 2), S("05"));
    // A text already as wide as asked is left as it is, not cut.
    EXPECT_EQ(Padded(S("12"), 2), S("12"));
    EXPECT_EQ(PersonName(S("Иванов "), S("Иван"), S("Иванович")), S("Иванов Иван Иванович"));
    // The blank after the surname is dropped, and an empty part leaves no double blank.
    EXPECT_EQ(PersonName(S("Иванов"), S(""), S("Иванович")), S("Иванов Иванович"));
}

// ---- opening the tables ----

class TpoTablesTest : public ::testing::Test {
protected:
    // Members start in declaration order: dir, then settings, whose ini lies in dir, then tables
    // built on settings. Reordering the member declarations would break this.
    TpoTablesTest() : settings(dir.filePath(S("ORV.ini"))), tables(settings) {}
    QTemporaryDir dir;
    SettingsIni settings;
    TpoTables tables;
    orv::tpo::test::TpoSet set;
    void fill() {
        // The smallest set the opening tests read: one order, its organisation and one goods row.
        set.order(S("T1"), QDate(2024, 1, 5), "ИМ", "", S("ORG1"))
            .organisation(S("ORG1"), S("ООО Ромашка"), S("7701"))
            .goods(S("T1"), 1, S("8471300000"), "10.00");
    }
    // This returns the LoadError's message. Any other exception is prefixed "other: " so that a
    // wrong kind fails the comparison visibly. No throw gives an empty text.
    static QString message(const std::function<void()>& f) {
        try {
            f();
        } catch (const load::LoadError& e) {
            return e.message();
        } catch (const std::exception& e) {
            return S("other: ") + QString::fromUtf8(e.what());
        }
        return {};
    }
};

TEST_F(TpoTablesTest, TpoTSetWithOrWithoutTheLeadingLetter) {
    fill();
    const QString withF = dir.filePath(S("withF")), withoutF = dir.filePath(S("withoutF"));
    set.writeTpoT(withF);
    // The second set is written without the leading "f" of its file names. Asking for "ftpo.dbf"
    // there is expected to find "tpo.dbf". A name absent in both spellings gives a null QString.
    set.writeTpoT(withoutF, true);
    EXPECT_EQ(TpoTables::FindTpoTFile(withF, S("ftpo.dbf")), S("ftpo.dbf"));
    EXPECT_EQ(TpoTables::FindTpoTFile(withoutF, S("ftpo.dbf")), S("tpo.dbf"));
    EXPECT_EQ(TpoTables::FindTpoTFile(withoutF, S("fnone.dbf")), QString());

    // The second folder ends with a separator, so a trailing slash must be accepted too. Opening
    // again after each close also checks that closing resets the form fully.
    for (const QString& folder : {withF, withoutF + S("/")}) {
        SCOPED_TRACE(folder.toStdString());
        tables.OpenTpoTTables(folder);
        ASSERT_TRUE(tables.isOpen(TpoForm::TpoT));
        EXPECT_EQ(tables.table(TpoForm::TpoT, TpoRole::Orders).rowCount(), 1);
        EXPECT_EQ(tables.table(TpoForm::TpoT, TpoRole::Organisations).row(0).text(S("NAME")),
                  S("ООО Ромашка"));
        tables.CloseTpoTTables();
        EXPECT_FALSE(tables.isOpen(TpoForm::TpoT));
        // Once closed, asking for a table must throw rather than hand back the old one.
        EXPECT_THROW(tables.table(TpoForm::TpoT, TpoRole::Orders), OutsideTableError);
    }
}

// The order program's files are only read: whatever language byte a file carries, its texts are
// read as cp866 and the file stays as it was.
TEST_F(TpoTablesTest, TpoTFilesAreReadAsCp866AndLeftUnchanged) {
    fill();
    const QString folder = dir.filePath(S("set"));
    set.writeTpoT(folder);
    QMap<QString, QByteArray> before;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        bytes[29] = char(0xC9); // a header naming cp1251 over texts written in cp866
        f.seek(0);
        f.write(bytes);
        // `before` keeps the altered bytes. The later comparison therefore proves that opening and
        // closing wrote nothing back.
        before.insert(name, bytes);
    }
    tables.OpenTpoTTables(folder);
    EXPECT_EQ(tables.table(TpoForm::TpoT, TpoRole::Organisations).row(0).text(S("NAME")), S("ООО Ромашка"));
    tables.CloseTpoTTables();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QFile f(QDir(folder).filePath(it.key()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), it.value()) << it.key().toStdString();
    }
}

TEST_F(TpoTablesTest, IncompleteSetsAreRefused) {
    fill();
    // A file missing is named with the folder it was looked for in.
    const QString tpoTSentence =
        S("Не найдены необходимые таблицы формата ТПО-Т. Проверьте правильность выбора пути!");
    const QString noPersons = dir.filePath(S("noPersons"));
    // The third argument names a file left out of the written set.
    set.writeTpoT(noPersons, false, S("ffizlic.dbf"));
    EXPECT_EQ(message([&] { tables.OpenTpoTTables(noPersons); }),
              tpoTSentence + S(" Нет файла ffizlic.dbf в папке ") + QDir::toNativeSeparators(noPersons) +
                  S("."));
    // With no folder given, only the sentence is expected, with no file or folder named.
    EXPECT_EQ(message([&] { tables.OpenTpoTTables(QString()); }), tpoTSentence);
    // The duties are not among the required tables, but a set without them cannot be read.
    const QString noDuties = dir.filePath(S("noDuties"));
    set.writeTpoT(noDuties, false, S("ftpo_tdo.dbf"));
    EXPECT_EQ(message([&] { tables.OpenTpoTTables(noDuties); }),
              tpoTSentence + S(" Нет файла ftpo_tdo.dbf в папке ") + QDir::toNativeSeparators(noDuties) +
                  S("."));
    EXPECT_FALSE(tables.isOpen(TpoForm::TpoT));

    const QString notFound = S("Не найдена база ТПО. Проверьте правильность пути в настройках программы!");
    // The Paradox form takes its folder from the Decl/TPO setting.
    EXPECT_EQ(message([&] { tables.OpenTpoTables(); }), notFound); // no folder set
    const QString px = dir.filePath(S("px"));
    set.writeParadox(px, S("MOKPO.DB"));
    settings.writeString(S("Decl"), S("TPO"), px);
    // The writer was told to omit "MOKPO.DB", yet the message is expected to spell it "MOKPO.db".
    EXPECT_EQ(message([&] { tables.OpenTpoTables(); }),
              notFound + S(" Нет файла MOKPO.db в папке ") + QDir::toNativeSeparators(px) + S("."));
    // The complete set is written again before the next file is damaged.
    set.writeParadox(px);
    // A table the reader refuses (here a header cut short) is named with its defect, not as a
    // set not found; nothing of the set stays open.
    {
        // The file is found whatever case its name was written in. It is then cut to 20 bytes,
        // shorter than a whole header.
        const QString mokpo = orv::findFileNoCase(px, S("MOKPO.db"));
        QFile f(mokpo);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(20));
        f.close();
        const QString damaged = message([&] { tables.OpenTpoTables(); });
        EXPECT_FALSE(damaged.startsWith(notFound)) << damaged.toStdString();
        EXPECT_TRUE(damaged.contains(QFileInfo(mokpo).fileName()) && damaged.contains(S("повреждена")))
            << damaged.toStdString();
        EXPECT_FALSE(tables.isOpen(TpoForm::Paradox));
    }
    // After the refusal, a sound set must open, so the failed attempt left nothing behind that
    // blocks a later open.
    set.writeParadox(px);
    tables.OpenTpoTables();
    EXPECT_TRUE(tables.isOpen(TpoForm::Paradox));
    EXPECT_EQ(tables.table(TpoForm::Paradox, TpoRole::Goods).rowCount(), 1);
    tables.CloseTpoTables();
    EXPECT_FALSE(tables.isOpen(TpoForm::Paradox));
}
