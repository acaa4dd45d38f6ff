/*
 * Implements TextTable over a Writer table's UNO interfaces. Each method reaches the table through
 * d(), which also checks that the owning document is still open, and runs its office calls inside
 * unoCall with a message naming what failed. Cells are addressed by row and column from 0. Bulk
 * writing goes through setTexts, which works aside under OfficeWait in blocks of rows. Column
 * widths convert between the table's relative separators, in 1/100 mm, and points. The copy
 * methods carry width, cell format, alignment and borders over from a source table, which may
 * belong to another document.
 */
#include "platform/office/TextTable.h"

#include "platform/office/WriterInternal.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/HoriOrientation.hpp>
#include <com/sun/star/text/TableColumnSeparator.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>

#include <cmath>

namespace orv::office {

// Two checks are made: the table handle itself, and the shared document Impl, whose component
// TextDocument::close clears. A table of a closed document thus throws instead of calling into the
// office.
TextTable::Impl& TextTable::d() const {
    if (!m_impl || !m_impl->table.is()) throw OfficeError(QStringLiteral("Таблица не выбрана"));
    if (!m_impl->doc || !m_impl->doc->doc.is()) throw OfficeError(QStringLiteral("Документ не открыт"));
    return *m_impl;
}

QString TextTable::name() const {
    return unoCall(QStringLiteral("Не удалось прочитать таблицу"), [&] {
        return toQ(Reference<css::container::XNamed>(d().table, UNO_QUERY_THROW)->getName());
    });
}

int TextTable::rowCount() const {
    return unoCall(QStringLiteral("Не удалось прочитать таблицу"),
                   [&] { return int(d().table->getRows()->getCount()); });
}

int TextTable::columnCount() const {
    return unoCall(QStringLiteral("Не удалось прочитать таблицу"),
                   [&] { return int(d().table->getColumns()->getCount()); });
}

namespace {

Reference<css::text::XTextRange> cellRange(const TextTable::Impl& d, int row, int column) {
    Reference<css::table::XCellRange> range(d.table, UNO_QUERY_THROW);
    // getCellByPosition takes the column first, then the row; the cell is then used as a text
    // range for its string.
    return Reference<css::text::XTextRange>(range->getCellByPosition(column, row), UNO_QUERY_THROW);
}

} // namespace

QString TextTable::cellText(int row, int column) const {
    return unoCall(QStringLiteral("Не удалось прочитать ячейку таблицы (%1, %2)").arg(row).arg(column),
                   [&] { return toQ(cellRange(d(), row, column)->getString()); });
}

void TextTable::setCellText(int row, int column, const QString& text) {
    unoCall(QStringLiteral("Не удалось записать ячейку таблицы (%1, %2)").arg(row).arg(column),
            [&] { cellRange(d(), row, column)->setString(toOU(text)); });
}

// Writes lines as rows starting at (row, column). The width is the longest line, and shorter lines
// are padded with empty strings: lines of 2 and 3 items fill a 2 x 3 block, with the third cell of
// the first row cleared. Empty input, or only empty lines, writes nothing.
void TextTable::setTexts(int row, int column, const QList<QStringList>& lines) {
    if (lines.isEmpty()) return;
    int width = 0;
    for (const QStringList& line : lines)
        width = std::max(width, int(line.size()));
    if (width == 0) return;
    // A cell range keeps a mark on each of its cells while it lives, and the office moves every
    // such mark each time a cell's text changes: a range over many rows would cost the square
    // of its cells. The lines go a few rows per range.
    constexpr int kRowsPerRange = 16;
    // The message counts rows from 1: 40 lines written from row 0 read as rows 1-40.
    unoCall(QStringLiteral("Не удалось записать строки таблицы %1-%2").arg(row + 1).arg(row + lines.size()),
            [&] {
                Reference<css::table::XCellRange> table(d().table, UNO_QUERY_THROW);
                // The window paints meanwhile: a block of a large table takes the office a while.
                OfficeWait::runAside([&] {
                    // With 40 lines, blocks start at 0, 16 and 32 and hold 16, 16 and 8 rows.
                    for (int first = 0; first < lines.size(); first += kRowsPerRange) {
                        const int count = std::min(kRowsPerRange, int(lines.size()) - first);
                        // The block is an array of rows, each an array of cell values, which is
                        // the shape setDataArray expects for a range.
                        css::uno::Sequence<css::uno::Sequence<css::uno::Any>> data(count);
                        auto* out = data.getArray();
                        for (int i = 0; i < count; ++i) {
                            const QStringList& line = lines[first + i];
                            out[i].realloc(width);
                            auto* cells = out[i].getArray();
                            for (int j = 0; j < width; ++j)
                                cells[j] <<= toOU(j < line.size() ? line[j] : QString());
                        }
                        // The range spans exactly count rows and width columns. With column 1, row
                        // 0, width 3 and the first block of 16, that is columns 1-3, rows 0-15.
                        Reference<css::sheet::XCellRangeData> range(
                            table->getCellRangeByPosition(column, row + first, column + width - 1,
                                                          row + first + count - 1),
                            UNO_QUERY_THROW);
                        countOfficeCall();
                        range->setDataArray(data);
                    }
                });
            });
}

// The count rows are inserted starting at index.
void TextTable::insertRows(int index, int count) {
    unoCall(QStringLiteral("Не удалось вставить строку таблицы"),
            [&] { d().table->getRows()->insertByIndex(index, count); });
}

void TextTable::removeRows(int index, int count) {
    unoCall(QStringLiteral("Не удалось удалить строку таблицы"),
            [&] { d().table->getRows()->removeByIndex(index, count); });
}

void TextTable::appendRow() {
    unoCall(QStringLiteral("Не удалось добавить строку таблицы"), [&] {
        auto rows = d().table->getRows();
        // Inserting at the current count appends after the last row.
        rows->insertByIndex(rows->getCount(), 1);
    });
}

// The stored count matters only while RepeatHeadline is on, so 0 is reported when repeating is
// off.
int TextTable::headerRows() const {
    return unoCall(QStringLiteral("Не удалось прочитать таблицу"), [&] {
        Reference<css::beans::XPropertySet> props(d().table, UNO_QUERY_THROW);
        bool repeat = false;
        props->getPropertyValue(toOU(QStringLiteral("RepeatHeadline"))) >>= repeat;
        sal_Int32 count = 0;
        props->getPropertyValue(toOU(QStringLiteral("HeaderRowCount"))) >>= count;
        return repeat ? int(count) : 0;
    });
}

void TextTable::setHeaderRows(int count) {
    unoCall(QStringLiteral("Не удалось задать строки заголовка таблицы"), [&] {
        Reference<css::beans::XPropertySet> props(d().table, UNO_QUERY_THROW);
        // The count first takes effect once repeating is on.
        props->setPropertyValue(toOU(QStringLiteral("RepeatHeadline")), css::uno::Any(count > 0));
        // A count of 0 or less turns repeating off and leaves the stored count as it was.
        if (count > 0)
            props->setPropertyValue(toOU(QStringLiteral("HeaderRowCount")), css::uno::Any(sal_Int32(count)));
    });
}

// True when any row allows splitting. A row whose property cannot be extracted counts as allowed,
// and a table with no rows gives false.
bool TextTable::rowsSplitAllowed() const {
    return unoCall(QStringLiteral("Не удалось прочитать таблицу"), [&] {
        Reference<css::container::XIndexAccess> rows(d().table->getRows(), UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < rows->getCount(); ++i) {
            Reference<css::beans::XPropertySet> row(rows->getByIndex(i), UNO_QUERY_THROW);
            bool allowed = true;
            row->getPropertyValue(toOU(QStringLiteral("IsSplitAllowed"))) >>= allowed;
            if (allowed) return true;
        }
        return false;
    });
}

// Every row is set, so rowsSplitAllowed then reads back the same value.
void TextTable::setRowsSplitAllowed(bool allowed) {
    unoCall(QStringLiteral("Не удалось задать разрыв строк таблицы"), [&] {
        Reference<css::container::XIndexAccess> rows(d().table->getRows(), UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < rows->getCount(); ++i) {
            Reference<css::beans::XPropertySet> row(rows->getByIndex(i), UNO_QUERY_THROW);
            row->setPropertyValue(toOU(QStringLiteral("IsSplitAllowed")), css::uno::Any(allowed));
        }
    });
}

namespace {

using css::text::TableColumnSeparator;

// A point is 1/72 inch and an inch is 2540 hundredths of a millimetre: 2540 mm100 is 72 points,
// and 1000 mm100 is about 28.35 points.
double toPoints(double mm100) {
    return mm100 * 72.0 / 2540.0;
}
double toMm100(double points) {
    return points * 2540.0 / 72.0;
}

Reference<css::beans::XPropertySet> tableProps(const TextTable::Impl& d) {
    return Reference<css::beans::XPropertySet>(d.table, UNO_QUERY_THROW);
}

Reference<css::beans::XPropertySet> lastRowProps(const TextTable::Impl& d) {
    Reference<css::container::XIndexAccess> rows(d.table->getRows(), UNO_QUERY_THROW);
    return Reference<css::beans::XPropertySet>(rows->getByIndex(rows->getCount() - 1), UNO_QUERY_THROW);
}

// Column widths in 1/100 mm from the separators of the table (or, when cells are merged, of its
// last row) and the table's width.
QList<double> widthsMm100(const TextTable::Impl& d) {
    // Each separator marks a column's right edge as a position out of TableColumnRelativeSum, and
    // each gap is scaled by Width / sum. Width 17000, sum 10000 and separators at 3000 and 7000
    // give 5100, 6800 and 5100.
    auto props = tableProps(d);
    sal_Int32 width = 0;
    props->getPropertyValue(toOU(QStringLiteral("Width"))) >>= width;
    sal_Int16 sum = 0;
    props->getPropertyValue(toOU(QStringLiteral("TableColumnRelativeSum"))) >>= sum;
    css::uno::Sequence<TableColumnSeparator> seps;
    // When the table-level property does not extract, the last row's separators are used instead.
    if (!(props->getPropertyValue(toOU(QStringLiteral("TableColumnSeparators"))) >>= seps))
        lastRowProps(d)->getPropertyValue(toOU(QStringLiteral("TableColumnSeparators"))) >>= seps;
    // sum is the divisor below, so a missing or zero sum is reported instead of being divided by.
    if (sum <= 0) throw OfficeError(QStringLiteral("Не удалось прочитать ширину столбцов таблицы"));
    QList<double> out;
    sal_Int32 previous = 0;
    for (const TableColumnSeparator& sep : seps) {
        out << double(sep.Position - previous) * width / sum;
        previous = sep.Position;
    }
    out << double(sum - previous) * width / sum;
    return out;
}

Reference<css::beans::XPropertySet> cellProps(const TextTable::Impl& d, int row, int column) {
    Reference<css::table::XCellRange> range(d.table, UNO_QUERY_THROW);
    return Reference<css::beans::XPropertySet>(range->getCellByPosition(column, row), UNO_QUERY_THROW);
}

// The paragraphs of a cell's text, selected whole.
Reference<css::beans::XPropertySet> cellParagraphs(const TextTable::Impl& d, int row, int column) {
    Reference<css::table::XCellRange> range(d.table, UNO_QUERY_THROW);
    Reference<css::text::XText> text(range->getCellByPosition(column, row), UNO_QUERY_THROW);
    // A cursor from the start to the end of the cell's text covers all its paragraphs, so a
    // paragraph property set through it applies to each of them.
    Reference<css::text::XTextCursor> cursor = text->createTextCursor();
    cursor->gotoStart(false);
    cursor->gotoEnd(true);
    return Reference<css::beans::XPropertySet>(cursor, UNO_QUERY_THROW);
}

// Names of a cell's border lines and border distances, which copyCellFormat copies one by one.
const char* const kCellFormat[] = {"TopBorder",          "BottomBorder",       "LeftBorder",
                                   "RightBorder",        "TopBorderDistance",  "BottomBorderDistance",
                                   "LeftBorderDistance", "RightBorderDistance"};

} // namespace

QList<double> TextTable::columnWidths() const {
    return unoCall(QStringLiteral("Не удалось прочитать ширину столбцов таблицы"), [&] {
        QList<double> out;
        for (double w : widthsMm100(d()))
            out << toPoints(w);
        return out;
    });
}

// Rebuilds the whole layout from one changed width. The column gets the new width (at least 1
// mm100), the other columns keep their absolute widths, the table Width becomes the new total, and
// every separator is placed again. Widths 5100, 6800, 5100 with column 0 set to 8500 give a total
// of 20400; with sum 10000 the separators land at 4167 and 7500.
void TextTable::setColumnWidth(int column, double points) {
    unoCall(QStringLiteral("Не удалось задать ширину столбца %1 таблицы").arg(column + 1), [&] {
        QList<double> widths = widthsMm100(d());
        if (column < 0 || column >= widths.size())
            throw OfficeError(QStringLiteral("В таблице нет столбца %1").arg(column + 1));
        widths[column] = std::max(toMm100(points), 1.0);
        double total = 0;
        for (double w : widths)
            total += w;
        auto props = tableProps(d());
        // A table spanning the text area has no width of its own: it keeps its left edge.
        sal_Int16 orient = 0;
        props->getPropertyValue(toOU(QStringLiteral("HoriOrient"))) >>= orient;
        if (orient == css::text::HoriOrientation::FULL)
            props->setPropertyValue(toOU(QStringLiteral("HoriOrient")),
                                    css::uno::Any(sal_Int16(css::text::HoriOrientation::LEFT_AND_WIDTH)));
        props->setPropertyValue(toOU(QStringLiteral("Width")), css::uno::Any(sal_Int32(std::lround(total))));
        sal_Int16 sum = 0;
        // The relative sum is read after Width is written, and the separators are expressed
        // against it.
        props->getPropertyValue(toOU(QStringLiteral("TableColumnRelativeSum"))) >>= sum;
        css::uno::Sequence<TableColumnSeparator> seps(widths.size() - 1);
        double edge = 0;
        for (int i = 0; i + 1 < widths.size(); ++i) {
            edge += widths[i];
            seps.getArray()[i] = TableColumnSeparator(sal_Int16(std::lround(edge * sum / total)), true);
        }
        // Separators are written where widthsMm100 reads them: on the table when its property has
        // a value, else on its last row.
        if (props->getPropertyValue(toOU(QStringLiteral("TableColumnSeparators"))).hasValue())
            props->setPropertyValue(toOU(QStringLiteral("TableColumnSeparators")), css::uno::Any(seps));
        else
            lastRowProps(d())->setPropertyValue(toOU(QStringLiteral("TableColumnSeparators")),
                                                css::uno::Any(seps));
    });
}

// The table-level properties are copied first, then each column width in turn. Each setColumnWidth
// recomputes Width from the current widths, so after the last call the columns match the source.
// If the source has more columns, the first one this table lacks makes setColumnWidth throw.
void TextTable::copyTableWidth(const TextTable& source) {
    unoCall(QStringLiteral("Не удалось задать ширину таблицы"), [&] {
        auto from = tableProps(source.d());
        auto to = tableProps(d());
        for (const char* name : {"HoriOrient", "LeftMargin", "RightMargin", "Width"}) {
            const auto n = toOU(QString::fromLatin1(name));
            to->setPropertyValue(n, from->getPropertyValue(n));
        }
    });
    const QList<double> widths = source.columnWidths();
    for (int i = 0; i < widths.size(); ++i)
        setColumnWidth(i, widths[i]);
}

// ParaAdjust is read through the cell's paragraphs. The mapping is the reverse of paraAdjust
// below, and any other value reads as Left.
TextTable::Alignment TextTable::cellAlignment(int row, int column) const {
    return unoCall(QStringLiteral("Не удалось прочитать ячейку таблицы (%1, %2)").arg(row).arg(column), [&] {
        sal_Int16 adjust = 0;
        cellParagraphs(d(), row, column)->getPropertyValue(toOU(QStringLiteral("ParaAdjust"))) >>= adjust;
        switch (adjust) {
        case 1:
            return Alignment::Right;
        case 2:
            return Alignment::Justify;
        case 3:
            return Alignment::Center;
        default:
            return Alignment::Left;
        }
    });
}

namespace {

// The inverse of cellAlignment's mapping: Left gives 0.
sal_Int16 paraAdjust(TextTable::Alignment alignment) {
    switch (alignment) {
    case TextTable::Alignment::Right:
        return 1;
    case TextTable::Alignment::Justify:
        return 2;
    case TextTable::Alignment::Center:
        return 3;
    case TextTable::Alignment::Left:
        break;
    }
    return 0;
}

} // namespace

void TextTable::setCellAlignment(int row, int column, Alignment alignment) {
    unoCall(QStringLiteral("Не удалось записать ячейку таблицы (%1, %2)").arg(row).arg(column), [&] {
        cellParagraphs(d(), row, column)
            ->setPropertyValue(toOU(QStringLiteral("ParaAdjust")), css::uno::Any(paraAdjust(alignment)));
    });
}

// ParaAdjust is set on the cells from firstRow to the last row in one range call; firstRow 1 skips
// a single header row. A firstRow at or past the row count changes nothing.
void TextTable::setColumnAlignment(int column, Alignment alignment, int firstRow) {
    unoCall(QStringLiteral("Не удалось задать выравнивание столбца %1 таблицы").arg(column + 1), [&] {
        const int rows = int(d().table->getRows()->getCount());
        if (firstRow >= rows) return;
        Reference<css::table::XCellRange> range(d().table, UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> cells(
            range->getCellRangeByPosition(column, firstRow, column, rows - 1), UNO_QUERY_THROW);
        cells->setPropertyValue(toOU(QStringLiteral("ParaAdjust")), css::uno::Any(paraAdjust(alignment)));
    });
}

// Distances are returned as the office gives them, unconverted, and a value that fails to extract
// reads as 0.
TextTable::Padding TextTable::cellPadding(int row, int column) const {
    return unoCall(QStringLiteral("Не удалось прочитать ячейку таблицы (%1, %2)").arg(row).arg(column), [&] {
        auto props = cellProps(d(), row, column);
        auto read = [&](const char* name) {
            sal_Int32 v = 0;
            props->getPropertyValue(toOU(QString::fromLatin1(name))) >>= v;
            return int(v);
        };
        return Padding{read("TopBorderDistance"), read("BottomBorderDistance"), read("LeftBorderDistance"),
                       read("RightBorderDistance")};
    });
}

// Values go to the office unconverted, in the units cellPadding reads, so a padding that was read
// can be written back as it is.
void TextTable::setCellPadding(int row, int column, const Padding& padding) {
    unoCall(QStringLiteral("Не удалось записать ячейку таблицы (%1, %2)").arg(row).arg(column), [&] {
        auto props = cellProps(d(), row, column);
        const QPair<const char*, int> values[] = {{"TopBorderDistance", padding.top},
                                                  {"BottomBorderDistance", padding.bottom},
                                                  {"LeftBorderDistance", padding.left},
                                                  {"RightBorderDistance", padding.right}};
        for (const auto& [name, value] : values)
            props->setPropertyValue(toOU(QString::fromLatin1(name)), css::uno::Any(sal_Int32(value)));
    });
}

void TextTable::copyCellFormat(int row, int column, const TextTable& source, int sourceRow,
                               int sourceColumn) {
    // d() on each side checks its own table's document, so the source may lie in another open
    // document.
    unoCall(QStringLiteral("Не удалось записать ячейку таблицы (%1, %2)").arg(row).arg(column), [&] {
        auto from = cellProps(source.d(), sourceRow, sourceColumn);
        auto to = cellProps(d(), row, column);
        for (const char* name : kCellFormat) {
            const auto n = toOU(QString::fromLatin1(name));
            to->setPropertyValue(n, from->getPropertyValue(n));
        }
    });
    // Alignment is copied after the borders, read and written through the cells' paragraphs.
    setCellAlignment(row, column, source.cellAlignment(sourceRow, sourceColumn));
}

void TextTable::copyTableBorders(const TextTable& source) {
    unoCall(QStringLiteral("Не удалось задать рамку таблицы"), [&] {
        auto from = tableProps(source.d());
        auto to = tableProps(d());
        // Both properties are copied as whole values from the source table.
        for (const char* name : {"TableBorder2", "TableBorderDistances"}) {
            const auto n = toOU(QString::fromLatin1(name));
            to->setPropertyValue(n, from->getPropertyValue(n));
        }
    });
}

} // namespace orv::office
