// orv_bench: times the program's real layers over the generated database and over files it
// writes itself, and prints one BENCH line per measure (see BenchSupport.h): the program's time,
// its baseline's time in the same run where the measure has one, and the peak memory.
//
//   orv_bench --db /tmp/orv-bench.fdb [--only NAME[,NAME...]] [--repeat N] [--quick] [--list]

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include "app/AppDatabase.h"
#include "platform/fb/Error.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

using namespace orv::bench;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options opt(app.arguments());

    std::vector<Benchmark> all;
    addDataModuleBenchmarks(all);
    addUlmexBenchmarks(all);
    addFileBenchmarks(all);
    addReportBenchmarks(all);
    addCreateDatabaseBenchmarks(all);
    addGridBenchmarks(all);
    addPdfBenchmarks(all);
    addExcelBenchmarks(all);
    addWordBenchmarks(all);
    addStartupBenchmarks(all);
    addOutsideReadBenchmarks(all);
#ifdef ORV_BENCH_LOADERS
    addLoaderBatchBenchmarks(all);
#endif
    addSearchBenchmarks(all);
    addDeclarationOpenBenchmarks(all);
    addRateBenchmarks(all);
    if (opt.has(QStringLiteral("list"))) {
        for (const Benchmark& b : all)
            std::printf("%s\n", qPrintable(b.name));
        return 0;
    }

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/orv-bench-XXXXXX"));
    prepareEngine(work.path());
    // The engine configuration the program writes for itself, for this process and the ones it starts.
    orv::app::AppDatabase::prepareSharedEmbeddedAccess(work.path());
    Context ctx;
    ctx.database =
        QFileInfo(opt.text(QStringLiteral("db"), QDir::tempPath() + QStringLiteral("/orv-bench.fdb")))
            .absoluteFilePath();
    ctx.workFolder = work.path();
    ctx.repeat = std::max(1, opt.number(QStringLiteral("repeat"), 1));
    const QStringList only = opt.text(QStringLiteral("only")).split(QLatin1Char(','), Qt::SkipEmptyParts);

    setQuickRun(opt.has(QStringLiteral("quick")));
    int failures = 0;
    for (const Benchmark& b : all) {
        if (!only.isEmpty() && !only.contains(b.name)) continue;
        if (b.needs == QLatin1String("db") && !QFileInfo::exists(ctx.database)) {
            std::printf("%-44s skipped: no database %s (run orv_bench_gen)\n", qPrintable(b.name),
                        qPrintable(ctx.database));
            continue;
        }
        try {
            b.run(ctx);
        } catch (const orv::fb::Error& e) {
            ++failures;
            std::printf("%-44s FAILED: %s\n", qPrintable(b.name), qPrintable(e.message()));
        } catch (const std::exception& e) {
            ++failures;
            std::printf("%-44s FAILED: %s\n", qPrintable(b.name), e.what());
        }
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
