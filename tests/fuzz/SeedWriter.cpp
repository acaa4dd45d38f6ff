// Writes seed inputs for the fuzz targets: small valid tables of every field type, in the
// fuzzers' input layout (see FuzzInput.h), so that fuzzing starts from files the readers accept;
// with a third argument, also the real tables of other programs found in that folder (each with
// its memo file when there is one and the table fits the layout).
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/DbfWriter.h"
#include "platform/paradox/ParadoxTable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Builds the fuzz seed corpus. For each of two dBASE versions it writes a three-row table holding
// character, numeric, float, date, logical and memo fields; it also writes one twelve-row Paradox
// table of nine field types. writeSeed packs each table and its memo into the fuzzers' byte
// layout, and writeOutsideSeeds does the same for every .dbf and .db file under an optional third
// folder, finding memos with memoBeside. The tables are made in a QTemporaryDir that is removed
// when main returns, so only the seed files remain.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Flag byte 1 or 0 marks a following memo; the code-page bits stay zero, so every seed reads with
// no code page and expects cp866. The length takes two little-endian bytes, e.g. a 1000-byte table
// gives 0xE8 then 0x03.
bool writeSeed(const QString& path, const QByteArray& table, const QByteArray& memo, bool withMemo) {
    // A table over 65535 bytes cannot fit the two length bytes; it gives no seed and false is
    // returned.
    if (table.size() > 0xFFFF) return false;
    QByteArray seed;
    seed.append(static_cast<char>(withMemo ? 1 : 0));
    seed.append(static_cast<char>(table.size() & 0xFF));
    seed.append(static_cast<char>((table.size() >> 8) & 0xFF));
    seed += table;
    // Without the flag the memo is dropped, and split then yields no memo at all rather than an
    // empty one.
    if (withMemo) seed += memo;
    QFile f(path);
    // False on an open failure or a short write; every caller here ignores it.
    return f.open(QIODevice::WriteOnly) && f.write(seed) == seed.size();
}

// The memo file beside a table: the first of the given extensions, in any case.
QString memoBeside(const QString& table, const QStringList& extensions) {
    // Matching is case-insensitive, e.g. T.DBF finds t.fpt. Extensions are tried in the given
    // order, so .fpt wins over .dbt when both exist.
    const QFileInfo info(table);
    const QStringList names = info.dir().entryList(QDir::Files);
    for (const QString& ext : extensions) {
        for (const QString& n : names) {
            if (n.compare(info.completeBaseName() + ext, Qt::CaseInsensitive) == 0)
                return info.dir().filePath(n);
        }
    }
    // An empty path means no memo; readAll then gives an empty array and the seed gets the no-memo
    // flag.
    return {};
}

void writeOutsideSeeds(const QString& folder, const QString& dbfSeeds, const QString& pxSeeds) {
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    // One counter names the seeds in both folders, so each folder's outside numbers have gaps.
    int n = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        // Lower-casing makes .DBF and .Db count too; any other file is skipped.
        const QString suffix = QFileInfo(path).suffix().toLower();
        const bool dbf = suffix == QLatin1String("dbf");
        if (!dbf && suffix != QLatin1String("db")) continue;
        const QString memo =
            memoBeside(path, dbf ? QStringList{QStringLiteral(".fpt"), QStringLiteral(".dbt")}
                                 : QStringList{QStringLiteral(".mb")});
        // Seeds past the fuzzers' length limit would only be cut short.
        const QByteArray memoBytes = readAll(memo).left(65536);
        // n advances even when writeSeed skips a table over 65535 bytes, leaving a gap in the
        // numbers.
        writeSeed((dbf ? dbfSeeds : pxSeeds) + QStringLiteral("/outside%1").arg(n++), readAll(path),
                  memoBytes, !memo.isEmpty());
    }
}

} // namespace

