#include "reports/order2636/Rep2636Excel.h"

#include "app/excel/ExcelFunc.h"
#include "platform/core/Decimal.h"
#include "platform/data/Dataset.h"
#include "platform/office/CellAddress.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>

namespace orv::order2636 {

using orv::office::CellRange;
using orv::office::Worksheet;

namespace {

// A heading and tail are copied over columns A..U; formats and widths over A..T.
constexpr int kCopyColumns = 21;
constexpr int kFormatColumns = 20;
constexpr int kSearchRows = 100;

QString cell(int column, int row) { return excelColumnLetter(column) + QString::number(row); }
QString range(int c1, int r1, int c2, int r2) { return cell(c1, r1) + QLatin1Char(':') + cell(c2, r2); }

bool rowHasValues(const Worksheet& d, int row) {
    const auto block = d.readBlock(row, 2, row, kCopyColumns);
    for (const auto& line : block)
        for (const QVariant& v : line)
            if (v.isValid() && !v.toString().isEmpty()) return true;
    return false;
}

class OverrideCursor {
public:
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

bool SharedExcelCells::setCellFormat(const QString& c, const QString& format) { return ExcelSetCellFormat(1, c, format); }
bool SharedExcelCells::setCell(const QString& c, const QVariant& value) { return ExcelSetCell(1, c, value); }

QString excelColumnLetter(int column) { return orv::office::columnLetters(column); }

QString fieldText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    if (v.metaType() == QMetaType::fromType<orv::Decimal>()) return v.value<orv::Decimal>().toPlainString(QLatin1Char(','));
    if (v.metaType().id() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    if (v.metaType().id() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    return v.toString();
}

void exportRows(ExcelCells& cells, const orv::data::Dataset& table, const QStringList& columns, bool titles,
                const std::function<bool()>& afterRow) {
    using orv::data::FieldType;
    QList<const orv::data::Field*> fields;
    for (const QString& name : columns) fields << &table.fieldByName(name);
    if (titles)
        for (int c = 0; c < fields.size(); ++c) cells.setCell(cell(c + 1, 1), fields.at(c)->displayLabel());
    for (int r = 0; r < table.recordCount(); ++r) {
        const auto record = table.record(r);
        for (int c = 0; c < fields.size(); ++c) {
            const auto* f = fields.at(c);
            const QVariant v = record.value(f->index());
            if (v.isNull()) continue;
            QString text = fieldText(v);
            const QString address = cell(c + 1, r + 2);
            if (f->type() == FieldType::Text || f->type() == FieldType::Memo) {
                cells.setCellFormat(address, QStringLiteral("@"));
            } else if (f->type() == FieldType::Decimal || f->type() == FieldType::Double) {
                text.replace(QLatin1Char(','), QLatin1Char('.'));
                if (f->name().compare(QLatin1String("TovNetto"), Qt::CaseInsensitive) != 0)
                    cells.setCellFormat(address, QStringLiteral("0.00"));
            }
            cells.setCell(address, text);
        }
        if (afterRow && !afterRow()) break;
    }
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
    if (!useTemplate || !QFileInfo::exists(templateFile)) {
        d.autoFitColumns(1, std::max(columnCount, kCopyColumns));
        return false;
    }
    OverrideCursor cursor;
    orv::office::Workbook tb = orv::office::Workbook::open(workbook.office(), templateFile, true, true);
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

    d.deleteRows(1);   // the column titles
    int m = kSearchRows + 1;
    for (int r = 1; r <= kSearchRows; ++r)
        if (t.text(r, 1) == QLatin1String("%ReportTable%")) {
            m = r;
            break;
        }
    if (m > 1) {
        d.insertRows(1, m - 1);
        d.copyFrom(t, CellRange::rows(1, m - 1, 1, kCopyColumns), 1, 1);
        for (int r = 1; r < m; ++r) {
            d.setRowHeight(r, t.rowHeight(r));
            if (r == 1)
                for (int c = 1; c <= kFormatColumns; ++c) d.setColumnWidth(c, t.columnWidth(c));
        }
    }

    const int first = m;
    int last = first;
    while (rowHasValues(d, last + 1)) ++last;

    for (int c = 1; c <= kFormatColumns; ++c) {
        if (t.text(m, c).isEmpty()) break;
        CopyCellFormat(d, t, range(c, first, c, last), cell(c, m));
    }

    int end = kSearchRows + 1;
    for (int r = m + 1; r <= kSearchRows; ++r)
        if (t.text(r, 1) == QLatin1String("%ReportEnd%")) {
            end = r;
            break;
        }
    if (end - 1 >= m + 1) {
        d.copyFrom(t, CellRange::rows(m + 1, end - 1, 1, kCopyColumns), last + 1, 1);
        for (int r = m + 1; r < end; ++r) d.setRowHeight(last + 1 + (r - m - 1), t.rowHeight(r));
    }

    const auto table = CellRange::rows(first, last, 1, columnCount);
    d.setWrap(table, true);
    SetRangeBorders(d, range(1, first, columnCount, last), last > first);
    return true;
}

} // namespace orv::order2636
