#pragma once
// What the export tests share: report rows in memory shaped like the Order 392 procedures'
// results, small layouts carrying the component names and text events the exports read (the
// titles, the customs office's name per block, the group totals in thousands, the payments and
// signature lines), a settings store and an export folder of the test's own, a recording UI and
// memory workbooks.

#include "reports/excel/ExcelBook.h"
#include "reports/excel/ExportContext.h"
#include "reports/excel/ExportUi.h"
#include "reports/excel/MemoryExcelSheet.h"
#include "reports/excel/ReportTexts.h"

#include "reports/QueryRows.h"

#include "platform/data/MemoryDataset.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include "platform/settings/SettingsIni.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace orv::excelexport::test {

inline QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Messages, progress and cancel as an export drove them.
class RecordingUi : public ExportUi {
public:
    void message(const QString& text) override { messages << text; }
    void information(const QString& text) override { informations << text; }
    void startProgress(int count) override {
        progressCount = count;
        progressShown = true;
    }
    void stepProgress(const QString& text) override { steps << text; }
    bool cancelled() override { return cancelAtCheck >= 0 && checks++ >= cancelAtCheck; }
    void endProgress() override { progressShown = false; }

    QStringList messages, informations, steps;
    int progressCount = -1;
    bool progressShown = false;
    int cancelAtCheck = -1; // the check (from 0) that answers "cancelled"
    int checks = 0;
};

// One report row: the customs office, the first column's text and amounts in roubles by column
// name (a missing amount is null).
struct Line {
    QString office;
    QString first;
    std::map<QString, const char*> amounts;
    int count = 1;
};

// Result columns of the procedures in their order.
QStringList pril8Columns(int variant);
QStringList pril6Columns();
// A dataset with those columns filled from `lines` (Приложение 6: `first` is R_NAME).
std::unique_ptr<orv::data::MemoryDataset> pril8Rows(int variant, const QList<Line>& lines);
std::unique_ptr<orv::data::MemoryDataset> pril6Rows(const QList<Line>& lines);

// The names of the offices of the test rows.
QString officeName(const QString& code);

// Layouts named as the report window names them; the rouble statistical cost totals print in
// thousands (Reports\StatCostRubDiv1000 on) unless `rubInThousands` is false.
std::unique_ptr<orv::report::Report> pril8Layout(int variant, const orv::report::ReportDataSource* rows,
                                                 bool statCostRub = false, bool rubInThousands = true);
std::unique_ptr<orv::report::Report> pril6Layout(const orv::report::ReportDataSource* rows,
                                                 bool statCostRub = false, bool rubInThousands = true);

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Generates `layout` over `rows` and runs the export chosen by the layout's name.
    QString runExport();
    void use(std::unique_ptr<orv::data::MemoryDataset> rows, std::unique_ptr<orv::report::Report> layout);

    MemoryExcelSheet& sheet() { return book->memorySheet(); }
    QString folder() const { return dir.filePath(QStringLiteral("export")); }

    QTemporaryDir dir;
    std::unique_ptr<orv::SettingsIni> settings;
    RecordingUi ui;
    std::shared_ptr<MemoryExcelBook> book;
    std::unique_ptr<orv::data::MemoryDataset> rows;
    std::unique_ptr<orv::reports::QueryRows> pipe;
    std::unique_ptr<orv::report::Report> layout;
    orv::report::GeneratedReport generated;
    QString previousLogFolder;
};

} // namespace orv::excelexport::test
