// A long report to PDF over the generated database: the goods of the declarations with their
// client, contract and amounts as a grid print (about 33 rows to a page), from the query to the
// written file, against the query alone. Two sizes (10 000 rows, about 300 pages, and 100 000
// rows, about 3 000 pages; a quarter of that in the quick run) show that time and memory grow
// with the rows. The same report shown in the preview: laid out into a page store and its first
// and last pages shown, against the layout into pages held in memory.

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include "app/print/GridReportBuilder.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"
#include "platform/report/PageStore.h"
#include "platform/report/PdfPageWriter.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPreview.h"
#include "reports/QueryRows.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace orv::bench {

namespace {

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

const char* const kSql =
    "SELECT FIRST (:N) G.ID_GTD, G.GTD_DATE, O.NAME_ORGANIZ, D.NUM_DOG, T.T_CUSTCOST AS COST, "
    "T.T_IMPPOSHL AS DUTY, T.T_NDS AS NDS, T.NAME_TOV AS PRIM "
    "FROM GTD_TOV T JOIN GTD G ON G.ID_GTD = T.ID_GTD "
    "JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD "
    "JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG "
    "JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ "
    "ORDER BY G.GTD_DATE, G.ID_GTD, T.ID_TOV";

// The query's rows as the report reads them.
class DatasetRows : public orv::report::ReportDataSource {
public:
    explicit DatasetRows(const orv::data::Dataset& rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows.recordCount(); }
    bool hasRow(int row) const override { return orv::reports::QueryRows::hasRecord(m_rows, row); }
    QStringList fieldNames() const override {
        QStringList names;
        for (const orv::data::Field* f : m_rows.fields())
            names << f->name();
        return names;
    }
    orv::report::ReportValue value(int row, const QString& field) const override {
        const int index = m_rows.fieldIndex(field);
        if (index < 0 || !orv::reports::QueryRows::hasRecord(m_rows, row)) return {};
        const QVariant v = m_rows.value(row, index);
        if (!v.isValid() || v.isNull()) return {};
        if (v.metaType() == QMetaType::fromType<orv::Decimal>())
            return orv::report::ReportValue(v.value<orv::Decimal>());
        return orv::report::ReportValue(v);
    }

private:
    const orv::data::Dataset& m_rows;
};

orv::print::GridDescription goodsGrid() {
    using orv::print::GridColumn;
    using orv::print::GridFieldKind;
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
                   {"Товар", "PRIM", 160, GridFieldKind::Memo}};
    orv::print::GridDescription grid;
    for (const auto& c : columns) {
        GridColumn col;
        col.title = S(c.title);
        col.field = QString::fromLatin1(c.field);
        col.width = c.width;
        col.kind = c.kind;
        grid.columns << col;
    }
    return grid;
}

std::unique_ptr<orv::data::Query> runQuery(orv::fb::Attachment& db, int rows) {
    auto q = std::make_unique<orv::data::Query>(&db, QString::fromLatin1(kSql));
    q->setParam(QStringLiteral("N"), rows);
    q->open();
    return q;
}

// CPU time of the process, ms: tells the program's own work from waits on a shared machine.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Timed {
    double ms = 0;
    double peakMib = 0;
};

template <typename F> Timed timed(F&& f) {
    resetPeakMemory();
    QElapsedTimer t;
    t.start();
    f();
    return {double(t.nsecsElapsed()) / 1e6, double(peakMemoryKb()) / 1024.0};
}

