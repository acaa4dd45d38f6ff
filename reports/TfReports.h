#pragma once
// The report window: one report per command. The main window's report command creates it,
// runs one builder on it (which fills the queries and binds a layout), shows it modally and
// frees it. A tool bar over the preview zooms, pages, prints, exports the rows shown to DBF and
// starts the Excel export of the report.

#include "reports/ReportSession.h"

#include "platform/report/ReportEngine.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TfReports;
}
namespace orv::report {
class PreviewBarController;
class ReportPreview;
} // namespace orv::report

namespace orv::reports {

class TfReports : public QDialog {
    Q_OBJECT
public:
    TfReports(orv::fb::Attachment& db, orv::SettingsIni& settings, QWidget* parent = nullptr);
    ~TfReports() override;

    ReportSession& session() { return *m_session; }

    // ---- builders ----
    // Each runs in the builder frame: the wait cursor while it works (restored also when it
    // fails; the error goes on to the caller), then the layout it bound is shown.
    void PrepareBlankUse();
    void PrepareBlankFree();
    void PrepareBlankBad();
    void PrepareVBSums(int mode);
    void PreparePPZPUse(bool isPP);
    void PreparePPZPUseDetail(bool isPP);
    void PrepareDebit();
    void PrepareUnpayedBF();
    void PrepareOrgRealiz();
    // Runs any builder in the frame and shows what it bound.
    void runBuilder(const std::function<void(ReportSession&)>& builder);
    void SetupMargins(orv::report::Report& layout) const { m_session->SetupMargins(layout); }

    // Generates the bound layout again and shows it from its first page.
    void showLayout();
    const orv::report::GeneratedReport& generated() const { return m_generated; }

    // ---- tool bar commands (errors are raised; the buttons send them to the error handler) ----
    // The DBF export into Reports\ExportDBF; returns the file written (empty: nothing done).
    QString spbExportDbfClick();
    // The Excel export of the report shown, when one is installed.
    void SpeedButton1Click();
    // The Excel export of the shown report (set by the export that serves this window).
    std::function<void(TfReports&)> excelExport;
    // The folder of the reconciliation template (the program's TEMPLATE folder by default).
    QString templateFolder;

    // Set by the group totals of the layouts when they print; cleared and awaited by the Excel
    // exports.
    bool GroupFooterPrinted = false;

    orv::report::ReportPreview* ppViewer1() const;
    Ui::TfReports* ui() const { return m_ui.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfReports> m_ui;
    std::unique_ptr<ReportSession> m_session;
    std::unique_ptr<orv::report::PreviewBarController> m_bar;
    orv::report::GeneratedReport m_generated;
};

} // namespace orv::reports
