/*
 * Tests the Paradox table writer and reader against each other. Tables made by ParadoxTable::write
 * are read back with ParadoxTable::read and compared value by value, and ParadoxTableParts,
 * reading a few rows or picked rows at a time, must give exactly what the whole read gives. Other
 * tests patch the written bytes at the header offsets they use: record size at 0, header size at
 * 2, block size at 5, record count at 6, block count at 0x0C, first and last block at 0x0E and
 * 0x10, and code page at 0x6A. These patches reorder the block list, change the code page or
 * damage the file. Refusals are checked as OutsideTableError messages that name the file and,
 * where one record is at fault, that record and its field.
 */
#include "DbfFixture.h"
#include "platform/paradox/ParadoxTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>

using namespace orv;
using orv::test::fileBytes;
using orv::test::writeBytes;

namespace {

// Builds the expected exact decimal from its text, so a case reads as the amount meant, e.g.
// dec("1234.56"), not as a double.
Decimal dec(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

// One field of each type the writer takes, the Long first so that even the all-null row has a
// value. Later lookups use other letter cases ("ф", "g32", "сумма"), so field names are matched
// regardless of case, Cyrillic ones included.
const QList<ParadoxFieldSpec> kAllTypes = {
    {QStringLiteral("№"), ParadoxFieldType::Long, 0},
    {QStringLiteral("Ф"), ParadoxFieldType::Alpha, 30},
    {QStringLiteral("G32"), ParadoxFieldType::Short, 0},
    {QStringLiteral("СУММА"), ParadoxFieldType::Number, 0},
    {QStringLiteral("ДЕНЬГИ"), ParadoxFieldType::Currency, 0},
    {QStringLiteral("G542"), ParadoxFieldType::Date, 0},
    {QStringLiteral("ФЛАГ"), ParadoxFieldType::Logical, 0},
    {QStringLiteral("ВРЕМЯ"), ParadoxFieldType::Time, 0},
    {QStringLiteral("КОГДА"), ParadoxFieldType::Timestamp, 0},
    {QStringLiteral("ПРИМ"), ParadoxFieldType::Memo, 20},
};

// Each test of this suite runs once per code page given in the instantiation below, so texts and
// the header's code page are checked in both cp1251 and cp866.
class ParadoxRoundTrip : public ::testing::TestWithParam<CodePage> {};

// Reading a table a part at a time gives what reading it whole does: every row's values and
// record number, in parts of a few rows and in rows picked out of order.
void expectPartsAsWhole(const QString& path, const std::string& title) {
    // The whole read is the reference every part and every picked row is checked against.
    const OutsideTable whole = ParadoxTable::read(path);
    ParadoxTableParts parts(path);
    ASSERT_EQ(parts.rowCount(), whole.rowCount()) << title;
    // Checks row r of a part against row `row` of the whole read: record number, variant kind, raw
    // text and value. A failed ASSERT here returns only from this lambda, so the loops go on but
    // the test is already marked failed.
    const auto same = [&](const OutsideTable& t, int r, int row) {
        ASSERT_EQ(t.recordNumber(r), whole.recordNumber(row)) << title << ", row " << row;
        ASSERT_EQ(parts.recordNumber(row), whole.recordNumber(row)) << title << ", row " << row;
        for (int f = 0; f < whole.fieldCount(); ++f) {
            ASSERT_EQ(t.value(r, f).index(), whole.value(row, f).index()) << title << ", row " << row;
            ASSERT_EQ(t.rawText(r, f), whole.rawText(row, f)) << title << ", row " << row;
            ASSERT_EQ(compareOutsideValues(t.value(r, f), whole.value(row, f)), 0)
                << title << ", row " << row;
        }
    };
    // The row the next part must start at; parts must come in order with no gap and no overlap.
    int next = 0;
    // The callback gets each part and the index of its first row. The 7 after it keeps the parts
    // to a few rows, so even small tables are read in several parts.
    parts.forEachPart(
        [&](const OutsideTable& part, int first) {
            ASSERT_EQ(first, next) << title;
            for (int r = 0; r < part.rowCount(); ++r)
                same(part, r, first + r);
            next += part.rowCount();
        },
        7);
    // After the last part, every row has been seen exactly once.
    EXPECT_EQ(next, whole.rowCount()) << title;
    std::vector<int> picked;
    // Rows are picked backwards from the last in steps of 13, to ask for them out of order. For
    // 600 rows that is 599, 586, … 1 (47 rows); for 3 rows only row 2.
    for (int row = whole.rowCount() - 1; row >= 0; row -= 13)
        picked.push_back(row);
    // The rows come back in the order asked, so the i-th read row is matched with picked[i].
    const OutsideTable some = parts.rows(picked);
    ASSERT_EQ(some.rowCount(), int(picked.size())) << title;
    for (size_t i = 0; i < picked.size(); ++i)
        same(some, int(i), picked[i]);
}

TEST_P(ParadoxRoundTrip, EveryFieldTypeReadsBackAsWritten) {
    const CodePage cp = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Decl.db"));
    // 20 + 300 = 320 characters, far more than the memo field's size of 20.
    const QString longMemo = QStringLiteral("Длинное примечание: ") + QString(300, QChar(0x0416));
    // Written in the code page under test with 0 key fields, so the rows keep their written order.
    // The second row is null in every field but the first.
    ParadoxTable::write(
        path, kAllTypes,
        {
            {qint64(1), QStringLiteral("Ф №1 Ёжик  "), qint64(3), dec("1234.56"), dec("99.99"),
             QDate(2004, 2, 29), true, QTime(13, 45, 10), QDateTime(QDate(2003, 12, 31), QTime(23, 59, 58)),
             QStringLiteral("коротко")},
            {qint64(2), std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
             std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}},
            {qint64(3), QStringLiteral("x"), qint64(-5), dec("-0.1"), dec("0"), QDate(1901, 1, 1), false,
             QTime(0, 0, 1), QDateTime(QDate(2030, 6, 1), QTime(0, 0)), longMemo},
        },
        {cp, 0});

    const QByteArray raw = fileBytes(path);
    // 0x6C is enough to read the two code-page bytes at 0x6A and 0x6B without running past the
    // data.
    ASSERT_GT(raw.size(), 0x6C);
    EXPECT_EQ(qFromLittleEndian<quint16>(raw.constData() + 0x6A), codePageNumber(cp)) << "header code page";
    // The table has a memo field, so a memo file path must be known for it.
    EXPECT_FALSE(ParadoxTable::memoPath(path).isEmpty());

    const OutsideTable t = ParadoxTable::read(path);
    ASSERT_EQ(t.rowCount(), 3);
    const OutsideRow r0 = t.row(0);
    EXPECT_EQ(r0.integer(QStringLiteral("№")), 1);
    // Looked up as "ф"; the two trailing spaces of the written text are gone on reading.
    EXPECT_EQ(r0.text(QStringLiteral("ф")), QStringLiteral("Ф №1 Ёжик"));
    EXPECT_EQ(r0.integer(QStringLiteral("g32")), 3);
    EXPECT_EQ(r0.decimal(QStringLiteral("сумма")), dec("1234.56"))
        << "floating numbers come back as their decimal";
    EXPECT_EQ(r0.decimal(QStringLiteral("ДЕНЬГИ")), dec("99.99"));
    EXPECT_EQ(r0.date(QStringLiteral("G542")), QDate(2004, 2, 29));
    EXPECT_EQ(r0.logical(QStringLiteral("ФЛАГ")), true);
    // There is no time accessor on a row, so the variant is taken directly; it must hold a QTime.
    EXPECT_EQ(std::get<QTime>(r0.value(QStringLiteral("ВРЕМЯ"))), QTime(13, 45, 10));
    EXPECT_EQ(r0.dateTime(QStringLiteral("КОГДА")), QDateTime(QDate(2003, 12, 31), QTime(23, 59, 58)));
    EXPECT_EQ(r0.text(QStringLiteral("ПРИМ")), QStringLiteral("коротко"));

    const OutsideRow r1 = t.row(1);
    // Each null written reads back as null and as an empty text, whatever the field's type.
    for (const auto& f : kAllTypes) {
        if (f.name == QStringLiteral("№")) continue;
        EXPECT_TRUE(r1.isNull(f.name)) << f.name.toStdString();
        EXPECT_EQ(r1.text(f.name), QString()) << f.name.toStdString();
    }
    // The typed accessors give nullopt for null rather than a zero or a default date.
    EXPECT_EQ(r1.decimal(QStringLiteral("СУММА")), std::nullopt);
    EXPECT_EQ(r1.date(QStringLiteral("G542")), std::nullopt);

    const OutsideRow r2 = t.row(2);
    EXPECT_EQ(r2.integer(QStringLiteral("G32")), -5);
    EXPECT_EQ(r2.decimal(QStringLiteral("СУММА")), dec("-0.1"));
    EXPECT_EQ(r2.decimal(QStringLiteral("ДЕНЬГИ")), dec("0")) << "zero is a value, not null";
    EXPECT_FALSE(r2.isNull(QStringLiteral("ДЕНЬГИ")));
    EXPECT_EQ(r2.logical(QStringLiteral("ФЛАГ")), false);
    EXPECT_EQ(r2.date(QStringLiteral("G542")), QDate(1901, 1, 1));
    EXPECT_EQ(r2.text(QStringLiteral("ПРИМ")), longMemo);

    // Texts are in the code page: "Ф" is 0xD4 in cp1251 and 0x94 in cp866.
    const uchar letter = cp == CodePage::Cp1251 ? 0xD4 : 0x94;
    // The letter must appear as one byte of the code page. The following space (from "Ф №1") makes
    // it unlikely that an unrelated byte of the file matches.
    EXPECT_TRUE(raw.contains(QByteArray(1, static_cast<char>(letter)) + ' '));
    expectPartsAsWhole(path, "every type");
}

// cp1251 and cp866 are the two code pages the round trip is run in.
INSTANTIATE_TEST_SUITE_P(CodePages, ParadoxRoundTrip, ::testing::Values(CodePage::Cp1251, CodePage::Cp866));

// Money kept as a double by the program that wrote the table: the decimal it meant, not the
// binary tail that would carry 17 decimals into every later sum.
TEST(ParadoxTable, NumbersComputedInFloatingPointReadAsTheirDecimals) {
    struct Case {
        double value;
        const char* decimal;
    };
    // Doubles whose binary value is not the decimal meant. For example, 0.1 + 0.2 is
    // 0.30000000000000004 as a double, yet it must read back as 0.3.
    const Case cases[] = {
        {0.1 + 0.2, "0.3"},
        {1.1 * 3, "3.3"},
        {100.1 * 3, "300.3"},
        {-2.675, "-2.675"},
        {123456789012.34, "123456789012.34"},
        {0.0, "0"},
        {0.0000001, "0.0000001"},
        {-1234.56 * 3, "-3703.68"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Pay.db"));
    std::vector<std::vector<OutsideValue>> rows;
    for (const Case& c : cases)
        rows.push_back({c.value});
    // One Currency field with default options; each double is written as it is.
    ParadoxTable::write(path, {{QStringLiteral("G474"), ParadoxFieldType::Currency, 0}}, rows);
    const OutsideTable t = ParadoxTable::read(path);
    ASSERT_EQ(t.rowCount(), int(std::size(cases)));
    for (int i = 0; i < t.rowCount(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.decimal);
        EXPECT_EQ(t.decimal(i, 0), dec(c.decimal));
        // The text is the shortest decimal: "0" for 0.0 and "0.0000001" without an exponent.
        EXPECT_EQ(t.text(i, 0), QString::fromLatin1(c.decimal));
        EXPECT_NO_THROW((void)(*t.decimal(i, 0) + dec("9999999999.99"))) << "a sum with money stays in range";
    }
}

TEST(ParadoxTable, CodePageOverride) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Types.db"));
    // Written with default options; the first read shows they give a code page that turns "Импорт"
    // back into itself.
    ParadoxTable::write(path, {{QStringLiteral("NAME"), ParadoxFieldType::Alpha, 10}},
                        {{QStringLiteral("Импорт")}});
    EXPECT_EQ(ParadoxTable::read(path).text(0, 0), QStringLiteral("Импорт"));
    // The same bytes decoded as cp866 give other characters, so the override really changes how
    // texts are decoded.
    EXPECT_NE(ParadoxTable::read(path, {CodePage::Cp866}).text(0, 0), QStringLiteral("Импорт"));

    // A header code page other than 866 and 1251 (pxlib's own 1252) reads as cp1251.
    QByteArray raw = fileBytes(path);
    // Only the header's code page is changed; the text bytes stay cp1251.
    qToLittleEndian<quint16>(1252, raw.data() + 0x6A);
    writeBytes(path, raw);
    EXPECT_EQ(ParadoxTable::read(path).text(0, 0), QStringLiteral("Импорт"));

    // An ANSI language driver keeps the texts in cp1251 even when the header names DOS 866.
    qToLittleEndian<quint16>(866, raw.data() + 0x6A);
    writeBytes(path, raw);
    // The writer's language-driver name must be in the header, or the next check would test
    // nothing about the driver.
    ASSERT_TRUE(raw.contains(QByteArray("ancyrr")));
    EXPECT_EQ(ParadoxTable::read(path).text(0, 0), QStringLiteral("Импорт"));
}

TEST(ParadoxTable, KeyedTableReadsInKeyOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DobList.Db"));
    const QList<ParadoxFieldSpec> fields = {{QStringLiteral("ND"), ParadoxFieldType::Long, 0},
                                            {QStringLiteral("G32"), ParadoxFieldType::Short, 0},
                                            {QStringLiteral("G312"), ParadoxFieldType::Alpha, 20}};
    const std::vector<std::vector<OutsideValue>> rows = {
        {qint64(20), qint64(2), QStringLiteral("b2")}, {qint64(10), qint64(3), QStringLiteral("a3")},
        {qint64(20), qint64(1), QStringLiteral("b1")}, {qint64(10), qint64(1), QStringLiteral("a1")},
        {qint64(5), qint64(10), QStringLiteral("z")},  {qint64(10), qint64(2), QStringLiteral("a2")},
    };
    // Two key fields, ND then G32, so rows read sorted by that pair: (5,10) z, (10,1) a1, (10,2)
    // a2, (10,3) a3, (20,1) b1, (20,2) b2.
    ParadoxTable::write(path, fields, rows, {CodePage::Cp1251, 2});
    const OutsideTable keyed = ParadoxTable::read(path);
    QStringList order;
    QList<int> physical;
    for (int i = 0; i < keyed.rowCount(); ++i) {
        order << keyed.text(i, 2);
        physical << keyed.recordNumber(i);
    }
    EXPECT_EQ(order, QStringList({"z", "a1", "a2", "a3", "b1", "b2"}));
    // Record numbers count written rows from 0. z was written fifth, so it is record 4; b2 was
    // written first, so it is record 0.
    EXPECT_EQ(physical, QList<int>({4, 3, 5, 1, 2, 0})) << "the file holds them in another order";
    expectPartsAsWhole(path, "keyed");

    // Without a key the file's order stays.
    ParadoxTable::write(path, fields, rows, {CodePage::Cp1251, 0});
    // The same rows written again at the same path, now with no key.
    const OutsideTable plain = ParadoxTable::read(path);
    QStringList plainOrder;
    for (int i = 0; i < plain.rowCount(); ++i)
        plainOrder << plain.text(i, 2);
    EXPECT_EQ(plainOrder, QStringList({"b2", "a3", "b1", "a1", "z", "a2"}));
    expectPartsAsWhole(path, "without a key");
}

TEST(ParadoxTable, KeyOfTextsSortsByCharacters) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DTPO.DB"));
    // One Alpha key field holding a null.
    ParadoxTable::write(
        path, {{QStringLiteral("TPO_NUMBER"), ParadoxFieldType::Alpha, 10}},
        {{QStringLiteral("Б-2")}, {QStringLiteral("А-10")}, {std::monostate{}}, {QStringLiteral("А-1")}},
        {CodePage::Cp1251, 1});
    const OutsideTable t = ParadoxTable::read(path);
    ASSERT_EQ(t.rowCount(), 4);
    // Sorted by characters, a null key comes first. "А-1" is a prefix of "А-10", so it comes
    // before it, and both come before "Б-2".
    EXPECT_TRUE(t.isNull(0, 0)) << "blank keys first";
    EXPECT_EQ(t.text(1, 0), QStringLiteral("А-1"));
    EXPECT_EQ(t.text(2, 0), QStringLiteral("А-10"));
    EXPECT_EQ(t.text(3, 0), QStringLiteral("Б-2"));
}

// A text read before in its field (the declaration's number on each of its goods, a code) is
// taken over from there, in a field of a few texts or of many; each row must still read as its
// own record holds it, across the data blocks too.
TEST(ParadoxTable, RepeatedTextsReadAsEachRecordHoldsThem) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Doblist.db"));
    // ND and G33 get their values from a small list, so many rows repeat the row before or one a
    // few rows back. G31 has 150 different values.
    const QList<ParadoxFieldSpec> fields = {{QStringLiteral("ND"), ParadoxFieldType::Alpha, 23},
                                            {QStringLiteral("G32"), ParadoxFieldType::Short, 0},
                                            {QStringLiteral("G33"), ParadoxFieldType::Alpha, 10},
                                            {QStringLiteral("G31"), ParadoxFieldType::Alpha, 20}};
    // i * 7 % 150 goes through all 150 values before repeating, since 7 and 150 share no factor.
    const auto many = [](int i) { return QStringLiteral("товар %1").arg(i * 7 % 150); };
    // Nine values: equal texts, a text with trailing spaces, a text longer or shorter by one
    // character, and nulls. ND cycles through them row by row; G33 keeps each one for 7 rows.
    const QList<OutsideValue> texts = {QStringLiteral("№1"),   QStringLiteral("№1"), std::monostate{},
                                       QStringLiteral("№1  "), QStringLiteral("№1"), QStringLiteral("№1x"),
                                       QStringLiteral("№"),    std::monostate{},     std::monostate{}};
    std::vector<std::vector<OutsideValue>> rows;
    // 600 rows, enough to fill more than one data block.
    for (int i = 0; i < 600; ++i)
        rows.push_back({texts[i % texts.size()], qint64(i), texts[(i / 7) % texts.size()], many(i)});
    ParadoxTable::write(path, fields, rows, {CodePage::Cp1251, 0});
    const OutsideTable t = ParadoxTable::read(path);
    ASSERT_EQ(t.rowCount(), 600);
    for (int i = 0; i < t.rowCount(); ++i) {
        const auto expected = [](const OutsideValue& v) {
            // The expected reading: the text with surrounding spaces trimmed ("№1  " reads as
            // "№1"), and empty for null.
            return std::holds_alternative<QString>(v) ? std::get<QString>(v).trimmed() : QString();
        };
        ASSERT_EQ(t.integer(i, 1), i);
        EXPECT_EQ(t.text(i, 0), expected(texts[i % texts.size()])) << i;
        // A field reads as null exactly when the expected text is empty; no value in the list
        // trims to empty.
        EXPECT_EQ(t.isNull(i, 0), expected(texts[i % texts.size()]).isEmpty()) << i;
        EXPECT_EQ(t.text(i, 2), expected(texts[(i / 7) % texts.size()])) << i;
        EXPECT_EQ(t.text(i, 3), many(i)) << i;
    }
    expectPartsAsWhole(path, "repeated texts");
}

