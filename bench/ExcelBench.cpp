// The register of contracts (with INN and goods codes) exported to a saved workbook through a
// headless LibreOffice: the export as the program runs it against the same cells written one
// call per cell, as the export used to write them. Two sizes (1 000 and 10 000 rows; 250 and
// 1 000 in the quick run) show that time and memory grow with the rows. The office is started before
// the first measure and kept for all of them.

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

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

class QuietUi : public ExportUi {
public:
    void message(const QString&) override {}
    void information(const QString&) override {}
    void startProgress(int) override {}
    void stepProgress(const QString&) override {}
    bool cancelled() override { return false; }
    void endProgress() override {}
};

std::unique_ptr<orv::data::MemoryDataset> contracts(int count) {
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
        if (i % 9 != 0) ds->fieldByName(QStringLiteral("SROK")).setValue(day.addDays(i % 1500 + 730));
        ds->fieldByName(QStringLiteral("NAME_ORGANIZ")).setValue(S("ООО \"Клиент %1\"").arg(i % 5000));
        ds->fieldByName(QStringLiteral("INN")).setValue(QStringLiteral("%1").arg(7701000000LL + i % 5000, 10, 10, QLatin1Char('0')));
        ds->fieldByName(QStringLiteral("T_TNVED")).setValue(QStringLiteral("%1").arg(8471300000LL + i % 97));
        ds->post();
    }
    return ds;
}

// The register as it was written before: every cell by its own calls (font, alignment, value).
void putFieldPerCell(ExcelSheet& s, int row, int column, const orv::data::Field* field) {
    if (!field || field->isNull()) {
        s.put(row, column, QString());
        return;
    }
    const auto t = field->type();
    if (t == orv::data::FieldType::Text || t == orv::data::FieldType::Memo) s.putText(row, column, field->text());
    else s.put(row, column, fieldText(*field));
}

QString perCellRegister(ExportContext& c, const QString& path) {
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
    const Col cols[] = {{"№ п/п", 5.43, nullptr, -1, false},       {"ИНН", 12, "INN", 4, false},
                        {"Название организации", 27.71, "NAME_ORGANIZ", 3, false}, {"Код ТНВЭД", 12, "T_TNVED", 5, false},
                        {"Номер договора", 18, "NUM_DOG", 0, true},   {"Дата заключения", 16.43, "DOG_DATE", 1, true},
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
    int row = 4;
    int number = 1;
    DatasetPositionGuard position(rows);
    for (rows.first(); !rows.eof(); rows.next()) {
        for (int i = 0; i < n; ++i) {
            const CellRange cell = CellRange::cell(row, i + 1);
            s.setFont(cell, FontSpec{.name = QStringLiteral("Times New Roman"), .size = 10.0});
            s.setHorizontalAlignment(cell, cols[i].right ? HorizontalAlignment::Right : HorizontalAlignment::Left);
            if (cols[i].position < 0) s.put(row, i + 1, QString::number(number));
            else putFieldPerCell(s, row, i + 1, resultField(rows, QString::fromLatin1(cols[i].field), cols[i].position));
        }
        ++row;
        ++number;
    }
    book->saveAs(path);
    book->quit();
    return path;
}

template <typename F>
double timedMs(F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

void excelRegister(const Context& ctx) {
    auto office = orv::office::OfficeInstance::acquire(orv::office::OfficeInstance::Mode::Hidden);
    orv::SettingsIni settings(ctx.workFolder + QStringLiteral("/excel-bench.ini"));
    settings.writeString(QStringLiteral("Reports"), QStringLiteral("ExportDBF"), ctx.workFolder);
    orv::report::GeneratedReport generated;
    ReportTexts texts(nullptr, generated);
    QuietUi ui;
    const QString baselinePath = ctx.workFolder + QStringLiteral("/Rep_DogReestr_cells.xls");

    for (const int size : {quickRun() ? 250 : 1000, quickRun() ? 1000 : 10000}) {
        auto rows = contracts(size);
        ExportContext context{*rows, settings, texts, ui, calcBookFactory(), QString()};
        for (int rep = 0; rep < ctx.repeat; ++rep) {
            const double baseline = timedMs([&] { perCellRegister(context, baselinePath); });
            resetPeakMemory();
            QString path;
            const double program = timedMs([&] { path = ExportPril7ToExcel(context, 1); });
            const double peak = double(peakMemoryKb()) / 1024.0;
            if (path.isEmpty()) throw std::runtime_error("the register was not saved");
            printBenchLine(QStringLiteral("excel_register_10k"), size, program, baseline, peak);
            QFile::remove(path);
            QFile::remove(baselinePath);
        }
    }
}

} // namespace

void addExcelBenchmarks(std::vector<Benchmark>& out) {
    out.push_back({QStringLiteral("excel-register"), QString(), excelRegister});
}

} // namespace orv::bench
