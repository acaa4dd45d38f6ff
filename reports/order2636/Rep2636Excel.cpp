/*
 * Writes a dataset to the first sheet of an Excel workbook and lays a template's heading and tail
 * around it. exportRows gathers a title line plus one line of texts and number formats per record,
 * and passes them in one setLines call. ExcelCells sets cells one by one; SharedExcelCells sets
 * formats over column ranges and writes blocks of values to the active workbook.
 * ApplyExcelTemplate then swaps the title row for the template heading, copies the marker row's
 * formats down the data, appends the tail and draws the table's borders.
 */
#include "reports/order2636/Rep2636Excel.h"

#include "app/excel/ExcelFunc.h"
#include "platform/core/Decimal.h"
#include "platform/data/Dataset.h"
#include "platform/office/CellAddress.h"
#include "platform/office/TypedInput.h"

#include <QCursor>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace orv::order2636 {

using orv::office::CellRange;
using orv::office::Worksheet;

namespace {

// A heading and tail are copied over columns A..U; formats and widths over A..T.
constexpr int kCopyColumns = 21;
// Column widths and the marker row's fonts and alignment are copied for A..T only.
constexpr int kFormatColumns = 20;
// Markers are looked for in the template's first 100 rows only; a marker that is not found counts
// as row 101.
constexpr int kSearchRows = 100;

// Builds an A1 address from a 1-based column and row; column 3, row 7 gives C7.
QString cell(int column, int row) {
    return excelColumnLetter(column) + QString::number(row);
}
QString range(int c1, int r1, int c2, int r2) {
    return cell(c1, r1) + QLatin1Char(':') + cell(c2, r2);
}

bool lineHasValues(const QVariantList& line) {
    for (const QVariant& v : line)
        if (v.isValid() && !v.toString().isEmpty()) return true;
    return false;
}

// The last row from `first` on that is followed by no row with a value in B..U: the rows
// below `first` are read a block at a time.
int lastFilledRow(const Worksheet& d, int first) {
    constexpr int kRowsPerRead = 1000;
    constexpr int kLastSheetRow = 1048576;
    // `last` moves on only over filled rows, so the first empty row read ends the search. With no
    // filled row below `first`, the result is `first`.
    int last = first;
    while (last < kLastSheetRow) {
        // Each read is clamped to the sheet's last row and fetches at most 1000 rows.
        const int bottom = std::min(last + kRowsPerRead, kLastSheetRow);
        const auto block = d.readBlock(last + 1, 2, bottom, kCopyColumns);
        for (const auto& line : block) {
            if (!lineHasValues(line)) return last;
            ++last;
        }
    }
    return last;
}

class OverrideCursor {
public:
    // The wait cursor is set only when a GUI application runs. The destructor restores it on every
    // way out of the scope.
    OverrideCursor() : m_on(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (m_on) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~OverrideCursor() {
        if (m_on) QGuiApplication::restoreOverrideCursor();
    }

private:
    bool m_on;
};

} // namespace

// Writes cell by cell from row `row`, column A on, each format before its value. A failing call
// makes the result false, but the remaining cells are still written.
bool ExcelCells::setLines(int row, const QList<QVariantList>& texts, const QList<QStringList>& formats) {
    bool ok = true;
    for (int r = 0; r < texts.size(); ++r)
        for (int c = 0; c < texts[r].size(); ++c) {
            const QString address = cell(c + 1, row + r);
            const QString format = r < formats.size() && c < formats[r].size() ? formats[r][c] : QString();
            // The call comes before `&& ok`, so it runs even after an earlier failure.
            if (!format.isEmpty()) ok = setCellFormat(address, format) && ok;
            if (texts[r][c].isValid()) ok = setCell(address, texts[r][c]) && ok;
        }
    return ok;
}

bool SharedExcelCells::setCellFormat(const QString& c, const QString& format) {
    return ExcelSetCellFormat(1, c, format);
}
bool SharedExcelCells::setCell(const QString& c, const QVariant& value) {
    return ExcelSetCell(1, c, value);
}

bool SharedExcelCells::setLines(int row, const QList<QVariantList>& texts,
                                const QList<QStringList>& formats) {
    if (texts.isEmpty()) return true;
    auto formatAt = [&](int r, int c) {
        return r < formats.size() && c < formats[r].size() ? formats[r][c] : QString();
    };
    // The widest line sets how many columns the format pass visits.
    int width = 0;
    for (const auto& line : texts)
        width = std::max(width, int(line.size()));
    try {
        Worksheet s = ExcelActiveWorkbook().sheet(1);
        // The formats first, so that the values are read as their cells' formats say. A format is
        // set once over a column's range from the first cell that takes it to the last: a cell
        // left empty (no value, no format) does not end the range, so the calls to the office do
        // not grow with the empty cells of a column.
        auto emptyAt = [&](int r, int c) {
            return (c >= texts[r].size() || !texts[r][c].isValid()) && formatAt(r, c).isEmpty();
        };
        for (int c = 0; c < width; ++c)
            for (int r = 0; r < texts.size();) {
                const QString format = formatAt(r, c);
                if (format.isEmpty()) {
                    ++r;
                    continue;
                }
                // The range grows over cells with the same format and over empty cells. It stops
                // at a cell with another format, or a value with no format. For example, formats
                // 0.00, empty, 0.00, @ in rows 0..3 give one range over rows 0..2, then @ for row
                // 3.
                int last = r;
                for (int k = r + 1; k < texts.size(); ++k) {
                    if (formatAt(k, c) == format)
                        last = k;
                    else if (!emptyAt(k, c))
                        break;
                }
                s.setNumberFormat(CellRange::rows(row + r, row + last, c + 1, c + 1), format);
                r = last + 1;
            }
        // The values as a typed text: a text cell keeps the text, any other cell takes a number or
        // a date as one.
        QList<QVariantList> values;
        values.reserve(texts.size());
        for (int r = 0; r < texts.size(); ++r) {
            QVariantList line;
            line.reserve(texts[r].size());
            for (int c = 0; c < texts[r].size(); ++c) {
                const QVariant& v = texts[r][c];
                if (!v.isValid())
                    line << QVariant();
                else if (formatAt(r, c) == QLatin1String("@"))
                    line << v.toString();
                else
                    line << orv::office::typedValue(v.toString());
            }
            values << line;
        }
        const int total = int(values.size());
        // Progress first reports 0 of the total, then the count written after each block of
        // kLinesPerWrite lines.
        if (progress) progress(0, total);
        for (int first = 0; first < total; first += kLinesPerWrite) {
            const int count = std::min(kLinesPerWrite, total - first);
            s.writeBlock(row + first, 1, values.mid(first, count));
            if (progress) progress(first + count, total);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString excelColumnLetter(int column) {
    return orv::office::columnLetters(column);
}

// Null values give an empty text. Decimals and doubles use a decimal comma, doubles with up to 15
// significant digits. Dates use dd.MM.yyyy.
QString fieldText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    if (v.metaType() == QMetaType::fromType<orv::Decimal>())
        return v.value<orv::Decimal>().toPlainString(QLatin1Char(','));
    if (v.metaType().id() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    if (v.metaType().id() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    return v.toString();
}

void exportRows(ExcelCells& cells, const orv::data::Dataset& table, const QStringList& columns, bool titles,
                const std::function<bool()>& afterRow) {
    using orv::data::FieldType;
    QList<const orv::data::Field*> fields;
    for (const QString& name : columns)
        fields << &table.fieldByName(name);
    // The lines are gathered and go to the sheet in one call for the whole table.
    QList<QVariantList> texts;
    QList<QStringList> formats;
    // Without titles the data starts at row 2, and row 1 is left as it is.
    int top = titles ? 1 : 2;
    auto flush = [&] {
        if (texts.isEmpty()) return;
        cells.setLines(top, texts, formats);
        top += int(texts.size());
        texts.clear();
        formats.clear();
    };
    if (titles) {
        QVariantList line;
        for (const auto* f : fields)
            line << f->displayLabel();
        texts << line;
        formats << QStringList();
    }
    for (int r = 0; r < table.recordCount(); ++r) {
        const auto record = table.record(r);
        QVariantList line;
        QStringList lineFormats;
        for (const auto* f : fields) {
            const QVariant v = record.value(f->index());
            QString format;
            if (v.isNull()) {
                line << QVariant();
                lineFormats << format;
                continue;
            }
            QString text = fieldText(v);
            // Text and memo fields get the text format @. Numeric fields are written with a
            // decimal point and, except TovNetto, the 0.00 format.
            if (f->type() == FieldType::Text || f->type() == FieldType::Memo) {
                format = QStringLiteral("@");
            } else if (f->type() == FieldType::Decimal || f->type() == FieldType::Double) {
                text.replace(QLatin1Char(','), QLatin1Char('.'));
                if (f->name().compare(QLatin1String("TovNetto"), Qt::CaseInsensitive) != 0)
                    format = QStringLiteral("0.00");
            }
            line << text;
            lineFormats << format;
        }
        texts << line;
        formats << lineFormats;
        // When afterRow returns false, the lines gathered so far, the current record's included,
        // are still written.
        const bool more = !afterRow || afterRow();
        if (!more) {
            flush();
            return;
        }
    }
    flush();
}

QString templatePath(const QString& programDir, const QString& templateName) {
    return QDir(programDir).filePath(QStringLiteral("TEMPLATE/") + templateName + QStringLiteral(".xlt"));
}

void CopyCellFormat(Worksheet& dest, const Worksheet& src, const QString& destRange, const QString& srcCell) {
    try {
        const auto to = orv::office::parseRange(destRange);
        const auto from = orv::office::parseCellAddress(srcCell);
        if (!to || !from) return;
        dest.setFont(*to, src.font(from->top, from->left));
        dest.setHorizontalAlignment(*to, src.horizontalAlignment(from->top, from->left));
        dest.setVerticalAlignment(*to, src.verticalAlignment(from->top, from->left));
    } catch (const std::exception&) {
        // A format the sheet does not take is passed over, cell by cell.
    }
}

void SetRangeBorders(Worksheet& sheet, const QString& address, bool insideHorizontal) {
    const auto r = orv::office::parseRange(address);
    if (!r) return;
    sheet.setBorders(*r, orv::office::BorderSpec{true, insideHorizontal, true});
}

bool ApplyExcelTemplate(const orv::office::Workbook& workbook, int columnCount, bool useTemplate,
                        const QString& templateFile) {
    Worksheet d = workbook.sheet(1);
    // Without a template, or when its file is missing, only the column widths are fitted, over at
    // least A..U, and the result is false.
    if (!useTemplate || !QFileInfo::exists(templateFile)) {
        d.autoFitColumns(1, std::max(columnCount, kCopyColumns));
        return false;
    }
    OverrideCursor cursor;
    orv::office::Workbook tb = orv::office::Workbook::open(workbook.office(), templateFile, true, true);
    // Closes the template workbook when the function is left, also on an exception, and ignores
    // errors from the close.
    struct Closer {
        orv::office::Workbook& wb;
        ~Closer() {
            try {
                wb.close();
            } catch (const std::exception&) {
            }
        }
    } closer{tb};
    Worksheet t = tb.sheet(1);

    d.deleteRows(1); // the column titles
    int m = kSearchRows + 1;
    for (int r = 1; r <= kSearchRows; ++r)
        if (t.text(r, 1) == QLatin1String("%ReportTable%")) {
            m = r;
            break;
        }
    // With the marker in row m, template rows 1..m-1 go above the data with their heights, and
    // column widths are copied once. For example, a marker in row 6 inserts five rows, so the data
    // starts at row 6.
    if (m > 1) {
        d.insertRows(1, m - 1);
        d.copyFrom(t, CellRange::rows(1, m - 1, 1, kCopyColumns), 1, 1);
        for (int r = 1; r < m; ++r) {
            d.setRowHeight(r, t.rowHeight(r));
            if (r == 1)
                for (int c = 1; c <= kFormatColumns; ++c)
                    d.setColumnWidth(c, t.columnWidth(c));
        }
    }

    const int first = m;
    // The data's end is found on the sheet itself: the last row before the first row empty in
    // B..U.
    const int last = lastFilledRow(d, first);

    for (int c = 1; c <= kFormatColumns; ++c) {
        // Formats are copied column by column from the marker row, up to its first empty cell.
        if (t.text(m, c).isEmpty()) break;
        CopyCellFormat(d, t, range(c, first, c, last), cell(c, m));
    }

    int end = kSearchRows + 1;
    for (int r = m + 1; r <= kSearchRows; ++r)
        if (t.text(r, 1) == QLatin1String("%ReportEnd%")) {
            end = r;
            break;
        }
    // The template rows after %ReportTable%, up to but not including %ReportEnd% (row 100 if it is
    // missing), are copied right below the data with their heights.
    if (end - 1 >= m + 1) {
        d.copyFrom(t, CellRange::rows(m + 1, end - 1, 1, kCopyColumns), last + 1, 1);
        for (int r = m + 1; r < end; ++r)
            d.setRowHeight(last + 1 + (r - m - 1), t.rowHeight(r));
    }

    const auto table = CellRange::rows(first, last, 1, columnCount);
    d.setWrap(table, true);
    // Inner horizontal borders are drawn only when the table has more than one row.
    SetRangeBorders(d, range(1, first, columnCount, last), last > first);
    return true;
}

} // namespace orv::order2636
