#pragma once
// The ruled list of a grid: the column layout on the paper and the report layout built from it.
// All sizes of the grid and of this layout are in screen pixels (96 to the inch) until they go
// into the report, which measures in millimetres.

#include "app/print/GridColumn.h"
#include "platform/report/Report.h"

#include <QMarginsF>
#include <memory>

namespace orv::print {

struct PrinterMargins {
    bool usePrinterSetup = false;                     // PrinterSetup\UsePrinterSetup
    int left = 10, right = 10, top = 10, bottom = 10; // PrinterSetup\Margin*, mm
};

struct ColumnPlacement {
    int width = 0;     // pixels on paper
    bool memo = false; // printed as a wrapping, growing memo
    double left = 0;   // pixels from the printable area's left edge
};

struct ColumnLayout {
    double printableWidth = 0; // P, pixels
    double fixedWidth = 0;     // F
    double stretchWidth = 0;   // S
    double factor = 1;         // c; 1 when nothing is scaled
    bool scaled = false;
    QList<ColumnPlacement> columns;
};

class GridReportBuilder {
public:
    static constexpr double PixelsPerInch = 96.0;
    static constexpr double DefaultMargin = 6.35; // mm
    static constexpr int MinStretchWidth = 12;    // pixels a narrowed column keeps at least
    static double toMm(double px) { return px * 25.4 / PixelsPerInch; }
    static double toPx(double mm) { return mm * PixelsPerInch / 25.4; }

    // The report's margins: 6.35 mm, or the printer settings' when they are to be used.
    static QMarginsF margins(const PrinterMargins& printer);
    // Widths and positions of the columns on A4 landscape paper between `margins`.
    static ColumnLayout layoutColumns(const GridDescription& grid, const QMarginsF& margins);
    // The list report `LineReport` over `data` (a source whose fields are the columns' fields).
    static std::unique_ptr<report::Report> build(const GridDescription& grid, const QString& title,
                                                 const PrinterMargins& printer,
                                                 const report::ReportDataSource* data);
};

} // namespace orv::print