// A table of many blocks is read from its file a run of blocks at a time; its rows come in the
// order of its block list whether the list follows the file, runs backwards or jumps about it,
// and a text shared from the row before is right across the runs. The table is a written one's
// data blocks repeated (pxlib writes large tables slowly).
TEST(ParadoxTable, LargeTableReadsInItsBlockListsOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Dtovar.db"));
    // The row's third, padded to 7 digits, so every three rows share an ND. For example, i = 7
    // gives ".../0000002".
    const auto nd = [](int i) {
        return QStringLiteral("10130010/010124/%1").arg(i / 3, 7, 10, QLatin1Char('0'));
    };
    // Twelve repeats make names of about 200 to 230 characters, within the 255 of their fields.
    const auto name = [](int i) { return QStringLiteral("Станок токарный %1").arg(i).repeated(12); };
    // Only 4 codes, so G33 repeats often.
    const auto code = [](int i) { return QStringLiteral("84581%1").arg(i % 4); };
    const int written = 100; // more distinct names than the reader shares by their bytes
    std::vector<std::vector<OutsideValue>> rows;
    for (int i = 0; i < written; ++i)
        rows.push_back({qint64(i), nd(i), name(i), code(i), name(written - i)});
    ParadoxTable::write(path,
                        {{QStringLiteral("N"), ParadoxFieldType::Long, 0},
                         {QStringLiteral("ND"), ParadoxFieldType::Alpha, 23},
                         {QStringLiteral("G31"), ParadoxFieldType::Alpha, 255},
                         {QStringLiteral("G33"), ParadoxFieldType::Alpha, 10},
                         {QStringLiteral("G31_1"), ParadoxFieldType::Alpha, 255}},
                        rows);
    const QByteArray small = fileBytes(path);
    const int recordSize = qFromLittleEndian<quint16>(small.constData());
    const int headerSize = qFromLittleEndian<quint16>(small.constData() + 2);
    // The byte at 5 counts the block size in units of 0x400 bytes.
    const qint64 blockSize = qint64(uchar(small[5])) * 0x400;
    const int smallBlocks = qFromLittleEndian<quint16>(small.constData() + 0x0C);
    // The rows each written block holds, in the file's order.
    std::vector<int> firstRow, rowsIn;
    // Walks the written blocks in file order. It checks that the writer linked each block to the
    // next (numbered from 1) and the last to 0, and records which written rows each block holds.
    for (int b = 1, row = 0; b <= smallBlocks; ++b) {
        const char* at = small.constData() + headerSize + (b - 1) * blockSize;
        ASSERT_EQ(qFromLittleEndian<quint16>(at), b == smallBlocks ? 0 : b + 1);
        firstRow.push_back(row);
        // A block's last-record offset is read as signed. An offset of 0 gives 1 row; minus one
        // record size would give 0.
        rowsIn.push_back(qFromLittleEndian<qint16>(at + 4) / recordSize + 1);
        row += rowsIn.back();
    }
    const int copies = 12;
    const int blocks = smallBlocks * copies;
    const int count = written * copies;
    // The header, then the written data blocks 12 times over, so blocks smallBlocks+1 onward
    // repeat the rows of blocks 1 to smallBlocks.
    QByteArray large = small.left(headerSize);
    for (int i = 0; i < copies; ++i)
        large += small.mid(headerSize, smallBlocks * blockSize);
    // Record count and block count are set to match the copies: 1200 rows.
    qToLittleEndian<quint32>(quint32(count), large.data() + 0x06);
    qToLittleEndian<quint16>(quint16(blocks), large.data() + 0x0C);
    ASSERT_GT(large.size(), 600 * 1024) << "more than two runs of blocks";

    // The smallest step past half the block count that shares no factor with it, so k * step %
    // blocks visits every block exactly once. For example, 24 blocks give a step of 13.
    int step = blocks / 2 + 1;
    while (std::gcd(step, blocks) != 1)
        ++step;
    struct Case {
        const char* title;
        std::function<int(int)> block; // the k-th block of the list (from 0)
    };
    const Case cases[] = {
        {"the file's order", [](int k) { return k + 1; }},
        {"backwards", [&](int k) { return blocks - k; }},
        {"jumping about", [&](int k) { return k * step % blocks + 1; }},
    };
    // For each order, every block's next (at 0) and previous (at 2) are rewritten to follow the
    // list, and the header's first and last block to its ends.
    for (const Case& c : cases) {
        QByteArray raw = large;
        std::vector<int> expected; // the written row each row read must be
        for (int k = 0; k < blocks; ++k) {
            const int b = c.block(k);
            char* at = raw.data() + headerSize + (b - 1) * blockSize;
            qToLittleEndian<quint16>(quint16(k + 1 < blocks ? c.block(k + 1) : 0), at);
            qToLittleEndian<quint16>(quint16(k > 0 ? c.block(k - 1) : 0), at + 2);
            // Which written block this copy repeats, and so which rows the reader must give next.
            const size_t of = size_t((b - 1) % smallBlocks);
            for (int r = 0; r < rowsIn[of]; ++r)
                expected.push_back(firstRow[of] + r);
        }
        qToLittleEndian<quint16>(quint16(c.block(0)), raw.data() + 0x0E);
        qToLittleEndian<quint16>(quint16(c.block(blocks - 1)), raw.data() + 0x10);
        writeBytes(path, raw);
        const OutsideTable t = ParadoxTable::read(path);
        ASSERT_EQ(t.rowCount(), count) << c.title;
        // Each row read must be the written row its block's place in the list makes it, in all
        // five fields.
        for (int r = 0; r < count; ++r) {
            const int i = expected[size_t(r)];
            ASSERT_EQ(t.integer(r, 0), i) << c.title << ", row " << r;
            ASSERT_EQ(t.text(r, 1), nd(i)) << c.title << ", row " << r;
            ASSERT_EQ(t.text(r, 2), name(i)) << c.title << ", row " << r;
            ASSERT_EQ(t.text(r, 3), code(i)) << c.title << ", row " << r;
            ASSERT_EQ(t.text(r, 4), name(written - i)) << c.title << ", row " << r;
        }
        expectPartsAsWhole(path, c.title);
    }
}

