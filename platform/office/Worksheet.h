#pragma once
// One sheet of a Calc workbook: cells (the CellSheet interface) and their layout.
// Rows and columns count from 1; ranges are CellRange or A1 texts ("A1:Q5").
// Sizes are in Excel's units: row heights in points, column widths in characters of the
// standard font.

#include "platform/office/CellAddress.h"
#include "platform/office/CellSheet.h"

#include <QColor>
#include <QString>
#include <memory>
#include <optional>

namespace orv::office {

enum class HorizontalAlignment { General, Left, Center, Right, Justify };
enum class VerticalAlignment { Standard, Top, Center, Bottom, Justify };

struct FontSpec {
    std::optional<QString> name;
    std::optional<double> size; // points
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> strikeout;
    std::optional<QColor> color;
};

// Which lines a range gets: its outline, the lines between its rows, between its columns.
struct BorderSpec {
    bool outline = true;
    bool insideHorizontal = true;
    bool insideVertical = true;
};

// The four edges of one cell: true where a line is drawn.
struct CellBorders {
    bool top = false;
    bool bottom = false;
    bool left = false;
    bool right = false;
    bool operator==(const CellBorders&) const = default;
};

class Workbook;

class Worksheet : public CellSheet {
public:
    Worksheet() = default;
    bool isNull() const { return !m_impl; }
    QString name() const;

    // CellSheet
    QVariant value(int row, int column) const override;
    QString text(int row, int column) const override;
    void setValue(int row, int column, const QVariant& value) override;
    void setText(int row, int column, const QString& text) override;
    void setInput(int row, int column, const QString& input) override;
    QString formula(int row, int column) const override;
    void writeBlock(int row, int column, const QList<QVariantList>& rows) override;
    QList<QVariantList> readBlock(int top, int left, int bottom, int right) const override;

    // The same by A1 address.
    QVariant value(const QString& cell) const;
    void setInput(const QString& cell, const QString& input);

    void merge(const CellRange& range, bool merged = true);
    bool isMerged(int row, int column) const;
    // Excel's format codes: "@" text, "0.00", "General", "DD.MM.YYYY".
    void setNumberFormat(const CellRange& range, const QString& format);
    QString numberFormat(int row, int column) const;
    void setHorizontalAlignment(const CellRange& range, HorizontalAlignment alignment);
    HorizontalAlignment horizontalAlignment(int row, int column) const;
    void setVerticalAlignment(const CellRange& range, VerticalAlignment alignment);
    VerticalAlignment verticalAlignment(int row, int column) const;
    void setWrap(const CellRange& range, bool wrap);
    bool wrap(int row, int column) const;
    // Only the members of `font` that are set change.
    void setFont(const CellRange& range, const FontSpec& font);
    FontSpec font(int row, int column) const;
    // Thin continuous lines.
    void setBorders(const CellRange& range, const BorderSpec& borders = {});
    CellBorders borders(int row, int column) const;

    void setRowHeight(int row, double points);
    double rowHeight(int row) const;
    void setColumnWidth(int column, double characters);
    double columnWidth(int column) const;
    void autoFitColumns(int firstColumn, int lastColumn);

    void insertRows(int row, int count = 1);
    void deleteRows(int row, int count = 1);
    // Copies a block of cells with their contents, formats and merges so that its top left
    // corner lands on (row, column) of this sheet; the source may be a sheet of another
    // workbook. Row heights of the copied rows follow.
    void copyFrom(const Worksheet& source, const CellRange& range, int row, int column);

    // A manual page break above the row.
    void setPageBreak(int row, bool on = true);
    bool hasPageBreak(int row) const;
    // Orientation belongs to the sheet's page style, which the sheets of a new workbook share.
    void setLandscape(bool landscape);
    bool isLandscape() const;

    void setComment(int row, int column, const QString& text);
    // Empty when the cell has no comment.
    QString comment(int row, int column) const;

    struct Impl;

private:
    friend class Workbook;
    explicit Worksheet(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}
    Impl& d() const;
    std::shared_ptr<Impl> m_impl;
};

} // namespace orv::office
