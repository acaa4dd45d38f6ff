/*
 * Implements ExcelSheet over plain containers so an export can run against it, and exposes
 * read-back accessors for each kind of call it records. Contents sit in m_cells. Fonts,
 * alignments, wrap and comments live in hashes keyed by the (row, column) pair. Merges and grids
 * are lists in call order. Row heights, column widths and page breaks are keyed by number.
 */
#pragma once
// The export sheet in memory: contents in an office::MemorySheet, the layout recorded per cell,
// so tests read back what an export did to each cell without an office.

#include "reports/excel/ExcelSheet.h"

#include "platform/office/MemorySheet.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>

namespace orv::excelexport {

class MemoryExcelSheet : public ExcelSheet {
public:
    void put(int row, int column, const QString& text) override;
    void putText(int row, int column, const QString& text) override;
    void writeBlock(int row, int column, const QList<QVariantList>& lines) override;
    QString valueText(int row, int column) const override;
    void merge(const CellRange& range) override;
    void setNumberFormat(const CellRange& range, const QString& format) override;
    void setFont(const CellRange& range, const FontSpec& font) override;
    void setHorizontalAlignment(const CellRange& range, HorizontalAlignment alignment) override;
    void setVerticalAlignment(const CellRange& range, VerticalAlignment alignment) override;
    void setWrap(const CellRange& range, bool wrap) override;
    void setRowHeight(int row, double points) override;
    void setColumnWidth(int column, double characters) override;
    void setGrid(const CellRange& range) override;
    void setPageBreak(int row) override;
    void setComment(int row, int column, const QString& text) override;
    void setLandscape() override;

    // What was done, for reading back.
    const office::MemorySheet& cells() const { return m_cells; }
    QString text(int row, int column) const { return m_cells.text(row, column); }
    QVariant value(int row, int column) const { return m_cells.value(row, column); }
    QString numberFormat(int row, int column) const { return m_cells.numberFormat(row, column); }
    // A cell never given a font yields a default FontSpec; wrap, rowHeight and columnWidth
    // likewise give false or 0 when never set.
    FontSpec font(int row, int column) const { return m_fonts.value({row, column}); }
    std::optional<HorizontalAlignment> horizontalAlignment(int row, int column) const;
    std::optional<VerticalAlignment> verticalAlignment(int row, int column) const;
    bool wrap(int row, int column) const { return m_wrap.value({row, column}); }
    const QList<CellRange>& merges() const { return m_merges; }
    // Only an exactly equal range counts; a range lying inside a merged one does not.
    bool isMerged(const CellRange& range) const { return m_merges.contains(range); }
    double rowHeight(int row) const { return m_rowHeights.value(row); }
    double columnWidth(int column) const { return m_columnWidths.value(column); }
    // Every setGrid call stays, duplicates included, in call order.
    const QList<CellRange>& grids() const { return m_grids; }
    QList<int> pageBreaks() const;
    QString comment(int row, int column) const { return m_comments.value({row, column}); }
    bool landscape() const { return m_landscape; }
    int usedRowCount() const { return m_cells.usedRowCount(); }

private:
    using Key = QPair<int, int>;
    // Bounds are inclusive on both ends; a range whose top is greater than its bottom, or whose
    // left is greater than its right, visits no cell.
    template <typename F> static void each(const CellRange& range, F&& f) {
        for (int r = range.top; r <= range.bottom; ++r)
            for (int c = range.left; c <= range.right; ++c)
                f(Key{r, c});
    }

    office::MemorySheet m_cells;
    QHash<Key, FontSpec> m_fonts;
    QHash<Key, HorizontalAlignment> m_hAlign;
    QHash<Key, VerticalAlignment> m_vAlign;
    QHash<Key, bool> m_wrap;
    // setComment replaces a cell's earlier comment; comment() gives an empty text for a cell
    // without one.
    QHash<Key, QString> m_comments;
    QList<CellRange> m_merges;
    QList<CellRange> m_grids;
    QHash<int, double> m_rowHeights;
    QHash<int, double> m_columnWidths;
    QSet<int> m_pageBreaks;
    bool m_landscape = false;
};

} // namespace orv::excelexport