void reportPdf(const Context& ctx) {
    orv::fb::Attachment db = orv::fb::Attachment::openLocal(ctx.database);
    const orv::print::GridDescription grid = goodsGrid();
    const QString pdf = ctx.workFolder + QStringLiteral("/report-large.pdf");
    runQuery(db, 10000); // the database's pages in the cache for both measures

    // Each side runs three times, in turn; the best time of each is compared (the machine is
    // shared, so single runs wander). The peak is the largest of the program's runs.
    for (int rep = 0; rep < ctx.repeat; ++rep) {
        for (const int size : {quickRun() ? 2500 : 10000, quickRun() ? 10000 : 100000}) {
            int rows = 0, pages = 0;
            double baseline = -1, best = -1, peak = 0;
            std::array<double, 3> splitMs{};
            for (int run = 0; run < 3; ++run) {
                const Timed b = timed([&] { rows = runQuery(db, size)->recordCount(); });
                baseline = baseline < 0 ? b.ms : std::min(baseline, b.ms);
                std::array<double, 3> split3{};
                const Timed program = timed([&] {
                    QElapsedTimer split;
                    split.start();
                    auto q = runQuery(db, size);
                    const qint64 tq = split.restart();
                    const double cpu = cpuMs();
                    DatasetRows data(*q);
                    auto report =
                        orv::print::GridReportBuilder::build(grid, S("Товары деклараций"), {}, &data);
                    // Laid out page by page straight into the file.
                    orv::report::PdfPageWriter writer(pdf, S("Товары деклараций"));
                    orv::report::ReportEngine::generate(*report, writer);
                    if (!writer.finish()) throw std::runtime_error("the PDF could not be written");
                    pages = writer.pageCount();
                    split3 = {double(tq), double(split.elapsed()), cpuMs() - cpu};
                });
                if (best < 0 || program.ms < best) {
                    best = program.ms;
                    splitMs = split3;
                }
                peak = std::max(peak, program.peakMib);
            }
            printBenchLine(QStringLiteral("report_pdf_large"), rows, best, baseline, peak);
            std::printf("  %d pages, %.1f MiB of PDF; best run: query %.0f ms, layout and PDF %.0f ms (CPU "
                        "%.0f ms)\n",
                        pages, double(QFileInfo(pdf).size()) / (1024 * 1024), splitMs[0], splitMs[1],
                        splitMs[2]);
            std::fflush(stdout);
            QFile::remove(pdf);
        }
    }
}

// The report in the preview window: every page laid out into a page store and the first and
// last pages shown, against the same layout into pages held in memory (as the preview took
// them before). The query runs before each side and is not timed.
void reportPreview(const Context& ctx) {
    orv::fb::Attachment db = orv::fb::Attachment::openLocal(ctx.database);
    const orv::print::GridDescription grid = goodsGrid();
    runQuery(db, 10000);
    for (int rep = 0; rep < ctx.repeat; ++rep) {
        for (const int size : {quickRun() ? 2500 : 10000, quickRun() ? 10000 : 100000}) {
            auto q = runQuery(db, size);
            DatasetRows data(*q);
            const int rows = data.rowCount();
            auto report = orv::print::GridReportBuilder::build(grid, S("Товары деклараций"), {}, &data);
            int pages = 0, shown = 0;
            double inMemoryPeak = 0;
            // The store first: memory the other side frees stays with the process.
            const Timed stored = timed([&] {
                orv::report::ReportPreview preview;
                preview.resize(1000, 800);
                auto store = std::make_shared<orv::report::PageStore>();
                orv::report::ReportEngine::generate(*report, *store);
                preview.setPages(store);
                preview.show();
                preview.grab();
                preview.lastPage();
                preview.grab();
                shown = preview.pageCount();
            });
            const Timed inMemory = timed([&] {
                const orv::report::GeneratedReport g = orv::report::ReportEngine::generate(*report);
                pages = int(g.pages.size());
                inMemoryPeak = double(peakMemoryKb()) / 1024.0;
            });
            if (shown != pages) throw std::runtime_error("the page store lost pages");
            printBenchLine(QStringLiteral("report_preview_large"), rows, stored.ms, inMemory.ms,
                           stored.peakMib);
            std::printf("  %d pages; pages held in memory: peak %.1f MiB\n", pages, inMemoryPeak);
            std::fflush(stdout);
        }
    }
}

} // namespace

void addPdfBenchmarks(std::vector<Benchmark>& out) {
    out.push_back({QStringLiteral("report-pdf-large"), QStringLiteral("db"), reportPdf});
    out.push_back({QStringLiteral("report_preview_large"), QStringLiteral("db"), reportPreview});
}

} // namespace orv::bench
