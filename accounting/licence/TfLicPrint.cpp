/*
 * Shows the licence record as a print preview: the constructor turns the record into an in-memory
 * data source, lays a report out over it, generates the pages once and gives them to the preview,
 * whose tool bar the controller drives. Each time the dialog is shown, the preview goes back to
 * the first page.
 */
#include "accounting/licence/TfLicPrint.h"

#include "ui_TfLicPrint.h"

#include "accounting/licence/LicencePrint.h"
#include "platform/report/MemoryDataSource.h"
#include "platform/report/PreviewBarController.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPreview.h"

namespace orv::accounting::licence {

TfLicPrint::TfLicPrint(const LicenceRecord& record, QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfLicPrint>()) {
    m_ui->setupUi(this);
    setWindowState(windowState() | Qt::WindowMaximized);
    m_bar = std::make_unique<orv::report::PreviewBarController>(orv::report::previewBarControlsOf(*m_ui),
                                                                m_ui->ppViewer1);
    m_bar->documentName = QStringLiteral("Сведения о таможенном брокере");

    // The data source and the layout are members rather than temporaries, so they stay alive as
    // long as the dialog that shows their pages.
    m_data = LicencePrintData(record);
    m_report = LicencePrintLayout(*m_data);
    // Pages are generated only here; the preview and pages() both use this same list.
    m_pages = orv::report::ReportEngine::generate(*m_report).pages;
    m_ui->ppViewer1->setPages(m_pages);
}

TfLicPrint::~TfLicPrint() = default;

orv::report::ReportPreview* TfLicPrint::preview() const {
    return m_ui->ppViewer1;
}

void TfLicPrint::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The base show runs first, so the preview is already on screen when it moves to the first
    // page.
    m_ui->ppViewer1->firstPage();
}

} // namespace orv::accounting::licence
