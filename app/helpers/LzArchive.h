#pragma once
// The stored form of compressed archives: a 32-bit little-endian mark, the 32-bit little-endian
// length of the expanded data, then the coded bytes. Mark 0x4C5A4821 is LZHUF coding (the form
// written); mark 0x4C5A5257 is LZRW1/KH coding, read only: blocks of at most 32 768 expanded
// bytes, each a 16-bit little-endian block size followed by the block.

#include "app/helpers/LzhCoder.h"

#include <QByteArray>
#include <cstdint>

class QIODevice;

namespace orv {

class LzArchive {
public:
    static constexpr std::uint32_t LzhMark = 0x4C5A4821;
    static constexpr std::uint32_t LzrwMark = 0x4C5A5257;
    static constexpr int LzrwBlockSize = 32768;

    static QByteArray compress(const QByteArray& data);
    // Throws LzError for an unknown mark, a short header, or coded bytes that do not give
    // exactly the stored length.
    static QByteArray expand(const QByteArray& stored);

    // The LZRW1/KH blocks after the header.
    static QByteArray expandLzrw(const QByteArray& blocks, qint64 length);
};

// Compresses (compress true) or expands the rest of `source` from its current position and writes
// the result to `target` (a memory stream, or any open device). Throws LzError.
void LZRWStream(QIODevice& source, QIODevice& target, bool compress);

} // namespace orv
