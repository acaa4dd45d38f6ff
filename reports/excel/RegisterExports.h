#pragma once
// The Excel registers of the report window: plain tables without blocks, page breaks or
// corrected totals.
// - ExportSverkaToExcel: "Реестр начислений и уплаты таможенных платежей" of the reconciliation,
//   left open and unsaved in a visible workbook for the user.
// - ExportPril7ToExcel: the register of contracts ("Rep_DogReestr.xls"); `detailed` 1 adds the
//   INN and goods-code columns.
// - ExportYearToExcel: the annual report ("Rep_Year.xls") with its totals and signatures.
// The saved ones return the path written; empty when a message stopped them.

#include "reports/excel/ExportContext.h"

namespace orv::excelexport {

void ExportSverkaToExcel(ExportContext& context);
QString ExportPril7ToExcel(ExportContext& context, int detailed);
QString ExportYearToExcel(ExportContext& context);

} // namespace orv::excelexport
