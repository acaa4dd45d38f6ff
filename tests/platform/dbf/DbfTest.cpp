/*
 * Exercises DbfReader, DbfWriter and OutsideTable against dBASE tables that the fixture writes
 * into temporary folders, often patching bytes afterwards to build damaged or foreign files. Most
 * tests write a table with writeDbf, copy its bytes with fileBytes, alter the copy and put it back
 * with writeBytes, then read it with DbfReader::read. They then check the cells through
 * OutsideTable and OutsideRow, or check the OutsideTableError message, which names the file and,
 * for a cell, the field and the record counted from one. The header offsets used throughout follow
 * the dBASE layout: the record count as a 32-bit little-endian value at byte 4, the header length
 * at byte 8, the record length at byte 10, the language byte at 29 and the first field descriptor
 * at 32. Each record begins with one deletion byte, so a record's first field starts one byte in,
 * and the writer tests also check what is refused when a table is swapped, linked or owned by
 * another account.
 */
#include "DbfFixture.h"
#include "platform/core/OwnFile.h"
#include "platform/dbf/CodePage.h"
#include "platform/dbf/DbfReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace orv;
using orv::test::DbfFixtureRow;
using orv::test::fileBytes;
using orv::test::writeBytes;
using orv::test::writeDbf;

namespace {

// Builds a Decimal from a Latin-1 literal, so expected amounts are exact text rather than
// floating-point values that could compare unequal.
Decimal dec(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

// Has one field for each of seven type letters, with Cyrillic names so that names as well as data
// pass through the code page. СУММА, 19 wide with 2 decimals, holds 1234567890123.45. ПРИМ is a
// memo field, so writeDbf also produces a memo file beside the table.
const QList<DbfFieldSpec> kAllTypes = {
    {QStringLiteral("Ф"), 'C', 20, 0},         {QStringLiteral("№"), 'N', 5, 0},
    {QStringLiteral("СУММА"), 'N', 19, 2},     {QStringLiteral("КУРС"), 'F', 12, 4},
    {QStringLiteral("ДАТА_КУРСА"), 'D', 8, 0}, {QStringLiteral("ФЛАГ"), 'L', 1, 0},
    {QStringLiteral("ПРИМ"), 'M', 10, 0},
};

// One parameter set: the language byte written at header offset 29, the dBASE version the fixture
// writes, and the byte expected for Ф both in the first field name and in the first record's text.
struct RoundTripCase {
    const char* title;
    unsigned char languageByte;
    DbfVersion version;
    uchar letterF; // "Ф" in the table's code page
};

class DbfRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Writes four records, the second marked deleted, and checks that every type reads back and that
// the deleted record is skipped. It then checks in the raw bytes that the chosen code page and
// memo format were really used.
TEST_P(DbfRoundTrip, EveryFieldTypeReadsBackAsWritten) {
    const RoundTripCase c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vl240131.dbf"));
    // 700 characters plus a tail exceed the 512-byte memo block, so this memo only reads back
    // whole if the reader follows it across blocks.
    const QString longMemo = QString(700, QChar(0x0416)) + QStringLiteral(" конец"); // past one block
    // Each fixture row is a list of values in field order, optionally followed by true to mark the
    // record deleted. A shorter list, as in the second row, or std::monostate leaves a cell blank.
    writeDbf(path, kAllTypes,
             {
                 {{QStringLiteral("Ф №1  "), qint64(840), dec("1234567890123.45"), dec("92.5000"),
                   QDate(2024, 1, 31), true, QStringLiteral("Доллар США\r\nвторая строка")}},
                 {{QStringLiteral("удалена"), qint64(1)}, true},
                 {{QStringLiteral("  пустые"), std::monostate{}, std::monostate{}, std::monostate{},
                   std::monostate{}, std::monostate{}, std::monostate{}}},
                 {{QStringLiteral("Ё"), qint64(-7), dec("-0.01"), dec("0.0001"), QDate(1999, 12, 31), false,
                   longMemo}},
             },
             c.languageByte, c.version);

    // Four records were written and the second deleted, so three rows remain. recordNumber maps
    // row 1 to file record 2, counted from zero, so rows keep their place in the file.
    const OutsideTable t = DbfReader::read(path);
    ASSERT_EQ(t.rowCount(), 3) << "the deleted record is hidden";
    EXPECT_EQ(t.recordNumber(1), 2);

    const OutsideRow r0 = t.row(0);
    // Field lookup ignores case, so ф finds Ф, and the trailing blanks of a C cell are dropped.
    EXPECT_EQ(r0.text(QStringLiteral("ф")), QStringLiteral("Ф №1")) << "right-trimmed, name in any case";
    EXPECT_EQ(r0.integer(QStringLiteral("№")), 840);
    EXPECT_EQ(r0.decimal(QStringLiteral("сумма")), dec("1234567890123.45"));
    // КУРС is an F field with 4 decimals written as 92.5000, yet it compares equal to 92.5, and
    // its text drops the trailing zeros.
    EXPECT_EQ(r0.decimal(QStringLiteral("Курс")), dec("92.5"));
    EXPECT_EQ(r0.text(QStringLiteral("КУРС")), QStringLiteral("92.5"));
    EXPECT_EQ(r0.date(QStringLiteral("дата_курса")), QDate(2024, 1, 31));
    // A date cell's text is shown as dd.MM.yyyy, not in the stored yyyymmdd form.
    EXPECT_EQ(r0.text(QStringLiteral("ДАТА_КУРСА")), QStringLiteral("31.01.2024"));
    EXPECT_EQ(r0.logical(QStringLiteral("ФЛАГ")), true);
    EXPECT_EQ(r0.text(QStringLiteral("ПРИМ")), QStringLiteral("Доллар США\r\nвторая строка"));

    // Row 1 is the third record; all its cells but Ф were written blank.
    const OutsideRow r1 = t.row(1);
    EXPECT_EQ(r1.text(QStringLiteral("Ф")), QStringLiteral("  пустые")) << "leading blanks stay";
    // Every blank non-text cell is null, and its text is a null QString rather than "0", "F" or a
    // date.
    for (const char* name : {"№", "СУММА", "КУРС", "ДАТА_КУРСА", "ФЛАГ", "ПРИМ"}) {
        const QString n = QString::fromUtf8(name);
        EXPECT_TRUE(r1.isNull(n)) << name;
        EXPECT_EQ(r1.text(n), QString()) << name;
    }
    EXPECT_EQ(r1.decimal(QStringLiteral("СУММА")), std::nullopt);
    // decimalOrZero turns a null amount into a default Decimal, where decimal gives nullopt.
    EXPECT_EQ(r1.decimalOrZero(QStringLiteral("СУММА")), Decimal());
    EXPECT_EQ(r1.date(QStringLiteral("ДАТА_КУРСА")), std::nullopt);

    const OutsideRow r2 = t.row(2);
    EXPECT_EQ(r2.text(QStringLiteral("Ф")), QStringLiteral("Ё"));
    EXPECT_EQ(r2.integer(QStringLiteral("№")), -7);
    EXPECT_EQ(r2.decimal(QStringLiteral("СУММА")), dec("-0.01"));
    EXPECT_EQ(r2.decimal(QStringLiteral("КУРС")), dec("0.0001"));
    EXPECT_EQ(r2.logical(QStringLiteral("ФЛАГ")), false);
    EXPECT_EQ(r2.text(QStringLiteral("ПРИМ")), longMemo);

    // The texts really are in the table's code page, not merely symmetric.
    const QByteArray raw = fileBytes(path);
    // The header length locates the first record. Its byte at headerLength is the deletion flag,
    // so headerLength + 1 is the first character of "Ф №1".
    const int headerLength = qFromLittleEndian<quint16>(raw.constData() + 8);
    EXPECT_EQ(static_cast<uchar>(raw[29]), c.languageByte);
    // Byte 32 is the first byte of the first field descriptor, which is where the name Ф starts.
    EXPECT_EQ(static_cast<uchar>(raw[32]), c.letterF) << "field name";
    EXPECT_EQ(static_cast<uchar>(raw[headerLength + 1]), c.letterF) << "record text";
    const QByteArray memo = fileBytes(DbfReader::memoPath(path));
    // The version byte and the memo layout follow the version written. dBASE IV tables start with
    // 0x8B, and their first memo, at offset 512, opens with the four bytes shown. dBASE III tables
    // start with 0x83 and end a memo with a pair of 0x1A bytes somewhere past offset 512.
    if (c.version == DbfVersion::DBase4) {
        EXPECT_EQ(static_cast<uchar>(raw[0]), 0x8B);
        EXPECT_EQ(memo.mid(512, 4), QByteArray("\xFF\xFF\x08\x00", 4));
    } else {
        EXPECT_EQ(static_cast<uchar>(raw[0]), 0x83);
        EXPECT_TRUE(memo.indexOf(QByteArray("\x1A\x1A", 2), 512) > 512);
    }
}

// Two cp866 language bytes and one cp1251 byte, each crossed with a memo format. Ф is expected as
// 0x94 in the cp866 cases and as 0xD4 in the cp1251 cases.
INSTANTIATE_TEST_SUITE_P(CodePagesAndMemoFormats, DbfRoundTrip,
                         ::testing::Values(RoundTripCase{"cp866 dBASE III", 0x65, DbfVersion::DBase3, 0x94},
                                           RoundTripCase{"cp866 (0x26) dBASE IV", 0x26, DbfVersion::DBase4,
                                                         0x94},
                                           RoundTripCase{"cp1251 dBASE III", 0xC9, DbfVersion::DBase3, 0xD4},
                                           RoundTripCase{"cp1251 dBASE IV", 0xC9, DbfVersion::DBase4, 0xD4}));

TEST(DbfReader, LanguageByteDecidesCodePageUnlessOverridden) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.dbf"));
    // 0xC9 is the language byte the cp1251 round-trip cases use, so the name and the text are
    // stored in cp1251.
    writeDbf(path, {{QStringLiteral("ИМЯ"), 'C', 10, 0}}, {{{QStringLiteral("Фёдор")}}}, 0xC9);
    EXPECT_EQ(DbfReader::read(path).row(0).text(QStringLiteral("ИМЯ")), QStringLiteral("Фёдор"));

    // The same bytes read as cp866 give other letters; the name no longer matches.
    const OutsideTable as866 = DbfReader::read(path, {CodePage::Cp866});
    // An explicit CodePage overrides the header's language byte. The field name then decodes to
    // other letters as well, so lookup by ИМЯ fails and the cell has to be reached by its index.
    EXPECT_FALSE(as866.hasField(QStringLiteral("ИМЯ")));
    EXPECT_NE(as866.text(0, 0), QStringLiteral("Фёдор"));

    // A cleared language byte falls back to cp866.
    QByteArray raw = fileBytes(path);
    // With byte 29 zeroed, the reader falls back to cp866 and gives exactly what the forced cp866
    // read gave. A forced cp1251 still recovers the original text.
    raw[29] = 0;
    writeBytes(path, raw);
    EXPECT_EQ(DbfReader::read(path).text(0, 0), as866.text(0, 0));
    EXPECT_EQ(DbfReader::read(path, {CodePage::Cp1251}).text(0, 0), QStringLiteral("Фёдор"));
}

// A text read once stands for every later cell of its field with the same bytes: each cell still
// reads as its own bytes, whether its text came before, just before or never, in a column of few
// texts and in one of many.
TEST(DbfReader, TextsThatRepeatDownAColumnReadAsWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.dbf"));
    // The first eleven texts repeat, shorten, prefix and blank one another: "Ко" after "Код", "
    // Код" with a leading blank, "Б  Б" with inner blanks, and empty texts that must stay null. A
    // text remembered by prefix or by trimmed form would misread them.
    QStringList written{QStringLiteral("Код"),
                        QStringLiteral("Код"),
                        QStringLiteral("Ко"),
                        QStringLiteral("Б"),
                        QStringLiteral("Код"),
                        QStringLiteral(" Код"),
                        QString(),
                        QStringLiteral("Б"),
                        QStringLiteral("Код1"),
                        QStringLiteral("Ко"),
                        QStringLiteral("Б  Б")};
    // Adds 300 texts drawn from 150 distinct values. Because 7 and 300 share no factor, i % 150 *
    // 7 % 300 gives 150 different numbers for i from 0 to 149 and repeats them for i from 150 to
    // 299. For example, i = 1 and i = 151 both give "Т7".
    for (int i = 0; i < 300; ++i)
        written << QStringLiteral("Т%1").arg(i % 150 * 7 % 300);
    // Closing texts that first appeared many rows earlier, so a text remembered from the column's
    // start must still give each cell its own bytes.
    written << QStringLiteral("Код") << QString() << QStringLiteral("Б") << QStringLiteral("Т7");
    std::vector<DbfFixtureRow> rows;
    for (const QString& text : written)
        rows.push_back({{text.isEmpty() ? OutsideValue{} : OutsideValue{text}, text}});
    // Both fields are 6 wide, wider than every text here, so no text is cut.
    writeDbf(path, {{QStringLiteral("А"), 'C', 6, 0}, {QStringLiteral("Б"), 'C', 6, 0}}, rows);

    const OutsideTable t = DbfReader::read(path);
    ASSERT_EQ(t.rowCount(), written.size());
    for (int r = 0; r < t.rowCount(); ++r) {
        EXPECT_EQ(t.text(r, 0), written[r]) << "row " << r;
        EXPECT_EQ(t.text(r, 1), written[r]) << "row " << r;
        // Only column 0 was written with nulls, so only it is checked for them.
        EXPECT_EQ(t.isNull(r, 0), written[r].isEmpty()) << "row " << r;
    }
}

// A table of some megabytes, with its memo file, reads whole: every record to the last, the last
// memo too.
TEST(DbfReader, LargeTableAndMemoReadWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.dbf"));
    // Each record is 1 + 6 + 254 + 254 + 10 = 525 bytes, so 4500 records take 2,362,500 bytes.
    const QList<DbfFieldSpec> fields{{QStringLiteral("N"), 'N', 6, 0},
                                     {QStringLiteral("A"), 'C', 254, 0},
                                     {QStringLiteral("B"), 'C', 254, 0},
                                     {QStringLiteral("M"), 'M', 10, 0}};
    const int count = 4500; // about 2,3 MB of records and as much of memos
    std::vector<DbfFixtureRow> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({{qint64(i), QStringLiteral("А%1").arg(i), QStringLiteral("Б%1").arg(count - i),
                         QStringLiteral("памятка %1").arg(i)}});
    writeDbf(path, fields, rows);
    // 2 << 20 is 2,097,152 bytes. The check proves the table really passes that size before it is
    // read.
    ASSERT_GT(QFileInfo(path).size(), qint64(2) << 20);

    const OutsideTable t = DbfReader::read(path);
    ASSERT_EQ(t.rowCount(), count);
    // Checks the first, second, middle and last rows, so a read that stops short of the end fails
    // at count - 1, memo included.
    for (const int r : {0, 1, count / 2, count - 1}) {
        EXPECT_EQ(t.row(r).integer(QStringLiteral("N")), r);
        EXPECT_EQ(t.row(r).text(QStringLiteral("A")), QStringLiteral("А%1").arg(r));
        EXPECT_EQ(t.row(r).text(QStringLiteral("B")), QStringLiteral("Б%1").arg(count - r));
        EXPECT_EQ(t.row(r).text(QStringLiteral("M")), QStringLiteral("памятка %1").arg(r));
    }
}

// A table with fields but no records still exposes its field names.
TEST(DbfReader, OptionalFieldsAreTestedByName) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DBRHEAD.DBF"));
    writeDbf(path, {{QStringLiteral("G071"), 'C', 8, 0}, {QStringLiteral("G083POST"), 'C', 9, 0}}, {});
    const OutsideTable t = DbfReader::read(path);
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_TRUE(t.hasField(QStringLiteral("g083post")));
    EXPECT_FALSE(t.hasField(QStringLiteral("G083")));
    // fieldIndex trims the name it is given, so " G071 " finds G071 at index 0.
    EXPECT_EQ(t.fieldIndex(QStringLiteral(" G071 ")), 0);
    // requireField throws where hasField only answers false.
    EXPECT_THROW(t.requireField(QStringLiteral("G083")), OutsideTableError);
}

