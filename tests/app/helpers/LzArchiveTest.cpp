/*
 * Tests the two archive formats that LzArchive expands and the LZH format that it also compresses;
 * each archive starts with a little-endian 32-bit mark followed by the expanded length. LZH data
 * is round-tripped and checked against one known code, while LZRW1/KH input is built by hand with
 * LzrwBlock because only its expansion is tested. The damage tests require that bad input either
 * raises LzError or yields exactly the stored length.
 */
#include "app/helpers/LzArchive.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>

using orv::LzArchive;
using orv::LzError;

namespace {

// Builds the 8-byte archive header: the format mark at offset 0 and the expanded length at offset
// 4, both little-endian.
QByteArray header(std::uint32_t mark, std::uint32_t length) {
    QByteArray h(8, '\0');
    qToLittleEndian<std::uint32_t>(mark, h.data());
    qToLittleEndian<std::uint32_t>(length, h.data() + 4);
    return h;
}

// Seeded, so each case gets the same pseudo-random bytes on every run; such data compresses
// poorly.
QByteArray randomBytes(int size, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray b(size, '\0');
    for (char& c : b)
        c = static_cast<char>(gen.bounded(256));
    return b;
}

// Repeats one text line, cut to the exact size, to give input that compresses well; the line mixes
// ASCII with multi-byte UTF-8.
QByteArray repetitive(int size) {
    const QByteArray line = QByteArrayLiteral("10702010/120124/0001234;Счет-фактура;1234,50;USD\r\n");
    QByteArray b;
    while (b.size() < size)
        b += line;
    b.truncate(size);
    return b;
}

TEST(LzhArchive, RoundTrips) {
    struct Case {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"1 byte", QByteArray("A")},
        {"59 bytes", randomBytes(59, 1)},
        {"60 bytes", repetitive(60)},
        {"61 bytes", randomBytes(61, 2)},
        {"4096 bytes", repetitive(4096)},
        {"4096 random bytes", randomBytes(4096, 3)},
        {"100 KiB random", randomBytes(100 * 1024, 4)},
        {"100 KiB repetitive", repetitive(100 * 1024)},
        {"100 KiB of one byte", QByteArray(100 * 1024, 'x')},
        {"blanks like the ring's fill", QByteArray(5000, ' ')},
        {"every byte value",
         [] {
             QByteArray b;
             for (int r = 0; r < 40; ++r)
                 for (int i = 0; i < 256; ++i)
                     b.append(static_cast<char>((i * 7 + r) & 0xff));
             return b;
         }()},
    };
    for (const Case& c : cases) {
        const QByteArray stored = LzArchive::compress(c.data);
        // Every archive carries the 8-byte header, so even empty input gives 8 bytes; the header
        // must hold the LZH mark, whose bytes read "!HZL", and the input's length.
        ASSERT_GE(stored.size(), 8) << c.what;
        EXPECT_EQ(qFromLittleEndian<std::uint32_t>(stored.constData()), LzArchive::LzhMark) << c.what;
        EXPECT_EQ(stored.left(4), QByteArray("!HZL")) << c.what;
        EXPECT_EQ(qFromLittleEndian<std::uint32_t>(stored.constData() + 4), std::uint32_t(c.data.size()))
            << c.what;
        EXPECT_EQ(LzArchive::expand(stored), c.data) << c.what;
    }
    EXPECT_EQ(LzArchive::compress(QByteArray()).size(), 8);
    // Repetitive 100 KiB input must shrink below 5120 bytes, one twentieth of its size.
    EXPECT_LT(LzArchive::compress(repetitive(100 * 1024)).size(), 100 * 1024 / 20);
}

TEST(LzhArchive, OneLiteralHasItsClassicCode) {
    // In the starting tree 'A' lies nine levels down on the path 1,1,1,0,0,1,1,0,1.
    const QByteArray stored = header(LzArchive::LzhMark, 1) + QByteArray("\xE6\x80", 2);
    EXPECT_EQ(LzArchive::compress("A"), stored);
    EXPECT_EQ(LzArchive::expand(stored), QByteArray("A"));
}

TEST(LzhArchive, RefusesAWrongMarkOrLength) {
    const QByteArray data = repetitive(3000) + randomBytes(3000, 9);
    const QByteArray stored = LzArchive::compress(data);
    const QByteArray coded = stored.mid(8);

    QByteArray wrongMark = stored;
    wrongMark[0] = 'X';
    // A changed mark, input shorter than the header and empty input are all refused.
    EXPECT_THROW(LzArchive::expand(wrongMark), LzError);
    EXPECT_THROW(LzArchive::expand(QByteArray("!HZL\x01", 5)), LzError);
    EXPECT_THROW(LzArchive::expand(QByteArray()), LzError);

    // Every length other than the real one is refused, from 0 up to 0xffffffff, so the stored
    // length is checked against what the coded data yields.
    for (std::uint32_t length :
         {std::uint32_t(data.size() * 2), std::uint32_t(data.size() + 1000), std::uint32_t(data.size() / 2),
          std::uint32_t(10), std::uint32_t(0), std::uint32_t(0x7fffffff), std::uint32_t(0xffffffff)}) {
        EXPECT_THROW(LzArchive::expand(header(LzArchive::LzhMark, length) + coded), LzError) << length;
    }
    // Cutting the archive in half leaves the coded data short of the stored length.
    EXPECT_THROW(LzArchive::expand(stored.left(stored.size() / 2)), LzError);
}

