// Payment classes from the NSI reference tables: the shipped tables and small fixtures whose
// classes differ from the refinements, so that a refinement that is not applied shows.

#include "import/framework/PaymentClass.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/NsiTables.h"
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/DbfWriter.h"
#include "platform/paradox/ParadoxTable.h"
#include "support/db/TestDatabase.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::load;

namespace {

// Each test gets its own empty temporary folder as the NSI folder, so a test sees only the
// reference files it writes itself. TearDown sets the folder back to empty so that later tests do
// not read a folder that has already been removed.
class PaymentClassTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // GetPaymentClass and GetPaymentClassDbf look for Tamplat.db and TAMPLAT.DBF in this
        // folder. The files are written later, inside each test.
        setNsiFolder(dir.path());
    }
    void TearDown() override { setNsiFolder(QString()); }

    // Tamplat.db with the given codes and classes.
    void writeTamplatDb(const std::vector<std::pair<QString, int>>& rows) {
        // Each row becomes (code, a filler name "x", class). Only Code and PR_PLAT matter to the
        // lookup; NAME is there only to give the table its full layout.
        std::vector<std::vector<OutsideValue>> values;
        for (const auto& [code, cls] : rows)
            values.push_back({code, QStringLiteral("x"), qint64(cls)});
        ParadoxTable::write(dir.filePath(QStringLiteral("Tamplat.db")),
                            {{QStringLiteral("Code"), ParadoxFieldType::Alpha, 4},
                             {QStringLiteral("NAME"), ParadoxFieldType::Alpha, 20},
                             {QStringLiteral("PR_PLAT"), ParadoxFieldType::Short, 0}},
                            values);
        // The lookups keep a table in memory once it has been read (see
        // EachLookupReadsItsOwnFileAndKeepsItBetweenCalls). Without this reset, a file rewritten
        // by the test would not be seen.
        resetPaymentClassCache();
    }

    // TAMPLAT.DBF with rows (code text, edition, class).
    void writeTamplatDbf(const std::vector<std::tuple<QString, QDate, int>>& rows,
                         const QString& name = QStringLiteral("TAMPLAT.DBF")) {
        const QString path = dir.filePath(name);
        // create writes an empty table with the SHIFR/DATBEG/PR_PLAT layout, and the writer then
        // appends the rows in the given order. A code may appear once per edition, with the
        // edition's start date in DATBEG.
        DbfWriter::create(path, {{QStringLiteral("SHIFR"), 'C', 4, 0},
                                 {QStringLiteral("DATBEG"), 'D', 8, 0},
                                 {QStringLiteral("PR_PLAT"), 'N', 2, 0}});
        DbfWriter w(path);
        for (const auto& [code, date, cls] : rows)
            w.append({{QStringLiteral("SHIFR"), code},
                      {QStringLiteral("DATBEG"), date},
                      {QStringLiteral("PR_PLAT"), qint64(cls)}});
        // Same reason as in writeTamplatDb: drop any cached copy so the next lookup reads this
        // file.
        resetPaymentClassCache();
    }

    QTemporaryDir dir;
};

// Turns the two outcomes of GetPaymentClassDbf into one int, so a case table can hold both. A
// found class comes back as itself; a coded error comes back as its class negated, e.g. an unknown
// code gives -85. It also checks that the error names the declaration and goods number 4 that were
// passed in.
int classOf85(int code, const QDate& date) {
    try {
        return GetPaymentClassDbf(code, QStringLiteral("10130010/010203/0000001"), 4, date);
    } catch (const EGTDexception& e) {
        EXPECT_EQ(e.GetGTDNumber(), QStringLiteral("10130010/010203/0000001"));
        EXPECT_EQ(e.GetTovarNumber(), 4);
        return -e.GetErrorClass();
    }
}

} // namespace

