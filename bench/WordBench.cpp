// The Word export of the Order 2636 report through a headless LibreOffice: a new document from a
// template shaped like TamPredst.dot (bookmarks, table 1, the pattern table 2 with two header
// rows above its data row, 17 columns), its bookmarks and the table filled from the report's
// tab-separated lines as the document layer does it, against the same lines written to a file.
// Two sizes (1 000 and 12 000 lines; 250 and 1 000 in the quick run) show that the time grows
// with the lines. The office is started before the first measure and kept for all of them.

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include "platform/office/OfficeInstance.h"
#include "platform/office/TextDocument.h"
#include "reports/documents/MSwOpenOffice.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <stdexcept>

namespace orv::bench {

namespace {

constexpr int kColumns = 17;

QString makeTemplate(const std::shared_ptr<office::OfficeInstance>& office, const QString& folder) {
    office::TextDocument t = office::TextDocument::create(office);
    t.appendBookmark(QStringLiteral("TamPredstName"), QStringLiteral(" "));
    t.appendBookmark(QStringLiteral("TamPredstLicNum"), QStringLiteral(" "));
    t.appendTable(1, 2);
    t.appendBookmark(QStringLiteral("DateBeg"), QStringLiteral(" "));
    t.appendBookmark(QStringLiteral("DateEnd"), QStringLiteral(" "));
    office::TextTable pattern = t.appendTable(3, kColumns);
    for (int c = 0; c < kColumns; ++c) {
        pattern.setCellText(0, c, QStringLiteral("Графа %1").arg(c + 1));
        pattern.setCellText(1, c, QString::number(c + 1));
    }
    const QString file = folder + QStringLiteral("/TamPredst-bench.dot");
    t.saveAs(file, QStringLiteral("MS Word 97 Vorlage"));
    t.close();
    return file;
}

// Lines like the report's: number, customs office, declaration, procedure, client, contract,
// payer, goods, code, value, weight, duties, act, declarant, document, attestation, note.
QStringList reportLines(int count) {
    QStringList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int decl = i / 3;
        out << QStringList{QString::number(i + 1),
                           QStringLiteral("10216100, Балтийская таможня"),
                           QStringLiteral("10216100/%1/%2")
                               .arg(150120)
                               .arg(decl + 1, 7, 10, QLatin1Char('0')),
                           QStringLiteral("40 00"),
                           QStringLiteral("ООО \"Клиент %1\",7701%2")
                               .arg(decl % 500)
                               .arg(decl % 500, 6, 10, QLatin1Char('0')),
                           QStringLiteral("Д-%1/2024 от 15.01.2024").arg(decl % 500),
                           QStringLiteral("ООО \"Клиент %1\"").arg(decl % 500),
                           QStringLiteral("Части и принадлежности машин, позиция %1, без упаковки").arg(i),
                           QStringLiteral("84733080%1").arg(i % 10),
                           QStringLiteral("%1,50").arg(10000 + i * 7),
                           QStringLiteral("%1,250").arg(12 + i % 300),
                           QStringLiteral("%1,17").arg(2000 + i * 3),
                           QStringLiteral("%1 от 20.01.2024").arg(decl + 1),
                           QStringLiteral("ИВАНОВ ИВАН ИВАНОВИЧ"),
                           QStringLiteral("ПасРФ 4010 №123456"),
                           QStringLiteral("0123 от 01.02.2020"),
                           QStringLiteral(" ")}
                   .join(QLatin1Char('\t'));
    }
    return out;
}

void wordExport(const Context& ctx) {
    // Hidden: the measure never shows a window; the fill is the same in a headless office.
    auto office = office::OfficeInstance::acquire(office::OfficeInstance::Mode::Hidden);
    const QString templateFile = makeTemplate(office, ctx.workFolder);
    const QString textFile = ctx.workFolder + QStringLiteral("/TamPredst-bench.txt");
    for (const int size : {quickRun() ? 250 : 1000, quickRun() ? 1000 : 12000}) {
        const QStringList lines = reportLines(size);
        // rep 0 warms up both sides (the office's first document from the template).
        for (int rep = 0; rep <= ctx.repeat; ++rep) {
            const Timing baseline = timed([&] {
                QFile f(textFile);
                if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    throw std::runtime_error("the text file cannot be written");
                for (const QString& line : lines) {
                    f.write(line.toUtf8());
                    f.write("\r\n");
                }
            });
            documents::TMSwOpenOffice layer;
            layer.UseWord = true;
            const Timing program = timed([&] {
                layer.NewDocument(templateFile, true);
                layer.SetBookmark(QStringLiteral("TamPredstName"), QStringLiteral("ООО \"Брокер\""));
                layer.SetBookmark(QStringLiteral("TamPredstLicNum"), QStringLiteral("0123/00"));
                layer.SetBookmark(QStringLiteral("DateBeg"), QStringLiteral("01.01.2024"));
                layer.SetBookmark(QStringLiteral("DateEnd"), QStringLiteral("31.12.2024"));
                layer.FillTable(2, lines);
            });
            // A headless office, as here, cannot show the document: its lines are in parts of the
            // table, tables 2, 3, ... (the template has none after the pattern).
            int rows = 0;
            for (int t = 2; t <= layer.WordDoc.tableCount(); ++t)
                rows += layer.WordDoc.table(t).rowCount();
            if (rows != size + 2) throw std::runtime_error("the table does not hold every line");
            layer.WordDoc.close();
            layer.Release();
            QFile::remove(textFile);
            if (rep == 0) continue;
            printBenchLine(QStringLiteral("word_export_12k"), size, program.ms, baseline.ms, program.peakMib);
            std::fflush(stdout);
        }
    }
}

// The save of the filled report where the office cannot show it (a headless office, as here):
// the document saved as a Word 97 file, as the export saves it in the documents folder, against
// the same lines written to a text file.
void wordSave(const Context& ctx) {
    auto office = office::OfficeInstance::acquire(office::OfficeInstance::Mode::Hidden);
    const QString templateFile = makeTemplate(office, ctx.workFolder);
    const QString textFile = ctx.workFolder + QStringLiteral("/TamPredst-bench.txt");
    const QString docFile = ctx.workFolder + QStringLiteral("/TamPredst-bench.doc");
    for (const int size : {quickRun() ? 250 : 1000, quickRun() ? 1000 : 12000}) {
        const QStringList lines = reportLines(size);
        for (int rep = 0; rep <= ctx.repeat; ++rep) {
            const Timing baseline = timed([&] {
                QFile f(textFile);
                if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    throw std::runtime_error("the text file cannot be written");
                for (const QString& line : lines) {
                    f.write(line.toUtf8());
                    f.write("\r\n");
                }
            });
            documents::TMSwOpenOffice layer;
            layer.UseWord = true;
            layer.NewDocument(templateFile, true);
            layer.FillTable(2, lines);
            const Timing program = timed([&] { layer.SaveAs(docFile); });
            layer.Discard();
            if (QFileInfo(docFile).size() <= 0) throw std::runtime_error("the document was not saved");
            QFile::remove(docFile);
            QFile::remove(textFile);
            if (rep == 0) continue;
            printBenchLine(QStringLiteral("word_save_12k"), size, program.ms, baseline.ms, program.peakMib);
            std::fflush(stdout);
        }
    }
}

} // namespace

void addWordBenchmarks(std::vector<Benchmark>& out) {
    out.push_back({QStringLiteral("word-export-12k"), QString(), [](const Context& c) { wordExport(c); }});
    out.push_back({QStringLiteral("word-save-12k"), QString(), [](const Context& c) { wordSave(c); }});
}

} // namespace orv::bench
