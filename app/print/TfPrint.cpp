/*
 * The print preview window of a grid: it builds the list report from a table view, generates its
 * pages into the viewer and offers a DBF export of the grid's model. BuildGridReport must run
 * before the export, since it creates the data source, the report and the kind list the export
 * reads, and it is what enables the export button. Errors of the export pass through runGuarded,
 * which logs them and hands them to errorHandler, a message box by default.
 */
#include "app/print/TfPrint.h"

#include "ui_TfPrint.h"

#include "app/ErrorLog.h"
#include "app/print/ExportFolderQuestion.h"
#include "platform/dbf/OutsideTable.h"
#include "platform/report/ModelDataSource.h"
#include "platform/report/PageStore.h"
#include "platform/report/PreviewBarController.h"
#include "platform/report/ReportPreview.h"

#include <QMessageBox>
#include <QTableView>

namespace orv::print {

TfPrint::TfPrint(QWidget* parent, PrintOptions options)
    : QDialog(parent), m_ui(std::make_unique<Ui::TfPrint>()), m_options(std::move(options)) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("fPrint"));
    m_bar =
        std::make_unique<report::PreviewBarController>(report::previewBarControlsOf(*m_ui), m_ui->ppViewer1);
    m_bar->documentName = QStringLiteral("\"Отчет\"");
    connect(m_ui->spbExportDbf, &QAbstractButton::clicked, this, [this] { spbExportDbfClick(); });
    // Disabled until a report is built, so the export cannot run without rows.
    m_ui->spbExportDbf->setEnabled(false);
    // runGuarded calls this after logging, so replacing it changes how errors are shown but not
    // that they are logged.
    errorHandler = [this](const std::exception& e) {
        QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
    };
}

TfPrint::~TfPrint() = default;

report::ReportPreview* TfPrint::preview() const {
    return m_ui->ppViewer1;
}

void TfPrint::printGrid(QTableView* grid, const QString& title, QWidget* parent,
                        const PrintOptions& options) {
    // The form lives only for the modal exec; the report, rows and pages go with it.
    TfPrint form(parent, options);
    form.BuildGridReport(grid, title);
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    form.exec();
}

void TfPrint::BuildGridReport(QTableView* grid, const QString& title) {
    BuildGridReport(GridDescription::fromView(*grid), grid->model(), title);
}

void TfPrint::BuildGridReport(const GridDescription& grid, const QAbstractItemModel* model,
                              const QString& title) {
    // The window owns this data source and hands the same pointer to the report it builds next.
    m_rows = std::make_unique<report::ModelDataSource>(model);
    m_kinds.clear();
    m_report = GridReportBuilder::build(grid, title, m_options.printer, m_rows.get());
    m_columns = GridReportBuilder::layoutColumns(grid, m_report->margins);
    // The pages are kept in a store and read back one at a time as they are shown or printed.
    auto pages = std::make_shared<report::PageStore>();
    // Results of an earlier generation are reset before the new pages replace the old ones.
    m_generated = {};
    m_generated.groupFooters = report::ReportEngine::generate(*m_report, *pages);
    m_ui->ppViewer1->setPages(std::move(pages));
    m_bar->documentName = m_report->documentName;
    m_bar->documentTitle = title;
    // The export copies the dataset whole, so every model column (not only the shown ones)
    // goes into the table; the grid's kinds apply to the columns it shows.
    const QStringList fields = m_rows->fieldNames();
    // Kinds follow model field order and stop at the first field the grid does not show, because
    // structureFor pairs kinds with fields by position; with fields A, B, C and only A and C
    // shown, just A's kind is kept.
    for (const QString& f : fields) {
        std::optional<GridFieldKind> kind;
        for (const GridColumn& c : grid.columns)
            if (c.field.compare(f, Qt::CaseInsensitive) == 0) kind = c.kind;
        if (!kind) break; // kinds of the remaining fields are read from their values
        m_kinds << *kind;
    }
    // Enabled only when there is a model and the options allow export.
    m_ui->spbExportDbf->setEnabled(model && m_options.exportEnabled);
}

void TfPrint::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_ui->ppViewer1->firstPage();
}

void TfPrint::runGuarded(const std::function<void()>& command) {
    // The error log keeps what the window shows, whoever shows it.
    const auto report = [this](const std::exception& e) {
        orv::app::logShownError(QStringLiteral("TfPrint"), QString::fromUtf8(e.what()));
        errorHandler(e);
    };
    try {
        command();
    } catch (const OutsideTableError& e) {
        report(std::runtime_error(e.message().toStdString()));
    } catch (const std::exception& e) {
        report(e);
    }
}

void TfPrint::spbExportDbfClick() {
    runGuarded([this] {
        if (!m_rows || !m_ui->spbExportDbf->isEnabled()) return; // no open dataset: nothing to do
        // Without a question set from outside, a folder dialog owned by the window is created once
        // and then reused.
        if (!m_question) {
            m_defaultQuestion = std::make_unique<DialogExportFolderQuestion>(this);
            m_question = m_defaultQuestion.get();
        }
        // Card codes go to their own table, with the given structure or one read entirely from the
        // values; otherwise the grid's kinds type a table named by the report's first eight
        // characters ("LineRepo").
        if (m_options.cardCodes) {
            const QList<DbfExportField> structure = m_options.cardCodesStructure.isEmpty()
                                                        ? GridDbfExport::structureFor(*m_rows)
                                                        : m_options.cardCodesStructure;
            GridDbfExport::exportRows(*m_rows, structure, m_options.exportDbfFolder,
                                      GridDbfExport::CardCodesTable, m_question);
        } else {
            GridDbfExport::exportRows(*m_rows, GridDbfExport::structureFor(*m_rows, m_kinds),
                                      m_options.exportDbfFolder, GridDbfExport::tableNameFor(m_report->name),
                                      m_question);
        }
    });
}

} // namespace orv::print
