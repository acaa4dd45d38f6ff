#pragma once
// A band of a report layout: a strip across the printable width holding components.

#include "platform/report/ReportComponent.h"

namespace orv::report {

class ReportBand {
public:
    enum class Kind { Title, PageHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

    explicit ReportBand(Kind kind, double height = 0) : m_kind(kind), height(height) {}
    ReportBand(const ReportBand&) = delete;
    ReportBand& operator=(const ReportBand&) = delete;

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;

public:
    double height; // mm as designed; stretching components may make it taller
    bool visible = true;
    // Runs before each print of the band, e.g. to fill labels from the current row.
    std::function<void(ReportBand& band, const PrintContext& context)> beforePrint;

    ReportComponent& add(std::unique_ptr<ReportComponent> component);
    ReportComponent& add(ReportComponent::Kind kind, const QString& name, const QRectF& rect);
    const std::vector<std::unique_ptr<ReportComponent>>& components() const { return m_components; }

private:
    std::vector<std::unique_ptr<ReportComponent>> m_components;
};

} // namespace orv::report
