/*
 * Records everything an export asks of its sheet. Cell contents go into the MemorySheet; each
 * layout call is spread by each() over every cell of its range and stored per cell; row, column
 * and page settings are kept by number. A later call on a cell overwrites an earlier one, except
 * setFont, which only adds.
 */
#include "reports/excel/MemoryExcelSheet.h"

#include <algorithm>

namespace orv::excelexport {

void MemoryExcelSheet::put(int row, int column, const QString& text) {
    // A text starting with "=" is stored as given through setText; every other text goes through
    // setInput.
    if (text.startsWith(QLatin1Char('=')))
        m_cells.setText(row, column, text);
    else
        m_cells.setInput(row, column, text);
}

void MemoryExcelSheet::putText(int row, int column, const QString& text) {
    m_cells.setText(row, column, text);
}

void MemoryExcelSheet::writeBlock(int row, int column, const QList<QVariantList>& lines) {
    m_cells.writeBlock(row, column, lines);
}

QString MemoryExcelSheet::valueText(int row, int column) const {
    const QVariant v = m_cells.value(row, column);
    // A number's text has its point turned into a comma, so "1.5" reads "1,5", the same form
    // cellText in GroupedExport gives.
    if (v.typeId() == QMetaType::Double)
        return m_cells.text(row, column).replace(QLatin1Char('.'), QLatin1Char(','));
    return m_cells.text(row, column);
}

void MemoryExcelSheet::merge(const CellRange& range) {
    // An identical range is kept only once; an overlapping but different range is still added.
    if (!m_merges.contains(range)) m_merges.append(range);
}

void MemoryExcelSheet::setNumberFormat(const CellRange& range, const QString& format) {
    each(range, [&](Key k) { m_cells.setNumberFormat(k.first, k.second, format); });
}

void MemoryExcelSheet::setFont(const CellRange& range, const FontSpec& font) {
    each(range, [&](Key k) {
        // Each member of `font` that tests true overwrites the cell's, and the rest keep what
        // earlier calls set: bold first and size 8 later leave the cell bold at size 8.
        FontSpec& f = m_fonts[k];
        if (font.name) f.name = font.name;
        if (font.size) f.size = font.size;
        if (font.bold) f.bold = font.bold;
        if (font.italic) f.italic = font.italic;
        if (font.underline) f.underline = font.underline;
        if (font.strikeout) f.strikeout = font.strikeout;
        if (font.color) f.color = font.color;
    });
}

void MemoryExcelSheet::setHorizontalAlignment(const CellRange& range, HorizontalAlignment alignment) {
    each(range, [&](Key k) { m_hAlign.insert(k, alignment); });
}

void MemoryExcelSheet::setVerticalAlignment(const CellRange& range, VerticalAlignment alignment) {
    each(range, [&](Key k) { m_vAlign.insert(k, alignment); });
}

void MemoryExcelSheet::setWrap(const CellRange& range, bool wrap) {
    each(range, [&](Key k) { m_wrap.insert(k, wrap); });
}

void MemoryExcelSheet::setRowHeight(int row, double points) {
    m_rowHeights.insert(row, points);
}
void MemoryExcelSheet::setColumnWidth(int column, double characters) {
    m_columnWidths.insert(column, characters);
}
void MemoryExcelSheet::setGrid(const CellRange& range) {
    m_grids.append(range);
}
void MemoryExcelSheet::setPageBreak(int row) {
    // A set, so a break requested twice for one row is kept once.
    m_pageBreaks.insert(row);
}
void MemoryExcelSheet::setComment(int row, int column, const QString& text) {
    m_comments.insert({row, column}, text);
}
void MemoryExcelSheet::setLandscape() {
    m_landscape = true;
}

std::optional<HorizontalAlignment> MemoryExcelSheet::horizontalAlignment(int row, int column) const {
    const auto it = m_hAlign.constFind({row, column});
    // nullopt tells a cell that was never aligned apart from any alignment value.
    if (it == m_hAlign.constEnd()) return std::nullopt;
    return *it;
}

std::optional<VerticalAlignment> MemoryExcelSheet::verticalAlignment(int row, int column) const {
    const auto it = m_vAlign.constFind({row, column});
    if (it == m_vAlign.constEnd()) return std::nullopt;
    return *it;
}

QList<int> MemoryExcelSheet::pageBreaks() const {
    QList<int> rows(m_pageBreaks.begin(), m_pageBreaks.end());
    // Sorted ascending, since the set keeps no order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace orv::excelexport