// A numeric cell that holds no number (an overflow's stars, a text field retyped as a number,
// a number cut at its comma, one whose decimals past its field's scale would be lost, one of
// more decimals than its field declares told by a comma, which may part thousands) is damaged:
// read as a number or as text it fails, naming the table, the record and the field (its text as
// the table's code page gives it) and what is wrong, rather than give part of it; the table still
// opens and its other cells read. A number whose extra decimals are all zeros is exact at its
// field's scale and reads so.
TEST(DbfReader, CellThatIsNotANumberFailsWhenRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.dbf"));
    writeDbf(path,
             {{QStringLiteral("N"), 'N', 6, 2},
              {QStringLiteral("D"), 'D', 8, 0},
              {QStringLiteral("W"), 'N', 6, 0}},
             {{{dec("1.5"), QDate(2003, 4, 5), qint64(7)}}});
    // good is the untouched table. Every case starts again from it, so patches do not pile up.
    const QByteArray good = fileBytes(path);
    const int headerLength = qFromLittleEndian<quint16>(good.constData() + 8);
    QByteArray raw = good;
    // D starts 7 bytes into the record. Month 13 makes the date invalid, so reading it throws.
    raw.replace(headerLength + 7, 8, "20031345");
    writeBytes(path, raw);
    EXPECT_THROW(DbfReader::read(path).date(0, 1), OutsideTableError);
    // The offsets follow from the widths: the deletion byte comes first, then N (6 wide) at 1, D
    // (8 wide) at 1 + 6 = 7, and W at 7 + 8 = 15.
    const int offsetOf[] = {1, 7, 15}; // of N, D and W in the record
    const char* const notANumber = "не является числом";
    const char* const decimalsLost = "больше знаков после запятой, чем допускает поле";
    struct Case {
        int field;
        QByteArray cell;
        const char* read;  // the number read, or none
        const char* named; // else the text the error names, and what it says is wrong
        const char* what;
    };
    // N has 2 decimals and W has none. " 1,000" fails because its comma is taken as the point,
    // giving three decimals for a field of two. " 1.500" reads as 1.50 because its third decimal
    // is zero. W's "123.50" keeps a non-zero decimal that a 0-decimal field cannot hold, while
    // "123.00" reads as 123.
    const Case cases[] = {
        {0, "******", nullptr, "\"******\"", notANumber},
        {0, "ИМ40  ", nullptr, "\"ИМ40\"", notANumber},
        {0, "Петров", nullptr, "\"Петров\"", notANumber},
        {0, "    1,", nullptr, "\"1,\"", notANumber},
        {0, "1.2.3 ", nullptr, "\"1.2.3\"", notANumber},
        {0, " 1,000", nullptr, "\"1,000\"", decimalsLost},
        {0, "1.234 ", nullptr, "\"1.234\"", decimalsLost},
        {2, "123.50", nullptr, "\"123.50\"", decimalsLost},
        {2, "   1,0", nullptr, "\"1,0\"", decimalsLost},
        {0, " 1.500", "1.50", nullptr, nullptr},
        {0, "-2.000", "-2.00", nullptr, nullptr},
        {0, "  1,50", "1.50", nullptr, nullptr},
        {2, "123.00", "123", nullptr, nullptr},
        {2, "  12.0", "12", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.constData());
        raw = good;
        // Each replacement is exactly 6 characters, and cp866 gives one byte per character, so it
        // covers the whole cell without shifting the next one.
        raw.replace(headerLength + offsetOf[c.field], 6,
                    encodeText(CodePage::Cp866, QString::fromUtf8(c.cell)));
        writeBytes(path, raw);
        const OutsideTable t = DbfReader::read(path);
        // The date cell reads in every case, so a damaged number spoils only its own cell.
        EXPECT_EQ(t.date(0, 1), QDate(2003, 4, 5));
        if (c.read) {
            EXPECT_EQ(t.decimal(0, c.field), dec(c.read));
            // The text of a good number is its plain form at the field's scale, for example "1.50"
            // for " 1.500".
            EXPECT_EQ(t.text(0, c.field), dec(c.read).toPlainString());
            if (c.field == 2) {
                // Only W has no decimals, so integer is compared only there, against the truncated
                // value.
                EXPECT_EQ(t.integer(0, c.field), dec(c.read).truncated());
            }
            continue;
        }
        // Both decimal and text must fail, because the text of a damaged number is not the raw
        // cell.
        EXPECT_THROW(t.decimal(0, c.field), OutsideTableError);
        try {
            t.text(0, c.field);
            ADD_FAILURE() << "no error";
        } catch (const OutsideTableError& e) {
            // The message must name the field, record 1 counted from one, and the table path.
            // named holds the trimmed cell in quotes.
            const QString field = QString::fromLatin1(c.field == 0 ? "N" : "W");
            EXPECT_TRUE(
                e.message().contains(QStringLiteral("поля %1 в записи 1 таблицы %2").arg(field, path)) &&
                e.message().contains(QString::fromUtf8(c.named)) &&
                e.message().contains(QString::fromUtf8(c.what)))
                << e.what();
        }
    }
}

