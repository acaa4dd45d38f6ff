// Reading an outside program's table of 100 000 rows (a quarter of it first) as the loaders read
// them: a dBASE table through DbfReader and a Paradox table through ParadoxTable, every value
// decoded, then a sum and a text length taken over the rows. The baseline reads the same file
// whole and splits each record into its fields with a plain loop (texts decoded from their code
// page, numbers, dates and logicals read), taking the same sum and length; the two must agree.
// The Paradox loop keeps every value it reads and checks the key's order, as the reader must.

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include "platform/dbf/CodePage.h"
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/DbfWriter.h"
#include "platform/paradox/ParadoxHeader.h"
#include "platform/paradox/ParadoxTable.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <stdexcept>

namespace orv::bench {

namespace {

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// What both sides take from the rows.
struct Totals {
    Decimal sum;
    qint64 textLength = 0;
    qint64 dates = 0;
    bool operator==(const Totals&) const = default;
};

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(qPrintable(QStringLiteral("cannot read %1").arg(path)));
    return f.readAll();
}

void check(const Totals& program, const Totals& baseline, const char* what) {
    if (!(program == baseline))
        throw std::runtime_error(std::string(what) +
                                 ": the program and the plain loop read different values");
}

// ---------------------------------------------------------------- dBASE

const QList<DbfFieldSpec> kDbfFields{
    {QStringLiteral("ID_GTD"), 'C', 26, 0},  {QStringLiteral("NAME"), 'C', 80, 0},
    {QStringLiteral("INN"), 'C', 12, 0},     {QStringLiteral("SUMMA"), 'N', 15, 2},
    {QStringLiteral("KURS"), 'N', 12, 4},    {QStringLiteral("QTY"), 'N', 10, 0},
    {QStringLiteral("DATE_GTD"), 'D', 8, 0}, {QStringLiteral("PAID"), 'L', 1, 0}};

void writeDbf(const QString& path, int rows) {
    DbfWriter::create(path, kDbfFields);
    DbfWriter w(path);
    const QDate day(2024, 1, 1);
    for (int i = 0; i < rows; ++i) {
        w.append(
            {{QStringLiteral("ID_GTD"), QStringLiteral("10130010/010124/%1").arg(i, 7, 10, QLatin1Char('0'))},
             {QStringLiteral("NAME"), S("ООО \"Клиент %1\", г. Москва").arg(i)},
             {QStringLiteral("INN"), QStringLiteral("77%1").arg(i, 8, 10, QLatin1Char('0'))},
             {QStringLiteral("SUMMA"), Decimal(qint64(i) * 1234 + 5, 2)},
             {QStringLiteral("KURS"), Decimal(900000 + i % 1000, 4)},
             {QStringLiteral("QTY"), qint64(i % 1000)},
             {QStringLiteral("DATE_GTD"), day.addDays(i % 1000)},
             {QStringLiteral("PAID"), i % 2 == 0}});
    }
}

Totals readDbfProgram(const QString& path) {
    const OutsideTable table = DbfReader::read(path);
    Totals t;
    const int summa = table.requireField(QStringLiteral("SUMMA"));
    const int name = table.requireField(QStringLiteral("NAME"));
    const int date = table.requireField(QStringLiteral("DATE_GTD"));
    for (int r = 0; r < table.rowCount(); ++r) {
        t.sum += table.decimal(r, summa).value_or(Decimal());
        t.textLength += table.text(r, name).size();
        if (table.date(r, date)) ++t.dates;
    }
    return t;
}

// The plain loop: header, field descriptors, then each live record's fields in turn.
Totals readDbfPlain(const QString& path) {
    const QByteArray file = readFile(path);
    const auto* b = reinterpret_cast<const uchar*>(file.constData());
    const quint32 records = qFromLittleEndian<quint32>(b + 4);
    const int headerLength = qFromLittleEndian<quint16>(b + 8);
    const int recordLength = qFromLittleEndian<quint16>(b + 10);
    struct F {
        QByteArray name;
        char type;
        int offset;
        int length;
    };
    QList<F> fields;
    int offset = 1;
    for (int at = 32; at + 32 <= headerLength && b[at] != 0x0D; at += 32) {
        const char* d = file.constData() + at;
        fields.append(F{QByteArray(d, int(strnlen(d, 11))), d[11], offset, b[at + 16]});
        offset += b[at + 16];
    }
    Totals t;
    for (quint32 r = 0; r < records; ++r) {
        const char* rec = file.constData() + headerLength + qint64(r) * recordLength;
        if (rec[0] == '*') continue;
        for (const F& f : fields) {
            const char* v = rec + f.offset;
            int n = f.length;
            while (n > 0 && (v[n - 1] == ' ' || v[n - 1] == 0))
                --n;
            switch (f.type) {
            case 'C': {
                const QString text = decodeText(CodePage::Cp866, v, n);
                if (f.name == "NAME") t.textLength += text.size();
                break;
            }
            case 'N': {
                int first = 0;
                while (first < n && v[first] == ' ')
                    ++first;
                const auto d = Decimal::tryParse(QString::fromLatin1(v + first, n - first));
                if (f.name == "SUMMA" && d) t.sum += *d;
                break;
            }
            case 'D': {
                const QDate d(QByteArray(v, 4).toInt(), QByteArray(v + 4, 2).toInt(),
                              QByteArray(v + 6, 2).toInt());
                if (d.isValid()) ++t.dates;
                break;
            }
            case 'L': {
                volatile bool yes = n > 0 && (v[0] == 'T' || v[0] == 't' || v[0] == 'Y' || v[0] == 'y');
                (void)yes;
                break;
            }
            default:
                break;
            }
        }
    }
    return t;
}

// ---------------------------------------------------------------- Paradox

const QList<ParadoxFieldSpec> kPxFields{{QStringLiteral("ND"), ParadoxFieldType::Alpha, 23},
                                        {QStringLiteral("G32"), ParadoxFieldType::Short, 0},
                                        {QStringLiteral("G31_1"), ParadoxFieldType::Alpha, 120},
                                        {QStringLiteral("G33"), ParadoxFieldType::Alpha, 10},
                                        {QStringLiteral("G45"), ParadoxFieldType::Number, 0},
                                        {QStringLiteral("G38"), ParadoxFieldType::Number, 0},
                                        {QStringLiteral("G42_KOL"), ParadoxFieldType::Long, 0},
                                        {QStringLiteral("G542"), ParadoxFieldType::Date, 0}};

void writePx(const QString& path, int rows) {
    std::vector<std::vector<OutsideValue>> values;
    values.reserve(size_t(rows));
    const QDate day(2024, 1, 1);
    for (int i = 0; i < rows; ++i) {
        values.push_back({QStringLiteral("10130010/010124/%1").arg(i / 3, 7, 10, QLatin1Char('0')),
                          qint64(i % 3 + 1),
                          S("Станок токарный модель %1, в комплекте с инструментом").arg(i),
                          QStringLiteral("84581%1").arg(i % 100000, 5, 10, QLatin1Char('0')),
                          double(i % 5000) * 10.25, double(i % 700) + 0.5, qint64(i), day.addDays(i % 1000)});
    }
    ParadoxTable::write(path, kPxFields, values, ParadoxWriteOptions{CodePage::Cp1251, 2});
}

Totals readPxProgram(const QString& path) {
    const OutsideTable table = ParadoxTable::read(path);
    Totals t;
    const int g45 = table.requireField(QStringLiteral("G45"));
    const int name = table.requireField(QStringLiteral("G31_1"));
    const int date = table.requireField(QStringLiteral("G542"));
    for (int r = 0; r < table.rowCount(); ++r) {
        t.sum += Decimal::fromDouble(table.number(r, g45).value_or(0), 2);
        t.textLength += table.text(r, name).size();
        if (table.date(r, date)) ++t.dates;
    }
    return t;
}

// The plain loop: the header for the field list and the block size, then the data blocks in
// their list's order, each record split into its fields and kept, as the loaders need the table:
// whole (they look rows up by key across tables and read them more than once) and in key order.
// Each field's values go to a column of their plain type (texts decoded from their code page
// without the blanks after them, whole numbers, doubles, dates); the rows are checked to be in
// the key's order (the file is written so) and the totals are taken from the kept values.
Totals readPxPlain(const QString& path) {
    const QByteArray file = readFile(path);
    const ParadoxHeader h = ParadoxHeader::parse(file, path);
    const size_t rows = size_t(h.recordCount);
    struct Column {
        std::vector<QString> texts;
        std::vector<qint32> wholes;
        std::vector<double> numbers;
        std::vector<QDate> dates;
    };
    std::vector<Column> columns(size_t(h.fields.size()));
    for (qsizetype i = 0; i < h.fields.size(); ++i) {
        Column& c = columns[size_t(i)];
        switch (h.fields[i].type) {
        case 0x01:
            c.texts.reserve(rows);
            break;
        case 0x02:
            c.dates.reserve(rows);
            break;
        case 0x06:
            c.numbers.reserve(rows);
            break;
        default:
            c.wholes.reserve(rows);
            break;
        }
    }
    const char* base = file.constData();
    // The blocks' list from the first block on, as it orders the records (at most as many
    // blocks as the file has).
    int steps = 0;
    for (int block = h.firstBlock; block != 0 && block <= h.fileBlocks && steps <= h.fileBlocks; ++steps) {
        const qint64 start = h.headerSize + qint64(block - 1) * h.blockSize;
        if (start + 6 > file.size()) break;
        block = qFromLittleEndian<quint16>(base + start);
        const int lastOffset = qFromLittleEndian<qint16>(base + start + 4);
        if (lastOffset < 0) continue;
        const int count = lastOffset / h.recordSize + 1;
        for (int r = 0; r < count; ++r) {
            const char* v = base + start + 6 + qint64(r) * h.recordSize;
            for (qsizetype i = 0; i < h.fields.size(); ++i) {
                const ParadoxHeader::Field& f = h.fields[i];
                Column& c = columns[size_t(i)];
                switch (f.type) {
                case 0x01: { // alpha
                    qsizetype n = qsizetype(strnlen(v, size_t(f.size)));
                    while (n > 0 && v[n - 1] == ' ')
                        --n;
                    c.texts.push_back(decodeText(CodePage::Cp1251, v, n));
                    break;
                }
                case 0x02: { // date: days, big-endian, sign bit inverted
                    const quint32 u = qFromBigEndian<quint32>(v);
                    c.dates.push_back(u == 0 ? QDate()
                                             : QDate::fromJulianDay(qint64(qint32(u ^ 0x80000000u)) +
                                                                    kParadoxJulianOffset));
                    break;
                }
                case 0x06: { // number: a double, big-endian, positive ones with the sign bit set
                    quint64 u = qFromBigEndian<quint64>(v);
                    double d = 0;
                    if (u != 0) {
                        u = (u & 0x8000000000000000ull) ? (u ^ 0x8000000000000000ull) : ~u;
                        std::memcpy(&d, &u, sizeof d);
                    }
                    c.numbers.push_back(d);
                    break;
                }
                case 0x03:   // short
                case 0x04: { // long
                    c.wholes.push_back(f.size == 2 ? qint32(qint16(qFromBigEndian<quint16>(v) ^ 0x8000u))
                                                   : qint32(qFromBigEndian<quint32>(v) ^ 0x80000000u));
                    break;
                }
                default:
                    break;
                }
                v += f.size;
            }
        }
    }
    // The key (the first two fields: the declaration's number, the goods' number) in order.
    const std::vector<QString>& nd = columns[0].texts;
    const std::vector<qint32>& g32 = columns[1].wholes;
    for (size_t r = 1; r < nd.size(); ++r) {
        const int c = QString::compare(nd[r - 1], nd[r]);
        if (c > 0 || (c == 0 && g32[r - 1] > g32[r]))
            throw std::runtime_error("px_read: the table's rows are not in key order");
    }
    int g45 = -1, name = -1, date = -1;
    for (qsizetype i = 0; i < h.fields.size(); ++i) {
        if (h.fields[i].name == "G45") g45 = int(i);
        if (h.fields[i].name == "G31_1") name = int(i);
        if (h.fields[i].name == "G542") date = int(i);
    }
    Totals t;
    for (size_t r = 0; r < nd.size(); ++r) {
        t.sum += Decimal::fromDouble(columns[size_t(g45)].numbers[r], 2);
        t.textLength += columns[size_t(name)].texts[r].size();
        if (columns[size_t(date)].dates[r].isValid()) ++t.dates;
    }
    return t;
}

// ---------------------------------------------------------------- the measures

// Each side three times in turn, the best of each; the results must agree.
template <typename Write, typename Program, typename Plain>
void readAgainstPlainLoop(const Context& ctx, const QString& name, const QString& file, Write write,
                          Program program, Plain plain) {
    const int rows = quickRun() ? 20000 : 100000;
    for (int rep = 0; rep < ctx.repeat; ++rep) {
        for (int n : {rows / 4, rows}) {
            const QString path = ctx.workFolder + QLatin1Char('/') + file;
            write(path, n);
            double best = -1, baseline = -1, peak = 0;
            for (int run = 0; run < 3; ++run) {
                Totals a, b;
                const Timing base = timed([&] { b = plain(path); });
                const Timing t = timed([&] { a = program(path); });
                check(a, b, qPrintable(name));
                baseline = baseline < 0 ? base.ms : std::min(baseline, base.ms);
                best = best < 0 ? t.ms : std::min(best, t.ms);
                peak = std::max(peak, t.peakMib);
            }
            printBenchLine(name, n, best, baseline, peak);
        }
    }
}

} // namespace

void addOutsideReadBenchmarks(std::vector<Benchmark>& out) {
    out.push_back({QStringLiteral("dbf_read"), QString(), [](const Context& c) {
                       readAgainstPlainLoop(c, QStringLiteral("dbf_read"), QStringLiteral("read.dbf"),
                                            writeDbf, readDbfProgram, readDbfPlain);
                   }});
    out.push_back({QStringLiteral("px_read"), QString(), [](const Context& c) {
                       readAgainstPlainLoop(c, QStringLiteral("px_read"), QStringLiteral("read.db"), writePx,
                                            readPxProgram, readPxPlain);
                   }});
}

} // namespace orv::bench
