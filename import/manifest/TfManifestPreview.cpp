/*
 * Shows the manifest protocol's pages in a dialog. The constructor gives the stored pages to the
 * preview widget and wires the buttons: prior and next page the preview directly, and print sends
 * the same stored pages to the print dialog. PreviewManifestProtocol builds the dialog on the
 * stack and blocks in exec until it closes.
 */
#include "import/manifest/TfManifestPreview.h"

#include "ui_TfManifestPreview.h"

#include "app/AppException.h"
#include "platform/report/PagePainter.h"
#include "platform/report/ReportPreview.h"

TfManifestPreview::TfManifestPreview(orv::report::ReportPages pages, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TfManifestPreview>()), m_pages(std::move(pages)) {
    m_ui->setupUi(this);
    m_ui->ppViewer->setPages(m_pages);
    // Print runs under the application's guard with the print button as sender, so a failure is
    // reported against that button.
    connect(m_ui->btnPrint, &QPushButton::clicked, this,
            orv::app::guarded(m_ui->btnPrint, [this] { btnPrintClick(); }));
    connect(m_ui->btnPrior, &QPushButton::clicked, m_ui->ppViewer, &orv::report::ReportPreview::priorPage);
    connect(m_ui->btnNext, &QPushButton::clicked, m_ui->ppViewer, &orv::report::ReportPreview::nextPage);
    connect(m_ui->btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TfManifestPreview::~TfManifestPreview() = default;

orv::report::ReportPreview* TfManifestPreview::preview() const {
    return m_ui->ppViewer;
}

void TfManifestPreview::btnPrintClick() {
    orv::report::PagePainter::printWithDialog(m_pages, QStringLiteral("Протокол манифеста"), this);
}

namespace orv::manifest {

void PreviewManifestProtocol(const orv::report::ReportPages& pages, QWidget* owner) {
    TfManifestPreview window(pages, owner);
    window.exec();
}

} // namespace orv::manifest
