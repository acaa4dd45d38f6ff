#include "platform/fb/RowBuffer.h"
#include "platform/fb/Error.h"
#include "platform/fb/detail/Internal.h"

#include <ibase.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace orv::fb {

namespace {

// Blocks grow from FirstBlock by doubling to BlockSize, so that the many small results of a
// window cost little; from HugePage on they are mapped on huge-page boundaries.
constexpr std::size_t FirstBlock = 16u << 10;
constexpr std::size_t BlockSize = 4u << 20;
constexpr std::size_t HugePage = 2u << 20;

int fixedSizeOf(const Column& c) {
    if (c.sqlType == SQL_VARYING) return -1;
    if (c.sqlType == SQL_BLOB) return -2;
    return c.length;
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
    for (const Column& c : m_columns) m_fixedSize.push_back(fixedSizeOf(c));
    m_bitmapBytes = int((m_columns.size() + 7) / 8);
    m_messageRowBytes = std::size_t(m_bitmapBytes);
    for (const Column& c : m_columns) {
        if (c.sqlType == SQL_BLOB) {
            m_messageRowBytes = 0;
            break;
        }
        m_messageRowBytes += std::size_t(c.length) + (c.sqlType == SQL_VARYING ? 2 : 0);
    }
}

void RowBuffer::BlockUnmap::operator()(unsigned char* p) const {
    if (!p) return;
    if (mapped) munmap(p, size);
    else delete[] p;
}

// A block of `size` bytes. From HugePage on (then a multiple of it) on a huge-page boundary, the
// kernel asked for huge pages: a million rows then fault in a hundred pages instead of fifty
// thousand.
RowBuffer::Block RowBuffer::mapBlock(std::size_t size) {
    if (size < HugePage) return Block(new unsigned char[size], BlockUnmap{size, false});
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
    for (std::size_t s : m_blockSizes) n += s;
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
    const std::size_t n = size >= 0 ? std::size_t(size) : std::size_t(2 + loadU16(p));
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
        const std::size_t grown = m_blockSizes.empty() ? FirstBlock : std::min(BlockSize, m_blockSizes.back() * 2);
        const std::size_t size = n <= grown ? grown : n < HugePage ? n : (n + HugePage - 1) / HugePage * HugePage;
        m_blocks.push_back(mapBlock(size));
        m_blockSizes.push_back(size);
        m_used = 0;
    }
    return m_blocks.back().get() + m_used;
}

void RowBuffer::endRow() {
    if (m_nextColumn != columnCount())
        throw Error(ErrorCategory::Usage, QStringLiteral("A row of %1 values for %2 columns").arg(m_nextColumn).arg(columnCount()));
    const std::size_t n = m_row.size();
    unsigned char* to = reserve(n);
    std::memcpy(to, m_row.data(), n);
    m_rows.push_back(RowRef{static_cast<std::uint32_t>(m_blocks.size() - 1), static_cast<std::uint32_t>(m_used)});
    m_used += n;
}

void RowBuffer::appendMessage(const unsigned char* message, const unsigned* offsets, const unsigned* nullOffsets) {
    if (m_messageRowBytes == 0) throw Error(ErrorCategory::Usage, QStringLiteral("A row with a blob comes by its values"));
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
        const std::size_t size = fixed >= 0 ? std::size_t(fixed) : std::size_t(2 + loadU16(from));
        std::memcpy(to, from, size);
        to += size;
    }
    m_rows.push_back(RowRef{static_cast<std::uint32_t>(m_blocks.size() - 1), static_cast<std::uint32_t>(m_used)});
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
        if (size >= 0) p += size;
        else if (size == -1) p += 2 + loadU16(p);
        else p += 4 + loadU32(p);
    }
    return p;
}

Value RowBuffer::value(qsizetype row, int column) const {
    const unsigned char* p = find(row, column);
    if (!p) return {};
    const Column& c = m_columns.at(column);
    if (m_fixedSize[size_t(column)] == -2) {
        const QByteArray data(reinterpret_cast<const char*>(p + 4), qsizetype(loadU32(p)));
        return c.subType == 1 ? detail::textValue(data) : Value(data);
    }
    return detail::readMessageValue(c, p);
}

} // namespace orv::fb
