/*
 * Builds the texts a report layout printed for one block so the exports can copy them into a
 * sheet. A component's text is taken from the block's group footer when the footer recorded one.
 * Otherwise the band's beforePrint event and the component's textHook run against a BlockContext,
 * which reads field values from the block's first data row and sums from that footer. setBlock
 * must come before text() for any block but the first.
 */
#include "reports/excel/ReportTexts.h"

#include "platform/report/DisplayFormat.h"
#include "platform/report/Report.h"

namespace orv::excelexport {

using orv::report::ReportComponent;

namespace {

// What a text event sees when a text is taken for the block's first row.
class BlockContext : public orv::report::PrintContext {
public:
    // The context keeps a reference to the layout and a pointer to the footer, so it must not
    // outlive the text() call that makes it. A null footer or a row of -1 is allowed.
    BlockContext(const orv::report::Report& layout, const orv::report::GroupFooterRecord* footer, int row)
        : m_layout(layout), m_footer(footer), m_row(row) {}

    orv::report::ReportValue value(const QString& field) const override {
        // A block without rows (-1) or a layout without a data source gives an empty value, which
        // formats as an empty text.
        if (m_row < 0 || !m_layout.dataSource) return {};
        return m_layout.dataSource->value(m_row, field);
    }
    // Names match in any letter case, and only an entry holding a value counts. Otherwise the
    // result is a zero Decimal, not an empty optional, so a Sum component prints zero.
    std::optional<Decimal> sum(const QString& componentName) const override {
        if (m_footer)
            for (auto it = m_footer->values.constBegin(); it != m_footer->values.constEnd(); ++it)
                if (it.key().compare(componentName, Qt::CaseInsensitive) == 0 && it->value) return it->value;
        return Decimal();
    }
    // A page number below 1, or a block with no footer, shows as page 1.
    int pageNumber() const override { return m_footer ? std::max(m_footer->page, 1) : 1; }
    int row() const override { return m_row; }
    QDateTime printTime() const override { return QDateTime::currentDateTime(); }

private:
    const orv::report::Report& m_layout;
    const orv::report::GroupFooterRecord* m_footer;
    int m_row;
};

// Searches the component tree depth-first, so a component nested at any depth counts as held.
bool holds(const ReportComponent& parent, const ReportComponent* c) {
    for (const auto& child : parent.children())
        if (child.get() == c || holds(*child, c)) return true;
    return false;
}

} // namespace

ReportTexts::ReportTexts(orv::report::Report* layout, const orv::report::GeneratedReport& generated)
    : m_layout(layout), m_generated(generated) {}

void ReportTexts::setBlock(int block, int firstRow) {
    m_block = block;
    m_firstRow = firstRow;
}

// Counts only footers of group 0, in generation order. For example, block 2 with footers of groups
// 0,1,0,1,0 returns the fifth entry. A block past the last one gives null.
const orv::report::GroupFooterRecord* ReportTexts::footer() const {
    int n = 0;
    for (const auto& f : m_generated.groupFooters) {
        if (f.group != 0) continue;
        if (n == m_block) return &f;
        ++n;
    }
    return nullptr;
}

orv::report::ReportBand* ReportTexts::bandOf(const ReportComponent* component) const {
    for (orv::report::ReportBand* band : m_layout->bands())
        for (const auto& c : band->components())
            if (c.get() == component || holds(*c, component)) return band;
    return nullptr;
}

QString ReportTexts::text(const QString& componentName) const {
    if (!m_layout) return {};
    const orv::report::GroupFooterRecord* f = footer();
    // A text the footer recorded is returned as printed, without running any event.
    if (f) {
        const auto it = f->values.constFind(componentName);
        if (it != f->values.constEnd()) return it->text;
    }
    ReportComponent* c = m_layout->component(componentName);
    if (!c) return {};
    BlockContext context(*m_layout, f, m_firstRow);
    // The band's print event runs before the text is read, so any state it sets on components is
    // in place.
    if (orv::report::ReportBand* band = bandOf(c); band && band->beforePrint)
        band->beforePrint(*band, context);

    using K = ReportComponent::Kind;
    QString t;
    switch (c->kind()) {
    case K::Label:
        t = c->text;
        break;
    case K::Field:
        t = orv::report::DisplayFormat::formatValue(context.value(c->field), c->displayFormat);
        break;
    case K::Memo:
    case K::Barcode:
        t = c->field.isEmpty()
                ? c->text
                : orv::report::DisplayFormat::formatValue(context.value(c->field), c->displayFormat);
        break;
    case K::Sum: {
        const Decimal s = context.sum(c->name()).value_or(Decimal());
        t = c->displayFormat.isEmpty() ? s.toString(orv::report::DisplayFormat::DecimalSeparator)
                                       : orv::report::DisplayFormat::formatNumber(s, c->displayFormat);
        break;
    }
    case K::SystemVar:
        if (c->systemVar == ReportComponent::SystemVarKind::PrintDateTime)
            t = orv::report::DisplayFormat::formatDateTime(
                context.printTime(),
                c->displayFormat.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn") : c->displayFormat);
        else
            t = QString::number(context.pageNumber());
        break;
    default:
        break;
    }
    // The text event, when set, may replace the text worked out above, and it sees the same
    // context.
    return c->textHook ? c->textHook(t, context) : t;
}

QString ReportTexts::grandTotalText(const QString& componentName) const {
    std::vector<const orv::report::GroupFooterRecord*> footers;
    for (const auto& f : m_generated.groupFooters)
        if (f.group == 0) footers.push_back(&f);
    // With one block or none, the total is block 0's text, worked out by a fresh ReportTexts that
    // keeps this one's first row.
    if (footers.size() <= 1 || !m_layout) {
        ReportTexts first(m_layout, m_generated);
        first.setBlock(0, m_firstRow);
        return first.text(componentName);
    }
    // Footers without a value for the component add nothing. For example, 10,5 and 2,25 give 12,75
    // before formatting.
    Decimal total;
    for (const auto* f : footers) {
        const auto it = f->values.constFind(componentName);
        if (it != f->values.constEnd() && it->value) total += *it->value;
    }
    const ReportComponent* c = m_layout->component(componentName);
    if (!c) return {};
    return c->displayFormat.isEmpty() ? total.toPlainString(orv::report::DisplayFormat::DecimalSeparator)
                                      : orv::report::DisplayFormat::formatNumber(total, c->displayFormat);
}

} // namespace orv::excelexport
