/*
 * Hosts one report preview. Each Prepare method hands a builder to runBuilder, which runs it
 * against the ReportSession under a wait cursor. showLayout then generates the bound layout into a
 * fresh PageStore and loads it into ppViewer1. The session is built from the database attachment
 * and the settings, and is shared by the builders, the DBF export and the Excel export hook. The
 * PreviewBarController drives the preview, and the two export buttons run through guarded
 * handlers.
 */
#include "reports/TfReports.h"

#include "ui_TfReports.h"

#include "reports/AnnualReports.h"
#include "reports/BlankReports.h"
#include "reports/Order392Reports.h"
#include "reports/PaymentReports.h"
#include "reports/ReleaseReports.h"
#include "reports/ReportDbfExport.h"

#include "app/AppException.h"
#include "app/AppMessages.h"
#include "app/ProgramPaths.h"
#include "platform/report/PageStore.h"
#include "platform/report/PreviewBarController.h"
#include "platform/report/ReportPreview.h"
#include "platform/settings/SettingsIni.h"

#include <QApplication>
#include <QDir>

namespace orv::reports {

namespace {
// The database-wait cursor for the life of the object.
class WaitCursor {
public:
    // The override cursor needs a widget application, so under a plain QCoreApplication nothing is
    // set. m_set records this, so the destructor restores only a cursor it pushed.
    WaitCursor() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_set = true;
        }
    }
    ~WaitCursor() {
        if (m_set) QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_set = false;
};
} // namespace

TfReports::TfReports(orv::fb::Attachment& db, orv::SettingsIni& settings, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TfReports>()),
      m_session(std::make_unique<ReportSession>(db, settings)) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("fReports"));
    setWindowState(windowState() | Qt::WindowMaximized);
    // spbExportDbfClick passes this folder to the DBF export; callers may overwrite it before
    // exporting.
    templateFolder = QDir(orv::app::ProgramPaths::resourcesDir()).filePath(QStringLiteral("TEMPLATE"));

    m_bar = std::make_unique<orv::report::PreviewBarController>(orv::report::previewBarControlsOf(*m_ui),
                                                                m_ui->ppViewer1);
    // The tool bar shows this name until a bound layout supplies its own in showLayout.
    m_bar->documentName = QStringLiteral("\"Отчет\"");
    connect(m_ui->spbExportDbf, &QAbstractButton::clicked, this,
            orv::app::guarded(m_ui->spbExportDbf, [this] { spbExportDbfClick(); }));
    connect(m_ui->SpeedButton1, &QAbstractButton::clicked, this,
            orv::app::guarded(m_ui->SpeedButton1, [this] { SpeedButton1Click(); }));
}

TfReports::~TfReports() = default;

orv::report::ReportPreview* TfReports::ppViewer1() const {
    return m_ui->ppViewer1;
}

void TfReports::runBuilder(const std::function<void(ReportSession&)>& builder) {
    {
        WaitCursor wait;
        builder(*m_session);
    }
    showLayout();
}

void TfReports::showLayout() {
    // The pages go to a store of their own and are read back one at a time as they are shown
    // or printed, so a long report does not stay in memory.
    auto pages = std::make_shared<orv::report::PageStore>();
    // Clearing first drops the previous run's footers, so generated() never mixes two reports.
    m_generated = {};
    m_generated.groupFooters = m_session->generate(*pages);
    // The flag is only raised here, never lowered: a footer record with a page above 0 sets it,
    // and one with page 0 or below leaves it as it was.
    for (const orv::report::GroupFooterRecord& f : m_generated.groupFooters)
        if (f.page > 0) GroupFooterPrinted = true;
    m_ui->ppViewer1->setPages(std::move(pages));
    // Without a bound layout the bar keeps its previous document name.
    if (orv::report::Report* r = m_session->layout()) m_bar->documentName = r->documentName;
    m_ui->ppViewer1->firstPage();
}

void TfReports::PrepareBlankUse() {
    runBuilder([](ReportSession& s) { orv::reports::PrepareBlankUse(s); });
}
void TfReports::PrepareBlankFree() {
    runBuilder([](ReportSession& s) { orv::reports::PrepareBlankFree(s); });
}
void TfReports::PrepareBlankBad() {
    runBuilder([](ReportSession& s) { orv::reports::PrepareBlankBad(s); });
}
void TfReports::PrepareVBSums(int mode) {
    runBuilder([mode](ReportSession& s) { orv::reports::PrepareVBSums(s, mode); });
}
void TfReports::PreparePPZPUse(bool isPP) {
    runBuilder([isPP](ReportSession& s) { orv::reports::PreparePPZPUse(s, isPP); });
}
void TfReports::PreparePPZPUseDetail(bool isPP) {
    runBuilder([isPP](ReportSession& s) { orv::reports::PreparePPZPUseDetail(s, isPP); });
}
void TfReports::PrepareDebit() {
    runBuilder([](ReportSession& s) { orv::reports::PrepareDebit(s); });
}
void TfReports::PrepareUnpayedBF() {
    runBuilder([](ReportSession& s) { orv::reports::PrepareUnpayedBF(s); });
}
void TfReports::PrepareOrgRealiz() {
    runBuilder([](ReportSession& s) { orv::reports::PrepareOrgRealiz(s); });
}

