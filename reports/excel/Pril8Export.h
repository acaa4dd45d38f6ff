#pragma once
// The Excel exports of Приложение 8-1, 8-2 and 8-3 ("Об операциях по таможенному оформлению
// товаров и транспортных средств"): one block per customs office with the title, the column
// heads A to O, one row per report line and the block's totals, payments line and signature
// lines; saved as "Rep_Pril_8_1.xls", "Rep_Pril_8_2.xls" or "Rep_Pril_8_3.xls". The three are
// one design; they differ in the first column, the layout whose texts they copy and a few
// details (Variant).

#include "reports/excel/GroupedExport.h"

namespace orv::excelexport {

class Pril8Export : public GroupedExport {
public:
    // 1, 2 or 3: Приложение 8-1, 8-2, 8-3.
    Pril8Export(ExportContext& context, int variant);

    void Excel_CreateReportHat(int row, int row2);
    void Excel_CreateReportFooter(int row);
    void CheckGroupTotals();

    // The footer total component of a sheet column (B..O) in this variant's layout; empty when
    // the layout has none there.
    QString totalComponent(const QString& column) const;

protected:
    QString fileName() const override;
    int firstDataRow() const override { return 11; }
    int titleHeight() const override { return 10; }
    bool writesTrace() const override { return m_variant == 1; }
    void writeTitle(int row) override { Excel_CreateReportHat(row, row); }
    void writeRow(int row, int number) override;
    void formatRows(int first, int last) override;
    void writeFooter(int row) override { Excel_CreateReportFooter(row); }
    void checkTotals() override { CheckGroupTotals(); }

private:
    // "ppPril81", "ppPril82", "ppPril83".
    QString layoutPrefix() const { return QStringLiteral("ppPril8%1").arg(m_variant); }
    int m_variant;
};

} // namespace orv::excelexport
