#include "platform/fb/RowBuffer.h"
#include "platform/fb/Error.h"
#include "platform/fb/detail/Internal.h"

#include <ibase.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace orv::fb {

namespace {

// Blocks grow from FirstBlock by doubling to BlockSize, so that the many small results of a
// window cost little; from HugePage on they are mapped on huge-page boundaries.
constexpr std::size_t FirstBlock = 16u << 10;
constexpr std::size_t BlockSize = 4u << 20;
constexpr std::size_t HugePage = 2u << 20;

// How a column's value is kept: its fixed size in bytes, or one of these.
constexpr int Varying = -1; // 2-byte length and the bytes
constexpr int Blob = -2;    // 4-byte length and the bytes
constexpr int Packed = -3;  // a 64-bit integer (NUMERIC(18,n) money, mostly small) in 1 to 10 bytes

int fixedSizeOf(const Column& c) {
    if (c.sqlType == SQL_VARYING) return Varying;
    if (c.sqlType == SQL_BLOB) return Blob;
    if (c.sqlType == SQL_INT64 && c.length == 8) return Packed;
    return c.length;
}

// A 64-bit integer as 7-bit groups, least significant first, the sign folded into the lowest bit
// (zigzag): 0 and amounts below 640 000.00 take one to three bytes instead of eight.
unsigned char* packInt64(const unsigned char* from, unsigned char* to) {
    std::int64_t v;
    std::memcpy(&v, from, sizeof v);
    std::uint64_t z = (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
    while (z >= 0x80) {
        *to++ = static_cast<unsigned char>(z | 0x80);
        z >>= 7;
    }
    *to++ = static_cast<unsigned char>(z);
    return to;
}

std::int64_t unpackInt64(const unsigned char* p) {
    std::uint64_t z = 0;
    int shift = 0;
    for (;; shift += 7) {
        const unsigned char b = *p++;
        z |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) break;
    }
    return static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
}

const unsigned char* skipPacked(const unsigned char* p) {
    while (*p & 0x80)
        ++p;
    return p + 1;
}

constexpr std::size_t MaxPacked = 10;

constexpr int CharSetOctets = 1;
constexpr int CharSetUtf8 = 4;

// A text of a UTF8 column is kept one byte a character when every character is ASCII, a letter
// of the Cyrillic block U+0400..U+047E or the numero sign: half the bytes of UTF-8 for Russian
// text. Any other text stays UTF-8. Its length comes first, shifted left by one, the low bit
// telling the two forms apart.
constexpr unsigned char NumeroByte = 0xFF;
constexpr char16_t Numero = 0x2116;

unsigned char* packUnsigned(std::uint64_t v, unsigned char* to) {
    while (v >= 0x80) {
        *to++ = static_cast<unsigned char>(v | 0x80);
        v >>= 7;
    }
    *to++ = static_cast<unsigned char>(v);
    return to;
}

std::uint64_t unpackUnsigned(const unsigned char*& p) {
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char b = *p++;
        v |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
    }
}