// The file gives codes 61 to 64 class 7. The lookup refines 61, 62 and 63 to 2, 4 and 3, while 64
// keeps 7. Every other code returns its PR_PLAT unchanged.
TEST_F(PaymentClassTest, TamplatDbClassesAndTheRefinementOfClass7) {
    writeTamplatDb({{QStringLiteral("10"), 1},
                    {QStringLiteral("20"), 2},
                    {QStringLiteral("61"), 7},
                    {QStringLiteral("62"), 7},
                    {QStringLiteral("63"), 7},
                    {QStringLiteral("64"), 7},
                    {QStringLiteral("65"), 6},
                    {QStringLiteral("1010"), 1}});
    const struct {
        const char* code;
        int cls;
    } cases[] = {{"10", 1}, {"20", 2}, {"61", 2}, {"62", 4}, {"63", 3}, {"64", 7}, {"65", 6}, {"1010", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GetPaymentClass(QString::fromLatin1(c.code)), c.cls);
    }
    // The code is compared exactly.
    for (const char* missing : {"010", "1", "99", ""}) {
        SCOPED_TRACE(missing);
        try {
            GetPaymentClass(QString::fromLatin1(missing));
            ADD_FAILURE() << "no error";
        } catch (const LoadError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Обнаружен неизвестный код платежа (") +
                                       QString::fromLatin1(missing) + QLatin1Char(')'));
        }
    }
}

TEST_F(PaymentClassTest, TamplatDbfByEditionWithThe1997Refinements) {
    // The edition is chosen by the declaration date. Before 2003-04-22 the 1997 rows apply, with
    // the 1997 refinements (30 and 37 to 3, 32 and 38 to 4, 40, 41, 44 and 45 to 5). From that day
    // on, the 2003 rows apply exactly as stored.
    const QDate e97(1997, 1, 1), e03(2003, 4, 22);
    // Classes deliberately unlike the refinements: the 1997 edition must override them, the
    // 2003 edition must not.
    writeTamplatDbf({{QStringLiteral("05"), e97, 1},
                     {QStringLiteral("10"), e97, 1},
                     {QStringLiteral("30"), e97, 6},
                     {QStringLiteral("37"), e97, 6},
                     {QStringLiteral("32"), e97, 6},
                     {QStringLiteral("38"), e97, 6},
                     {QStringLiteral("40"), e97, 6},
                     {QStringLiteral("41"), e97, 6},
                     {QStringLiteral("44"), e97, 6},
                     {QStringLiteral("45"), e97, 6},
                     {QStringLiteral("95"), e97, 8},
                     {QStringLiteral("10"), e03, 2},
                     {QStringLiteral("30"), e03, 6},
                     {QStringLiteral("37"), e03, 6},
                     {QStringLiteral("40"), e03, 4}});
    // The two dates sit on either side of the edition boundary. 40 gives 5 on last97 and 4 on
    // first03.
    const QDate last97(2003, 4, 21), first03(2003, 4, 22);
    const struct {
        int code;
        QDate date;
        int cls; // negative: that load error
    } cases[] = {
        {5, last97, 1},
        {10, last97, 1},
        {30, last97, 3},
        {37, last97, 3},
        {32, last97, 4},
        {38, last97, 4},
        {40, last97, 5},
        {41, last97, 5},
        {44, last97, 5},
        {45, last97, 5},
        {95, QDate(1998, 1, 1), 8},
        {10, first03, 2},
        {30, first03, 6},
        {37, first03, 6},
        {40, first03, 4},
        {95, first03, -85}, // only in the other edition
        {32, first03, -85},
        {77, last97, -85},
        {5, first03, -85},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(classOf85(c.code, c.date), c.cls);
    }
}

// With no TAMPLAT.DBF the DBF lookup ends in coded error 85. The Tamplat.db lookup throws some
// std::exception.
TEST_F(PaymentClassTest, MissingReferenceFileEndsWith85) {
    EXPECT_EQ(classOf85(10, QDate(2004, 1, 1)), -85);
    EXPECT_THROW(GetPaymentClass(QStringLiteral("10")), std::exception);
}

