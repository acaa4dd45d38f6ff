#pragma once
// The Excel export of Приложение 6 ("Форма учета операций по таможенному оформлению"): one
// block per customs office with the form's title, the column heads A to Q, one row per
// operation with a running line number in column A, and the block's totals, payments line and
// signature lines; saved as "Rep_Pril_6.xls".

#include "reports/excel/GroupedExport.h"

namespace orv::excelexport {

class Pril6Export : public GroupedExport {
public:
    using GroupedExport::GroupedExport;

    // The result columns written to B..Q, in order (positions 1 to 16 of the result).
    static const QStringList& exportedColumns();

    void Excel_CreateReportHat_6(int row, int row2);
    void Excel_CreateReportFooter_6(int row);
    void CheckPril6GroupTotals();

protected:
    QString fileName() const override { return QStringLiteral("Rep_Pril_6.xls"); }
    int firstDataRow() const override { return 10; }
    int titleHeight() const override { return 9; }
    void writeTitle(int row) override { Excel_CreateReportHat_6(row, row); }
    void writeRow(int row, int number) override;
    void formatRows(int first, int last) override;
    void writeFooter(int row) override { Excel_CreateReportFooter_6(row); }
    void checkTotals() override { CheckPril6GroupTotals(); }
};

} // namespace orv::excelexport