// A cell of the wrong kind is named by its record as the file numbers it, as the other messages
// about a table's records name it, not by its place among the records read.
TEST(DbfReader, CellOfTheWrongKindIsNamedByItsRecordInTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.dbf"));
    // The first of the two records is deleted, so the damaged second record becomes row 0 of what
    // is read.
    writeDbf(path, {{QStringLiteral("N"), 'N', 6, 2}}, {{{dec("1.5")}, true}, {{dec("2.5")}}});
    QByteArray raw = fileBytes(path);
    const int headerLength = qFromLittleEndian<quint16>(raw.constData() + 8);
    const int recordLength = qFromLittleEndian<quint16>(raw.constData() + 10);
    // headerLength + recordLength is the start of the second record, and + 1 skips its deletion
    // byte. "**.**" overwrites the first five of the N cell's six characters.
    raw.replace(headerLength + recordLength + 1, 6, "**.**");
    writeBytes(path, raw);
    const OutsideTable t = DbfReader::read(path);
    ASSERT_EQ(t.rowCount(), 1) << "the deleted record is hidden";
    try {
        t.decimal(0, 0);
        ADD_FAILURE() << "no error";
    } catch (const OutsideTableError& e) {
        // Record 2 is the second record in the file, counted from one, even though it is row 0 of
        // what was read.
        EXPECT_TRUE(e.message().contains(QStringLiteral("в записи 2 таблицы"))) << e.what();
    }
}

