#pragma once
// The invoice report window: in issue mode it prints the invoice on the chosen blank from the
// lines DO_BF gives, stores the compressed copy of the pages in BF_REPORT inside the issue's
// transaction and shows them; in reprint mode it shows the stored copy. When it goes away it
// makes the acceptance act if one was asked for.

#include "accounting/invoices/AcceptanceAct.h"
#include "accounting/invoices/InvoiceReport.h"
#include "accounting/invoices/TfBF.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfBFReport;
}
namespace orv {
class SettingsIni;
}
namespace orv::report {
class PreviewBarController;
class ReportPreview;
} // namespace orv::report

namespace orv::accounting::invoices {

class TfBFParams;

struct BFReportContext {
    orv::fb::Attachment* db = nullptr;
    orv::SettingsIni* settings = nullptr;
    orv::accounting::UserQuestions* questions = nullptr;
    orv::data::Query* qDoBF = nullptr;
    ReportMode mode = ReportMode::Issue;
    InvoiceKey invoice;
    QString numBf20;
    int idDog = 0;
    orv::fb::Transaction* tx = nullptr; // issue mode: the issue's transaction
    TfBFParams* params = nullptr;       // issue mode: the parameters window
    // The act's document and files.
    std::function<std::unique_ptr<ActDocument>()> actDocument; // empty: LibreOffice Writer
    QString actTemplate;                                       // empty: the program's "DOTS/BF_Act.dot"
    QString actDefaultFolder;                                  // empty: the program's "DOCS"
};

class TfBFReport : public QDialog {
    Q_OBJECT
public:
    // Prepares everything (FormCreate). Reprint: a failing step is reported to the application's
    // handler and ends the preparation there; the window still opens with what was prepared.
    // Issue: an invoice is issued with its stored copy or not at all, so a failing step is
    // raised from here and rolls the issue's transaction back.
    TfBFReport(const BFReportContext& context, QWidget* owner);
    // Makes the act when it was asked for (once).
    ~TfBFReport() override;

    // The act, when the act flag is set (FormDestroy); errors go to the application's handler.
    void FormDestroy();

    bool actFlag() const { return m_actFlag; }
    const orv::report::ReportPages& pages() const { return m_pages; }
    const InvoiceReportData& data() const { return m_data; }
    const InvoiceTotals& totals() const { return m_totals; }
    const orv::report::Report* layout() const { return m_report.get(); }
    orv::report::ReportPreview* preview() const;
    Ui::TfBFReport* ui() const { return m_ui.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void prepareIssue();
    void prepareReprint();
    TfmBFAct actData() const;
    OrganizFields organiz(int id) const;

    std::unique_ptr<Ui::TfBFReport> m_ui;
    std::unique_ptr<orv::report::PreviewBarController> m_bar;
    BFReportContext m_c;
    InvoiceReportData m_data;
    std::unique_ptr<orv::report::MemoryDataSource> m_lines;
    std::unique_ptr<orv::report::Report> m_report;
    orv::report::ReportPages m_pages;
    InvoiceTotals m_totals;
    bool m_actFlag = false;
    bool m_actDone = false;
};

} // namespace orv::accounting::invoices