TEST(LzArchiveDamage, GarbageIsRefusedOrGivesExactlyTheStoredLength) {
    QRandomGenerator gen(77);
    // Alternates the two marks over 300 seeded rounds, with lengths under 5000 and up to 399
    // random payload bytes; any exception other than LzError fails the test.
    for (int round = 0; round < 300; ++round) {
        const std::uint32_t mark = round % 2 ? LzArchive::LzhMark : LzArchive::LzrwMark;
        const std::uint32_t length = gen.bounded(5000);
        const QByteArray stored = header(mark, length) + randomBytes(gen.bounded(400), gen.generate());
        try {
            EXPECT_EQ(LzArchive::expand(stored).size(), qsizetype(length)) << round;
        } catch (const LzError&) {
        }
    }
}

TEST(LzhArchive, StreamsThroughDevices) {
    const QByteArray data = repetitive(20000);
    // The source is read from its current position, so the four bytes skipped by the seek must not
    // reach the output.
    QByteArray sourceBytes = "skip" + data;
    QBuffer source(&sourceBytes);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    source.seek(4);
    QBuffer packed;
    ASSERT_TRUE(packed.open(QIODevice::ReadWrite));
    // With true the stream compresses and must match compress() for the same data; with false it
    // expands.
    orv::LZRWStream(source, packed, true);
    EXPECT_EQ(packed.data(), LzArchive::compress(data));

    // Rewinds the packed buffer, since compressing left its position at the end.
    packed.seek(0);
    QBuffer unpacked;
    ASSERT_TRUE(unpacked.open(QIODevice::WriteOnly));
    orv::LZRWStream(packed, unpacked, false);
    EXPECT_EQ(unpacked.data(), data);

    QByteArray bad = "not an archive";
    QBuffer badSource(&bad);
    ASSERT_TRUE(badSource.open(QIODevice::ReadOnly));
    QBuffer target;
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    EXPECT_THROW(orv::LZRWStream(badSource, target, false), LzError);
}

// Writes LZRW1/KH blocks by hand: a flag byte, then 16-bit command words, each ahead of the
// (up to) 16 items whose kinds it gives, most significant bit first.
class LzrwBlock {
public:
    // Each byte becomes its own item with a clear command bit.
    void literal(const QByteArray& bytes) {
        for (char c : bytes)
            item(false, QByteArray(1, c));
    }
    // Puts the distance in the upper bits and length minus 3 in the low four bits of a big-endian
    // 16-bit item, so lengths run from 3 to 18; copy(3, 6) gives 0x33, bytes 00 33.
    void copy(int distance, int length) {
        const int key = (distance << 4) | (length - 3);
        item(true, bytesOf({key >> 8, key & 0xff}));
    }
    // A run is a four-byte item: a zero byte, length minus 16 as a big-endian 16-bit number, then
    // the byte to repeat; run(20, 'z') gives 00 00 04 'z'.
    void run(int length, char byte) {
        const int n = length - 16;
        item(true, bytesOf({0, n >> 8, n & 0xff, static_cast<unsigned char>(byte)}));
    }
    // Writes flag byte 0x40, then for each group of 16 items a command word with bit 15 - k set
    // when item k is a copy or run, followed by that group's items.
    QByteArray compressed() const {
        QByteArray out(1, '\x40');
        for (qsizetype i = 0; i < m_items.size(); i += 16) {
            unsigned command = 0;
            for (qsizetype k = 0; k < 16; ++k)
                if (i + k < m_items.size() && m_isCopy[i + k]) command |= 0x8000u >> k;
            out.append(static_cast<char>(command >> 8));
            out.append(static_cast<char>(command & 0xff));
            for (qsizetype k = i; k < std::min<qsizetype>(i + 16, m_items.size()); ++k)
                out += m_items[k];
        }
        return framed(out);
    }
    // Builds a block with flag 0x80 whose bytes come out verbatim, as the boundary test expects.
    static QByteArray copied(const QByteArray& bytes) { return framed('\x80' + bytes); }

private:
    static QByteArray bytesOf(std::initializer_list<int> values) {
        QByteArray out;
        for (int v : values)
            out.append(static_cast<char>(v));
        return out;
    }
    // Prefixes the block with its size as a little-endian 16-bit number; the size counts the flag
    // byte too.
    static QByteArray framed(const QByteArray& block) {
        QByteArray out(2, '\0');
        qToLittleEndian<std::uint16_t>(static_cast<std::uint16_t>(block.size()), out.data());
        return out + block;
    }
    void item(bool isCopy, const QByteArray& bytes) {
        m_isCopy.append(isCopy);
        m_items.append(bytes);
    }
    QList<bool> m_isCopy;
    QList<QByteArray> m_items;
};

