/*
 * Declares the ExcelSheet that works on a LibreOffice Calc worksheet, which it holds by value. The
 * sheet is moved in when the object is built, and every override acts on that one member.
 * worksheet() gives the member itself to callers that need Worksheet operations the interface does
 * not have.
 */
#pragma once
// The export sheet on a sheet of a LibreOffice Calc workbook.

#include "reports/excel/ExcelSheet.h"

#include "platform/office/Worksheet.h"

namespace orv::excelexport {

class CalcExcelSheet : public ExcelSheet {
public:
    explicit CalcExcelSheet(office::Worksheet sheet) : m_sheet(std::move(sheet)) {}

    // The reference stays valid only as long as this object lives.
    office::Worksheet& worksheet() { return m_sheet; }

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

private:
    office::Worksheet m_sheet;
};

} // namespace orv::excelexport
