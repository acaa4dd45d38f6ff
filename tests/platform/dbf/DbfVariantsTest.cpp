// dBASE variants our writer does not make, built byte by byte: Visual FoxPro with every binary
// field type, null flags and a .fpt memo; dBASE 7 with its long descriptors and binary fields;
// headers of unusual lengths; memo references no file can hold.
#include "platform/dbf/DbfReader.h"

#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

using namespace orv;

namespace {

// One field descriptor as the tests spell it. Decimals and flags default to zero. Flags go into
// byte 18 of a 32-byte descriptor only; the 48-byte dBASE 7 descriptors get none.
struct RawField {
    const char* name;
    char type;
    int width;
    int decimals = 0;
    uchar flags = 0;
};

// Writes v as sizeof(T) little-endian bytes. For example, le(quint16(97)) gives 0x61 0x00, the
// order the header counts use.
template <typename T> QByteArray le(T v) {
    QByteArray b(sizeof(T), '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// The big-endian counterpart, used for the .fpt header and memo blocks and for the dBASE 7
// sortable numbers.
template <typename T> QByteArray be(T v) {
    QByteArray b(sizeof(T), '\0');
    qToBigEndian(v, b.data());
    return b;
}

// Copies the double's bit pattern into an integer so it can be written little-endian. That is the
// layout the 'B' field expects.
QByteArray leDouble(double v) {
    quint64 u = 0;
    std::memcpy(&u, &v, sizeof u);
    return le(u);
}

// A big-endian double with its sign bit inverted (a negative one with all bits inverted).
QByteArray sortableDouble(double v) {
    quint64 u = 0;
    std::memcpy(&u, &v, sizeof u);
    // A positive value only gains the sign bit. A negative one has all 64 bits flipped, so a
    // larger magnitude becomes a smaller unsigned pattern and the bytes order like the numbers.
    u = (u & 0x8000000000000000ull) ? ~u : (u | 0x8000000000000000ull);
    return be(u);
}

// Flipping the top bit maps -5 (0xFFFFFFFB) to 0x7FFFFFFB and 1 to 0x80000001, so the big-endian
// bytes compare in numeric order.
QByteArray sortableLong(qint32 v) {
    return be(static_cast<quint32>(v) ^ 0x80000000u);
}

// A table: header, descriptors (32 bytes, or 48 for dBASE 7), terminator, `tail` bytes after it
// (the Visual FoxPro backlink), records given without their deletion byte.
QByteArray rawTable(uchar version, uchar language, const QList<RawField>& fields,
                    const QList<QByteArray>& records, int tail = 0) {
    // Versions 0x04 and 0x8C get the 68-byte header prefix and 48-byte descriptors. Every other
    // version gets 32 and 32.
    const bool dbase7 = version == 0x04 || version == 0x8C;
    const int prefix = dbase7 ? 68 : 32;
    const int descriptor = dbase7 ? 48 : 32;
    // Starts at 1 for the deletion byte that each record receives below.
    int recordLength = 1;
    for (const RawField& f : fields)
        recordLength += f.width;
    // Prefix, descriptors, the 0x0D terminator and the tail. For two fields in a 32-byte layout
    // this is 32 + 64 + 1 = 97, the value the refusal test shifts by one either way.
    const int headerLength = prefix + descriptor * int(fields.size()) + 1 + tail;
    QByteArray t(prefix, '\0');
    t[0] = char(version);
    // Record count at offset 4 (32-bit), header length at 8 and record length at 10 (16-bit), all
    // little-endian; the language byte goes at 29.
    t.replace(4, 4, le(quint32(records.size())));
    t.replace(8, 2, le(quint16(headerLength)));
    t.replace(10, 2, le(quint16(recordLength)));
    t[29] = char(language);
    for (const RawField& f : fields) {
        QByteArray d(descriptor, '\0');
        // The name is copied without a terminator. The descriptor's zero fill pads shorter names.
        d.replace(0, int(std::strlen(f.name)), f.name);
        // Type, width and decimals sit at 11/16/17 in a 32-byte descriptor and at 32/33/34 in a
        // 48-byte one. Width is one byte, so only widths up to 255 can be built.
        d[dbase7 ? 32 : 11] = f.type;
        d[dbase7 ? 33 : 16] = char(f.width);
        d[dbase7 ? 34 : 17] = char(f.decimals);
        if (!dbase7) d[18] = char(f.flags);
        t += d;
    }
    t += '\x0D';
    t += QByteArray(tail, '\0');
    for (const QByteArray& r : records) {
        // Each record must fill the record length minus its deletion byte. A mismatch fails the
        // test, but the table is still assembled.
        EXPECT_EQ(r.size() + 1, recordLength);
        // A space marks a live record. One refusal case patches a '*' here to make a deleted one.
        t += ' ';
        t += r;
    }
    // 0x1A closes the record area.
    t += '\x1A';
    return t;
}

// A .fpt memo file of 64-byte blocks; the blocks of `memos` start at block 8.
QByteArray fptFile(const QList<std::pair<quint32, QByteArray>>& memos) {
    // A 512-byte header with block size 64 at offset 6. The first memo therefore starts at block
    // 512 / 64 = 8.
    QByteArray m(512, '\0');
    m.replace(6, 2, be(quint16(64)));
    for (const auto& [kind, body] : memos) {
        // Kind and body length, both 4-byte big-endian, then the body, rounded up to whole 64-byte
        // blocks. A 7-byte body plus 8 header bytes fills one block, so the second memo lands in
        // block 9.
        QByteArray block = be(kind) + be(quint32(body.size())) + body;
        block.resize((block.size() + 63) / 64 * 64, '\0');
        m += block;
    }
    // Offset 0 holds the next free block: total size over 64. With two one-block memos that is
    // (512 + 128) / 64 = 10.
    m.replace(0, 4, be(quint32(m.size() / 64)));
    return m;
}

TEST(DbfVariants, VisualFoxProFieldsReadIntoTheirKinds) {
    const QList<RawField> fields{
        {"ID", 'I', 4, 0, 0x0C},
        {"PRICE", 'Y', 8, 4, 0x02},
        {"RATE", 'B', 8, 2, 0x02},
        {"WHEN", 'T', 8, 0, 0x02},
        {"NAME", 'V', 10, 0, 0x02},
        {"RAW", 'Q', 6, 0, 0x04},
        {"NOTE", 'M', 4},
        {"PIC", 'G', 4},
        {"_NullFlags", '0', 1, 0, 0x05},
    };
    // A leap day at 23:59:58.500 exercises both the day number and the millisecond half of the 'T'
    // field.
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 500));
    // Fields are laid out in descriptor order. V and Q keep an optional length in their last byte,
    // written only when the length argument is non-zero. M and G hold 4-byte block numbers.
    auto record = [&](qint32 id, qint64 price, double rate, bool withWhen, QByteArray name, uchar nameLength,
                      QByteArray raw, uchar rawLength, quint32 note, quint32 pic, uchar nullFlags) {
        QByteArray r = le(id) + le(price) + leDouble(rate);
        r += withWhen ? le(qint32(when.date().toJulianDay())) + le(qint32(when.time().msecsSinceStartOfDay()))
                      : QByteArray(8, '\0');
        name.resize(10, ' ');
        if (nameLength) name[9] = char(nameLength);
        raw.resize(6, '\0');
        if (rawLength) raw[5] = char(rawLength);
        // Traced against the bit map below: 0x28 sets bits 3 and 5, so NAME and RAW use their
        // stored lengths of 3. 0x17 sets bits 0, 1, 2 and 4, nulling PRICE, RATE, WHEN and NAME.
        // 0x00 reads NAME and RAW at full width.
        return r + name + raw + le(note) + le(pic) + QByteArray(1, char(nullFlags));
    };
    // Null flag bits in field order: PRICE 0, RATE 1, WHEN 2, NAME length 3, NAME null 4, RAW length 5.
    const QByteArray table = rawTable(
        0x30, 0xC9, fields,
        {record(1, 1234567, -0.25, true, "\xCF\xF0\xE8", 3, QByteArray("\x00\x01\xFF", 3), 3, 8, 9, 0x28),
         record(-2, 0, 0, false, "", 0, "", 0, 0, 0, 0x17),
         record(2147483647, -92233720368547758LL, 1e300, true, "0123456789", 0, "abcdef", 0, 0, 0, 0x00)},
        263);
    // The two memos occupy blocks 8 and 9, matching NOTE 8 and PIC 9 in the first record. Block
    // number 0 in the other rows is expected to read as no value.
    const QByteArray memo =
        fptFile({{1, "\xC7\xE0\xEC\xE5\xF2\xEA\xE0"}, {0, QByteArray("\x89PNG\0\x01", 6)}});
    // The memo bytes are passed by pointer; other tests pass nullptr when there is no memo file.
    const OutsideTable t = DbfReader::readBytes(table, &memo, QStringLiteral("vfp.dbf"));
    ASSERT_EQ(t.rowCount(), 3);
    // Nine descriptors are written, but the flag column is not exposed as a field.
    ASSERT_EQ(t.fieldCount(), 8) << "_NullFlags stays hidden";

    const OutsideFieldKind kinds[] = {OutsideFieldKind::Integer, OutsideFieldKind::Number,
                                      OutsideFieldKind::Float,   OutsideFieldKind::Timestamp,
                                      OutsideFieldKind::Text,    OutsideFieldKind::Binary,
                                      OutsideFieldKind::Memo,    OutsideFieldKind::Binary};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t.fields()[i].kind, kinds[i]) << i;