// A key written as a number has lost its leading zeros, and an amount of ten trillion or more is
// no amount: each is named with the file, the field (and the record).
TEST(DbfReader, KeysTypedAsNumbersAndAmountsPastTheLimitAreNamed) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.dbf"));
    // SUM is 19 wide, which leaves room for 10000000000000, exactly the size decimal refuses.
    writeDbf(path,
             {{QStringLiteral("KEY"), 'N', 7, 0},
              {QStringLiteral("NAME"), 'C', 7, 0},
              {QStringLiteral("SUM"), 'N', 19, 2}},
             {{{qint64(1), QStringLiteral("0000001"), dec("9999999999999.99")}},
              {{qint64(2), QStringLiteral("0000002"), dec("10000000000000")}},
              {{qint64(3), QStringLiteral("0000003"), dec("-10000000000000")}}});
    const OutsideTable t = DbfReader::read(path);
    // checkTextField passes a text field and also a field the table lacks. Only a present,
    // non-text field is refused, and the message gives its type letter.
    t.checkTextField(QStringLiteral("NAME"));
    t.checkTextField(QStringLiteral("MISSING"));
    try {
        t.checkTextField(QStringLiteral("key"));
        ADD_FAILURE() << "no error";
    } catch (const OutsideTableError& e) {
        EXPECT_TRUE(e.message().contains(path) &&
                    e.message().contains(QStringLiteral("поле KEY не текстовое (тип N)")))
            << e.what();
    }
    EXPECT_EQ(t.decimal(0, 2), dec("9999999999999.99"));
    // Rows 1 and 2 hold plus and minus ten trillion. Both are refused, naming the record counted
    // from one and the table path.
    for (int row : {1, 2}) {
        try {
            t.decimal(row, 2);
            ADD_FAILURE() << "no error";
        } catch (const OutsideTableError& e) {
            EXPECT_TRUE(e.message().contains(
                QStringLiteral("поля SUM в записи %1 таблицы %2 вне допустимого диапазона")
                    .arg(row + 1)
                    .arg(path)))
                << e.what();
        }
    }
    // Whole numbers read as such keep their range.
    EXPECT_EQ(t.integer(1, 2), qint64(10000000000000));
}

// Cells as other programs leave them: blanks (spaces or NUL bytes) are null, a written zero is zero.
TEST(DbfReader, NumericAndDateCellsAsOtherProgramsWriteThem) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.dbf"));
    // N is 8 wide with 2 decimals, at record offset 1. D starts at 1 + 8 = 9.
    writeDbf(path, {{QStringLiteral("N"), 'N', 8, 2}, {QStringLiteral("D"), 'D', 8, 0}},
             {{{dec("1"), QDate(2000, 1, 1)}}});
    const QByteArray good = fileBytes(path);
    const int headerLength = qFromLittleEndian<quint16>(good.constData() + 8);

    struct Case {
        QByteArray number;
        const char* decimal; // nullptr: null
        QByteArray date;
        QDate expectedDate; // invalid: null
    };
    // Eight NUL bytes, a blank cell as some programs leave it.
    const QByteArray nuls(8, '\0');
    // Each case writes an N cell and a D cell; a decimal of nullptr or an invalid QDate means that
    // cell must read as null. "00000000" reads as a null date, while a NUL after "1.5" still reads
    // as 1.5. "-0.00" reads as zero, and the dates cover year 1, year 9999 and the leap day
    // 2024-02-29.
    const Case cases[] = {
        {"        ", nullptr, "        ", QDate()},
        {nuls, nullptr, nuls, QDate()},
        {QByteArray("    1.5\0", 8), "1.5", "00000000", QDate()},
        {"    0.00", "0", "20240229", QDate(2024, 2, 29)},
        {"   -1.50", "-1.5", "19991231", QDate(1999, 12, 31)},
        {"-0.50   ", "-0.5", "        ", QDate()},
        // Signs, commas and bare points as the programs' own number reading takes them.
        {"    +1.5", "1.5", "00010101", QDate(1, 1, 1)},
        {"    1,25", "1.25", "99991231", QDate(9999, 12, 31)},
        {"      5.", "5", "10000101", QDate(1000, 1, 1)},
        {"      .5", "0.5", "20240301", QDate(2024, 3, 1)},
        {"   -0.00", "0", "19000228", QDate(1900, 2, 28)},
    };
    for (const Case& c : cases) {
        // The trace shows hex because some cells contain NUL bytes.
        SCOPED_TRACE(c.number.toHex().toStdString() + " " + c.date.toHex().toStdString());
        QByteArray raw = good;
        raw.replace(headerLength + 1, 8, c.number);
        raw.replace(headerLength + 9, 8, c.date);
        writeBytes(path, raw);
        const OutsideTable t = DbfReader::read(path);
        EXPECT_EQ(t.isNull(0, 0), c.decimal == nullptr);
        EXPECT_EQ(t.decimal(0, 0), c.decimal ? std::optional(dec(c.decimal)) : std::nullopt);
        EXPECT_EQ(t.isNull(0, 1), !c.expectedDate.isValid());
        EXPECT_EQ(t.date(0, 1), c.expectedDate.isValid() ? std::optional(c.expectedDate) : std::nullopt);
        // A null date's text equals QDate().toString, which is an empty string.
        EXPECT_EQ(t.text(0, 1), c.expectedDate.toString(QStringLiteral("dd.MM.yyyy")));
    }
}

