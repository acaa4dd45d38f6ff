/*
 * Constructs components that own their region children and, optionally, a sub-report layout with
 * its pair of keys.
 */
#include "platform/report/ReportComponent.h"

#include "platform/report/Report.h"

namespace orv::report {

ReportComponent::ReportComponent(Kind kind, QString name, QRectF rect)
    : rect(rect), m_kind(kind), m_name(std::move(name)) {
    // Memos wrap by words from the start; every other kind keeps the member default of no wrap,
    // and callers may change either afterwards.
    if (kind == Kind::Memo) wrap = PageItem::Wrap::Words;
}

ReportComponent::~ReportComponent() = default;

ReportComponent& ReportComponent::add(std::unique_ptr<ReportComponent> child) {
    m_children.push_back(std::move(child));
    return *m_children.back();
}

void ReportComponent::setSubReport(std::unique_ptr<Report> child, QString masterKey, QString detailKey) {
    m_subReport = std::move(child);
    m_masterKey = std::move(masterKey);
    m_detailKey = std::move(detailKey);
}

} // namespace orv::report
