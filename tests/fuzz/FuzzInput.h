#pragma once
// Splits a fuzzer's input into the table file, its memo file and a code-page choice, and walks
// every cell of a table read from them through every getter.

#include "platform/dbf/CodePage.h"
#include "platform/dbf/OutsideTable.h"

#include <algorithm>

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace orv::fuzz {

struct Input {
    QByteArray table;
    std::optional<QByteArray> memo;
    std::optional<CodePage> codePage;
    CodePage expectedCodePage = CodePage::Cp866;
};

// Byte 0: bit 0 a memo file follows, bits 1-2 the code page (none, cp866, cp1251), bit 3 the
// expected code page (cp866, or cp932 of two-byte characters);
// bytes 1-2: length of the table part (little-endian); then the table, then the memo.
inline Input split(const uint8_t* data, size_t size) {
    Input in;
    if (size < 3) {
        in.table = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        return in;
    }
    const int flags = data[0];
    const size_t length = std::min<size_t>(size - 3, size_t(data[1]) | (size_t(data[2]) << 8));
    in.table = QByteArray(reinterpret_cast<const char*>(data + 3), static_cast<qsizetype>(length));
    if (flags & 1)
        in.memo = QByteArray(reinterpret_cast<const char*>(data + 3 + length),
                             static_cast<qsizetype>(size - 3 - length));
    if (flags & 8) in.expectedCodePage = CodePage::Cp932;
    switch ((flags >> 1) & 3) {
    case 1:
        in.codePage = CodePage::Cp866;
        break;
    case 2:
        in.codePage = CodePage::Cp1251;
        break;
    default:
        break;
    }
    return in;
}

inline void walk(const OutsideTable& t) {
    for (const auto& f : t.fields())
        t.fieldIndex(f.name);
    for (int r = 0; r < t.rowCount(); ++r) {
        for (int c = 0; c < t.fieldCount(); ++c) {
            t.text(r, c);
            t.isNull(r, c);
            try {
                t.decimal(r, c);
            } catch (const OutsideTableError&) {
            }
            try {
                t.integer(r, c);
            } catch (const OutsideTableError&) {
            }
            try {
                t.date(r, c);
            } catch (const OutsideTableError&) {
            }
            try {
                t.dateTime(r, c);
            } catch (const OutsideTableError&) {
            }
            try {
                t.number(r, c);
            } catch (const OutsideTableError&) {
            }
            try {
                t.logical(r, c);
            } catch (const OutsideTableError&) {
            }
        }
    }
}

} // namespace orv::fuzz