TEST(DbfWriter, UpdateInPlaceAndMarkDeleted) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.dbf"));
    const QList<DbfFieldSpec> fields = {{QStringLiteral("КОД"), 'C', 3, 0},
                                        {QStringLiteral("КУРС"), 'N', 11, 4},
                                        {QStringLiteral("ПРИМ"), 'M', 10, 0}};
    // Three records, of which only the first has a memo.
    writeDbf(path, fields,
             {{{QStringLiteral("840"), dec("30.1"), QStringLiteral("старый")}},
              {{QStringLiteral("978"), dec("35.2")}},
              {{QStringLiteral("826"), dec("40.3")}}});
    {
        // The writer is scoped so it is closed before the table is read back.
        DbfWriter w(path);
        EXPECT_EQ(w.recordCount(), 3);
        // Names in update match in any case, and fields that are not named keep their bytes.
        w.update(0, {{QStringLiteral("курс"), dec("31.12345")},
                     {QStringLiteral("ПРИМ"), QStringLiteral("новый")}});
        // markDeleted takes the record's index counted from zero, so 1 is the "978" record.
        w.markDeleted(1);
        // Index 3 is past the last of three records.
        EXPECT_THROW(w.update(3, {{QStringLiteral("КОД"), QStringLiteral("1")}}), OutsideTableError);
        EXPECT_THROW(w.update(0, {{QStringLiteral("НЕТ"), QStringLiteral("1")}}), OutsideTableError);
        // Width 11 with 4 decimals leaves six characters before the point. 12345678.5000 needs 13
        // characters, so it is refused rather than cut.
        EXPECT_THROW(w.update(0, {{QStringLiteral("КУРС"), dec("12345678.5")}}), OutsideTableError)
            << "does not fit 11.4";
        // A date for a number, a NaN and a double too large for the field are refused alike.
        EXPECT_THROW(w.update(0, {{QStringLiteral("КУРС"), QDate(2000, 1, 1)}}), OutsideTableError);
        EXPECT_THROW(w.update(0, {{QStringLiteral("КУРС"), std::nan("")}}), OutsideTableError);
        EXPECT_THROW(w.update(0, {{QStringLiteral("КУРС"), 1e300}}), OutsideTableError);
    }
    const OutsideTable t = DbfReader::read(path);
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.row(0).text(QStringLiteral("КОД")), QStringLiteral("840"))
        << "fields not named keep their value";
    // 31.12345 at four decimals rounds half up to 31.1235.
    EXPECT_EQ(t.row(0).decimal(QStringLiteral("КУРС")), dec("31.1235"))
        << "rounded half up to the field's decimals";
    EXPECT_EQ(t.row(0).text(QStringLiteral("ПРИМ")), QStringLiteral("новый"));
    EXPECT_EQ(t.row(1).text(QStringLiteral("КОД")), QStringLiteral("826"));
    // Row 1 is now file record 2, since record 1 is deleted.
    EXPECT_EQ(t.recordNumber(1), 2);

    // markDeleted with false clears the mark, bringing back all three records.
    DbfWriter(path).markDeleted(1, false);
    EXPECT_EQ(DbfReader::read(path).rowCount(), 3);
}

// The writer checks the count against the records wherever the table ends, beyond its first
// 64 KiB too: appending to a table holding a record not yet counted would overwrite it.
TEST(DbfWriter, RecordCountIsCheckedPastTheFirst64KiB) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.dbf"));
    std::vector<DbfFixtureRow> rows;
    for (int i = 0; i < 300; ++i) // 300 records of 255 bytes: past 64 KiB
        rows.push_back({{QStringLiteral("запись %1").arg(i)}});
    writeDbf(path, {{QStringLiteral("T"), 'C', 254, 0}}, rows);
    const QByteArray sound = fileBytes(path);
    // 300 records of 255 bytes take 76,500 bytes, so the count check must look past the first
    // 65,536 bytes to see the whole table.
    ASSERT_GT(sound.size(), 65536 + 255);
    // append returns the new record's index counted from zero, so the 301st record is 300.
    EXPECT_EQ(DbfWriter(path).append({{QStringLiteral("T"), QStringLiteral("301-я")}}), 300);
    EXPECT_EQ(DbfReader::read(path).rowCount(), 301);

    // A record appended, its count not yet rewritten.
    const QByteArray record = sound.mid(sound.size() - 1 - 255, 255);
    writeBytes(path, sound.left(sound.size() - 1) + record + "\x1A");
    try {
        // The constructor itself compares the count with the file, so the writer refuses before
        // any append could overwrite the uncounted record.
        DbfWriter w(path);
        ADD_FAILURE() << "no error";
    } catch (const OutsideTableError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("(300) не совпадает с числом записей в файле (301)")))
            << e.what();
    }
    // Nothing was cut or rewritten: the file still holds the extra 255 bytes.
    EXPECT_EQ(fileBytes(path).size(), sound.size() + 255) << "the table is left as it was";
}

TEST(DbfWriter, CreateTakesFieldsExactly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DBRTOVAR.DBF"));
    const QList<DbfFieldSpec> fields = {{QStringLiteral("GUID"), 'C', 36, 0},
                                        {QStringLiteral("G072"), 'D', 8, 0},
                                        {QStringLiteral("G38"), 'N', 19, 6},
                                        {QStringLiteral("G31_1"), 'C', 250, 0}};
    // 0x65 is the language byte the first cp866 round-trip case uses.
    DbfWriter::create(path, fields, 0x65);
    const QByteArray raw = fileBytes(path);
    // The size is a 32-byte header, four 32-byte descriptors, the 0x0D that ends the descriptors
    // and the 0x1A end mark: 32 + 128 + 1 + 1 = 162 bytes, with no record.
    ASSERT_EQ(raw.size(), 32 + 4 * 32 + 1 + 1);
    // With no memo field the version byte is 0x03, and no .dbt file is made.
    EXPECT_EQ(static_cast<uchar>(raw[0]), 0x03) << "no memo";
    EXPECT_EQ(qFromLittleEndian<quint32>(raw.constData() + 4), 0u);
    // The record length is the deletion byte plus the widths: 1 + 36 + 8 + 19 + 250 = 314.
    EXPECT_EQ(qFromLittleEndian<quint16>(raw.constData() + 10), 1 + 36 + 8 + 19 + 250);
    EXPECT_EQ(raw.at(raw.size() - 2), '\x0D');
    EXPECT_EQ(raw.at(raw.size() - 1), '\x1A');
    const OutsideTable t = DbfReader::read(path);
    ASSERT_EQ(t.fieldCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t.fields()[i].name, fields[i].name);
        EXPECT_EQ(t.fields()[i].nativeType, fields[i].type);
        EXPECT_EQ(t.fields()[i].width, fields[i].width);
        EXPECT_EQ(t.fields()[i].decimals, fields[i].decimals);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("DBRTOVAR.dbt"))));

    DbfWriter w(path);
    // G38, 19 wide with 6 decimals, holds twelve integer digits and six decimals exactly.
    w.append({{QStringLiteral("G38"), dec("123456789012.123456")}});
    EXPECT_EQ(DbfReader::read(path).row(0).decimal(QStringLiteral("G38")), dec("123456789012.123456"));
}

