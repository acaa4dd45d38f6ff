/*
 * Reads and writes the cells, formats, rows, columns and page setup of one Calc sheet through UNO.
 * A Worksheet holds the sheet together with a shared pointer to its book's Impl, and d() checks
 * that book is still open before any call. Public methods take row and column numbers from 1 and
 * run inside unoCall. The helpers below check addresses, convert them to the office's 0-based
 * positions, and call countOfficeCall around office calls. Dates travel as serial numbers counted
 * from the document's NullDate. On reading, the cell's number format type decides whether a number
 * comes back as a number, a QDate or a QDateTime.
 */
#include "platform/office/Worksheet.h"

#include "platform/office/CalcInternal.h"
#include "platform/office/TypedInput.h"

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontUnderline.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XSheetAnnotation.hpp>
#include <com/sun/star/sheet/XSheetAnnotationAnchor.hpp>
#include <com/sun/star/sheet/XSheetAnnotations.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XSpreadsheets2.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/TableBorder2.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XSimpleText.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/Date.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <optional>

namespace orv::office {

namespace {

constexpr double kHundredthMmPerPoint = 2540.0 / 72.0;
// Pixels are taken at 96 per inch, which makes one pixel about 26.46 hundredths of a millimetre.
constexpr double kHundredthMmPerPixel = 2540.0 / 96.0;

// The same fixed locale is used both for looking up format codes and for adding them. A code is
// therefore found again under the key it was added with, whatever the user's locale.
const css::lang::Locale& formatLocale() {
    static const css::lang::Locale locale(toOU(QStringLiteral("en")), toOU(QStringLiteral("US")),
                                          rtl::OUString());
    return locale;
}

// Bool is not listed, so a bool written through setCellValue or blockAny goes the text route, as
// its toString form.
bool isNumeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Rows must lie in 1..1048576 and columns in 1..16384; anything outside throws before any office
// call is made.
void checkCell(int row, int column) {
    if (row < 1 || column < 1 || row > 1048576 || column > 16384)
        throw OfficeError(
            QStringLiteral("Неверный адрес ячейки: строка %1, столбец %2").arg(row).arg(column));
}

// Both corners are checked, and then their order. A range given bottom-up or right-to-left is
// refused rather than turned around.
void checkRange(const CellRange& r) {
    checkCell(r.top, r.left);
    checkCell(r.bottom, r.right);
    if (r.bottom < r.top || r.right < r.left)
        throw OfficeError(QStringLiteral("Неверный диапазон %1").arg(rangeName(r)));
}

} // namespace

// Checks the book's document, not just the sheet, so every sheet taken from a book fails once that
// book is closed.
Worksheet::Impl& Worksheet::d() const {
    if (!m_impl || !m_impl->book || !m_impl->book->doc.is())
        throw OfficeError(QStringLiteral("Книга закрыта"));
    return *m_impl;
}

// Helpers working on the sheet's UNO objects.
namespace {

Reference<css::table::XCell> cellAt(const Worksheet::Impl& d, int row, int column) {
    checkCell(row, column);
    countOfficeCall();
    // getCellByPosition takes the column first and counts from 0, so (row 2, column 3) becomes
    // position (2, 1).
    return d.sheet->getCellByPosition(column - 1, row - 1);
}

Reference<css::table::XCellRange> rangeAt(const Worksheet::Impl& d, const CellRange& r) {
    checkRange(r);
    countOfficeCall();
    return d.sheet->getCellRangeByPosition(r.left - 1, r.top - 1, r.right - 1, r.bottom - 1);
}

Reference<css::beans::XPropertySet> props(const Reference<css::uno::XInterface>& x) {
    return Reference<css::beans::XPropertySet>(x, UNO_QUERY_THROW);
}

Reference<css::util::XNumberFormats> numberFormats(const Worksheet::Impl& d) {
    Reference<css::util::XNumberFormatsSupplier> supplier(d.book->doc, UNO_QUERY_THROW);
    countOfficeCall();
    return supplier->getNumberFormats();
}

// The format's Type is a set of flags (DATE, TIME, TEXT, ...), and callers test single bits of it.
sal_Int16 formatType(const Worksheet::Impl& d, sal_Int32 key) {
    auto fmt = numberFormats(d)->getByKey(key);
    countOfficeCall();
    countOfficeCall();
    return fmt->getPropertyValue(toOU(QStringLiteral("Type"))).get<sal_Int16>();
}

sal_Int32 cellFormatKey(const Reference<css::table::XCell>& cell) {
    countOfficeCall();
    return props(cell)->getPropertyValue(toOU(QStringLiteral("NumberFormat"))).get<sal_Int32>();
}

// The day that serial number 0 stands for in this document. It is read from the document each time
// rather than assumed, because a document can set its own.
QDate nullDate(const Worksheet::Impl& d) {
    css::util::Date nd;
    countOfficeCall();
    props(d.book->doc)->getPropertyValue(toOU(QStringLiteral("NullDate"))) >>= nd;
    return QDate(nd.Year, nd.Month, nd.Day);
}

// A cell's number becomes a date only when its format has the DATE flag. The whole part counts
// days from the null date and the fraction is the time of day. For example, 45000.5 gives the date
// 45000 days after the null date at 12:00. A whole number under a date-only format comes back as a
// QDate; anything else comes back as a QDateTime.
QVariant numberValue(const Worksheet::Impl& d, const Reference<css::table::XCell>& cell, double v) {
    const sal_Int16 type = formatType(d, cellFormatKey(cell));
    if (type & css::util::NumberFormat::DATE) {
        const QDate base = nullDate(d);
        const double days = std::floor(v);
        const QDate date = base.addDays(qint64(days));
        const double fraction = v - days;
        if (!(type & css::util::NumberFormat::TIME) && fraction == 0) return date;
        return QDateTime(date, QTime(0, 0).addMSecs(int(std::llround(fraction * 86400000.0))));
    }
    return v;
}

// The inverse of numberValue: days from the null date, plus the time as a fraction of 86400000 ms.
// For example, 06:00 adds 0.25. A QDate adds no fraction.
double dateSerial(const Worksheet::Impl& d, const QVariant& v) {
    const QDate base = nullDate(d);
    if (v.typeId() == QMetaType::QDate) return double(base.daysTo(v.toDate()));
    const QDateTime dt = v.toDateTime();
    return double(base.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// An empty cell gives an invalid QVariant. A formula gives its result: nothing when it ended in an
// error, a number (or date) when the result is a value, and its text otherwise.
QVariant cellValue(const Worksheet::Impl& d, const Reference<css::table::XCell>& cell) {
    switch (cell->getType()) {
    case css::table::CellContentType_EMPTY:
        return {};
    case css::table::CellContentType_VALUE:
        return numberValue(d, cell, cell->getValue());
    case css::table::CellContentType_TEXT:
        return toQ(Reference<css::text::XTextRange>(cell, UNO_QUERY_THROW)->getString());
    case css::table::CellContentType_FORMULA: {
        if (cell->getError() != 0) return {};
        const sal_Int32 resultType =
            props(cell)->getPropertyValue(toOU(QStringLiteral("FormulaResultType2"))).get<sal_Int32>();
        if (resultType == 1) return numberValue(d, cell, cell->getValue()); // FormulaResult::VALUE
        return toQ(Reference<css::text::XTextRange>(cell, UNO_QUERY_THROW)->getString());
    }
    default:
        return {};
    }
}

// queryKey gives a negative key when the code is unknown; only then is the code added. Repeated
// use of one code therefore reuses a single entry of the document's format table.
sal_Int32 formatKey(const Worksheet::Impl& d, const QString& format) {
    auto formats = numberFormats(d);
    const rtl::OUString code = toOU(format);
    countOfficeCall();
    sal_Int32 key = formats->queryKey(code, formatLocale(), false);
    if (key < 0) {
        countOfficeCall();
        key = formats->addNew(code, formatLocale());
    }
    return key;
}

bool isTextFormat(const Worksheet::Impl& d, const Reference<css::table::XCell>& cell) {
    return formatType(d, cellFormatKey(cell)) & css::util::NumberFormat::TEXT;
}

// Empty and null values clear the cell. Numbers are written as values, dates as serial numbers,
// and everything else as text through toString.
void setCellValue(const Worksheet::Impl& d, const Reference<css::table::XCell>& cell, const QVariant& value) {
    countOfficeCall();
    if (!value.isValid() || value.isNull()) {
        cell->setFormula(rtl::OUString());
    } else if (isNumeric(value)) {
        cell->setValue(value.toDouble());
    } else if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
        cell->setValue(dateSerial(d, value));
        // A cell that already has a date format keeps it, so a custom date layout is not
        // overwritten. Otherwise a date gets DD.MM.YYYY and a date-time gets DD.MM.YYYY HH:MM:SS.
        if (!(formatType(d, cellFormatKey(cell)) & css::util::NumberFormat::DATE)) {
            const QString fmt = value.typeId() == QMetaType::QDate ? QStringLiteral("DD.MM.YYYY")
                                                                   : QStringLiteral("DD.MM.YYYY HH:MM:SS");
            props(cell)->setPropertyValue(toOU(QStringLiteral("NumberFormat")),
                                          css::uno::Any(formatKey(d, fmt)));
        }
    } else {
        const QString s = value.toString();
        // An empty string clears the cell rather than leaving an empty text in it.
        if (s.isEmpty())
            cell->setFormula(rtl::OUString());
        else
            Reference<css::text::XTextRange>(cell, UNO_QUERY_THROW)->setString(toOU(s));
    }
}

bool isDateValue(const QVariant& v) {
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// The same conversion as setCellValue, but for setDataArray and with no formats touched. The null
// date is passed in so the document is asked for it only once per block. A null value becomes an
// empty string.
css::uno::Any blockAny(const QVariant& v, const QDate& nullDay) {
    if (!v.isValid() || v.isNull()) return css::uno::Any(rtl::OUString());
    if (isNumeric(v)) return css::uno::Any(v.toDouble());
    if (v.typeId() == QMetaType::QDate) return css::uno::Any(double(nullDay.daysTo(v.toDate())));
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return css::uno::Any(double(nullDay.daysTo(dt.date())) +
                             dt.time().msecsSinceStartOfDay() / 86400000.0);
    }
    return css::uno::Any(toOU(v.toString()));
}

void setProperty(const Reference<css::uno::XInterface>& x, const char* name, const css::uno::Any& value) {
    countOfficeCall();
    props(x)->setPropertyValue(rtl::OUString::createFromAscii(name), value);
}

css::uno::Any getProperty(const Reference<css::uno::XInterface>& x, const char* name) {
    countOfficeCall();
    return props(x)->getPropertyValue(rtl::OUString::createFromAscii(name));
}

css::table::BorderLine2 thinLine() {
    css::table::BorderLine2 line;
    line.Color = 0;
    line.InnerLineWidth = 0;
    line.OuterLineWidth = 26;
    line.LineDistance = 0;
    line.LineStyle = css::table::BorderLineStyle::SOLID;
    line.LineWidth = 26;
    return line;
}

// A line counts only when the Any holds a BorderLine2 whose style is not NONE and whose width is
// above zero.
bool hasLine(const css::uno::Any& a) {
    css::table::BorderLine2 line;
    if (!(a >>= line)) return false;
    return line.LineStyle != css::table::BorderLineStyle::NONE &&
           (line.OuterLineWidth > 0 || line.InnerLineWidth > 0);
}

// Page setup belongs to the sheet's page style, which is shared by name. Changing it changes every
// sheet that uses the same style.
Reference<css::beans::XPropertySet> pageStyle(const Worksheet::Impl& d) {
    rtl::OUString styleName;
    getProperty(d.sheet, "PageStyle") >>= styleName;
    Reference<css::style::XStyleFamiliesSupplier> supplier(d.book->doc, UNO_QUERY_THROW);
    Reference<css::container::XNameAccess> pageStyles(
        supplier->getStyleFamilies()->getByName(toOU(QStringLiteral("PageStyles"))), UNO_QUERY_THROW);
    return Reference<css::beans::XPropertySet>(pageStyles->getByName(styleName), UNO_QUERY_THROW);
}

// Checked as the cell (row, 1), so row numbers follow the same limits as cell addresses.
Reference<css::uno::XInterface> rowAt(const Worksheet::Impl& d, int row) {
    checkCell(row, 1);
    countOfficeCall();
    Reference<css::table::XColumnRowRange> crr(d.sheet, UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> rows(crr->getRows(), UNO_QUERY_THROW);
    return Reference<css::uno::XInterface>(rows->getByIndex(row - 1), UNO_QUERY_THROW);
}

Reference<css::uno::XInterface> columnAt(const Worksheet::Impl& d, int column) {
    checkCell(1, column);
    countOfficeCall();
    Reference<css::table::XColumnRowRange> crr(d.sheet, UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> columns(crr->getColumns(), UNO_QUERY_THROW);
    return Reference<css::uno::XInterface>(columns->getByIndex(column - 1), UNO_QUERY_THROW);
}

} // namespace

QString Worksheet::name() const {
    return unoCall(QStringLiteral("Не удалось прочитать имя листа"), [&] {
        return toQ(Reference<css::container::XNamed>(d().sheet, UNO_QUERY_THROW)->getName());
    });
}

QVariant Worksheet::value(int row, int column) const {
    return unoCall(QStringLiteral("Не удалось прочитать ячейку %1").arg(cellName(row, column)),
                   [&] { return cellValue(d(), cellAt(d(), row, column)); });
}

// rangeOf parses the address; for a range, only its top-left cell is read.
QVariant Worksheet::value(const QString& cell) const {
    const CellRange r = rangeOf(cell);
    return value(r.top, r.left);
}

// Returns the cell's shown string, as the office formats it, rather than the value that value()
// returns.
QString Worksheet::text(int row, int column) const {
    return unoCall(QStringLiteral("Не удалось прочитать ячейку %1").arg(cellName(row, column)), [&] {
        return toQ(Reference<css::text::XTextRange>(cellAt(d(), row, column), UNO_QUERY_THROW)->getString());
    });
}

void Worksheet::setValue(int row, int column, const QVariant& value) {
    unoCall(QStringLiteral("Не удалось записать ячейку %1").arg(cellName(row, column)),
            [&] { setCellValue(d(), cellAt(d(), row, column), value); });
}

void Worksheet::setText(int row, int column, const QString& text) {
    unoCall(QStringLiteral("Не удалось записать ячейку %1").arg(cellName(row, column)), [&] {
        auto cell = cellAt(d(), row, column);
        countOfficeCall();
        if (text.isEmpty())
            cell->setFormula(rtl::OUString());
        else
            Reference<css::text::XTextRange>(cell, UNO_QUERY_THROW)->setString(toOU(text));
    });
}

// The first matching case wins. A cell formatted as text takes any non-empty input as text;
// otherwise a leading "=" makes a formula, then a typed number, then a typed date; whatever
// remains is written as text. Empty input clears the cell through setCellValue.
void Worksheet::setInput(int row, int column, const QString& input) {
    unoCall(QStringLiteral("Не удалось записать ячейку %1").arg(cellName(row, column)), [&] {
        auto cell = cellAt(d(), row, column);
        countOfficeCall();
        // In a text-formatted cell, "=1+1" and "12" are stored as those characters, not as a
        // formula or a number.
        if (isTextFormat(d(), cell) && !input.isEmpty())
            Reference<css::text::XTextRange>(cell, UNO_QUERY_THROW)->setString(toOU(input));
        else if (input.startsWith(QLatin1Char('=')))
            cell->setFormula(toOU(input));
        else if (const auto number = typedNumber(input))
            cell->setValue(*number);
        else if (const auto date = typedDate(input))
            setCellValue(d(), cell, *date);
        else
            setCellValue(d(), cell, input);
    });
}

void Worksheet::setInput(const QString& cell, const QString& input) {
    const CellRange r = rangeOf(cell);
    setInput(r.top, r.left, input);
}

QString Worksheet::formula(int row, int column) const {
    return unoCall(QStringLiteral("Не удалось прочитать ячейку %1").arg(cellName(row, column)),
                   [&] { return toQ(cellAt(d(), row, column)->getFormula()); });
}

// Writes a grid in one setDataArray call. The width is that of the longest row, so shorter rows
// are padded with empty cells. For example, rows {{1, 2, 3}, {4}} at (5, 2) fill B5:D6, and C6 and
// D6 are written empty.
void Worksheet::writeBlock(int row, int column, const QList<QVariantList>& rows) {
    if (rows.isEmpty()) return;
    int width = 0;
    for (const auto& r : rows)
        width = std::max(width, int(r.size()));
    // Rows that are all empty give nothing to write, and the office is not called.
    if (width == 0) return;
    const CellRange target{row, column, row + int(rows.size()) - 1, column + width - 1};
    unoCall(QStringLiteral("Не удалось записать диапазон %1").arg(rangeName(target)), [&] {
        bool dates = false;
        for (const auto& r : rows)
            for (const QVariant& v : r)
                dates = dates || isDateValue(v);
        // The null date is read only when the block holds a date, which saves an office call for
        // plain data.
        const QDate nullDay = dates ? nullDate(d()) : QDate();
        css::uno::Sequence<css::uno::Sequence<css::uno::Any>> data(rows.size());
        auto* out = data.getArray();
        for (int i = 0; i < rows.size(); ++i) {
            out[i].realloc(width);
            auto* line = out[i].getArray();
            for (int j = 0; j < width; ++j)
                line[j] = blockAny(j < rows[i].size() ? rows[i][j] : QVariant(), nullDay);
        }
        Reference<css::sheet::XCellRangeData> rd(rangeAt(d(), target), UNO_QUERY_THROW);
        countOfficeCall();
        OfficeWait::runAside([&] { rd->setDataArray(data); });
        if (!dates) return;
        // Dates went in as numbers: they get the date format, as a date written into a single
        // cell does, unless the first of them has a date format already. The format is set once
        // over a column's range from its first date to its last: an empty cell does not end the
        // range (it stays empty whatever its format), only a cell of another kind does. So the
        // calls do not grow with the gaps in a date column.
        auto cellAtOrNull = [&](int i, int j) { return j < rows[i].size() ? rows[i][j] : QVariant(); };
        auto isEmpty = [](const QVariant& v) { return !v.isValid() || v.isNull(); };
        // Each of the two format keys is looked up at most once per block, however many date runs
        // need it.
        std::optional<sal_Int32> dateKey, dateTimeKey;
        for (int j = 0; j < width; ++j) {
            // Walks each column top to bottom. i jumps past each date run handled, so every cell
            // is visited once.
            for (int i = 0; i < rows.size();) {
                const QVariant v = cellAtOrNull(i, j);
                if (!isDateValue(v)) {
                    ++i;
                    continue;
                }
                int last = i;
                for (int k = i + 1; k < rows.size(); ++k) {
                    const QVariant next = cellAtOrNull(k, j);
                    // A run goes on over empty cells and over values of the same type as its first
                    // date. A QDateTime inside a run of QDate values ends it, so each run gets one
                    // format. For example, a column of date, empty, date, text is formatted over
                    // its first three rows with one call.
                    if (next.typeId() == v.typeId() && !next.isNull())
                        last = k;
                    else if (!isEmpty(next))
                        break;
                }
                const auto first = cellAt(d(), row + i, column + j);
                // Only the run's first cell is checked. If it already has a date format, the whole
                // run keeps the formats it has.
                if (!(formatType(d(), cellFormatKey(first)) & css::util::NumberFormat::DATE)) {
                    const bool dateOnly = v.typeId() == QMetaType::QDate;
                    std::optional<sal_Int32>& key = dateOnly ? dateKey : dateTimeKey;
                    if (!key)
                        key = formatKey(d(), dateOnly ? QStringLiteral("DD.MM.YYYY")
                                                      : QStringLiteral("DD.MM.YYYY HH:MM:SS"));
                    setProperty(rangeAt(d(), CellRange{row + i, column + j, row + last, column + j}),
                                "NumberFormat", css::uno::Any(*key));
                }
                i = last + 1;
            }
        }
    });
}

// Bounds are 1-based and inclusive. Each inner list is one row of the office's data array,
// converted by fromAny.
QList<QVariantList> Worksheet::readBlock(int top, int left, int bottom, int right) const {
    const CellRange source{top, left, bottom, right};
    return unoCall(QStringLiteral("Не удалось прочитать диапазон %1").arg(rangeName(source)), [&] {
        Reference<css::sheet::XCellRangeData> rd(rangeAt(d(), source), UNO_QUERY_THROW);
        QList<QVariantList> result;
        countOfficeCall();
        for (const auto& line : rd->getDataArray()) {
            QVariantList values;
            for (const auto& a : line) {
                QVariant v = fromAny(a);
                // Empty text is turned into an invalid QVariant, so empty cells read here match
                // what value() returns for them.
                if (v.typeId() == QMetaType::QString && v.toString().isEmpty()) v = QVariant();
                values.append(v);
            }
            result.append(values);
        }
        return result;
    });
}

// merged false splits merges within the range instead of making one.
void Worksheet::merge(const CellRange& range, bool merged) {
    unoCall(QStringLiteral("Не удалось объединить ячейки %1").arg(rangeName(range)),
            [&] { Reference<css::util::XMergeable>(rangeAt(d(), range), UNO_QUERY_THROW)->merge(merged); });
}

// The cursor grows to the merged area that holds the cell. A cell outside any merge stays 1×1 and
// reads as not merged; any cell of a merged area, the first included, reads as merged.
bool Worksheet::isMerged(int row, int column) const {
    return unoCall(QStringLiteral("Не удалось прочитать ячейку %1").arg(cellName(row, column)), [&] {
        Reference<css::sheet::XSheetCellRange> cellRange(rangeAt(d(), CellRange::cell(row, column)),
                                                         UNO_QUERY_THROW);
        Reference<css::sheet::XSheetCellCursor> cursor = d().sheet->createCursorByRange(cellRange);
        cursor->collapseToMergedArea();
        Reference<css::sheet::XCellRangeAddressable> addr(cursor, UNO_QUERY_THROW);
        const auto a = addr->getRangeAddress();
        return a.EndColumn > a.StartColumn || a.EndRow > a.StartRow;
    });
}

// The code is added to the document's format table when it is new, through formatKey.
void Worksheet::setNumberFormat(const CellRange& range, const QString& format) {
    unoCall(QStringLiteral("Не удалось задать формат %1").arg(format),
            [&] { setProperty(rangeAt(d(), range), "NumberFormat", css::uno::Any(formatKey(d(), format))); });
}

// Returns the format code as the office stores it for the cell's key.
QString Worksheet::numberFormat(int row, int column) const {
    return unoCall(QStringLiteral("Не удалось прочитать формат ячейки %1").arg(cellName(row, column)), [&] {
        auto fmt = numberFormats(d())->getByKey(cellFormatKey(cellAt(d(), row, column)));
        return toQ(fmt->getPropertyValue(toOU(QStringLiteral("FormatString"))).get<rtl::OUString>());
    });
}

void Worksheet::setHorizontalAlignment(const CellRange& range, HorizontalAlignment alignment) {
    css::table::CellHoriJustify j = css::table::CellHoriJustify_STANDARD;
    switch (alignment) {
    case HorizontalAlignment::General:
        j = css::table::CellHoriJustify_STANDARD;
        break;
    case HorizontalAlignment::Left:
        j = css::table::CellHoriJustify_LEFT;
        break;
    case HorizontalAlignment::Center:
        j = css::table::CellHoriJustify_CENTER;
        break;
    case HorizontalAlignment::Right:
        j = css::table::CellHoriJustify_RIGHT;
        break;
    case HorizontalAlignment::Justify:
        j = css::table::CellHoriJustify_BLOCK;
        break;
    }
    unoCall(QStringLiteral("Не удалось задать выравнивание"),
            [&] { setProperty(rangeAt(d(), range), "HoriJustify", css::uno::Any(j)); });
}

// Office values with no counterpart in this list read as General.
HorizontalAlignment Worksheet::horizontalAlignment(int row, int column) const {
    return unoCall(QStringLiteral("Не удалось прочитать выравнивание"), [&] {
        css::table::CellHoriJustify j = css::table::CellHoriJustify_STANDARD;
        getProperty(cellAt(d(), row, column), "HoriJustify") >>= j;
        switch (j) {
        case css::table::CellHoriJustify_LEFT:
            return HorizontalAlignment::Left;
        case css::table::CellHoriJustify_CENTER:
            return HorizontalAlignment::Center;
        case css::table::CellHoriJustify_RIGHT:
            return HorizontalAlignment::Right;
        case css::table::CellHoriJustify_BLOCK:
            return HorizontalAlignment::Justify;
        default:
            return HorizontalAlignment::General;
        }
    });
}

void Worksheet::setVerticalAlignment(const CellRange& range, VerticalAlignment alignment) {
    // CellVertJustify2: STANDARD 0, TOP 1, CENTER 2, BOTTOM 3, BLOCK 4
    const sal_Int32 v = sal_Int32(alignment);
    unoCall(QStringLiteral("Не удалось задать выравнивание"),
            [&] { setProperty(rangeAt(d(), range), "VertJustify", css::uno::Any(v)); });
}

VerticalAlignment Worksheet::verticalAlignment(int row, int column) const {
    return unoCall(QStringLiteral("Не удалось прочитать выравнивание"), [&] {
        sal_Int32 v = 0;
        getProperty(cellAt(d(), row, column), "VertJustify") >>= v;
        // A value outside 0..4 reads as Standard.
        return v >= 0 && v <= 4 ? VerticalAlignment(v) : VerticalAlignment::Standard;
    });
}

void Worksheet::setWrap(const CellRange& range, bool wrap) {
    unoCall(QStringLiteral("Не удалось задать перенос"),
            [&] { setProperty(rangeAt(d(), range), "IsTextWrapped", css::uno::Any(wrap)); });
}

bool Worksheet::wrap(int row, int column) const {
    return unoCall(QStringLiteral("Не удалось прочитать перенос"),
                   [&] { return getProperty(cellAt(d(), row, column), "IsTextWrapped").get<bool>(); });
}

// Only fields that hold a value are applied. An unset field leaves that property of the range as
// it is. The colour is sent as 0xRRGGBB, with any alpha dropped.
void Worksheet::setFont(const CellRange& range, const FontSpec& font) {
    unoCall(QStringLiteral("Не удалось задать шрифт"), [&] {
        auto r = rangeAt(d(), range);
        if (font.name) setProperty(r, "CharFontName", css::uno::Any(toOU(*font.name)));
        if (font.size) setProperty(r, "CharHeight", css::uno::Any(float(*font.size)));
        if (font.bold)
            setProperty(
                r, "CharWeight",
                css::uno::Any(*font.bold ? css::awt::FontWeight::BOLD : css::awt::FontWeight::NORMAL));
        if (font.italic)
            setProperty(r, "CharPosture",
                        css::uno::Any(*font.italic ? css::awt::FontSlant_ITALIC : css::awt::FontSlant_NONE));
        if (font.underline)
            setProperty(r, "CharUnderline",
                        css::uno::Any(sal_Int16(*font.underline ? css::awt::FontUnderline::SINGLE
                                                                : css::awt::FontUnderline::NONE)));
        if (font.strikeout) setProperty(r, "CharCrossedOut", css::uno::Any(*font.strikeout));
        if (font.color) setProperty(r, "CharColor", css::uno::Any(sal_Int32(font.color->rgb() & 0xFFFFFF)));
    });
}

// Every field is filled. A weight at or above BOLD reads as bold, OBLIQUE counts as italic, and a
// negative colour reads as black.
FontSpec Worksheet::font(int row, int column) const {
    return unoCall(QStringLiteral("Не удалось прочитать шрифт"), [&] {
        auto c = cellAt(d(), row, column);
        FontSpec f;
        f.name = toQ(getProperty(c, "CharFontName").get<rtl::OUString>());
        f.size = double(getProperty(c, "CharHeight").get<float>());
        f.bold = getProperty(c, "CharWeight").get<float>() >= css::awt::FontWeight::BOLD;
        css::awt::FontSlant slant = css::awt::FontSlant_NONE;
        getProperty(c, "CharPosture") >>= slant;
        f.italic = slant == css::awt::FontSlant_ITALIC || slant == css::awt::FontSlant_OBLIQUE;
        f.underline = getProperty(c, "CharUnderline").get<sal_Int16>() != css::awt::FontUnderline::NONE;
        f.strikeout = getProperty(c, "CharCrossedOut").get<bool>();
        sal_Int32 color = -1;
        getProperty(c, "CharColor") >>= color;
        f.color = color < 0 ? QColor(Qt::black) : QColor::fromRgb(QRgb(color));
        return f;
    });
}

// outline sets or clears all four outer edges together. The inside flags reach only the lines
// between cells of a range larger than one cell. Distance is marked invalid so the spacing is left
// alone.
void Worksheet::setBorders(const CellRange& range, const BorderSpec& borders) {
    unoCall(QStringLiteral("Не удалось задать рамку"), [&] {
        css::table::TableBorder2 b;
        const css::table::BorderLine2 line = thinLine();
        b.TopLine = b.BottomLine = b.LeftLine = b.RightLine = line;
        b.IsTopLineValid = b.IsBottomLineValid = b.IsLeftLineValid = b.IsRightLineValid = borders.outline;
        b.HorizontalLine = line;
        b.IsHorizontalLineValid = borders.insideHorizontal;
        b.VerticalLine = line;
        b.IsVerticalLineValid = borders.insideVertical;
        b.Distance = 0;
        b.IsDistanceValid = false;
        setProperty(rangeAt(d(), range), "TableBorder2", css::uno::Any(b));
    });
}

// Reads the four edges of one cell. Only whether a line is present is reported, not its width or
// style.
CellBorders Worksheet::borders(int row, int column) const {
    return unoCall(QStringLiteral("Не удалось прочитать рамку"), [&] {
        auto c = cellAt(d(), row, column);
        CellBorders b;
        b.top = hasLine(getProperty(c, "TopBorder2"));
        b.bottom = hasLine(getProperty(c, "BottomBorder2"));
        b.left = hasLine(getProperty(c, "LeftBorder2"));
        b.right = hasLine(getProperty(c, "RightBorder2"));
        return b;
    });
}

// The height is stored in hundredths of a millimetre: 15 points becomes lround(529.17) = 529.
void Worksheet::setRowHeight(int row, double points) {
    unoCall(QStringLiteral("Не удалось задать высоту строки"), [&] {
        setProperty(rowAt(d(), row), "Height",
                    css::uno::Any(sal_Int32(std::lround(points * kHundredthMmPerPoint))));
    });
}

// Reading back divides by the same factor, so 15 points set reads as about 14.995.
double Worksheet::rowHeight(int row) const {
    return unoCall(QStringLiteral("Не удалось прочитать высоту строки"), [&] {
        return getProperty(rowAt(d(), row), "Height").get<sal_Int32>() / kHundredthMmPerPoint;
    });
}

// For example, 10 characters becomes 75 pixels, which is lround(75 × 26.458) = 1984. A width of 0
// or below hides the column, with width 0.
void Worksheet::setColumnWidth(int column, double characters) {
    // Excel's width counts characters of the standard font: about 7 pixels each plus 5 of margin.
    const double pixels = characters <= 0 ? 0 : characters * 7.0 + 5.0;
    unoCall(QStringLiteral("Не удалось задать ширину столбца"), [&] {
        setProperty(columnAt(d(), column), "Width",
                    css::uno::Any(sal_Int32(std::lround(pixels * kHundredthMmPerPixel))));
    });
}

// The inverse of setColumnWidth: 1984 reads as about 9.998 characters. A width of 5 pixels or less
// reads as 0.
double Worksheet::columnWidth(int column) const {
    return unoCall(QStringLiteral("Не удалось прочитать ширину столбца"), [&] {
        const double pixels =
            getProperty(columnAt(d(), column), "Width").get<sal_Int32>() / kHundredthMmPerPixel;
        return pixels <= 5.0 ? 0.0 : (pixels - 5.0) / 7.0;
    });
}

// Each column is set on its own. An empty range (last below first) makes no call, and a bad column
// number throws before its own call.
void Worksheet::autoFitColumns(int firstColumn, int lastColumn) {
    unoCall(QStringLiteral("Не удалось подобрать ширину столбцов"), [&] {
        for (int c = firstColumn; c <= lastColumn; ++c)
            setProperty(columnAt(d(), c), "OptimalWidth", css::uno::Any(true));
    });
}

// The new rows are inserted before row, so what was at row moves down by count.
void Worksheet::insertRows(int row, int count) {
    if (count <= 0) return;
    unoCall(QStringLiteral("Не удалось вставить строки"), [&] {
        checkCell(row, 1);
        Reference<css::table::XColumnRowRange> crr(d().sheet, UNO_QUERY_THROW);
        crr->getRows()->insertByIndex(row - 1, count);
    });
}

void Worksheet::deleteRows(int row, int count) {
    if (count <= 0) return;
    unoCall(QStringLiteral("Не удалось удалить строки"), [&] {
        checkCell(row, 1);
        Reference<css::table::XColumnRowRange> crr(d().sheet, UNO_QUERY_THROW);
        crr->getRows()->removeByIndex(row - 1, count);
    });
}

// Copies cells with their formats, then the row heights row by row. The source may be a sheet of
// another document. The range and target are checked before any office call.
void Worksheet::copyFrom(const Worksheet& source, const CellRange& range, int row, int column) {
    checkRange(range);
    checkCell(row, column);
    unoCall(QStringLiteral("Не удалось скопировать диапазон %1").arg(rangeName(range)), [&] {
        Impl& target = d();
        Impl& src = source.d();
        Reference<css::sheet::XSpreadsheets> sheets =
            Reference<css::sheet::XSpreadsheetDocument>(target.book->doc, UNO_QUERY_THROW)->getSheets();
        Reference<css::sheet::XCellRangeMovement> movement(target.sheet, UNO_QUERY_THROW);

        // A range of another document is brought in as a temporary sheet first: the office
        // copies cells with their formats only within one document.
        rtl::OUString tempName;
        Reference<css::sheet::XSpreadsheet> from = src.sheet;
        // Documents are compared by object, so two sheets of one book copy directly, with no
        // temporary sheet.
        if (src.book->doc != target.book->doc) {
            Reference<css::sheet::XSpreadsheets2> sheets2(sheets, UNO_QUERY_THROW);
            Reference<css::container::XIndexAccess> index(sheets, UNO_QUERY_THROW);
            Reference<css::sheet::XSpreadsheetDocument> srcDoc(src.book->doc, UNO_QUERY_THROW);
            const rtl::OUString srcName =
                Reference<css::container::XNamed>(src.sheet, UNO_QUERY_THROW)->getName();
            // The source sheet is imported at the end of this document. The office may rename it,
            // so the name to remove later is read back from the imported sheet.
            const sal_Int32 pos = sheets2->importSheet(srcDoc, srcName, index->getCount());
            from.set(index->getByIndex(pos), UNO_QUERY_THROW);
            tempName = Reference<css::container::XNamed>(from, UNO_QUERY_THROW)->getName();
        }
        try {
            Reference<css::sheet::XCellRangeAddressable> srcAddr(
                from->getCellRangeByPosition(range.left - 1, range.top - 1, range.right - 1,
                                             range.bottom - 1),
                UNO_QUERY_THROW);
            Reference<css::sheet::XCellRangeAddressable> dstAddr(
                target.sheet->getCellByPosition(column - 1, row - 1), UNO_QUERY_THROW);
            const auto dst = dstAddr->getRangeAddress();
            css::table::CellAddress at(dst.Sheet, dst.StartColumn, dst.StartRow);
            // The copy is anchored at the target's top-left cell, and its size comes from the
            // source range.
            movement->copyRange(at, srcAddr->getRangeAddress());

            Reference<css::table::XColumnRowRange> srcRows(from, UNO_QUERY_THROW);
            Reference<css::container::XIndexAccess> srcIndex(srcRows->getRows(), UNO_QUERY_THROW);
            // Row heights are carried over separately, because copyRange leaves them as they were
            // in the target.
            for (int r = range.top; r <= range.bottom; ++r) {
                Reference<css::uno::XInterface> srcRow(srcIndex->getByIndex(r - 1), UNO_QUERY_THROW);
                setProperty(rowAt(target, row + (r - range.top)), "Height", getProperty(srcRow, "Height"));
            }
        } catch (...) {
            if (!tempName.isEmpty()) sheets->removeByName(tempName);
            throw;
        }
        if (!tempName.isEmpty()) sheets->removeByName(tempName);
    });
}

void Worksheet::setPageBreak(int row, bool on) {
    unoCall(QStringLiteral("Не удалось вставить разрыв страницы"),
            [&] { setProperty(rowAt(d(), row), "IsStartOfNewPage", css::uno::Any(on)); });
}

// Reads IsManualPageBreak, which is not the property setPageBreak writes.
bool Worksheet::hasPageBreak(int row) const {
    return unoCall(QStringLiteral("Не удалось прочитать разрыв страницы"),
                   [&] { return getProperty(rowAt(d(), row), "IsManualPageBreak").get<bool>(); });
}

// Both orientation and page size are on the shared page style. Width and Height are swapped
// together with the flag, so the page size stays in step with the orientation.
void Worksheet::setLandscape(bool landscape) {
    unoCall(QStringLiteral("Не удалось задать ориентацию страницы"), [&] {
        auto style = pageStyle(d());
        // Already in the requested orientation: returning here keeps a second call from swapping
        // the sizes back.
        if (style->getPropertyValue(toOU(QStringLiteral("IsLandscape"))).get<bool>() == landscape) return;
        const sal_Int32 w = style->getPropertyValue(toOU(QStringLiteral("Width"))).get<sal_Int32>();
        const sal_Int32 h = style->getPropertyValue(toOU(QStringLiteral("Height"))).get<sal_Int32>();
        style->setPropertyValue(toOU(QStringLiteral("IsLandscape")), css::uno::Any(landscape));
        style->setPropertyValue(toOU(QStringLiteral("Width")), css::uno::Any(h));
        style->setPropertyValue(toOU(QStringLiteral("Height")), css::uno::Any(w));
    });
}

bool Worksheet::isLandscape() const {
    return unoCall(QStringLiteral("Не удалось прочитать ориентацию страницы"), [&] {
        return pageStyle(d())->getPropertyValue(toOU(QStringLiteral("IsLandscape"))).get<bool>();
    });
}

void Worksheet::setComment(int row, int column, const QString& text) {
    unoCall(QStringLiteral("Не удалось добавить примечание"), [&] {
        checkCell(row, column);
        Reference<css::sheet::XSheetAnnotationsSupplier> supplier(d().sheet, UNO_QUERY_THROW);
        Reference<css::sheet::XCellRangeAddressable> addr(cellAt(d(), row, column), UNO_QUERY_THROW);
        const auto a = addr->getRangeAddress();
        // The annotation is placed at the cell's address in this sheet, and the text is stored as
        // given.
        supplier->getAnnotations()->insertNew(css::table::CellAddress(a.Sheet, a.StartColumn, a.StartRow),
                                              toOU(text));
    });
}

QString Worksheet::comment(int row, int column) const {
    return unoCall(QStringLiteral("Не удалось прочитать примечание"), [&] {
        // The annotation is reached through the cell itself.
        Reference<css::sheet::XSheetAnnotationAnchor> anchor(cellAt(d(), row, column), UNO_QUERY_THROW);
        Reference<css::text::XSimpleText> text(anchor->getAnnotation(), UNO_QUERY_THROW);
        return toQ(text->getString());
    });
}

} // namespace orv::office
