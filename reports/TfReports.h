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
    // Приложение 6 over all kinds; it catches its own errors: the message is shown in a plain
    // box and the window opens with what was bound before the error (possibly nothing).
    void PreparePril6();
    // Приложение 6 over the kinds of one variant each; errors go on to the caller.
    void PreparePril6GTD();
    void PreparePril6TPO();
    void PreparePril6DKD();
    void PreparePril6GTDTPO();
    void PreparePril6GTDDKD();
    void PreparePril6DKDTPO();
    // The register of contracts in force (no period), of a period (dop 0) and of a period with
    // INN and goods codes (dop 1).
    void PreparePril7();
    void PreparePril7Period(int dop);
    void PreparePril81(int variant);
    void PreparePril82(int variant);
    void PreparePril83(int variant);
    void PrepareYear();
    // Tag 1 released declarations of the period, 2 those not released; 3 and 4 the same for cards.
    void PrepareOutGTD(int tag);
    void PrepareOutUC(int tag);
    void PrepareOutGTDWithCodes();
    void PrepareUchCard(const QString& idUchCard, const QString& caption);
    void PrepareDeclFIO();
    void PrepareSZTUYear();
    // Expects dsReport pointed at mdSverka (the reconciliation command does it first).
    void PrepareSverka();
    // Points dsReport (the main pipeline) at the in-memory table mdSverka.
    void useSverkaSource() { m_session->pointReportAtSverka(); }
    // Runs any builder in the frame and shows what it bound.
    void runBuilder(const std::function<void(ReportSession&)>& builder);
    void SetupMargins(orv::report::Report& layout) const { m_session->SetupMargins(layout); }

    // Generates the bound layout again and shows it from its first page.
    void showLayout();
    // The group footers of the report shown; its pages are the preview's (ppViewer1()->pages()).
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
    // Shows a builder's own error message (PreparePril6); a plain message box by default.
    std::function<void(const QString&)> showMessage;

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
