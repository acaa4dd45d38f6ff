// dBASE tables of the size a large export reaches, written record by record (reading one back
// is dbf_read, beside its plain loop); the document identifier of an XML declaration nested
// 200 000 elements deep, beside a plain pass of the stream reader over the same file.

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include "import/xml/XmlConfig.h"
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/DbfWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <stdexcept>

namespace orv::bench {

namespace {

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Writes `rows` records.
void dbfOfSize(const Context& ctx, int rows) {
    // Every size and every repeat writes to this same file name in the work folder.
    const QString path = ctx.workFolder + QStringLiteral("/bench.dbf");
    // The field specs give a name, a type letter, a width and a decimal count. SUMMA's 2 decimals
    // and KURS's 4 match the scales of the Decimal values appended below.
    const QList<DbfFieldSpec> fields{
        {QStringLiteral("ID_GTD"), 'C', 26, 0},  {QStringLiteral("NAME"), 'C', 80, 0},
        {QStringLiteral("INN"), 'C', 12, 0},     {QStringLiteral("SUMMA"), 'N', 15, 2},
        {QStringLiteral("KURS"), 'N', 12, 4},    {QStringLiteral("QTY"), 'N', 10, 0},
        {QStringLiteral("DATE_GTD"), 'D', 8, 0}, {QStringLiteral("PAID"), 'L', 1, 0}};
    // The timed span includes creating the table as well as the appends, so the reported time
    // covers the header as well as the records.
    const Timing write = timed([&] {
        DbfWriter::create(path, fields);
        DbfWriter w(path);
        const QDate day(2024, 1, 1);
        for (int i = 0; i < rows; ++i) {
            // Row values follow from i. For example, i = 42 gives ID_GTD 10130010/010124/0000042,
            // INN 7700000042, SUMMA 42·1234+5 = 51833 at scale 2 (518.33) and KURS 900042 at scale
            // 4 (90.0042). QTY and DATE_GTD cycle through 1000 values, and PAID alternates
            // starting with true.
            w.append({{QStringLiteral("ID_GTD"),
                       QStringLiteral("10130010/010124/%1").arg(i, 7, 10, QLatin1Char('0'))},
                      {QStringLiteral("NAME"), S("ООО \"Клиент %1\", г. Москва").arg(i)},
                      {QStringLiteral("INN"), QStringLiteral("77%1").arg(i, 8, 10, QLatin1Char('0'))},
                      {QStringLiteral("SUMMA"), Decimal(qint64(i) * 1234 + 5, 2)},
                      {QStringLiteral("KURS"), Decimal(900000 + i % 1000, 4)},
                      {QStringLiteral("QTY"), qint64(i % 1000)},
                      {QStringLiteral("DATE_GTD"), day.addDays(i % 1000)},
                      {QStringLiteral("PAID"), i % 2 == 0}});
        }
    });
    // No plain write is timed, so -1 goes in the slot where xmlDocumentId passes its baseline.
    printBenchLine(QStringLiteral("dbf_write"), rows, write.ms, -1, write.peakMib);
}

void dbf(const Context& ctx) {
    // A quick run writes 5 000 and then 20 000 records; a full run writes 25 000 and then 100 000.
    // Comparing the quarter size with the full size shows how time grows.
    const int rows = quickRun() ? 20000 : 100000;
    for (int rep = 0; rep < ctx.repeat; ++rep)
        for (int n : {rows / 4, rows})
            dbfOfSize(ctx, n);
}

// A declaration whose goods nest `depth` elements deep before its identifier.
void xmlDocumentId(const Context& ctx) {
    const int depth = quickRun() ? 40000 : 200000;
    const QString path = ctx.workFolder + QStringLiteral("/deep.xml");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write deep.xml");
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ContainerDoc xmlns:cat_ru=\"urn:x\">"
                "<DocBody><ESADout_CU><Goods>");
        // All the opening tags come first and all the closing tags follow, so the nesting really
        // reaches `depth`. The identifier comes only after Goods closes, so any reader must pass
        // the whole nesting to find it.
        f.write(QByteArray("<g>").repeated(depth) + QByteArray("</g>").repeated(depth));
        f.write("</Goods><cat_ru:DocumentID>ID-DEEP</cat_ru:DocumentID></ESADout_CU></DocBody>"
                "</ContainerDoc>\n");
    }
    for (int rep = 0; rep < ctx.repeat; ++rep) {
        QString id;
        // Only the call that reads the identifier is timed. The check after it makes a wrong
        // result fail the run rather than report a time.
        const Timing program = timed([&] { id = orv::xmlimport::GetXmlDocumentID(path); });
        if (id != QStringLiteral("ID-DEEP")) throw std::runtime_error("xml_document_id: wrong identifier");
        qint64 elements = 0;
        const Timing baseline = timed([&] {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read deep.xml");
            QXmlStreamReader xml(&f);
            // The cat_ru prefix is declared on the root anyway. With namespace processing off, the
            // plain pass only tokenises.
            xml.setNamespaceProcessing(false);
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::StartElement) ++elements;
        });
        // ContainerDoc, DocBody, ESADout_CU, Goods and DocumentID add 5 start elements to the
        // `depth` g elements. A quick run must count 40 005.
        if (elements != depth + 5) throw std::runtime_error("xml_document_id: the plain pass miscounted");
        printBenchLine(QStringLiteral("xml_document_id"), depth, program.ms, baseline.ms, program.peakMib);
    }
}

} // namespace

void addFileBenchmarks(std::vector<Benchmark>& out) {
    out.push_back({QStringLiteral("dbf"), QString(), dbf});
    out.push_back({QStringLiteral("xml_document_id"), QString(), xmlDocumentId});
}

} // namespace orv::bench