void TfReports::PreparePril6() {
    try {
        runBuilder([](ReportSession& s) { orv::reports::PreparePril6(s, 0); });
    } catch (...) {
        const QString message = orv::app::rawMessage(std::current_exception());
        if (showMessage)
            showMessage(message);
        else
            orv::app::showPlainMessage(message, this);
        if (m_session->layout()) showLayout();
    }
    // Pending events are processed on both the success path and the error path.
    QCoreApplication::processEvents();
}
void TfReports::PreparePril6GTD() {
    // Variants 1 to 6 select the single and paired kinds named by each method; 0 is the all-kinds
    // run of PreparePril6.
    runBuilder([](ReportSession& s) { orv::reports::PreparePril6(s, 1); });
}
void TfReports::PreparePril6TPO() {
    runBuilder([](ReportSession& s) { orv::reports::PreparePril6(s, 2); });
}
void TfReports::PreparePril6DKD() {
    runBuilder([](ReportSession& s) { orv::reports::PreparePril6(s, 3); });
}
void TfReports::PreparePril6GTDTPO() {
    runBuilder([](ReportSession& s) { orv::reports::PreparePril6(s, 4); });
}
void TfReports::PreparePril6GTDDKD() {
    runBuilder([](ReportSession& s) { orv::reports::PreparePril6(s, 5); });
}
void TfReports::PreparePril6DKDTPO() {
    runBuilder([](ReportSession& s) { orv::reports::PreparePril6(s, 6); });
}
void TfReports::PreparePril7() {
    runBuilder([](ReportSession& s) { orv::reports::PreparePril7(s); });
}
void TfReports::PreparePril7Period(int dop) {
    runBuilder([dop](ReportSession& s) { orv::reports::PreparePril7Period(s, dop); });
}
void TfReports::PreparePril81(int variant) {
    runBuilder([variant](ReportSession& s) { orv::reports::PreparePril81(s, variant); });
}
void TfReports::PreparePril82(int variant) {
    runBuilder([variant](ReportSession& s) { orv::reports::PreparePril82(s, variant); });
}
void TfReports::PreparePril83(int variant) {
    runBuilder([variant](ReportSession& s) { orv::reports::PreparePril83(s, variant); });
}
void TfReports::PrepareYear() {
    runBuilder([](ReportSession& s) { orv::reports::PrepareYear(s); });
}
void TfReports::PrepareOutGTD(int tag) {
    runBuilder([tag](ReportSession& s) { orv::reports::PrepareOutGTD(s, tag); });
}
void TfReports::PrepareOutUC(int tag) {
    runBuilder([tag](ReportSession& s) { orv::reports::PrepareOutUC(s, tag); });
}
void TfReports::PrepareOutGTDWithCodes() {
    runBuilder([](ReportSession& s) { orv::reports::PrepareOutGTDWithCodes(s); });
}
void TfReports::PrepareUchCard(const QString& idUchCard, const QString& caption) {
    // The reference capture works because runBuilder calls the lambda before returning, while
    // idUchCard and caption are still alive.
    runBuilder([&](ReportSession& s) { orv::reports::PrepareUchCard(s, idUchCard, caption); });
}
void TfReports::PrepareDeclFIO() {
    runBuilder([](ReportSession& s) { orv::reports::PrepareDeclFIO(s); });
}
void TfReports::PrepareSZTUYear() {
    runBuilder([](ReportSession& s) { orv::reports::PrepareSZTUYear(s); });
}
void TfReports::PrepareSverka() {
    runBuilder([](ReportSession& s) { orv::reports::PrepareSverka(s); });
}

QString TfReports::spbExportDbfClick() {
    // The folder is read from the Reports ExportDBF setting on every click, so a changed setting
    // applies without reopening the window.
    const QString folder = m_session->settings().readString(orv::cfg::Reports::ExportDBF);
    return ReportDbfExport::run(*m_session, folder, templateFolder);
}

void TfReports::SpeedButton1Click() {
    // With no exporter installed the click does nothing; showEvent also disables the button in
    // that case.
    if (excelExport) excelExport(*this);
}

void TfReports::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The Excel export is offered when one serves this window.
    m_ui->SpeedButton1->setEnabled(bool(excelExport));
    // Every showing starts at the first page, even if the preview was positioned before. Pending
    // events are then processed, so that page is painted right away.
    m_ui->ppViewer1->firstPage();
    QCoreApplication::processEvents();
}

} // namespace orv::reports