// Both files are given code 10, with different classes (1 and 2). Interleaved calls keep each
// answer, so the two lookups do not share one cached table.
TEST_F(PaymentClassTest, EachLookupReadsItsOwnFileAndKeepsItBetweenCalls) {
    writeTamplatDb({{QStringLiteral("10"), 1}});
    writeTamplatDbf({{QStringLiteral("10"), QDate(2003, 4, 22), 2}});
    EXPECT_EQ(GetPaymentClass(QStringLiteral("10")), 1);
    EXPECT_EQ(classOf85(10, QDate(2005, 1, 1)), 2);
    EXPECT_EQ(GetPaymentClass(QStringLiteral("10")), 1);
    // Kept in memory: removing the files does not disturb the next lookups.
    QFile::remove(dir.filePath(QStringLiteral("Tamplat.db")));
    QFile::remove(dir.filePath(QStringLiteral("TAMPLAT.DBF")));
    EXPECT_EQ(GetPaymentClass(QStringLiteral("10")), 1);
    EXPECT_EQ(classOf85(10, QDate(2005, 1, 1)), 2);
}

// Only a lower-case tamplat.dbf exists, yet the lookup by TAMPLAT.DBF still finds it.
TEST_F(PaymentClassTest, FileNamesAreFoundWithoutRegardToCase) {
    writeTamplatDbf({{QStringLiteral("20"), QDate(2003, 4, 22), 2}}, QStringLiteral("tamplat.dbf"));
    EXPECT_EQ(classOf85(20, QDate(2005, 1, 1)), 2);
}

TEST_F(PaymentClassTest, GeneratedTablesGiveTheClassesOfTheirLists) {
    nsi::writeNsiTables(dir.path());
    resetPaymentClassCache();
    for (const auto& k : nsi::currentPaymentKinds()) {
        SCOPED_TRACE(k.code.toStdString());
        // Codes 61, 62 and 63 get the refined classes; all other codes get the class the
        // generator's list gives them.
        const int expected = k.code == QLatin1String("61")   ? 2
                             : k.code == QLatin1String("62") ? 4
                             : k.code == QLatin1String("63") ? 3
                                                             : k.paymentClass;
        EXPECT_EQ(GetPaymentClass(k.code), expected);
    }
    // Checks the 1997 and 2003 editions in the generated TAMPLAT.DBF. 95 exists only before
    // 2003-04-22, and 40 is refined to 5 only in the older edition.
    EXPECT_EQ(classOf85(10, QDate(2000, 1, 1)), 1);
    EXPECT_EQ(classOf85(95, QDate(2000, 1, 1)), 8);
    EXPECT_EQ(classOf85(40, QDate(2000, 1, 1)), 5);
    EXPECT_EQ(classOf85(40, QDate(2004, 1, 1)), 4);
    EXPECT_EQ(classOf85(20, QDate(2004, 1, 1)), 2);
    EXPECT_EQ(classOf85(95, QDate(2004, 1, 1)), -85);
}

// The files in resources/NSI are what the generator writes.
TEST(ShippedNsi, MatchesTheGenerator) {
    const QString shipped = orv::test::TestDatabase::sourceDir() + QStringLiteral("/resources/NSI");
    ASSERT_TRUE(QDir(shipped).exists()) << shipped.toStdString();
    QTemporaryDir fresh;
    nsi::writeNsiTables(fresh.path());
    for (const char* name : {"Tamplat.db", "Ktam.DB", "Types.db", "PTypes.db", "TAMPLAT.DBF"}) {
        SCOPED_TRACE(name);
        const QString n = QString::fromLatin1(name);
        // endsWith is case-sensitive here, so only TAMPLAT.DBF is read as a DBF. Ktam.DB and the
        // .db files go to the Paradox reader.
        const bool dbf = n.endsWith(QLatin1String(".DBF"));
        const OutsideTable a = dbf ? DbfReader::read(shipped + QLatin1Char('/') + n)
                                   : ParadoxTable::read(shipped + QLatin1Char('/') + n);
        const OutsideTable b =
            dbf ? DbfReader::read(fresh.filePath(n)) : ParadoxTable::read(fresh.filePath(n));
        ASSERT_EQ(a.fieldCount(), b.fieldCount());
        ASSERT_EQ(a.rowCount(), b.rowCount());
        // Guards against an empty shipped table, which would otherwise match an empty generated
        // one without checking a single cell.
        ASSERT_GT(a.rowCount(), 0);
        for (int r = 0; r < a.rowCount(); ++r)
            for (int f = 0; f < a.fieldCount(); ++f)
                EXPECT_EQ(a.text(r, f), b.text(r, f));
    }
}