TEST(LzrwArchive, HandBuiltBlockDecodes) {
    LzrwBlock block;
    block.literal("abc");
    block.copy(3, 6);
    block.run(20, 'z');
    const QByteArray blocks = block.compressed();
    // Items 3 and 4 are the copy and the run, so the command word is 0x1000 | 0x0800 = 0x1800; the
    // block holds 1 + 2 + 3 + 2 + 4 = 12 bytes, hence the size 0x0c and 14 bytes in all.
    EXPECT_EQ(blocks, QByteArray("\x0c\x00\x40\x18\x00"
                                 "abc"
                                 "\x00\x33\x00\x00\x04z",
                                 14));
    // Going back 3 bytes for 6 repeats "abc" twice, so a copy may overlap the bytes it is
    // producing.
    const QByteArray expected = "abcabcabc" + QByteArray(20, 'z');
    EXPECT_EQ(LzArchive::expand(header(LzArchive::LzrwMark, expected.size()) + blocks), expected);
    EXPECT_EQ(QByteArray("WRZL"), header(LzArchive::LzrwMark, 0).left(4));
}

TEST(LzrwArchive, BlocksCrossTheBoundary) {
    // The first block expands to exactly 32 768 bytes; the next ones start afresh.
    LzrwBlock first;
    first.literal("x");
    // Runs of at most 4111 keep the stored value at 4095 or less; 32 767 bytes take seven full
    // runs and one of 3990, so with the literal the block has nine items and one command word.
    for (int left = 32767; left > 0;) {
        const int n = std::min(left, 4111);
        first.run(n, 'y');
        left -= n;
    }
    LzrwBlock third;
    third.literal("0123456789ABCDEFG"); // 17 literals: a second command word
    // After the 17 literals the copy goes back 17 bytes for 10, repeating "0123456789"; in the
    // second command word only the second bit is set.
    third.copy(17, 10);
    const QByteArray blocks = first.compressed() + LzrwBlock::copied("hello") + third.compressed();
    const QByteArray expected = "x" + QByteArray(32767, 'y') + "hello" + "0123456789ABCDEFG" + "0123456789";
    ASSERT_EQ(expected.size(), 32768 + 5 + 27);
    EXPECT_EQ(LzArchive::expand(header(LzArchive::LzrwMark, expected.size()) + blocks), expected);

    // The same data with a wrong length, and a block whose copy reaches into the previous block.
    EXPECT_THROW(LzArchive::expand(header(LzArchive::LzrwMark, expected.size() + 1) + blocks), LzError);
    EXPECT_THROW(LzArchive::expand(header(LzArchive::LzrwMark, expected.size() - 1) + blocks), LzError);
    // A distance of 5 exceeds the two bytes of its own block and could only reach into "hello";
    // the refusal shows that each block's history starts empty.
    LzrwBlock reaching;
    reaching.literal("ab");
    reaching.copy(5, 3);
    EXPECT_THROW(LzArchive::expand(header(LzArchive::LzrwMark, 5 + 5) + LzrwBlock::copied("hello") +
                                   reaching.compressed()),
                 LzError);
}

TEST(LzrwArchive, RefusesDamagedBlocks) {
    LzrwBlock block;
    block.literal("abc");
    block.run(40, 'q');
    const QByteArray good = block.compressed();
    // Three literals plus a run of 40 expand to 43 bytes.
    const qint64 length = 43;
    ASSERT_EQ(LzArchive::expand(header(LzArchive::LzrwMark, length) + good).size(), length);

    QByteArray badFlag = good;
    // Offset 2 is the flag byte, right after the two-byte size.
    badFlag[2] = '\x41';
    QByteArray tooLong = LzrwBlock::copied(QByteArray(32769, 'a'));
    // In turn: the block without its last byte, only half of its size field, an unknown flag, and
    // a zero-size block ahead of the good one.
    const QByteArray cases[] = {good.left(good.size() - 1), good.left(1), badFlag,
                                QByteArray("\x00\x00", 2) + good};
    for (const QByteArray& blocks : cases)
        EXPECT_THROW(LzArchive::expand(header(LzArchive::LzrwMark, length) + blocks), LzError);
    // A verbatim block of 32 769 bytes exceeds the 32 768 bytes a block may expand to.
    EXPECT_THROW(LzArchive::expand(header(LzArchive::LzrwMark, 32769) + tooLong), LzError);
}

} // namespace
