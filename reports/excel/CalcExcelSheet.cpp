/*
 * Implements the export sheet on one LibreOffice Calc worksheet by passing each call on to the
 * held office::Worksheet. Only two methods add logic of their own: put picks between two ways of
 * writing a cell, and valueText turns a cell's value back into the text the exports compare with.
 * The formatting calls hand their range on unchanged; setGrid passes a default BorderSpec, and
 * setPageBreak and setLandscape always pass true.
 */
#include "reports/excel/CalcExcelSheet.h"

#include <QDate>
#include <QDateTime>

namespace orv::excelexport {

// A text starting with "=" goes through setText, so it stays a text and never becomes a formula;
// any other text goes through setInput, so a number or date in it is read as the user would type
// it.
void CalcExcelSheet::put(int row, int column, const QString& text) {
    if (text.startsWith(QLatin1Char('=')))
        m_sheet.setText(row, column, text);
    else
        m_sheet.setInput(row, column, text);
}

void CalcExcelSheet::putText(int row, int column, const QString& text) {
    m_sheet.setText(row, column, text);
}

void CalcExcelSheet::writeBlock(int row, int column, const QList<QVariantList>& lines) {
    m_sheet.writeBlock(row, column, lines);
}

// An invalid QVariant (an empty cell) gives an empty string.
QString CalcExcelSheet::valueText(int row, int column) const {
    const QVariant v = m_sheet.value(row, column);
    if (!v.isValid()) return {};
    // Doubles keep up to 15 significant digits and get a decimal comma: 12.5 gives "12,5", which
    // is the form fieldText writes amounts in.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    return v.toString();
}

void CalcExcelSheet::merge(const CellRange& range) {
    m_sheet.merge(range);
}
void CalcExcelSheet::setNumberFormat(const CellRange& range, const QString& format) {
    m_sheet.setNumberFormat(range, format);
}
void CalcExcelSheet::setFont(const CellRange& range, const FontSpec& font) {
    m_sheet.setFont(range, font);
}
void CalcExcelSheet::setHorizontalAlignment(const CellRange& range, HorizontalAlignment alignment) {
    m_sheet.setHorizontalAlignment(range, alignment);
}
void CalcExcelSheet::setVerticalAlignment(const CellRange& range, VerticalAlignment alignment) {
    m_sheet.setVerticalAlignment(range, alignment);
}
void CalcExcelSheet::setWrap(const CellRange& range, bool wrap) {
    m_sheet.setWrap(range, wrap);
}
void CalcExcelSheet::setRowHeight(int row, double points) {
    m_sheet.setRowHeight(row, points);
}
void CalcExcelSheet::setColumnWidth(int column, double characters) {
    m_sheet.setColumnWidth(column, characters);
}
void CalcExcelSheet::setGrid(const CellRange& range) {
    m_sheet.setBorders(range, office::BorderSpec{});
}
void CalcExcelSheet::setPageBreak(int row) {
    m_sheet.setPageBreak(row, true);
}
void CalcExcelSheet::setComment(int row, int column, const QString& text) {
    m_sheet.setComment(row, column, text);
}
void CalcExcelSheet::setLandscape() {
    m_sheet.setLandscape(true);
}

} // namespace orv::excelexport
