#pragma once
// The benchmarks of orv_bench: each runs its own setup, then measures its steps with Measure.

#include <QString>

#include <functional>
#include <vector>

namespace orv::fb {
class ResultSet;
}

namespace orv::bench {

struct Context {
    QString database;   // the generated database (read by the browse benchmarks)
    QString workFolder; // a temporary folder of the run
    int repeat = 1;
};

// A copy of the generated database in `folder` (made anew), for a measure that writes: the
// database it was given stays as it was, so that the next measure (or run) reads the same.
QString databaseCopy(const Context& ctx, const QString& folder);

// A result's rows as text, cells ended by "|" and rows by a line break: two ends of a run compare
// as texts.
QString rowsText(const orv::fb::ResultSet& rows);

struct Benchmark {
    QString name;
    QString needs; // "db" when the generated database is required
    std::function<void(const Context&)> run;
};

void addDataModuleBenchmarks(std::vector<Benchmark>& out);
void addUlmexBenchmarks(std::vector<Benchmark>& out);
void addFileBenchmarks(std::vector<Benchmark>& out);
void addReportBenchmarks(std::vector<Benchmark>& out);
void addCreateDatabaseBenchmarks(std::vector<Benchmark>& out);
void addGridBenchmarks(std::vector<Benchmark>& out);
void addPdfBenchmarks(std::vector<Benchmark>& out);
void addExcelBenchmarks(std::vector<Benchmark>& out);
void addWordBenchmarks(std::vector<Benchmark>& out);
void addStartupBenchmarks(std::vector<Benchmark>& out);
void addOutsideReadBenchmarks(std::vector<Benchmark>& out);
void addLoaderBatchBenchmarks(std::vector<Benchmark>& out);
void addSearchBenchmarks(std::vector<Benchmark>& out);
void addDeclarationOpenBenchmarks(std::vector<Benchmark>& out);
void addRateBenchmarks(std::vector<Benchmark>& out);

} // namespace orv::bench