TEST(ParadoxTable, ReadingLeavesTheFilesUntouched) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tamplat.db"));
    // Row 1's memo of 5000 characters takes several memo blocks.
    ParadoxTable::write(
        path,
        {{QStringLiteral("Code"), ParadoxFieldType::Alpha, 4},
         {QStringLiteral("PR_PLAT"), ParadoxFieldType::Short, 0},
         {QStringLiteral("NOTE"), ParadoxFieldType::Memo, 10}},
        {{QStringLiteral("10"), qint64(1), QStringLiteral("Сборы за таможенное оформление")},
         {QStringLiteral("20"), qint64(2), QString(5000, QChar(0x0429))}}); // a memo of several blocks
    const QString memo = ParadoxTable::memoPath(path);
    const QByteArray before = fileBytes(path);
    const QByteArray memoBefore = fileBytes(memo);
    // The table and its memo file are left readable only, so a reader that opened either one for
    // writing would fail here.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    QFile::setPermissions(memo, QFileDevice::ReadOwner);
    const OutsideTable t = ParadoxTable::read(path);
    EXPECT_EQ(t.row(0).integer(QStringLiteral("pr_plat")), 1);
    EXPECT_EQ(t.row(0).text(QStringLiteral("note")), QStringLiteral("Сборы за таможенное оформление"));
    EXPECT_EQ(t.row(1).text(QStringLiteral("NOTE")), QString(5000, QChar(0x0429)));
    // Reading must leave both files byte for byte as written.
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(fileBytes(memo), memoBefore);
}

