// The register of contracts (with INN and goods codes) exported to a saved workbook through a
// headless LibreOffice: the export as the program runs it against one block write of the same
// cells, formats and save through the same office layer; once with every end date filled
// (excel_register_10k) and once with every 9th empty (excel_register_gaps_10k). Two sizes
// (1 000 and 10 000 rows; 250 and 1 000 in the quick run) show that time and memory grow with
// the rows. The office is started before the first measure and kept for all of them.

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include "reports/excel/ExcelBook.h"
#include "reports/excel/ExcelSheet.h"
#include "reports/excel/ExportContext.h"
#include "reports/excel/ExportUi.h"
#include "reports/excel/RegisterExports.h"
#include "reports/excel/ReportTexts.h"

#include "platform/data/Field.h"
#include "platform/data/MemoryDataset.h"
#include "platform/office/OfficeInstance.h"
#include "platform/report/ReportEngine.h"
#include "platform/settings/SettingsIni.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace orv::bench {

namespace {

using namespace orv::excelexport;

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class QuietUi : public ExportUi {
public:
    void message(const QString&) override {}
    void information(const QString&) override {}
    void startProgress(int) override {}
    void stepProgress(const QString&) override {}
    bool cancelled() override { return false; }
    void endProgress() override {}
};

// Contracts for the register; with `gaps` every 9th has no end date.
std::unique_ptr<orv::data::MemoryDataset> contracts(int count, bool gaps) {
    using orv::data::FieldType;
    auto ds = std::make_unique<orv::data::MemoryDataset>();
    ds->addField(QStringLiteral("NUM_DOG"), FieldType::Text, 50);
    ds->addField(QStringLiteral("DOG_DATE"), FieldType::Date);
    ds->addField(QStringLiteral("SROK"), FieldType::Date);
    ds->addField(QStringLiteral("NAME_ORGANIZ"), FieldType::Text, 80);
    ds->addField(QStringLiteral("INN"), FieldType::Text, 25);
    ds->addField(QStringLiteral("T_TNVED"), FieldType::Text, 10);
    ds->open();
    const QDate day(2020, 1, 1);
    for (int i = 0; i < count; ++i) {
        ds->append();
        ds->fieldByName(QStringLiteral("NUM_DOG")).setValue(QStringLiteral("Д-%1/2024").arg(i + 1));
        ds->fieldByName(QStringLiteral("DOG_DATE")).setValue(day.addDays(i % 1500));
        if (!gaps || i % 9 != 0)
            ds->fieldByName(QStringLiteral("SROK")).setValue(day.addDays(i % 1500 + 730));
        ds->fieldByName(QStringLiteral("NAME_ORGANIZ")).setValue(S("ООО \"Клиент %1\"").arg(i % 5000));
        ds->fieldByName(QStringLiteral("INN"))
            .setValue(QStringLiteral("%1").arg(7701000000LL + i % 5000, 10, 10, QLatin1Char('0')));
        ds->fieldByName(QStringLiteral("T_TNVED")).setValue(QStringLiteral("%1").arg(8471300000LL + i % 97));
        ds->post();
    }
    return ds;
}

// The baseline: the same cells, formats and save through the same office layer, written the
// shortest way: the caption and heads as the export writes them, each column's layout and the
// date format set once over its whole range, then all values in one block (dates as the serial
// numbers they are to the spreadsheet).
QString blockRegister(ExportContext& c, const QString& path) {
    QFile::remove(path);
    std::unique_ptr<ExcelBook> book = c.books(false);
    ExcelSheet& s = book->sheet();
    const CellRange caption = range(QStringLiteral("A"), 1, QStringLiteral("E"), 1);
    s.merge(caption);
    s.setHorizontalAlignment(caption, HorizontalAlignment::Center);
    s.setFont(caption, FontSpec{.bold = true});
    s.put(1, 1, c.texts.text(QStringLiteral("ppPril7DopCaptionLabel")));
    struct Col {
        const char* head;
        double width;
        const char* field;
        int position;
        bool right;
    };
    const Col cols[] = {{"№ п/п", 5.43, nullptr, -1, false},
                        {"ИНН", 12, "INN", 4, false},
                        {"Название организации", 27.71, "NAME_ORGANIZ", 3, false},
                        {"Код ТНВЭД", 12, "T_TNVED", 5, false},
                        {"Номер договора", 18, "NUM_DOG", 0, true},
                        {"Дата заключения", 16.43, "DOG_DATE", 1, true},
                        {"Срок действия", 15, "SROK", 2, true}};
    const int n = int(std::size(cols));
    for (int i = 0; i < n; ++i) {
        const CellRange h = CellRange::cell(3, i + 1);
        s.setHorizontalAlignment(h, HorizontalAlignment::Center);
        s.setColumnWidth(i + 1, cols[i].width);
        s.setFont(h, FontSpec{.bold = true});
        s.put(3, i + 1, S(cols[i].head));
    }
    orv::data::Dataset& rows = c.qReport;
    const QDate nullDay(1899, 12, 30); // day 0 of a new Calc document
    QList<QVariantList> lines;
    int number = 1;
    DatasetPositionGuard position(rows);
    for (rows.first(); !rows.eof(); rows.next()) {
        QVariantList line;
        for (int i = 0; i < n; ++i) {
            if (cols[i].position < 0) {
                line << double(number);
                continue;
            }
            const orv::data::Field* f =
                resultField(rows, QString::fromLatin1(cols[i].field), cols[i].position);
            if (!f || f->isNull())
                line << QVariant();
            else if (f->type() == orv::data::FieldType::Date)
                line << double(nullDay.daysTo(f->value().toDate()));
            else
                line << f->text();
        }
        lines << line;
        ++number;
    }
    const int last = 3 + int(lines.size());
    if (!lines.isEmpty()) {
        const FontSpec font{.name = QStringLiteral("Times New Roman"), .size = 10.0};
        s.setFont(CellRange::rows(4, last, 1, 4), font);
        s.setHorizontalAlignment(CellRange::rows(4, last, 1, 4), HorizontalAlignment::Left);
        s.setFont(CellRange::rows(4, last, 5, 7), font);
        s.setHorizontalAlignment(CellRange::rows(4, last, 5, 7), HorizontalAlignment::Right);
        s.setNumberFormat(CellRange::rows(4, last, 6, 7), QStringLiteral("DD.MM.YYYY"));
        s.writeBlock(4, 1, lines);
    }
    book->saveAs(path);
    book->quit();
    return path;
}

template <typename F> double timedMs(F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

void excelRegister(const Context& ctx, bool gaps) {
    auto office = orv::office::OfficeInstance::acquire(orv::office::OfficeInstance::Mode::Hidden);
    orv::SettingsIni settings(ctx.workFolder + QStringLiteral("/excel-bench.ini"));
    settings.writeString(QStringLiteral("Reports"), QStringLiteral("ExportDBF"), ctx.workFolder);
    orv::report::GeneratedReport generated;
    ReportTexts texts(nullptr, generated);
    QuietUi ui;
    const QString baselinePath = ctx.workFolder + QStringLiteral("/Rep_DogReestr_block.xls");

    const QString name =
        gaps ? QStringLiteral("excel_register_gaps_10k") : QStringLiteral("excel_register_10k");
    for (const int size : {quickRun() ? 250 : 1000, quickRun() ? 1000 : 10000}) {
        auto rows = contracts(size, gaps);
        ExportContext context{*rows, settings, texts, ui, calcBookFactory(), QString()};
        // rep 0 warms up both sides (the office's first document of the kind, its filters).
        for (int rep = 0; rep <= ctx.repeat; ++rep) {
            const double baseline = timedMs([&] { blockRegister(context, baselinePath); });
            resetPeakMemory();
            QString path;
            const double program = timedMs([&] { path = ExportPril7ToExcel(context, 1); });
            const double peak = double(peakMemoryKb()) / 1024.0;
            if (path.isEmpty()) throw std::runtime_error("the register was not saved");
            QFile::remove(path);
            QFile::remove(baselinePath);
            if (rep == 0) continue;
            printBenchLine(name, size, program, baseline, peak);
            std::fflush(stdout);
        }
    }
}

} // namespace

void addExcelBenchmarks(std::vector<Benchmark>& out) {
    out.push_back(
        {QStringLiteral("excel-register-10k"), QString(), [](const Context& c) { excelRegister(c, false); }});
    out.push_back({QStringLiteral("excel-register-gaps-10k"), QString(),
                   [](const Context& c) { excelRegister(c, true); }});
}

} // namespace orv::bench
