#pragma once
// The shared spreadsheet routines: one process-wide spreadsheet application (a private
// LibreOffice Calc), filled by ExcelCreate and emptied by ExcelQuit. Every routine catches any
// error and reports it only by its result: false, or a null QVariant from ExcelGetCell.
//
// Sheets are given by number (from 1) or by name; cells by A1 address ("C2", or a range
// "A1:B3" where writing).

#include "platform/office/OfficeInstance.h"
#include "platform/office/Workbook.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace orv {

bool ExcelCreate();
bool ExcelSetVisible(bool visible);
bool ExcelAddWorkbook();
bool ExcelOpenWorkbook(const QString& fileName);
bool ExcelSelectSheet(const QVariant& sheet);
// A text is taken as typed (a number unless the cell is formatted "@", a formula when it starts
// with "="); numbers and dates go in as they are; a null value empties the cell.
bool ExcelSetCell(const QVariant& sheet, const QString& cell, const QVariant& value);
// The cell's value (see office::CellSheet::value): an invalid QVariant for an empty cell;
// a null QVariant (isNull() true, isValid() true) on any error.
QVariant ExcelGetCell(const QVariant& sheet, const QString& cell);
bool ExcelSetCellFormat(const QVariant& sheet, const QString& cell, const QString& format);
bool ExcelCloseWorkbook();
bool ExcelQuit();

// The application behind the routines, for callers that go further (templates, saving):
// the active workbook (a null Workbook when there is none) and the office instance.
office::Workbook ExcelActiveWorkbook();
std::shared_ptr<office::OfficeInstance> ExcelOffice();

} // namespace orv
