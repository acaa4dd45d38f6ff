// Real Paradox tables of every field type written by other programs, compared with what pxlib
// reads from them (pxlib reads no memo files: those are checked against their bytes), and the
// variants our writer does not make: BCD values, encrypted tables, headers counting a block too
// many, tables past 64 KiB.
#include "DbfFixture.h"
#include "OutsideFiles.h"
#include "platform/paradox/ParadoxTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace orv;
using orv::test::fileBytes;
using orv::test::outsideFile;
using orv::test::writeBytes;

namespace {

Decimal dec(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

QDate day(qint64 paradoxDays) {
    return QDate::fromJulianDay(paradoxDays + 1721425);
}
QTime msecs(int ms) {
    return QTime::fromMSecsSinceStartOfDay(ms);
}

TEST(ParadoxOutsideFiles, ValuesMatchPxlib) {
    ORV_REQUIRE_OUTSIDE_FILES();
    struct Case {
        const char* file;
        int rows;
        int row;
        const char* field;
        OutsideValue value;
    };
    const OutsideValue null;
    const Case cases[] = {
        {"date35.db", 3, 0, "DATE", day(736695)},
        {"date35.db", 3, 2, "DATE", day(736696)},
        {"date4.db", 3, 1, "DATE", day(736726)},
        {"date5.db", 3, 2, "TIME", msecs(33925000)},
        {"date7.db", 5, 3, "DATE", null},
        {"date7.db", 5, 3, "TIME", msecs(36000000)},
        {"date7.db", 5, 4, "TIME", null},
        {"long.db", 3, 1, "LONG", qint64(2)},
        {"long.db", 3, 2, "LONG", null},
        {"logical.db", 4, 0, "BOOL", true},
        {"logical.db", 4, 1, "BOOL", false},
        {"logical.db", 4, 3, "BOOL", true},
        {"time.db", 3, 0, "Time", msecs(3601000)},
        {"time.db", 3, 2, "Time", msecs(10803000)},
        {"timestamp.db", 2, 1, "Timestamp", QDateTime(QDate(2020, 2, 1), QTime(1, 0, 1))},
        // BCD: exact decimals of the field's count of decimals
        {"bcd.db", 3, 0, "A", dec("1.23")},
        {"bcd.db", 3, 1, "A", dec("-1.23")},
        {"bcd.db", 3, 2, "A", dec("0")},
        {"bcd.db", 3, 0, "B", dec("1")},
        {"bcd.db", 3, 1, "B", dec("-1")},
        {"bcd.db", 3, 2, "B", null},
        // 32 decimals whose half-bytes are no digits (pxlib prints them as ";", ">", "?"): bytes
        {"bcd.db", 3, 0, "C", QByteArray::fromHex("e01229999999999999980b00e00000bf4a")},
    };
    for (const Case& c : cases) {
        const OutsideTable t =
            ParadoxTable::read(outsideFile(QStringLiteral("paradox-fields/") + QString::fromLatin1(c.file)));
        ASSERT_EQ(t.rowCount(), c.rows) << c.file;
        EXPECT_EQ(t.row(c.row).value(QString::fromLatin1(c.field)), c.value)
            << c.file << " row " << c.row << " " << c.field;
    }
    const OutsideTable bcd = ParadoxTable::read(outsideFile(QStringLiteral("paradox-fields/bcd.db")));
    EXPECT_EQ(bcd.fields()[0].kind, OutsideFieldKind::Number);
    EXPECT_EQ(bcd.fields()[0].decimals, 2);
    EXPECT_EQ(bcd.fields()[2].decimals, 32);
}

TEST(ParadoxOutsideFiles, BinaryAndMemoFieldsReadAsTheirBytes) {
    ORV_REQUIRE_OUTSIDE_FILES();
    const OutsideTable bytes = ParadoxTable::read(outsideFile(QStringLiteral("paradox-fields/bytes.db")));
    ASSERT_EQ(bytes.rowCount(), 1);
    QByteArray expected = QByteArray::fromHex("310032003300");
    expected.resize(255, '\0');
    EXPECT_EQ(bytes.row(0).value(QStringLiteral("BYTES")), OutsideValue(expected))
        << "pxlib gives the 255 bytes";

    const OutsideTable memo = ParadoxTable::read(outsideFile(QStringLiteral("paradox-fields/memo.db")));
    ASSERT_EQ(memo.rowCount(), 2);
    EXPECT_TRUE(memo.row(0)
                    .text(QStringLiteral("MEMO"))
                    .startsWith(QStringLiteral("01234567890012345678900123456789")));
    EXPECT_EQ(memo.row(1).text(QStringLiteral("MEMO")).left(11), QStringLiteral("01234567890"));

    // Fields of size 10 keep nothing in the record: everything is in the .mb file.
    struct Case {
        const char* file;
        const char* field;
        int rows;
        const char* start; // the first bytes, in hexadecimal
    };
    const Case cases[] = {
        {"fmemo.db", "FMEMO", 2, "07000000"},
        {"graphic.db", "Graphic", 3, "010000016e4e0000424d"}, // a header, then "BM" of a bitmap
        {"graphic240.db", "Graph", 1, "010000016e4e0000424d"},
        {"ole.db", "OLE", 1, "0100000260950500"},
    };
    for (const Case& c : cases) {
        const OutsideTable t =
            ParadoxTable::read(outsideFile(QStringLiteral("paradox-fields/") + QString::fromLatin1(c.file)));
        ASSERT_EQ(t.rowCount(), c.rows) << c.file;
        const int f = t.requireField(QString::fromLatin1(c.field));
        EXPECT_EQ(t.fields()[f].kind, OutsideFieldKind::Binary) << c.file;
        const OutsideValue& v = t.value(0, f);
        ASSERT_TRUE(std::holds_alternative<QByteArray>(v)) << c.file;
        EXPECT_TRUE(std::get<QByteArray>(v).startsWith(QByteArray::fromHex(c.start))) << c.file;
    }
}

// A table of our writer: `rows` rows of a key and a 40-character text.
QString writeTable(const QTemporaryDir& dir, int rows) {
    const QString path = dir.filePath(QStringLiteral("big.db"));
    std::vector<std::vector<OutsideValue>> values;
    for (int i = 0; i < rows; ++i)
        values.push_back(
            {qint64(i + 1), QStringLiteral("строка %1").arg(i).leftJustified(40, QLatin1Char('.'))});
    ParadoxTable::write(path,
                        {{QStringLiteral("ND"), ParadoxFieldType::Long, 0},
                         {QStringLiteral("ИМЯ"), ParadoxFieldType::Alpha, 40}},
                        values, {CodePage::Cp1251, 1});
    return path;
}

TEST(ParadoxVariants, TablesPast64KiBAreWrittenAndReadWhole) {
    QTemporaryDir dir;
    const QString path = writeTable(dir, 3000);
    ASSERT_GT(QFile(path).size(), 65536);
    const OutsideTable t = ParadoxTable::read(path);
    ASSERT_EQ(t.rowCount(), 3000);
    EXPECT_EQ(t.row(2999).integer(QStringLiteral("ND")), 3000);
    EXPECT_TRUE(t.row(2999).text(QStringLiteral("ИМЯ")).startsWith(QStringLiteral("строка 2999")));
    const QByteArray raw = fileBytes(path);
    EXPECT_EQ(qFromLittleEndian<quint16>(raw.constData() + 0x6A), 1251)
        << "the code page is set past 64 KiB too";
}

TEST(ParadoxVariants, HeaderCountingABlockTooManyStillReads) {
    QTemporaryDir dir;
    const QString path = writeTable(dir, 100);
    QByteArray raw = fileBytes(path);
    const quint16 blocks = qFromLittleEndian<quint16>(raw.constData() + 0x0C);
    qToLittleEndian<quint16>(blocks + 1, raw.data() + 0x0C);
    writeBytes(path, raw);
    EXPECT_EQ(ParadoxTable::read(path).rowCount(), 100);

    // A block the list reaches that is not in the file is still refused.
    const int headerSize = qFromLittleEndian<quint16>(raw.constData() + 0x02);
    qToLittleEndian<quint16>(blocks + 1, raw.data() + headerSize); // the first block's "next"
    writeBytes(path, raw);
    try {
        ParadoxTable::read(path);
        ADD_FAILURE() << "no error";
    } catch (const OutsideTableError& e) {
        EXPECT_TRUE(e.message().contains(path)) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("за концом файла"))) << e.what();
    }
}