    // RAW in row 2 is six zero bytes rather than null, because its flag bits hold only a length
    // bit and no null bit. Currency is a Decimal scaled by 4, so 1234567 is 123.4567.
    const std::vector<OutsideValue> expected[] = {
        {qint64(1), Decimal(1234567, 4), -0.25, when, QString::fromUtf8("При"), QByteArray("\x00\x01\xFF", 3),
         QString::fromUtf8("Заметка"), QByteArray("\x89PNG\0\x01", 6)},
        {qint64(-2), OutsideValue(), OutsideValue(), OutsideValue(), OutsideValue(), QByteArray(6, '\0'),
         OutsideValue(), OutsideValue()},
        {qint64(2147483647), Decimal(-92233720368547758LL, 4), 1e300, when, QStringLiteral("0123456789"),
         QByteArray("abcdef"), OutsideValue(), OutsideValue()},
    };
    for (int r = 0; r < 3; ++r) {
        for (int f = 0; f < 8; ++f)
            EXPECT_EQ(t.value(r, f), expected[r][static_cast<size_t>(f)]) << "row " << r << " field " << f;
    }
    // Binary cells render as lowercase hex, two digits per byte.
    EXPECT_EQ(t.text(0, 5), QStringLiteral("0001ff")) << "bytes as text";
    EXPECT_EQ(*t.decimal(0, 1), Decimal::parse(QStringLiteral("123.4567")));
}