TEST(ParadoxTable, MemoFileMissingOrCutGivesAClearError) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Factura.db"));
    ParadoxTable::write(
        path,
        {{QStringLiteral("ND"), ParadoxFieldType::Long, 0},
         {QStringLiteral("TXT"), ParadoxFieldType::Memo, 10}},
        {{qint64(1), QStringLiteral("короткий")}, {qint64(2), QString(3000, QLatin1Char('z'))}});
    const QString memo = ParadoxTable::memoPath(path);
    ASSERT_FALSE(memo.isEmpty());
    // The memo file's bytes, kept so it can be rewritten cut short.
    const QByteArray memoBytes = fileBytes(memo);

    // The table reads; the memo that is not in its file as the record says is named when it is
    // read, with the table, the record and the field.
    const auto damagedSecond = [&path](const char* what) {
        const OutsideTable t = ParadoxTable::read(path);
        if (t.rowCount() != 2) {
            ADD_FAILURE() << what << ": " << t.rowCount() << " rows";
            return QString();
        }
        EXPECT_EQ(t.row(1).integer(QStringLiteral("ND")), 2) << what;
        try {
            t.row(1).text(QStringLiteral("TXT"));
            ADD_FAILURE() << what << ": no error";
        } catch (const OutsideTableError& e) {
            // Record numbers in messages count from 1, so row 1 is "запись 2".
            EXPECT_TRUE(e.message().contains(path) &&
                        e.message().contains(QStringLiteral("запись 2, поле TXT")))
                << e.what();
            return e.message();
        }
        return QString();
    };
    // Half the memo file is kept, so row 1's long memo runs past its end.
    writeBytes(memo, memoBytes.left(memoBytes.size() / 2));
    EXPECT_TRUE(damagedSecond("memo cut short").contains(QStringLiteral("memo")));

    // Without its memo file, no memo of the table reads: the table is refused.
    QFile::remove(memo);
    // With no memo file at all, the failure comes at reading the table, naming the .mb file.
    try {
        ParadoxTable::read(path);
        ADD_FAILURE() << "no error without the memo file";
    } catch (const OutsideTableError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral(".mb"))) << e.what();
    }
}