TEST(ParadoxVariants, EncryptedTablesAreRefused) {
    QTemporaryDir dir;
    const QString path = writeTable(dir, 3);
    QByteArray raw = fileBytes(path);
    ASSERT_GE(raw[0x39], 5) << "a Paradox 4 or later header";
    qToLittleEndian<quint32>(0x5A3C1E2Du, raw.data() + 0x5C);
    writeBytes(path, raw);
    try {
        ParadoxTable::read(path);
        ADD_FAILURE() << "no error";
    } catch (const OutsideTableError& e) {
        EXPECT_TRUE(e.message().contains(path)) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("таблица зашифрована"))) << e.what();
    }
    // A header cut before the password's mark is damaged, not read past its end.
    EXPECT_THROW(ParadoxTable::readBytes(raw.left(0x5E), nullptr, QStringLiteral("cut.db")),
                 OutsideTableError);
}

TEST(ParadoxVariants, BcdValuesReadExactly) {
    ORV_REQUIRE_OUTSIDE_FILES();
    // The real BCD table with its first cell replaced: field A has 2 decimals.
    const QByteArray original = fileBytes(outsideFile(QStringLiteral("paradox-fields/bcd.db")));
    ASSERT_FALSE(original.isEmpty());
    const int headerSize = qFromLittleEndian<quint16>(original.constData() + 0x02);
    struct Case {
        const char* cell; // 17 bytes in hexadecimal
        OutsideValue value;
    };
    const Case cases[] = {
        {"c200000000000000012345678901234556", dec("123456789012345.56")},
        {"42ffffffffffffffedcba9876fedcba96f", dec("-1234567890123456.90")},
        {"c200000000000000000000000000000001", dec("0.01")},
        // 32 digits: more than an exact decimal holds, kept as the text of its digits
        {"c299999999999999999999999999999999", QStringLiteral("999999999999999999999999999999.99")},
        {"c20000000000000000000000000000000a", QByteArray::fromHex("c20000000000000000000000000000000a")},
    };
    for (const Case& c : cases) {
        QByteArray table = original;
        const QByteArray cell = QByteArray::fromHex(c.cell);
        ASSERT_EQ(cell.size(), 17);
        table.replace(headerSize + 6, 17, cell);
        const OutsideTable t = ParadoxTable::readBytes(table, nullptr, QStringLiteral("bcd.db"));
        EXPECT_EQ(t.value(0, 0), c.value) << c.cell;
    }
}

} // namespace
