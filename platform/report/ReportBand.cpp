/*
 * Adds components to a band that owns them. A returned reference stays valid as more are added,
 * since each component sits in its own heap allocation.
 */
#include "platform/report/ReportBand.h"

namespace orv::report {

ReportComponent& ReportBand::add(std::unique_ptr<ReportComponent> component) {
    m_components.push_back(std::move(component));
    return *m_components.back();
}

ReportComponent& ReportBand::add(ReportComponent::Kind kind, const QString& name, const QRectF& rect) {
    return add(std::make_unique<ReportComponent>(kind, name, rect));
}

} // namespace orv::report