TEST(ParadoxTable, BadSpecificationsAndValuesAreRefused) {
    using T = ParadoxFieldType;
    struct Case {
        const char* title;
        QList<ParadoxFieldSpec> fields;
        int keys;
        std::vector<OutsideValue> row;
    };
    // Each case breaks one rule of the field specifications, the key count or a value's type or
    // range. An Alpha of 255 is written elsewhere in these tests, so 256 is the first size
    // refused.
    const Case cases[] = {
        {"no fields", {}, 0, {}},
        {"alpha of 0", {{QStringLiteral("A"), T::Alpha, 0}}, 0, {}},
        {"alpha of 256", {{QStringLiteral("A"), T::Alpha, 256}}, 0, {}},
        {"memo of 241", {{QStringLiteral("M"), T::Memo, 241}}, 0, {}},
        {"names equal but for case",
         {{QStringLiteral("Код"), T::Long, 0}, {QStringLiteral("КОД"), T::Alpha, 3}},
         0,
         {}},
        {"name longer than 25", {{QString(26, QLatin1Char('N')), T::Long, 0}}, 0, {}},
        {"more key fields than fields", {{QStringLiteral("A"), T::Long, 0}}, 2, {}},
        {"text into a number", {{QStringLiteral("A"), T::Long, 0}}, 0, {QStringLiteral("12")}},
        {"number into a date", {{QStringLiteral("A"), T::Date, 0}}, 0, {qint64(1)}},
        {"short out of range", {{QStringLiteral("A"), T::Short, 0}}, 0, {qint64(40000)}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("bad.db"));
        // The keys of each case go in as the write options' key count.
        EXPECT_THROW(ParadoxTable::write(path, c.fields, {c.row}, {CodePage::Cp1251, c.keys}),
                     OutsideTableError)
            << c.title;
        // Every case uses the same path, so a file left by any failed write would also show up in
        // the later cases.
        EXPECT_FALSE(QFile::exists(path)) << c.title << ": nothing half-written stays";
    }
}