// An export into a folder other accounts may write to: a link planted in place of the table or
// of its memo file is neither followed by the new table nor by the writer that fills it; the
// message names the file.
TEST(DbfWriter, LinksPlantedInPlaceOfATableOrItsMemoAreNotFollowed) {
    QTemporaryDir dir;
    // victim is the file a followed link would write into, so its bytes are compared after each
    // attempt.
    const QString victim = dir.filePath(QStringLiteral("ORV.fdb"));
    writeBytes(victim, "the user's database");
    const QString table = dir.filePath(QStringLiteral("Реестр.dbf"));
    const QList<DbfFieldSpec> fields = {{QStringLiteral("ND"), 'C', 26, 0},
                                        {QStringLiteral("NOTE"), 'M', 10, 0}};
    // The link is planted first in place of the table and then in place of its memo file. Each
    // time, create must refuse and leave the link in place.
    for (const QString& planted : {table, dir.filePath(QStringLiteral("Реестр.dbt"))}) {
        SCOPED_TRACE(planted.toStdString());
        QFile::remove(table);
        QFile::remove(dir.filePath(QStringLiteral("Реестр.dbt")));
        ASSERT_TRUE(QFile::link(victim, planted));
        try {
            DbfWriter::create(table, fields);
            ADD_FAILURE() << "created through the link";
        } catch (const OutsideTableError& e) {
            EXPECT_TRUE(e.message().contains(planted + QStringLiteral(" является ссылкой"))) << e.what();
        }
        EXPECT_EQ(fileBytes(victim), "the user's database");
        EXPECT_TRUE(QFileInfo(planted).isSymLink());
    }
    // A table made, then replaced by a link before it is filled.
    QFile::remove(table);
    QFile::remove(dir.filePath(QStringLiteral("Реестр.dbt")));
    // This table has no memo field, so only the .dbf is replaced by the link.
    DbfWriter::create(table, {{QStringLiteral("ND"), 'C', 26, 0}});
    ASSERT_TRUE(QFile::remove(table));
    ASSERT_TRUE(QFile::link(victim, table));
    // Opening the writer on the link is refused as well, before anything is written.
    EXPECT_THROW(DbfWriter{table}, OutsideTableError);
    EXPECT_EQ(fileBytes(victim), "the user's database");
}

TEST(DbfWriter, BadSpecificationsAreRefused) {
    struct Case {
        const char* title;
        QList<DbfFieldSpec> fields;
    };
    // Each case breaks one rule of create: no fields, a name too long or empty, names equal but
    // for case, widths out of range for C, N and D, decimals that leave no room, or an unknown
    // type letter.
    const Case cases[] = {
        {"no fields", {}},
        {"name longer than 10 bytes", {{QStringLiteral("ABCDEFGHIJK"), 'C', 5, 0}}},
        {"empty name", {{QString(), 'C', 5, 0}}},
        {"names equal but for case",
         {{QStringLiteral("Код"), 'C', 5, 0}, {QStringLiteral("КОД"), 'N', 5, 0}}},
        {"text of 0", {{QStringLiteral("A"), 'C', 0, 0}}},
        {"text of 255", {{QStringLiteral("A"), 'C', 255, 0}}},
        {"number of 21", {{QStringLiteral("A"), 'N', 21, 0}}},
        {"decimals leave no room", {{QStringLiteral("A"), 'N', 5, 4}}},
        {"date of 10", {{QStringLiteral("A"), 'D', 10, 0}}},
        {"unknown type", {{QStringLiteral("A"), 'X', 5, 0}}},
    };
    QTemporaryDir dir;
    // The same path is reused for every case, and each create must throw.
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("bad.dbf"));
        EXPECT_THROW(DbfWriter::create(path, c.fields), OutsideTableError) << c.title;
    }
}

TEST(DbfReader, ReadingLeavesTheFilesUntouched) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.dbf"));
    writeDbf(path, {{QStringLiteral("M"), 'M', 10, 0}}, {{{QStringLiteral("текст")}}});
    const QString memo = DbfReader::memoPath(path);
    const QByteArray before = fileBytes(path);
    const QByteArray memoBefore = fileBytes(memo);
    // Both files are owner read-only, so a reader that opened them for writing would fail here.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    QFile::setPermissions(memo, QFileDevice::ReadOwner);
    EXPECT_EQ(DbfReader::read(path).text(0, 0), QStringLiteral("текст"));
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(fileBytes(memo), memoBefore);
}

TEST(DbfReader, MemoFileFoundWhateverItsCase) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Prim.DBF"));
    writeDbf(path, {{QStringLiteral("M"), 'M', 10, 0}}, {{{QStringLiteral("memo")}}});
    const QString memo = DbfReader::memoPath(path);
    ASSERT_FALSE(memo.isEmpty());
    // The memo is renamed to upper case, unlike the name memoPath gave, so the reader must find it
    // whatever its case.
    ASSERT_TRUE(QFile::rename(memo, dir.filePath(QStringLiteral("PRIM.DBT"))));
    EXPECT_EQ(DbfReader::read(path).text(0, 0), QStringLiteral("memo"));
}

// A dBASE III memo file cut right after its last memo, without the end mark, reads as earlier
// builds read it: the memo runs to the end of the file.
TEST(DbfReader, LastMemoWithoutItsEndMarkRunsToTheEndOfTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prim.dbf"));
    writeDbf(path, {{QStringLiteral("M"), 'M', 10, 0}}, {{{QStringLiteral("memo")}}});
    const QString memoPath = DbfReader::memoPath(path);
    QFile memo(memoPath);
    ASSERT_TRUE(memo.open(QIODevice::ReadWrite));
    // The first 0x1A after the first 512-byte block ends the only memo. Resizing there drops that
    // end mark and everything after it.
    const qsizetype mark = memo.readAll().indexOf('\x1A', 512);
    ASSERT_GT(mark, 512);
    ASSERT_TRUE(memo.resize(mark));
    memo.close();
    EXPECT_EQ(DbfReader::read(path).text(0, 0), QStringLiteral("memo"));
}

// The header's record count must be the count of records the file holds, either way: an
// end-of-file mark, or anything after it, is no record.
TEST(DbfReader, RecordCountAgreesWithTheRecordsTheFileHolds) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.dbf"));
    writeDbf(good, {{QStringLiteral("A"), 'C', 4, 0}}, {{{QStringLiteral("1")}}, {{QStringLiteral("2")}}});
    const QByteArray table = fileBytes(good);
    ASSERT_EQ(table.back(), '\x1A');
    // Each record is 5 bytes, the deletion byte plus A's 4, and the last one sits just before the
    // final 0x1A.
    const QByteArray record = table.mid(table.size() - 1 - 5, 5);
    // counted replaces the final end mark with tail and writes count into the header at byte 4, so
    // each case disagrees with the file in one way only.
    const auto counted = [&](quint32 count, const QByteArray& tail) {
        QByteArray t = table.left(table.size() - 1) + tail;
        qToLittleEndian(count, t.data() + 4);
        return t;
    };
    // A rows value of -1 marks a case the reader must refuse, naming both the header's count and
    // the count the file holds.
    const struct {
        const char* title;
        QByteArray table;
        int rows;           // -1: refused
        const char* counts; // the counts the refusal names
    } cases[] = {
        {"as written", table, 2, nullptr},
        {"without the end-of-file mark", counted(2, {}), 2, nullptr},
        {"bytes after the end-of-file mark", counted(2, "\x1A" + record + record), 2, nullptr},
        {"a record the count leaves out", counted(1, "\x1A"), -1,
         "(1) не совпадает с числом записей в файле (2)"},
        {"no records counted", counted(0, "\x1A"), -1, "(0) не совпадает с числом записей в файле (2)"},
        {"a record appended, not yet counted", counted(2, record + "\x1A"), -1,
         "(2) не совпадает с числом записей в файле (3)"},
        {"a record counted, not in the file", counted(3, "\x1A"), -1,
         "(3) не совпадает с числом записей в файле (2)"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("t.dbf"));
        writeBytes(path, c.table);
        if (c.rows >= 0) {
            EXPECT_EQ(DbfReader::read(path).rowCount(), c.rows) << c.title;
            continue;
        }
        try {
            DbfReader::read(path);
            ADD_FAILURE() << c.title << ": no error";
        } catch (const OutsideTableError& e) {
            EXPECT_TRUE(e.message().contains(path)) << c.title << ": " << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.counts))) << c.title << ": " << e.what();
        }
    }
}

