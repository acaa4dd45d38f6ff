// The report engine on a grid print of 10 000 rows: the layout built from the grid's columns,
// the layout pass into pages, and the pages written as PDF.

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include "app/print/GridReportBuilder.h"
#include "platform/report/MemoryDataSource.h"
#include "platform/report/PagePainter.h"
#include "platform/report/ReportEngine.h"

#include <QDate>
#include <QFileInfo>

namespace orv::bench {

namespace {

// Turns the UTF-8 literals (the Cyrillic titles and texts) into QString; the ASCII field names use
// fromLatin1 instead.
QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Times two steps separately and prints one line for each: building and laying out the report,
// then writing its pages as PDF.
void gridReportOfSize(const Context& ctx, int rows) {
    using orv::print::GridColumn;
    using orv::print::GridFieldKind;
    orv::print::GridDescription grid;
    const struct {
        const char* title;
        const char* field;
        int width;
        GridFieldKind kind;
    } columns[] = {{"№ ГТД", "ID_GTD", 170, GridFieldKind::String},
                   {"Дата", "GTD_DATE", 70, GridFieldKind::Date},
                   {"Клиент", "NAME_ORGANIZ", 220, GridFieldKind::String},
                   {"Договор", "NUM_DOG", 90, GridFieldKind::String},
                   {"Таможенная стоимость", "COST", 110, GridFieldKind::BCD},
                   {"Пошлина", "DUTY", 90, GridFieldKind::BCD},
                   {"НДС", "NDS", 90, GridFieldKind::BCD},
                   {"Примечание", "PRIM", 160, GridFieldKind::Memo}};
    // The field names in column order; every addRow list below must give its values in this same
    // order.
    QStringList fields;
    for (const auto& c : columns) {
        GridColumn col;
        col.title = S(c.title);
        col.field = QString::fromLatin1(c.field);
        col.width = c.width;
        col.kind = c.kind;
        grid.columns << col;
        fields << col.field;
    }
    orv::report::MemoryDataSource data(fields);
    const QDate day(2024, 1, 1);
    // Row i gets a date that cycles over 365 days from 2024-01-01, one of 500 clients and 900
    // contracts, and a note on every seventh row. For example, i = 42 gives the number
    // 10130010/120224/0000042. The money products are computed in 64 bits before the modulo.
    for (int i = 0; i < rows; ++i) {
        data.addRow(
            {QStringLiteral("10130010/%1/%2")
                 .arg(day.addDays(i % 365).toString(QStringLiteral("ddMMyy")))
                 .arg(i, 7, 10, QLatin1Char('0')),
             day.addDays(i % 365), S("ООО \"Клиент %1\"").arg(i % 500),
             QStringLiteral("Д-%1/2024").arg(i % 900), Decimal(qint64(i) * 10007 % 100000000, 2),
             Decimal(qint64(i) * 313 % 1000000, 2), Decimal(qint64(i) * 2003 % 10000000, 2),
             i % 7 == 0 ? S("Выпуск разрешён, товар помещён на склад временного хранения") : QString()});
    }
    // Declared outside the timed lambda so that the PDF step can use its pages afterwards.
    orv::report::GeneratedReport generated;
    // The layout time covers both the builder and ReportEngine::generate.
    const Timing layout = timed([&] {
        auto report = orv::print::GridReportBuilder::build(grid, S("Список деклараций"), {}, &data);
        generated = orv::report::ReportEngine::generate(*report);
    });
    // Passes -1 where the search lines give a baseline time.
    printBenchLine(QStringLiteral("report_grid_layout"), rows, layout.ms, -1, layout.peakMib);
    const QString pdf = ctx.workFolder + QStringLiteral("/grid.pdf");
    const Timing written =
        timed([&] { orv::report::PagePainter::writePdf(generated.pages, pdf, S("Список деклараций")); });
    printBenchLine(QStringLiteral("report_grid_pdf"), rows, written.ms, -1, written.peakMib);
}

void gridReport(const Context& ctx) {
    // Each repeat runs a quarter-size grid, then the full one: 1000 and 4000 rows in a quick run,
    // otherwise 2500 and 10000.
    const int rows = quickRun() ? 4000 : 10000;
    for (int rep = 0; rep < ctx.repeat; ++rep)
        for (int n : {rows / 4, rows})
            gridReportOfSize(ctx, n);
}

} // namespace

void addReportBenchmarks(std::vector<Benchmark>& out) {
    // The second field is empty, whereas the database benchmarks give "db".
    out.push_back({QStringLiteral("report-grid"), QString(), gridReport});
}

} // namespace orv::bench
