/*
 * Declares a dialog whose constructor does all the work, so a built dialog already holds its pages
 * and its preview widget, which callers and tests can read without showing it.
 */
#pragma once
// "Печать": the preview of the licence record with the preview tool bar.

#include "accounting/licence/LicenceRecord.h"

#include "platform/report/ReportPage.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfLicPrint;
}
namespace orv::report {
class MemoryDataSource;
class PreviewBarController;
class Report;
class ReportPreview;
} // namespace orv::report

namespace orv::accounting::licence {

class TfLicPrint : public QDialog {
    Q_OBJECT
public:
    TfLicPrint(const LicenceRecord& record, QWidget* owner);
    // Defined in the .cpp, where the forward-declared types held by unique_ptr are complete.
    ~TfLicPrint() override;

    orv::report::ReportPreview* preview() const;
    // The pages generated by the constructor, unchanged afterwards.
    const orv::report::ReportPages& pages() const { return m_pages; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Members are destroyed in reverse order, so the bar controller goes before the report and the
    // data source.
    std::unique_ptr<Ui::TfLicPrint> m_ui;
    std::unique_ptr<orv::report::MemoryDataSource> m_data;
    std::unique_ptr<orv::report::Report> m_report;
    std::unique_ptr<orv::report::PreviewBarController> m_bar;
    orv::report::ReportPages m_pages;
};

} // namespace orv::accounting::licence
