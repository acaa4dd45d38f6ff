#pragma once
// LZHUF: LZ77 over a 4096-byte ring (60-byte look-ahead, matches of 3 to 60 bytes) with the
// match lengths and literals in one adaptive Huffman code and the upper six bits of each match
// position in a fixed prefix code. The coded bytes carry no header; the caller keeps the length.

#include <QByteArray>
#include <stdexcept>

namespace orv {

class LzError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LzhCoder {
public:
    static QByteArray encode(const QByteArray& data);
    // The `length` bytes coded in `coded`. Throws LzError when the coded bytes end before
    // `length` bytes are decoded, when a match would pass `length`, or when more than one whole
    // coded byte is left over.
    static QByteArray decode(const QByteArray& coded, qint64 length);
};

} // namespace orv
