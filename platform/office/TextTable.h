#pragma once
// A table of a Writer document. Rows and columns count from 0, as the office counts them.
// A default-made TextTable is empty: every call on it raises OfficeError.

#include <QList>
#include <QString>
#include <memory>

namespace orv::office {

class TextTable {
public:
    TextTable() = default;
    bool isNull() const { return !m_impl; }

    QString name() const;
    int rowCount() const;
    int columnCount() const;
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);
    // Writes the texts of a block of rows in one request to the office: line i into row
    // row + i, its texts from column on (a short line leaves the rest of its cells empty). The
    // rows must be there.
    void setTexts(int row, int column, const QList<QStringList>& lines);
    // count new rows before row index (index == rowCount() appends).
    void insertRows(int index, int count = 1);
    void removeRows(int index, int count = 1);
    void appendRow();

    // Header rows that repeat at the top of every page the table runs onto (0: none).
    int headerRows() const;
    void setHeaderRows(int count);
    // Whether the table's rows may break across pages: set on every row; read as true when
    // any row may break.
    bool rowsSplitAllowed() const;
    void setRowsSplitAllowed(bool allowed);

    // Column widths in points, left to right. In a table with merged cells they are the
    // columns of its last row.
    QList<double> columnWidths() const;
    // One column's width in points: the other columns keep theirs, so the table grows or
    // shrinks by the difference (a table spanning the text area then keeps its left edge).
    void setColumnWidth(int column, double points);

    // Takes over `source`'s width, horizontal placement and column positions (a table with
    // the same columns).
    void copyTableWidth(const TextTable& source);

    // Paragraph alignment of a cell's text.
    enum class Alignment { Left, Right, Justify, Center };
    Alignment cellAlignment(int row, int column) const;
    void setCellAlignment(int row, int column, Alignment alignment);
    // The alignment of every cell of rows firstRow.. of a column.
    void setColumnAlignment(int column, Alignment alignment, int firstRow = 0);
    // The distances between a cell's borders and its text, in 1/100 mm.
    struct Padding {
        int top = 0, bottom = 0, left = 0, right = 0;
        bool operator==(const Padding&) const = default;
    };
    Padding cellPadding(int row, int column) const;
    void setCellPadding(int row, int column, const Padding& padding);
    // Takes over the alignment, the four paddings and the four border lines of `source`'s cell
    // (sourceRow, sourceColumn) into cell (row, column).
    void copyCellFormat(int row, int column, const TextTable& source, int sourceRow, int sourceColumn);
    // Takes over `source`'s outer and inner border lines and the table's distances to its text.
    void copyTableBorders(const TextTable& source);

    struct Impl;

private:
    friend class TextDocument;
    explicit TextTable(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}
    Impl& d() const;
    std::shared_ptr<Impl> m_impl;
};

} // namespace orv::office