int main(int argc, char** argv) {
    // Two seed folders are required and the outside folder is optional; anything else prints usage
    // and exits with 2.
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <dbf seed folder> <paradox seed folder> [outside tables folder]\n",
                     argv[0]);
        return 2;
    }
    using namespace orv;
    const QString dbfSeeds = QString::fromLocal8Bit(argv[1]);
    const QString pxSeeds = QString::fromLocal8Bit(argv[2]);
    // The seed folders are created if missing, since writeSeed only opens files.
    QDir().mkpath(dbfSeeds);
    QDir().mkpath(pxSeeds);
    QTemporaryDir tmp;

    int n = 0;
    // n numbers both the temporary table and its seed: t0.dbf gives seed0 for DBase3, t1.dbf gives
    // seed1 for DBase4.
    for (DbfVersion version : {DbfVersion::DBase3, DbfVersion::DBase4}) {
        const QString path = tmp.filePath(QStringLiteral("t%1.dbf").arg(n));
        DbfWriter::create(path,
                          {{QStringLiteral("КОД"), 'C', 6, 0},
                           {QStringLiteral("КУРС"), 'N', 11, 4},
                           {QStringLiteral("F"), 'F', 8, 2},
                           {QStringLiteral("ДАТА"), 'D', 8, 0},
                           {QStringLiteral("L"), 'L', 1, 0},
                           {QStringLiteral("M"), 'M', 10, 0}},
                          n == 0 ? 0x65 : 0xC9, version);
        DbfWriter w(path);
        // The first row fills every field but F, so F stays empty.
        w.append({{QStringLiteral("КОД"), QStringLiteral("840")},
                  {QStringLiteral("КУРС"), Decimal(925000, 4)},
                  {QStringLiteral("ДАТА"), QDate(2004, 1, 1)},
                  {QStringLiteral("L"), true},
                  {QStringLiteral("M"), QStringLiteral("Доллар")}});
        // A row with only the memo set, 600 characters long, gives the memo file more than one
        // short entry.
        w.append({{QStringLiteral("M"), QString(600, QLatin1Char('x'))}});
        // The row number that append returns is flagged as deleted, so each seed carries a deleted
        // record.
        w.markDeleted(w.append({{QStringLiteral("КОД"), QStringLiteral("1")}}));
        // The memo is located through DbfReader::memoPath, and the memo flag is always set.
        writeSeed(dbfSeeds + QStringLiteral("/seed%1").arg(n), readAll(path),
                  readAll(DbfReader::memoPath(path)), true);
        ++n;
    }

    const QString px = tmp.filePath(QStringLiteral("t.db"));
    std::vector<std::vector<OutsideValue>> rows;
    // Row i has ND 12 - i (counting 12 down to 1), short i, number i/4, date 2000-01-01 plus i
    // days, and logical true on even rows. Its memo holds 20 * i copies of one character, so row 0
    // has an empty memo and row 11 has 220 characters.
    for (int i = 0; i < 12; ++i)
        rows.push_back({qint64(12 - i), QStringLiteral("строка %1").arg(i), qint64(i), double(i) / 4,
                        QDate(2000, 1, 1 + i), i % 2 == 0, QTime(1, 2, 3),
                        QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)), QString(i * 20, QChar(0x0416))});
    ParadoxTable::write(px,
                        {{QStringLiteral("ND"), ParadoxFieldType::Long, 0},
                         {QStringLiteral("ИМЯ"), ParadoxFieldType::Alpha, 20},
                         {QStringLiteral("G32"), ParadoxFieldType::Short, 0},
                         {QStringLiteral("SUM"), ParadoxFieldType::Number, 0},
                         {QStringLiteral("D"), ParadoxFieldType::Date, 0},
                         {QStringLiteral("L"), ParadoxFieldType::Logical, 0},
                         {QStringLiteral("T"), ParadoxFieldType::Time, 0},
                         {QStringLiteral("TS"), ParadoxFieldType::Timestamp, 0},
                         {QStringLiteral("M"), ParadoxFieldType::Memo, 12}},
                        rows, {CodePage::Cp1251, 1});
    writeSeed(pxSeeds + QStringLiteral("/seed0"), readAll(px), readAll(ParadoxTable::memoPath(px)), true);
    // Outside tables are seeded only when a third argument is given.
    if (argc == 4) writeOutsideSeeds(QString::fromLocal8Bit(argv[3]), dbfSeeds, pxSeeds);
    return 0;
}