// Damaged files: each case spoils a good table and must give a clear error.
TEST(DbfReader, DamagedFilesGiveAClearError) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.dbf"));
    writeDbf(good, {{QStringLiteral("A"), 'C', 4, 0}, {QStringLiteral("M"), 'M', 10, 0}},
             {{{QStringLiteral("1"), QStringLiteral("one")}}, {{QStringLiteral("2")}}});
    const QByteArray table = fileBytes(good);
    const QByteArray memo = fileBytes(DbfReader::memoPath(good));
    const int headerLength = qFromLittleEndian<quint16>(table.constData() + 8);

    struct Case {
        const char* title;
        QByteArray table;
        std::optional<QByteArray> memo;
        const char* messagePart;
    };
    // patched copies the good table and overwrites bytes at offset, keeping its length unchanged.
    auto patched = [&](int offset, QByteArray bytes) {
        QByteArray t = table;
        t.replace(offset, bytes.size(), bytes);
        return t;
    };
    // u32 and u16 give the little-endian bytes used for header fields.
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
    // Each case spoils one thing: the header cut at 0 or 20 bytes, or a descriptor cut at 32 + 40
    // bytes. Others set a header length of 60000, a record count of 3 or near 2^32 for two
    // records, or a record length of 5 where the fields need 15. The last cases start the file
    // with "PK" or leave no memo file for a table with a memo field.
    const Case cases[] = {
        {"empty file", QByteArray(), memo, "заголовок обрезан"},
        {"truncated header", table.left(20), memo, "заголовок обрезан"},
        {"field descriptors past the file", table.left(32 + 40), memo, "описания полей"},
        {"header length past the file", patched(8, u16(60000)), memo, "заголовок длиннее файла"},
        {"record count larger than the file", patched(4, u32(3)), memo, "число записей"},
        {"record count near 2^32", patched(4, u32(0xFFFFFFF0u)), memo, "число записей"},
        {"fields longer than the record", patched(10, u16(5)), memo, "поля длиннее записи"},
        {"not a dBASE file", patched(0, QByteArray("PK")), memo, "неизвестная версия"},
        {"missing memo file", table, std::nullopt, "memo"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("bad.dbf"));
        // Both files are removed, so a memo left by an earlier case cannot satisfy the
        // missing-memo case.
        QFile::remove(path);
        QFile::remove(dir.filePath(QStringLiteral("bad.dbt")));
        writeBytes(path, c.table);
        if (c.memo) writeBytes(dir.filePath(QStringLiteral("bad.dbt")), *c.memo);
        try {
            DbfReader::read(path);
            ADD_FAILURE() << c.title << ": no error";
        } catch (const OutsideTableError& e) {
            EXPECT_TRUE(e.message().contains(path)) << c.title << ": " << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.messagePart)))
                << c.title << ": " << e.what();
        }
    }
    EXPECT_THROW(DbfReader::read(dir.filePath(QStringLiteral("missing.dbf"))), OutsideTableError);

    // A memo reference its file cannot hold damages the cell alone: the table reads, and the cell
    // is named with the record and the field when it is read.
    const Case cells[] = {
        {"memo reference past the memo file", patched(headerLength + 5, QByteArray("    999999")), memo,
         "ссылка на memo за концом файла memo"},
        {"memo reference that is no number", patched(headerLength + 5, QByteArray("   12x4567")), memo,
         "неверная ссылка на memo"},
    };
    // The M cell starts at record offset 1 + 4 = 5 and is 10 wide. "    999999" points past the
    // memo file, and "   12x4567" is no number.
    for (const Case& c : cells) {
        const QString path = dir.filePath(QStringLiteral("cell.dbf"));
        writeBytes(path, c.table);
        writeBytes(dir.filePath(QStringLiteral("cell.dbt")), *c.memo);
        const OutsideTable t = DbfReader::read(path);
        // The table still opens with both rows, and the first row's text cell reads.
        ASSERT_EQ(t.rowCount(), 2) << c.title;
        EXPECT_EQ(t.text(0, 0), QStringLiteral("1")) << c.title;
        // Row 1 has a blank memo reference, so its memo cell is empty rather than an error.
        EXPECT_EQ(t.text(1, 1), QString()) << c.title;
        try {
            t.text(0, 1);
            ADD_FAILURE() << c.title << ": no error";
        } catch (const OutsideTableError& e) {
            // The cell's error names record 1 and field M as well as the file.
            EXPECT_TRUE(e.message().contains(path) &&
                        e.message().contains(QStringLiteral("запись 1, поле M")))
                << c.title << ": " << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.messagePart)))
                << c.title << ": " << e.what();
        }
    }
}

// A date a reader gives past the years 1 to 9999 (a damaged Paradox day count) holds no date a
// database keeps: its cell is damaged, named with its field and record; the years' ends read.
TEST(OutsideTable, DatesPastTheYearsADatabaseKeepsAreDamaged) {
    // A table is built directly, as another reader would fill it, with one date field. appendRow
    // takes the row's values and its record number, which messages show counted from one.
    OutsideTable t(QStringLiteral("Decl_Reg.db"),
                   {{QStringLiteral("CERTDATE"), OutsideFieldKind::Date, 0, 0, 2}});
    t.appendRow({QDate(1, 1, 1)}, 0);
    t.appendRow({QDate(9999, 12, 31)}, 1);
    // Year 10000, year -1 and a date-time in year 275000 all fall outside the years 1 to 9999.
    t.appendRow({QDate(10000, 1, 1)}, 2);
    t.appendRow({QDate(-1, 12, 31)}, 3);
    t.appendRow({QDateTime(QDate(275000, 5, 17), QTime(0, 0))}, 4);
    EXPECT_EQ(t.date(0, 0), QDate(1, 1, 1));
    EXPECT_EQ(t.date(1, 0), QDate(9999, 12, 31));
    for (int row : {2, 3, 4}) {
        try {
            (void)t.date(row, 0);
            ADD_FAILURE() << "row " << row << " read as a date";
        } catch (const OutsideTableError& e) {
            EXPECT_TRUE(
                e.message().contains(QStringLiteral("CERTDATE в записи %1 таблицы Decl_Reg.db").arg(row + 1)))
                << e.message().toStdString();
        }
    }
    // dateTime on the same cell fails just as date does.
    EXPECT_THROW((void)t.dateTime(4, 0), OutsideTableError);
}

} // namespace

