#pragma once
// The preview of the manifest protocol: the pages on screen, printed from its button.

#include "platform/report/ReportPage.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfManifestPreview;
}
namespace orv::report {
class ReportPreview;
}

class TfManifestPreview : public QDialog {
    Q_OBJECT
public:
    TfManifestPreview(orv::report::ReportPages pages, QWidget* parent = nullptr);
    ~TfManifestPreview() override;

    // "Печать": the print dialog, then the printer.
    void btnPrintClick();

    orv::report::ReportPreview* preview() const;
    Ui::TfManifestPreview* ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::TfManifestPreview> m_ui;
    orv::report::ReportPages m_pages;
};

namespace orv::manifest {
// Shows the pages modally in the preview window.
void PreviewManifestProtocol(const orv::report::ReportPages& pages, QWidget* owner);
} // namespace orv::manifest
