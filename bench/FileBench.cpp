// dBASE tables of the size a large export or an outside program's table reaches: writing one
// record by record, and reading it back whole.

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include "platform/dbf/DbfReader.h"
#include "platform/dbf/DbfWriter.h"

#include <QFileInfo>

namespace orv::bench {

namespace {

constexpr int kRows = 100000;

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

void dbf(const Context& ctx) {
    const QString path = ctx.workFolder + QStringLiteral("/bench.dbf");
    const QList<DbfFieldSpec> fields{{QStringLiteral("ID_GTD"), 'C', 26, 0},   {QStringLiteral("NAME"), 'C', 80, 0},
                                     {QStringLiteral("INN"), 'C', 12, 0},      {QStringLiteral("SUMMA"), 'N', 15, 2},
                                     {QStringLiteral("KURS"), 'N', 12, 4},     {QStringLiteral("QTY"), 'N', 10, 0},
                                     {QStringLiteral("DATE_GTD"), 'D', 8, 0},  {QStringLiteral("PAID"), 'L', 1, 0}};
    for (int rep = 0; rep < ctx.repeat; ++rep) {
        {
            Measure m(QStringLiteral("dbf: write %1 rows").arg(kRows));
            DbfWriter::create(path, fields);
            DbfWriter w(path);
            const QDate day(2024, 1, 1);
            for (int i = 0; i < kRows; ++i) {
                w.append({{QStringLiteral("ID_GTD"), QStringLiteral("10130010/010124/%1").arg(i, 7, 10, QLatin1Char('0'))},
                          {QStringLiteral("NAME"), S("ООО \"Клиент %1\", г. Москва").arg(i)},
                          {QStringLiteral("INN"), QStringLiteral("77%1").arg(i, 8, 10, QLatin1Char('0'))},
                          {QStringLiteral("SUMMA"), Decimal(qint64(i) * 1234 + 5, 2)},
                          {QStringLiteral("KURS"), Decimal(900000 + i % 1000, 4)},
                          {QStringLiteral("QTY"), qint64(i % 1000)},
                          {QStringLiteral("DATE_GTD"), day.addDays(i % 1000)},
                          {QStringLiteral("PAID"), i % 2 == 0}});
            }
            m.finish(QStringLiteral("%1 MiB").arg(double(QFileInfo(path).size()) / (1024 * 1024), 0, 'f', 1));
        }
        {
            Measure m(QStringLiteral("dbf: read %1 rows").arg(kRows));
            const OutsideTable t = DbfReader::read(path);
            Decimal sum;
            int names = 0;
            for (int r = 0; r < t.rowCount(); ++r) {
                const OutsideRow row = t.row(r);
                sum += row.decimalOrZero(QStringLiteral("SUMMA"));
                names += int(row.text(QStringLiteral("NAME")).size());
            }
            m.finish(QStringLiteral("%1 rows read, every SUMMA and NAME fetched by name").arg(t.rowCount()));
        }
    }
}

} // namespace

void addFileBenchmarks(std::vector<Benchmark>& out) { out.push_back({QStringLiteral("dbf"), QString(), dbf}); }

} // namespace orv::bench