// A table edited in place (a converted set, a declaration's tables) is written only when it is
// the user's own plain file of one name; anything else is refused at once, naming the file, and
// left as it is. A pipe under a table's name is never waited on, by the writer nor the reader.
TEST(DbfWriter, InPlaceOnlyTheUsersOwnTableAndAtOnce) {
    // One 36-wide text field. Every table here holds a single record, index 0, for update to
    // change.
    const QList<DbfFieldSpec> fields = {{QStringLiteral("GUID"), 'C', 36, 0}};
    struct Case {
        const char* what;
        // plant puts something under the name at, and may use the user's own table own as a
        // target.
        std::function<void(const QString& at, const QString& own)> plant;
        const char* reason;
        bool needsRoot;
    };
    const Case cases[] = {
        {"a link to the user's table",
         [](const QString& at, const QString& own) { ASSERT_TRUE(QFile::link(own, at)); }, "является ссылкой",
         false},
        {"a second name of the user's table",
         [](const QString& at, const QString& own) {
             // ::link makes a hard link, the same file under a second name.
             ASSERT_EQ(::link(QFile::encodeName(own).constData(), QFile::encodeName(at).constData()), 0);
         },
         "есть другие имена", false},
        {"a pipe",
         [](const QString& at, const QString&) {
             // A FIFO: opening it for reading would block until a writer appears.
             ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0666), 0);
         },
         "не является обычным файлом", false},
        {"a folder", [](const QString& at, const QString&) { ASSERT_TRUE(QDir().mkdir(at)); },
         "не является обычным файлом", false},
        {"another account's table",
         [&fields](const QString& at, const QString&) {
             writeDbf(at, fields, {{{QStringLiteral("theirs")}}});
             // chmod 0666 lets the test still read the bytes afterwards. chown to 65534 gives the
             // file to another account, which needs root.
             ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), 0666), 0);
             ASSERT_EQ(::chown(QFile::encodeName(at).constData(), 65534, 65534), 0);
         },
         "принадлежит другому пользователю", true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) continue; // only root gives a file to another account
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString own = dir.filePath(QStringLiteral("own.dbf"));
        writeDbf(own, fields, {{{QStringLiteral("")}}});
        const QByteArray ownBefore = fileBytes(own);
        const QString at = dir.filePath(QStringLiteral("DBRHEAD.DBF"));
        c.plant(at, own);
        // QFileInfo follows symlinks, so a link to own counts as a file. Only the FIFO is neither
        // a file nor a folder.
        const bool pipe = QFileInfo(at).isFile() == false && !QFileInfo(at).isDir();
        // The test never reads the FIFO itself, since fileBytes would wait on it.
        const QByteArray before = pipe ? QByteArray() : fileBytes(at);
        try {
            // Opening and updating share one try block, since the refusal may come from either. In
            // every case nothing may be written.
            DbfWriter w(at);
            w.update(0, {{QStringLiteral("GUID"), QStringLiteral("stamp")}});
            ADD_FAILURE() << "written";
        } catch (const OutsideTableError& e) {
            EXPECT_TRUE(e.message().contains(at)) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.what();
        }
        // The user's own table, which some plantings point to, must keep its bytes.
        EXPECT_EQ(fileBytes(own), ownBefore);
        if (!pipe) {
            EXPECT_EQ(fileBytes(at), before);
        } else {
            // For the FIFO the reader must refuse at once, with exactly this message, rather than
            // block.
            try {
                DbfReader::read(at);
                ADD_FAILURE() << "read a pipe";
            } catch (const OutsideTableError& e) {
                EXPECT_EQ(e.message(),
                          QStringLiteral("Не удается открыть файл %1: это не обычный файл").arg(at));
            }
        }
    }
}

// An export's rows go into the table it made (a new table, or a template's copy kept open), and
// an edit reads the rows it judges from the file it writes: a table put under the name meanwhile
// (another account's, renamed over it in a shared folder) receives nothing.
TEST(DbfWriter, RowsGoIntoTheFileMadeWhateverTakesItsName) {
    const QList<DbfFieldSpec> fields = {{QStringLiteral("ND"), 'C', 26, 0},
                                        {QStringLiteral("NOTE"), 'M', 10, 0}};
    QTemporaryDir dir;
    const QString at = dir.filePath(QStringLiteral("7701234567.dbf"));
    const QString memoAt = dir.filePath(QStringLiteral("7701234567.dbt"));
    const QString moved = dir.filePath(QStringLiteral("moved.dbf"));
    const QString movedMemo = dir.filePath(QStringLiteral("moved.dbt"));
    // swap moves the table and memo the writer has open to the moved names and writes another
    // table under the original names.
    const auto swap = [&] {
        ASSERT_TRUE(QFile::rename(at, moved));
        ASSERT_TRUE(QFile::rename(memoAt, movedMemo));
        writeDbf(at, fields, {{{QStringLiteral("theirs"), QStringLiteral("их")}}});
    };
    const auto nds = [](const OutsideTable& t) {
        QStringList list;
        for (int r = 0; r < t.rowCount(); ++r)
            list << t.row(r).text(QStringLiteral("ND")) + QLatin1Char('/') +
                        t.row(r).text(QStringLiteral("NOTE"));
        return list;
    };
    const auto clear = [&] {
        for (const QString& f : {at, memoAt, moved, movedMemo})
            QFile::remove(f);
    };

    {
        // DbfWriter(at, fields) creates the table and keeps it open, so rows appended after the
        // swap must land in the moved file.
        DbfWriter w(at, fields);
        swap();
        w.append({{QStringLiteral("ND"), QStringLiteral("mine")},
                  {QStringLiteral("NOTE"), QStringLiteral("моё")}});
        // w.read() reads the file the writer holds, not whatever now has the name.
        EXPECT_EQ(nds(w.read()), QStringList{QStringLiteral("mine/моё")});
    }
    EXPECT_EQ(nds(DbfReader::read(moved)), QStringList{QStringLiteral("mine/моё")});
    EXPECT_EQ(nds(DbfReader::read(at)), QStringList{QStringLiteral("theirs/их")});

    // A template copied and kept open.
    clear();
    const QString templ = dir.filePath(QStringLiteral("ppSverka.dbf"));
    writeDbf(templ, fields, {});
    {
        // copyIntoOwnFile copies the template into a file it creates at at and leaves open in
        // table (and memo in memo), reporting failure through error.
        QFile table, memo;
        QString error;
        ASSERT_TRUE(copyIntoOwnFile(templ, table, at, &error)) << error.toStdString();
        ASSERT_TRUE(copyIntoOwnFile(DbfReader::memoPath(templ), memo, memoAt, &error)) << error.toStdString();
        swap();
        // This constructor writes through the QFile objects already open, so the swap after the
        // copy does not redirect the rows.
        DbfWriter w(at, table, &memo);
        w.append({{QStringLiteral("ND"), QStringLiteral("mine")},
                  {QStringLiteral("NOTE"), QStringLiteral("моё")}});
    }
    EXPECT_EQ(nds(DbfReader::read(moved)), QStringList{QStringLiteral("mine/моё")});
    EXPECT_EQ(nds(DbfReader::read(at)), QStringList{QStringLiteral("theirs/их")});

    // An edit opened, then its table swapped: what it reads and writes is the file it opened.
    clear();
    writeDbf(at, fields, {{{QStringLiteral("mine")}}});
    {
        // A writer opened on an existing table. After the swap, both read and update act on the
        // file it opened.
        DbfWriter w(at);
        swap();
        const OutsideTable t = w.read();
        ASSERT_EQ(nds(t), QStringList{QStringLiteral("mine/")});
        // recordNumber(0) is the file record of the first row, 0 here, which is the index update
        // takes.
        w.update(t.recordNumber(0), {{QStringLiteral("NOTE"), QStringLiteral("отметка")}});
    }
    EXPECT_EQ(nds(DbfReader::read(moved)), QStringList{QStringLiteral("mine/отметка")});
    EXPECT_EQ(nds(DbfReader::read(at)), QStringList{QStringLiteral("theirs/их")});
}
