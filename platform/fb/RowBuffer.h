#pragma once
// The rows of a select kept compact: each row is one run of bytes in large blocks (a null bitmap,
// then every non-null value as the database sent it: numbers and dates in their binary form,
// 64-bit integers (money) packed into as few bytes as their value needs, texts as length and
// UTF-8 bytes, blobs read whole) and a value is decoded when it is read.
// A row of 25 columns takes about what its values take on the wire, instead of a Value (and a
// QVariant later) per cell. Filled by Statement::fetchInto; read-only afterwards.

#include "platform/fb/ResultSet.h"

#include <QList>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orv::fb {

class RowBuffer {
public:
    explicit RowBuffer(QList<Column> columns = {});
    RowBuffer(RowBuffer&&) noexcept;
    RowBuffer& operator=(RowBuffer&&) noexcept;
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;
    ~RowBuffer();

    const QList<Column>& columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    // Index of the column with this name (case-insensitive); -1 when absent.
    int columnIndex(const QString& name) const;
    qsizetype rowCount() const { return qsizetype(m_rows.size()); }

    // The value as Statement::execute would have given it. Row and column must be in range.
    Value value(qsizetype row, int column) const;
    QVariant variant(qsizetype row, int column) const { return value(row, column).toVariant(); }
    bool isNull(qsizetype row, int column) const;

    // Bytes held by the rows (blocks and row index).
    std::size_t memoryBytes() const;

    // ---- filling (Statement) ----
    // Whether rows can come whole from their output message (no blob column).
    bool takesMessages() const { return m_messageRowBytes > 0; }
    // A row straight from the output message: each column's value at offsets[i], its null flag
    // (a 2-byte integer, nonzero for null) at nullOffsets[i].
    void appendMessage(const unsigned char* message, const unsigned* offsets, const unsigned* nullOffsets);
    // Otherwise a row is begun, given one call per column in column order, and ended.
    void beginRow();
    void addNull();
    // A value in the message form of its column: fixed-size columns their length, VARCHAR its
    // 2-byte length and the bytes.
    void addMessageValue(const unsigned char* p);
    // A blob's content.
    void addBlob(const QByteArray& data);
    void endRow();

private:
    // A small block from the allocator, or a large one mapped from the kernel (unmapped when
    // freed, not kept by the allocator).
    struct BlockUnmap {
        std::size_t size = 0;
        bool mapped = false;
        void operator()(unsigned char* p) const;
    };
    using Block = std::unique_ptr<unsigned char[], BlockUnmap>;
    struct RowRef {
        std::uint32_t block;
        std::uint32_t offset;
    };
    static Block mapBlock(std::size_t size);
    // Room for n more bytes in the last block (a new block when it has not).
    unsigned char* reserve(std::size_t n);
    const unsigned char* rowStart(qsizetype row) const;
    // The start of the column's value in the row; nullptr when it is null.
    const unsigned char* find(qsizetype row, int column) const;

    QList<Column> m_columns;
    std::vector<int> m_fixedSize; // bytes of a fixed-size value; -1 VARCHAR, -2 blob, -3 packed integer
    int m_bitmapBytes = 0;
    std::size_t m_messageRowBytes = 0; // the most a row from a message takes; 0 with a blob column
    std::vector<Block> m_blocks;
    std::vector<std::size_t> m_blockSizes;
    std::size_t m_used = 0; // bytes used in the last block
    std::vector<RowRef> m_rows;
    std::vector<unsigned char> m_row; // the row being filled
    int m_nextColumn = 0;
};

} // namespace orv::fb
