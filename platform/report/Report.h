#pragma once
// A report layout built in code: paper, margins, bands, groups and the rows it prints.

#include "platform/report/PrintContext.h"
#include "platform/report/ReportBand.h"
#include "platform/report/ReportDataSource.h"

#include <QMarginsF>
#include <QSizeF>

namespace orv::report {

struct ReportGroup {
    QString keyField;     // a break happens when the value of this field changes
    bool newPage = false; // every group starts on a new page
    std::unique_ptr<ReportBand> header = std::make_unique<ReportBand>(ReportBand::Kind::GroupHeader);
    std::unique_ptr<ReportBand> footer = std::make_unique<ReportBand>(ReportBand::Kind::GroupFooter);
};

class Report {
public:
    enum class Orientation { Portrait, Landscape };

    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString name;               // layout name ("LineReport")
    QString documentName;       // print-job name
    QSizeF paperSize{210, 297}; // mm, portrait
    Orientation orientation = Orientation::Portrait;
    QMarginsF margins{6.35, 6.35, 6.35, 6.35}; // mm: left, top, right, bottom
    const ReportDataSource* dataSource = nullptr;
    // Runs at the start of each page, before its page header prints.
    std::function<void(Report& report, int pageNumber)> onPageStart;

    ReportBand& title() { return *m_title; }
    ReportBand& pageHeader() { return *m_pageHeader; }
    ReportBand& detail() { return *m_detail; }
    ReportBand& summary() { return *m_summary; }
    ReportBand& pageFooter() { return *m_pageFooter; }
    const ReportBand& title() const { return *m_title; }
    const ReportBand& pageHeader() const { return *m_pageHeader; }
    const ReportBand& detail() const { return *m_detail; }
    const ReportBand& summary() const { return *m_summary; }
    const ReportBand& pageFooter() const { return *m_pageFooter; }

    // Groups from the outermost in.
    ReportGroup& addGroup(const QString& keyField, bool newPage = false);
    std::vector<ReportGroup>& groups() { return m_groups; }
    const std::vector<ReportGroup>& groups() const { return m_groups; }

    // Paper as printed (orientation applied) and the printable width between the margins.
    QSizeF pageSize() const;
    double printableWidth() const;

    // A component by name in any band or region of this layout (not of its sub-reports).
    ReportComponent* component(const QString& name) const;
    std::vector<ReportBand*> bands() const;

private:
    std::unique_ptr<ReportBand> m_title, m_pageHeader, m_detail, m_summary, m_pageFooter;
    std::vector<ReportGroup> m_groups;
};

} // namespace orv::report