TEST(DbfVariants, Dbase7BinaryFieldsAndLongNames) {
    const QList<RawField> fields{{"AUTOINCREMENT_ID", '+', 4},
                                 {"LONG", 'I', 4},
                                 {"DOUBLE", 'O', 8},
                                 {"STAMP", '@', 8},
                                 {"A LONGER FIELD NAME", 'C', 5}};
    const QDateTime stamp(QDate(2003, 7, 14), QTime(10, 20, 30, 250));
    // Milliseconds counted from Julian day 1721425, the scale at which this test stores the '@'
    // field as a sortable double.
    const double ms =
        double((stamp.date().toJulianDay() - 1721425) * 86400000LL + stamp.time().msecsSinceStartOfDay());
    // The second row holds all-zero bytes in the numeric fields and blanks in the character field.
    // All of these read as null, while the autoincrement field keeps its value of 2.
    const QByteArray table = rawTable(0x04, 0x65, fields,
                                      {sortableLong(1) + sortableLong(-5) + sortableDouble(-1.5) +
                                           sortableDouble(ms) + QByteArray("\x8F\xE0\xA8\xA2\xA5"),
                                       sortableLong(2) + QByteArray(4, '\0') + QByteArray(8, '\0') +
                                           QByteArray(8, '\0') + QByteArray("     ")});
    const OutsideTable t = DbfReader::readBytes(table, nullptr, QStringLiteral("d7.dbf"));
    ASSERT_EQ(t.rowCount(), 2);
    // A 19-character name cannot fit the 11-byte name slot of a 32-byte descriptor; it survives
    // only in the 48-byte one.
    EXPECT_EQ(t.fields()[4].name, QStringLiteral("A LONGER FIELD NAME"));
    EXPECT_EQ(t.value(0, 0), OutsideValue(qint64(1)));
    EXPECT_EQ(t.value(0, 1), OutsideValue(qint64(-5)));
    EXPECT_EQ(t.value(0, 2), OutsideValue(-1.5));
    EXPECT_EQ(t.value(0, 3), OutsideValue(stamp));
    EXPECT_EQ(t.text(0, 4), QString::fromUtf8("Приве"));
    EXPECT_EQ(t.value(1, 0), OutsideValue(qint64(2)));
    for (int f = 1; f < 5; ++f)
        EXPECT_TRUE(t.isNull(1, f)) << f;
}