TEST(ParadoxTable, DamagedFilesGiveAClearError) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.db"));
    std::vector<std::vector<OutsideValue>> rows;
    // 200 rows of 40-character texts take several blocks, with one key field.
    for (int i = 0; i < 200; ++i)
        rows.push_back({qint64(i), QStringLiteral("строка %1").arg(i)});
    ParadoxTable::write(good,
                        {{QStringLiteral("ND"), ParadoxFieldType::Long, 0},
                         {QStringLiteral("G07"), ParadoxFieldType::Alpha, 40}},
                        rows, {CodePage::Cp1251, 1});
    const QByteArray table = fileBytes(good);
    const int headerSize = qFromLittleEndian<quint16>(table.constData() + 2);
    const int recordSize = qFromLittleEndian<quint16>(table.constData());
    // The first block's last-record offset, used to make that block one record short.
    const int lastOffset = qFromLittleEndian<qint16>(table.constData() + headerSize + 4);
    ASSERT_EQ(ParadoxTable::read(good).rowCount(), 200);

    // A copy of the good table with the bytes at an offset replaced.
    auto patched = [&](int offset, QByteArray bytes) {
        QByteArray t = table;
        t.replace(offset, bytes.size(), bytes);
        return t;
    };
    auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    auto u16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    struct Case {
        const char* title;
        QByteArray table;
    };
    // Each case damages one thing. "A ring" links the first block to itself. "A block a record
    // short" leaves the blocks with 199 records while the header says 200.
    const Case cases[] = {
        {"empty file", QByteArray()},
        {"truncated header", table.left(0x40)},
        {"header cut before the field descriptors end", table.left(0x7A)},
        {"field descriptors past the header", patched(0x21, u16(600))},
        {"record count larger than the file", patched(0x06, u32(100000))},
        {"data blocks cut off", table.left(headerSize + 100)},
        {"record size not the sum of the fields", patched(0x00, u16(45))},
        {"unknown field type", patched(0x78, QByteArray("\x7F", 1))},
        {"block size not a Paradox size", patched(0x05, QByteArray("\x05", 1))},
        {"an index file, not a table", patched(0x04, QByteArray("\x01", 1))},
        {"first block past the file", patched(0x0E, u16(999))},
        {"data blocks linked in a ring", patched(headerSize, u16(1))},
        {"block claims more records than it holds", patched(headerSize + 4, u16(0x7FF0))},
        {"header counts a record fewer than the blocks hold", patched(0x06, u32(199))},
        {"header counts a record more than the blocks hold", patched(0x06, u32(201))},
        {"a block a record short", patched(headerSize + 4, u16(lastOffset - recordSize))},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("bad.db"));
        writeBytes(path, c.table);
        QString whole;
        // If no error is thrown, `whole` stays empty and the comparison for parts below fails as
        // well.
        try {
            const OutsideTable t = ParadoxTable::read(path);
            ADD_FAILURE() << c.title << ": no error, " << t.rowCount() << " rows";
        } catch (const OutsideTableError& e) {
            EXPECT_TRUE(e.message().contains(path)) << c.title << ": " << e.what();
            whole = e.message();
        }
        // Read a part at a time, the table is refused as it opens, for the same reason.
        try {
            const ParadoxTableParts parts(path);
            ADD_FAILURE() << c.title << ": no error in parts, " << parts.rowCount() << " rows";
        } catch (const OutsideTableError& e) {
            // ParadoxTableParts must refuse the table when it is built, with the same message as
            // the whole read.
            EXPECT_EQ(e.message(), whole) << c.title;
        }
    }
    // A path with no file is refused with the same error type.
    EXPECT_THROW(ParadoxTable::read(dir.filePath(QStringLiteral("missing.db"))), OutsideTableError);
}

