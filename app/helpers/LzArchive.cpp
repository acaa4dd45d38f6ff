/*
 * Converts between raw bytes and the stored archive form. compress puts the 8-byte header (mark,
 * expanded length) in front of the LZHUF coding. expand reads that header and picks a decoder by
 * mark: LzhCoder::decode, or expandLzrw, which walks the size-prefixed LZRW1/KH blocks and expands
 * each one through expandBlock into a single shared output. Malformed input of any kind ends in
 * LzError. LZRWStream reads everything left in the source into memory before coding it.
 */
#include "app/helpers/LzArchive.h"

#include <QIODevice>
#include <QtEndian>

namespace orv {
namespace {

constexpr std::uint8_t FlagCompressed = 0x40;
constexpr std::uint8_t FlagCopied = 0x80;

// One LZRW1/KH block: a flag byte, then (compressed) 16-bit command words, each bit saying
// whether the next item is a literal byte (0) or a copy (1). A copy is 12 bits of distance and
// 4 bits of length - 3; distance 0 is a run: 12 bits of length - 16 and the byte to repeat.
void expandBlock(const std::uint8_t* b, qint64 size, QByteArray& out) {
    // A block needs at least its flag byte; a zero size from the block-size prefix lands here.
    if (size < 1) throw LzError("empty LZRW1/KH block");
    const qint64 start = out.size();
    // A copied block holds its bytes as they are, so it is bounded by the same 32 768-byte limit
    // as an expanded one.
    if (b[0] == FlagCopied) {
        if (size - 1 > LzArchive::LzrwBlockSize) throw LzError("LZRW1/KH block too long");
        out.append(reinterpret_cast<const char*>(b + 1), size - 1);
        return;
    }
    if (b[0] != FlagCompressed) throw LzError("unknown LZRW1/KH block flag");
    if (size < 3) throw LzError("truncated LZRW1/KH block");
    auto need = [&](qint64 x, qint64 count) {
        if (x + count > size) throw LzError("truncated LZRW1/KH block");
    };
    // The first command word follows the flag byte; `bit` counts how many of its bits are still
    // unused.
    unsigned command = (b[1] << 8) | b[2];
    int bit = 16;
    qint64 x = 3;
    while (x < size) {
        if (bit == 0) {
            need(x, 2);
            command = (b[x] << 8) | b[x + 1];
            x += 2;
            bit = 16;
            // Without this break, a block ending right after a command word would read one item
            // past its end.
            if (x >= size) break; // a command word with no items after it
        }
        if (command & 0x8000) {
            need(x, 2);
            // The distance takes all 8 bits of the first byte and the upper 4 of the second. For
            // example, bytes 0x01 0x25 give distance 0x012 = 18 and length 5 + 3 = 8.
            const int distance = (b[x] << 4) | (b[x + 1] >> 4);
            if (distance != 0) {
                const int length = (b[x + 1] & 0x0f) + 3;
                // `start` marks where this block's output began, so a copy can reach back only
                // into bytes this same block produced.
                if (distance > out.size() - start) throw LzError("LZRW1/KH copy before the block start");
                // Copying one byte at a time lets a copy overlap its own output: distance 1 with
                // length 5 repeats the last byte five times.
                for (int k = 0; k < length; ++k)
                    out.append(out.at(out.size() - distance));
                x += 2;
            } else {
                need(x, 4);
                // A zero distance means the first byte and the upper nibble of the second are
                // zero, so the length is 12 bits plus 16. For example, 00 01 00 xx gives 256 + 16
                // = 272 copies of xx.
                const int length = ((b[x + 1] << 8) | b[x + 2]) + 16;
                out.append(QByteArray(length, static_cast<char>(b[x + 3])));
                x += 4;
            }
        } else {
            out.append(static_cast<char>(b[x]));
            ++x;
        }
        // This is checked after every item, so a forged run or copy is stopped within one step of
        // passing the limit.
        if (out.size() - start > LzArchive::LzrwBlockSize) throw LzError("LZRW1/KH block expands too far");
        // Shifts the next command bit into the top position, where the test on 0x8000 reads it.
        command = (command << 1) & 0xffff;
        --bit;
    }
}

} // namespace

QByteArray LzArchive::compress(const QByteArray& data) {
    // The length is stored in 32 bits, and expand refuses anything above 0x7fffffff, so this keeps
    // every written archive readable.
    if (data.size() > 0x7fffffff) throw LzError("data too long for an archive");
    QByteArray out(8, '\0');
    qToLittleEndian<std::uint32_t>(LzhMark, out.data());
    qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(data.size()), out.data() + 4);
    out += LzhCoder::encode(data);
    return out;
}

QByteArray LzArchive::expandLzrw(const QByteArray& blocks, qint64 length) {
    QByteArray out;
    // The reservation is capped at 64 MiB, so a forged header length cannot force a huge
    // allocation before any block has been checked.
    out.reserve(std::min<qint64>(length, qint64(1) << 26));
    const auto* b = reinterpret_cast<const std::uint8_t*>(blocks.constData());
    qint64 x = 0;
    while (x < blocks.size()) {
        if (x + 2 > blocks.size()) throw LzError("truncated LZRW1/KH block size");
        // Each block is preceded by its size as a 16-bit little-endian value.
        const qint64 size = b[x] | (b[x + 1] << 8);
        x += 2;
        if (x + size > blocks.size()) throw LzError("truncated LZRW1/KH block");
        expandBlock(b + x, size, out);
        x += size;
        // Checked after each block, so output that overruns is rejected as soon as the block that
        // overruns is expanded.
        if (out.size() > length) throw LzError("compressed data runs past the expanded length");
    }
    if (out.size() != length) throw LzError("compressed data ends before the expanded length");
    return out;
}

QByteArray LzArchive::expand(const QByteArray& stored) {
    if (stored.size() < 8) throw LzError("compressed archive header missing");
    const auto mark = qFromLittleEndian<std::uint32_t>(stored.constData());
    const auto length = qFromLittleEndian<std::uint32_t>(stored.constData() + 4);
    // This matches the limit in compress; a larger value cannot come from this program.
    if (length > 0x7fffffff) throw LzError("expanded length out of range");
    const QByteArray coded = stored.mid(8);
    if (mark == LzhMark) return LzhCoder::decode(coded, length);
    if (mark == LzrwMark) return expandLzrw(coded, length);
    throw LzError("unknown compressed archive mark");
}

void LZRWStream(QIODevice& source, QIODevice& target, bool compress) {
    const QByteArray in = source.readAll();
    const QByteArray out = compress ? LzArchive::compress(in) : LzArchive::expand(in);
    // A short write is treated as a failure, not as a partial result.
    if (target.write(out) != out.size()) throw LzError("cannot write the compressed archive");
}

} // namespace orv