// The one-byte form of UTF-8 text, into `to` (room for n bytes); false when a character has none.
bool narrowText(const unsigned char* utf8, std::size_t n, unsigned char* to, std::size_t& chars) {
    std::size_t i = 0, k = 0;
    while (i < n) {
        const unsigned char b = utf8[i];
        if (b < 0x80) {
            to[k++] = b;
            ++i;
        } else if ((b == 0xD0 || b == 0xD1) && i + 1 < n && (utf8[i + 1] & 0xC0) == 0x80) {
            const unsigned cp = ((b & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
            if (cp > 0x47E) return false;
            to[k++] = static_cast<unsigned char>(0x80 + (cp - 0x400));
            i += 2;
        } else if (b == 0xE2 && i + 2 < n && utf8[i + 1] == 0x84 && utf8[i + 2] == 0x96) {
            to[k++] = NumeroByte;
            i += 3;
        } else {
            return false;
        }
    }
    chars = k;
    return true;
}

// A VARCHAR value of the output message (2-byte length, bytes) in its kept form.
unsigned char* keepVarying(int charSet, const unsigned char* from, unsigned char* to) {
    std::uint16_t n;
    std::memcpy(&n, from, sizeof n);
    const unsigned char* bytes = from + 2;
    if (charSet == CharSetUtf8) {
        unsigned char* header = to;
        // The header takes at most 3 bytes; the narrow form is written after the longest one and
        // moved back when shorter.
        std::size_t chars = 0;
        if (narrowText(bytes, n, to + 3, chars)) {
            unsigned char* body = packUnsigned((std::uint64_t(chars) << 1) | 1u, header);
            std::memmove(body, to + 3, chars);
            return body + chars;
        }
    }
    unsigned char* body = packUnsigned(std::uint64_t(n) << 1, to);
    std::memcpy(body, bytes, n);
    return body + n;
}

Value keptVaryingValue(const Column& c, const unsigned char* p) {
    const std::uint64_t header = unpackUnsigned(p);
    const auto n = qsizetype(header >> 1);
    if (n == 0) return Value(QString(QLatin1String("")));
    if (header & 1u) {
        QString s(n, Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(s.data());
        for (qsizetype i = 0; i < n; ++i) {
            const unsigned char b = p[i];
            out[i] = b < 0x80 ? char16_t(b) : b == NumeroByte ? Numero : char16_t(0x400 + (b - 0x80));
        }
        return Value(s);
    }
    if (c.charSet == CharSetOctets) return Value(QByteArray(reinterpret_cast<const char*>(p), n));
    QString s = QString::fromUtf8(reinterpret_cast<const char*>(p), n);
    if (s.isNull()) s = QString(QLatin1String(""));
    return Value(s);
}

const unsigned char* skipVarying(const unsigned char* p) {
    const std::uint64_t header = unpackUnsigned(p);
    return p + (header >> 1);
}

std::uint32_t loadU32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint16_t loadU16(const unsigned char* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

RowBuffer::RowBuffer(QList<Column> columns) : m_columns(std::move(columns)) {
    for (const Column& c : m_columns)
        m_fixedSize.push_back(fixedSizeOf(c));
    m_bitmapBytes = int((m_columns.size() + 7) / 8);
    m_messageRowBytes = std::size_t(m_bitmapBytes);
    for (const Column& c : m_columns) {
        if (c.sqlType == SQL_BLOB) {
            m_messageRowBytes = 0;
            break;
        }
        const int kept = fixedSizeOf(c);
        m_messageRowBytes +=
            kept == Packed ? MaxPacked : std::size_t(c.length) + (c.sqlType == SQL_VARYING ? 3 : 0);
    }
}

namespace {

// Full-size blocks of results let go, kept for the next results: a list opened again (or the
// next large one) fills blocks whose pages are already there instead of waiting for the kernel
// to clear fresh ones at their first touch. The pool keeps at most PoolLimit bytes; the kernel
// may take a kept block's pages back when it needs memory (then they come back cleared).
constexpr std::size_t PoolLimit = 256u << 20;

class BlockPool {
public:
    unsigned char* take() {
        std::lock_guard lock(m_mutex);
        if (m_blocks.empty()) return nullptr;
        unsigned char* p = m_blocks.back();
        m_blocks.pop_back();
        return p;
    }
    // False when the pool is full: the caller unmaps the block.
    bool keep(unsigned char* p) {
        std::lock_guard lock(m_mutex);
        if ((m_blocks.size() + 1) * BlockSize > PoolLimit) return false;
        madvise(p, BlockSize, MADV_FREE);
        m_blocks.push_back(p);
        return true;
    }

private:
    std::mutex m_mutex;
    std::vector<unsigned char*> m_blocks;
};

BlockPool& pool() {
    static BlockPool* p = new BlockPool; // outlives every buffer, also those of static objects
    return *p;
}

} // namespace

void RowBuffer::BlockUnmap::operator()(unsigned char* p) const {
    if (!p) return;
    if (!mapped)
        delete[] p;
    else if (size != BlockSize || !pool().keep(p))
        munmap(p, size);
}

// A block of `size` bytes. From HugePage on (then a multiple of it) on a huge-page boundary, the
// kernel asked for huge pages: a million rows then fault in a hundred pages instead of fifty
// thousand.
RowBuffer::Block RowBuffer::mapBlock(std::size_t size) {
    if (size < HugePage) return Block(new unsigned char[size], BlockUnmap{size, false});
    if (size == BlockSize)
        if (unsigned char* kept = pool().take()) return Block(kept, BlockUnmap{size, true});
    const std::size_t span = size + HugePage;
    void* m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    auto* base = static_cast<unsigned char*>(m);
    const auto addr = reinterpret_cast<std::uintptr_t>(base);
    const std::size_t head = (HugePage - addr % HugePage) % HugePage;
    if (head > 0) munmap(base, head);
    const std::size_t tail = span - head - size;
    if (tail > 0) munmap(base + head + size, tail);
    madvise(base + head, size, MADV_HUGEPAGE);
    return Block(base + head, BlockUnmap{size, true});
}

RowBuffer::RowBuffer(RowBuffer&&) noexcept = default;
RowBuffer& RowBuffer::operator=(RowBuffer&&) noexcept = default;
RowBuffer::~RowBuffer() = default;

int RowBuffer::columnIndex(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

std::size_t RowBuffer::memoryBytes() const {
    std::size_t n = m_rows.capacity() * sizeof(RowRef);
    for (std::size_t s : m_blockSizes)
        n += s;
    return n;
}

void RowBuffer::beginRow() {
    m_row.assign(size_t(m_bitmapBytes), 0);
    m_nextColumn = 0;
}

void RowBuffer::addNull() {
    m_row[size_t(m_nextColumn / 8)] |= static_cast<unsigned char>(1u << (m_nextColumn % 8));
    ++m_nextColumn;
}

void RowBuffer::addMessageValue(const unsigned char* p) {
    const int size = m_fixedSize[size_t(m_nextColumn)];
    if (size == Packed) {
        unsigned char packed[MaxPacked];
        m_row.insert(m_row.end(), packed, packInt64(p, packed));
        ++m_nextColumn;
        return;
    }
    if (size == Varying) {
        std::vector<unsigned char> kept(std::size_t(3 + loadU16(p)));
        unsigned char* const begin = kept.data();
        unsigned char* const end = keepVarying(m_columns.at(m_nextColumn).charSet, p, begin);
        m_row.insert(m_row.end(), begin, end);
        ++m_nextColumn;
        return;
    }
    const std::size_t n = std::size_t(size);
    m_row.insert(m_row.end(), p, p + n);
    ++m_nextColumn;
}

void RowBuffer::addBlob(const QByteArray& data) {
    const auto len = static_cast<std::uint32_t>(data.size());
    const auto* lp = reinterpret_cast<const unsigned char*>(&len);
    m_row.insert(m_row.end(), lp, lp + sizeof len);
    const auto* d = reinterpret_cast<const unsigned char*>(data.constData());
    m_row.insert(m_row.end(), d, d + data.size());
    ++m_nextColumn;
}

unsigned char* RowBuffer::reserve(std::size_t n) {
    if (m_blocks.empty() || m_used + n > m_blockSizes.back()) {
        const std::size_t grown =
            m_blockSizes.empty() ? FirstBlock : std::min(BlockSize, m_blockSizes.back() * 2);
        const std::size_t size = n <= grown     ? grown
                                 : n < HugePage ? n
                                                : (n + HugePage - 1) / HugePage * HugePage;
        m_blocks.push_back(mapBlock(size));
        m_blockSizes.push_back(size);
        m_used = 0;
    }
    return m_blocks.back().get() + m_used;
}

void RowBuffer::endRow() {
    if (m_nextColumn != columnCount())
        throw Error(ErrorCategory::Usage,
                    QStringLiteral("A row of %1 values for %2 columns").arg(m_nextColumn).arg(columnCount()));
    const std::size_t n = m_row.size();
    unsigned char* to = reserve(n);
    std::memcpy(to, m_row.data(), n);
    m_rows.push_back(
        RowRef{static_cast<std::uint32_t>(m_blocks.size() - 1), static_cast<std::uint32_t>(m_used)});
    m_used += n;
}

void RowBuffer::appendMessage(const unsigned char* message, const unsigned* offsets,
                              const unsigned* nullOffsets) {
    if (m_messageRowBytes == 0)
        throw Error(ErrorCategory::Usage, QStringLiteral("A row with a blob comes by its values"));
    unsigned char* const start = reserve(m_messageRowBytes);
    std::memset(start, 0, size_t(m_bitmapBytes));
    unsigned char* to = start + m_bitmapBytes;
    const int n = columnCount();
    for (int c = 0; c < n; ++c) {
        std::int16_t isNull;
        std::memcpy(&isNull, message + nullOffsets[c], sizeof isNull);
        if (isNull != 0) {
            start[c / 8] |= static_cast<unsigned char>(1u << (c % 8));
            continue;
        }
        const unsigned char* from = message + offsets[c];
        const int fixed = m_fixedSize[size_t(c)];
        if (fixed == Packed) {
            to = packInt64(from, to);
            continue;
        }
        if (fixed == Varying) {
            to = keepVarying(m_columns.at(c).charSet, from, to);
            continue;
        }
        const std::size_t size = fixed >= 0 ? std::size_t(fixed) : std::size_t(2 + loadU16(from));
        std::memcpy(to, from, size);
        to += size;
    }
    m_rows.push_back(
        RowRef{static_cast<std::uint32_t>(m_blocks.size() - 1), static_cast<std::uint32_t>(m_used)});
    m_used += std::size_t(to - start);
}

const unsigned char* RowBuffer::rowStart(qsizetype row) const {
    const RowRef& r = m_rows[size_t(row)];
    return m_blocks[r.block].get() + r.offset;
}

bool RowBuffer::isNull(qsizetype row, int column) const {
    return (rowStart(row)[column / 8] >> (column % 8)) & 1u;
}

const unsigned char* RowBuffer::find(qsizetype row, int column) const {
    const unsigned char* start = rowStart(row);
    auto nullAt = [start](int c) { return (start[c / 8] >> (c % 8)) & 1u; };
    if (nullAt(column)) return nullptr;
    const unsigned char* p = start + m_bitmapBytes;
    for (int c = 0; c < column; ++c) {
        if (nullAt(c)) continue;
        const int size = m_fixedSize[size_t(c)];
        if (size >= 0)
            p += size;
        else if (size == Varying)
            p = skipVarying(p);
        else if (size == Packed)
            p = skipPacked(p);
        else
            p += 4 + loadU32(p);
    }
    return p;
}

Value RowBuffer::value(qsizetype row, int column) const {
    const unsigned char* p = find(row, column);
    if (!p) return {};
    const Column& c = m_columns.at(column);
    if (m_fixedSize[size_t(column)] == Packed) {
        const std::int64_t v = unpackInt64(p);
        unsigned char message[sizeof v];
        std::memcpy(message, &v, sizeof v);
        return detail::readMessageValue(c, message);
    }
    if (m_fixedSize[size_t(column)] == Varying) return keptVaryingValue(c, p);
    if (m_fixedSize[size_t(column)] == Blob) {
        const QByteArray data(reinterpret_cast<const char*>(p + 4), qsizetype(loadU32(p)));
        return c.subType == 1 ? detail::textValue(data) : Value(data);
    }
    return detail::readMessageValue(c, p);
}

} // namespace orv::fb