// A count the blocks disagree with is refused naming both counts.
TEST(ParadoxTable, RecordCountMustBeWhatTheBlocksHold) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
    ParadoxTable::write(path, {{QStringLiteral("ND"), ParadoxFieldType::Long, 0}},
                        {{qint64(1)}, {qint64(2)}, {qint64(3)}});
    QByteArray raw = fileBytes(path);
    // The header says 2 records while the one block holds 3.
    qToLittleEndian<quint32>(2, raw.data() + 0x06);
    writeBytes(path, raw);
    try {
        ParadoxTable::read(path);
        ADD_FAILURE() << "no error";
    } catch (const OutsideTableError& e) {
        EXPECT_TRUE(e.message().contains(path)) << e.what();
        EXPECT_TRUE(
            e.message().contains(QStringLiteral("(2) не совпадает с числом записей в блоках данных (3)")))
            << e.what();
    }
}

// A number holding NaN or an infinity is no amount: it reads as its bytes, so that taking it as
// a number fails naming the field and the record instead of giving nothing.
TEST(ParadoxTable, NanAndInfinityAreDamagedNumbers) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
    ParadoxTable::write(path,
                        {{QStringLiteral("ND"), ParadoxFieldType::Long, 0},
                         {QStringLiteral("GB2"), ParadoxFieldType::Number, 0}},
                        {{qint64(1), 10.5}});
    const QByteArray good = fileBytes(path);
    const int headerSize = qFromLittleEndian<quint16>(good.constData() + 2);
    // Paradox keeps a positive double with its sign bit set, a negative one inverted.
    for (const quint64 stored : {0xFFF8000000000000ull, 0xFFF0000000000000ull, 0x000FFFFFFFFFFFFFull}) {
        QByteArray raw = good;
        // Each record follows a 6-byte block header (next, previous, last offset), and the Long
        // before GB2 takes 4 bytes. Paradox keeps the double big-endian.
        qToBigEndian(stored, raw.data() + headerSize + 6 + 4);
        writeBytes(path, raw);
        const OutsideTable t = ParadoxTable::read(path);
        // The bytes are kept as a value, so the field is not null. Asking for it as a number must
        // throw, naming the field and the file.
        EXPECT_FALSE(t.isNull(0, 1)) << std::hex << stored;
        try {
            t.decimal(0, 1);
            ADD_FAILURE() << std::hex << stored << ": read as a number";
        } catch (const OutsideTableError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("GB2"))) << e.what();
            EXPECT_TRUE(e.message().contains(path)) << e.what();
        }
    }
}

} // namespace