TEST(DbfVariants, HeadersOfUnusualLengthsRead) {
    const QList<RawField> fields{{"NAME", 'C', 4}, {"N", 'N', 3}};
    struct Case {
        const char* title;
        uchar version;
        int tail;
    };
    // Only the 0x30 case carries the 263-byte tail after the terminator. The other versions end
    // their header right after it.
    const Case cases[] = {
        {"dBASE III, header of 32n+1", 0x03, 0},
        {"Visual FoxPro backlink area", 0x30, 263},
        {"dBASE IV", 0x8B, 0},
        {"dBASE IV, version 0x0B", 0x0B, 0},
        {"FoxPro with memo", 0xF5, 0},
    };
    for (const Case& c : cases) {
        // Each record splits 4 + 3: "abcd" and " 12", then four blanks and " -1".
        const QByteArray table =
            rawTable(c.version, 0, fields, {QByteArray("abcd 12"), QByteArray("    -1 ")}, c.tail);
        const OutsideTable t = DbfReader::readBytes(table, nullptr, QStringLiteral("t.dbf"));
        ASSERT_EQ(t.rowCount(), 2) << c.title;
        EXPECT_EQ(t.text(0, 0), QStringLiteral("abcd")) << c.title;
        EXPECT_EQ(t.value(0, 1), OutsideValue(Decimal(12, 0))) << c.title;
        EXPECT_EQ(t.value(1, 1), OutsideValue(Decimal(-1, 0))) << c.title;
    }
}

// A header whose lengths do not add up puts the records elsewhere than its writer did: every
// field after the spot would be read shifted, so the table is refused naming the defect. Without
// the descriptors' terminator the table reads only where the arithmetic still holds.
TEST(DbfVariants, HeadersWhoseLengthsDisagreeAreRefused) {
    const QList<RawField> fields{{"NAME", 'C', 4}, {"N", 'N', 3}};
    const QByteArray sound = rawTable(0x03, 0, fields, {QByteArray("abcd 12"), QByteArray("    -1 ")});
    const auto patched = [&](int offset, QByteArray bytes, QByteArray table = {}) {
        QByteArray t = table.isEmpty() ? sound : table;
        t.replace(offset, bytes.size(), bytes);
        return t;
    };
    // The 32-byte prefix, two 32-byte descriptors and the terminator give 97. The terminator sits
    // at offset 96.
    const int header = 32 + 2 * 32 + 1;
    // The terminator left out, the header ending with the descriptors (the records follow).
    QByteArray unterminated = sound;
    // With the terminator removed and the header length lowered to 96, the records still start
    // where the header says.
    unterminated.remove(header - 1, 1);
    unterminated = patched(8, le(quint16(header - 1)), unterminated);
    struct Case {
        const char* title;
        QByteArray table;
        const char* reason; // nullptr: the table reads
    };
    // Expected sizes: 97 - 1 = 96 and 97 + 1 = 98; a 7-byte tail gives 104; 0x30 without its 263
    // bytes gives 97. Width 3 at offset 48 makes the fields sum to 7 against 8. Offsets header and
    // header + 8 are the first bytes of records 1 and 2.
    const Case cases[] = {
        {"header one byte short", patched(8, le(quint16(header - 1))), "длина заголовка (96)"},
        {"header one byte long", patched(8, le(quint16(header + 1))), "длина заголовка (98)"},
        {"header longer than its descriptors", rawTable(0x03, 0, fields, {QByteArray("abcd 12")}, 7),
         "длина заголовка (104)"},
        {"Visual FoxPro without its backlink area", rawTable(0x30, 0, fields, {QByteArray("abcd 12")}),
         "длина заголовка (97)"},
        {"a field one byte narrower", patched(32 + 16, QByteArray(1, char(3))), "длине записи (8)"},
        {"record length one byte longer", patched(10, le(quint16(9))), "длине записи (9)"},
        {"a record beginning with a letter", patched(header + 8, QByteArray("x")),
         "запись 2 начинается не с отметки удаления"},
        {"a record beginning with NUL", patched(header, QByteArray(1, '\0')),
         "запись 1 начинается не с отметки удаления"},
        {"terminator overwritten", patched(header - 1, QByteArray(1, '\0')), nullptr},
        {"no terminator, the header ending with the descriptors", unterminated, nullptr},
        {"a deleted record", patched(header, QByteArray("*")), nullptr},
    };
    for (const Case& c : cases) {
        // Every readable case ends with the second record, a blank NAME and N of -1. The
        // deleted-record case may drop row 1, so only the last row and a row count of at least one
        // are checked.
        if (!c.reason) {
            const OutsideTable t = DbfReader::readBytes(c.table, nullptr, QStringLiteral("s.dbf"));
            EXPECT_GE(t.rowCount(), 1) << c.title;
            EXPECT_EQ(t.text(t.rowCount() - 1, 0), QString()) << c.title;
            EXPECT_EQ(t.value(t.rowCount() - 1, 1), OutsideValue(Decimal(-1, 0))) << c.title;
            continue;
        }
        try {
            DbfReader::readBytes(c.table, nullptr, QStringLiteral("s.dbf"));
            ADD_FAILURE() << c.title << ": no error";
        } catch (const OutsideTableError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("s.dbf"))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << c.title << ": " << e.what();
        }
    }
}

