#pragma once
// The grid print preview: any grid printed as a ruled list, shown with its own tool bar, sent
// to the printer, and its rows exported to a dBASE table.

#include "app/print/GridColumn.h"
#include "app/print/GridDbfExport.h"
#include "app/print/GridReportBuilder.h"
#include "platform/report/ReportEngine.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QAbstractItemModel;
class QTableView;

namespace Ui {
class TfPrint;
}
namespace orv::report {
class PreviewBarController;
class ReportPreview;
class ModelDataSource;
} // namespace orv::report

namespace orv::print {

class ExportFolderQuestion;

struct PrintOptions {
    PrinterMargins printer;  // PrinterSetup\UsePrinterSetup and the margins
    QString exportDbfFolder; // Reports\ExportDBF
    // The DBF export is offered only for a dataset of the database or the card-code table.
    bool exportEnabled = true;
    // The rows are the search window's card codes: the table is "UCHCardsCodes" with the
    // structure below (or one read from the rows when it is empty).
    bool cardCodes = false;
    QList<DbfExportField> cardCodesStructure;
};

class TfPrint : public QDialog {
    Q_OBJECT
public:
    explicit TfPrint(QWidget* parent = nullptr, PrintOptions options = {});
    ~TfPrint() override;

    // The main window's print commands: builds the list of `grid` under `title`, shows it
    // modally and frees it.
    static void printGrid(QTableView* grid, const QString& title, QWidget* parent,
                          const PrintOptions& options = {});

    // Builds the report from the grid and its model and generates it into the preview.
    void BuildGridReport(QTableView* grid, const QString& title);
    void BuildGridReport(const GridDescription& grid, const QAbstractItemModel* model, const QString& title);

    // The DBF export of the shown rows. Errors of the writer go to the error handler.
    void spbExportDbfClick();

    void setFolderQuestion(ExportFolderQuestion* question) { m_question = question; }
    // Where errors of the commands go (the application's handler); a message box by default.
    std::function<void(const std::exception&)> errorHandler;

    report::ReportPreview* preview() const;
    Ui::TfPrint* ui() const { return m_ui.get(); }
    // The group footers of the grid's report; its pages are the preview's (preview()->pages()).
    const report::GeneratedReport& generated() const { return m_generated; }
    const report::Report* layout() const { return m_report.get(); }
    const ColumnLayout& columnLayout() const { return m_columns; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void runGuarded(const std::function<void()>& command);

    std::unique_ptr<Ui::TfPrint> m_ui;
    PrintOptions m_options;
    std::unique_ptr<report::PreviewBarController> m_bar;
    std::unique_ptr<report::ModelDataSource> m_rows;
    std::unique_ptr<report::Report> m_report;
    report::GeneratedReport m_generated;
    ColumnLayout m_columns;
    QList<GridFieldKind> m_kinds;
    ExportFolderQuestion* m_question = nullptr;
    std::unique_ptr<ExportFolderQuestion> m_defaultQuestion;
};

} // namespace orv::print