// A memo reference no file can hold damages its cell: the table reads, and reading the cell names
// the table, the record and the field with what is wrong.
TEST(DbfVariants, MemoReferencesNoFileCanHoldAreRefused) {
    const QList<RawField> fields{{"MEMO", 'M', 20}};
    // Bytes 512 and 513 hold the body of block 1 and its end marker, as the good reference below
    // shows. The 1024-byte file thus holds blocks 0 and 1 only, so block 2 starts exactly at its
    // end.
    QByteArray memo(1024, ' ');
    memo[512] = 'x';
    memo[513] = '\x1A';
    struct Case {
        const char* reference;
        const char* reason;
    };
    const Case cases[] = {
        {"   12345678901234567", "неверная ссылка на memo"}, // 17 digits: no overflow
        {"99999999999999999999", "неверная ссылка на memo"}, // past 64 bits
        {"          4294967295", "за концом файла memo"},    {"                   2", "за концом файла memo"},
        {"                  -1", "неверная ссылка на memo"},
    };
    for (const Case& c : cases) {
        // Version 0x83 with a 20-character field whose blank-padded text is the memo block number.
        const QByteArray table = rawTable(0x83, 0, fields, {QByteArray(c.reference)});
        const OutsideTable t = DbfReader::readBytes(table, &memo, QStringLiteral("m.dbf"));
        ASSERT_EQ(t.rowCount(), 1) << c.reference;
        try {
            t.text(0, 0);
            ADD_FAILURE() << c.reference << ": no error";
        } catch (const OutsideTableError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("m.dbf")) &&
                        e.message().contains(QStringLiteral("запись 1, поле MEMO")))
                << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << c.reference << ": " << e.what();
        }
        // isNull throws as well, so deciding whether a memo cell is empty goes through its
        // reference, not only the field bytes.
        EXPECT_THROW(t.isNull(0, 0), OutsideTableError) << c.reference;
    }
    const QByteArray good = rawTable(0x83, 0, fields, {QByteArray("                   1")});
    EXPECT_EQ(DbfReader::readBytes(good, &memo, QStringLiteral("m.dbf")).text(0, 0), QStringLiteral("x"));
}

TEST(DbfVariants, FieldTypesAndVersionsOfNoMeaningAreRefused) {
    struct Case {
        const char* title;
        QByteArray table;
        const char* reason;
    };
    // Nine nullable fields need nine flag bits, but the one-byte flag column holds eight. The
    // 37-byte record is 9 × 4 + 1.
    const Case cases[] = {
        {"dBASE II", QByteArray("\x02\x01\x00", 3) + QByteArray(600, '\0'), "dBASE II"},
        {"unknown field type", rawTable(0x03, 0, {{"X", 'Z', 2}}, {QByteArray("ab")}), "неизвестного типа"},
        {"integer of a wrong width", rawTable(0x30, 0, {{"X", 'I', 2}}, {QByteArray("ab")}, 263),
         "неверная длина поля"},
        {"null flags too short",
         rawTable(0x30, 0,
                  {{"A", 'I', 4, 0, 2},
                   {"B", 'I', 4, 0, 2},
                   {"C", 'I', 4, 0, 2},
                   {"D", 'I', 4, 0, 2},
                   {"E", 'I', 4, 0, 2},
                   {"F", 'I', 4, 0, 2},
                   {"G", 'I', 4, 0, 2},
                   {"H", 'I', 4, 0, 2},
                   {"J", 'I', 4, 0, 2},
                   {"_NullFlags", '0', 1, 0, 5}},
                  {QByteArray(37, '\0')}, 263),
         "_NullFlags"},
    };
    for (const Case& c : cases) {
        try {
            DbfReader::readBytes(c.table, nullptr, QStringLiteral("x.dbf"));
            ADD_FAILURE() << c.title << ": no error";
        } catch (const OutsideTableError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("x.dbf"))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << c.title << ": " << e.what();
        }
    }
}

} // namespace
