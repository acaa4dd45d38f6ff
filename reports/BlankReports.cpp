/*
 * Builds three reports on forms of strict accountability: those used in a period, those still
 * free, and those spoiled in a period. Each fills the session's query with SQL and binds a
 * portrait layout made by blankLayout, which has a caption, the print time and column heads over
 * detail fields. The free-forms report also fills qReport1 with counts per kind and attaches them
 * as a subreport in the summary, read through pipeReport1. Ownership of each layout passes to the
 * session at bind.
 */
#include "reports/BlankReports.h"

#include "app/helpers/StringHelpers.h"
#include "reports/LayoutKit.h"
#include "reports/ReportSession.h"

namespace orv::reports {

using layout::Column;
using orv::report::Report;
using orv::report::ReportComponent;

namespace {

// Column definitions shared by all three reports.
const Column kNum{S("Номер бланка"), QStringLiteral("NUM_BLANK"), 45};
const Column kKind{S("Тип бланка"), QStringLiteral("BLANK_NAME"), 45};

std::unique_ptr<Report> blankLayout(ReportSession& s, const QString& name, const QString& job,
                                    const QString& caption, const QList<Column>& columns) {
    auto r = layout::newLayout(name, job, Report::Orientation::Portrait);
    r->dataSource = &s.pipeReport();
    layout::addTitle(*r, name + QStringLiteral("CaptionLabel"), caption, name + QStringLiteral("DT"),
                     s.printTimeVisible());
    // The heads go in the page header, so they repeat on every page.
    layout::addColumns(r->pageHeader(), r->detail(), columns);
    return r;
}

} // namespace

void PrepareBlankUse(ReportSession& s) {
    const ReportPeriod p = s.period();
    // The WHERE joins leave out forms with no declaration. The period filters on the declaration's
    // date, and rows are ordered by form type, then number.
    ReportSession::fill(s.qReport(),
                        {QStringLiteral("SELECT B.NUM_BLANK, BT.BLANK_NAME, B.ID_GTD"),
                         QStringLiteral("FROM BLANKS B, GTD G, BLANK_TYPES BT"),
                         QStringLiteral("WHERE (B.ID_GTD = G.ID_GTD) AND (B.ID_BLANK=BT.ID_BLANK) AND "),
                         QStringLiteral("(G.GTD_DATE BETWEEN :D1 AND :D2)"),
                         QStringLiteral("ORDER BY B.ID_BLANK, B.NUM_BLANK")},
                        {{QStringLiteral("D1"), p.beginParam()}, {QStringLiteral("D2"), p.endParam()}});
    // The caption shows the period texts d1 and d2 exactly as the period holds them.
    auto r = blankLayout(s, QStringLiteral("ppBlankUse"), S("Использование бланков"),
                         S("Использование бланков строгой отчетности за период: ") + p.d1 +
                             QStringLiteral(" - ") + p.d2,
                         {kNum, kKind, {S("№ ГТД"), QStringLiteral("ID_GTD"), 60}});
    s.bind(std::move(r));
}

void PrepareBlankFree(ReportSession& s) {
    // A free form has neither a declaration nor a spoil date; no period applies.
    ReportSession::fill(
        s.qReport(),
        {QStringLiteral("SELECT B.NUM_BLANK, BT.BLANK_NAME"), QStringLiteral("FROM BLANKS B, BLANK_TYPES BT"),
         QStringLiteral("WHERE (ID_GTD IS NULL) AND (BAD_BLANK IS NULL) AND (B.ID_BLANK = BT.ID_BLANK)"),
         QStringLiteral("ORDER BY B.ID_BLANK, B.NUM_BLANK")});
    // The totals are not a detail of the blanks: qReport1 has no master here.
    s.qReport1().setMaster(nullptr);
    // The counts are ordered by ID_BLANK, like the detail list above them.
    ReportSession::fill(
        s.qReport1(),
        {QStringLiteral("SELECT BT.BLANK_NAME, COUNT(B.NUM_BLANK) AS BLANK_COUNT"),
         QStringLiteral("FROM BLANKS B, BLANK_TYPES BT"),
         QStringLiteral("WHERE (ID_GTD IS NULL) AND (BAD_BLANK IS NULL) AND (B.ID_BLANK=BT.ID_BLANK)"),
         QStringLiteral("GROUP BY B.ID_BLANK, BT.BLANK_NAME"), QStringLiteral("ORDER BY B.ID_BLANK")});
    auto r = blankLayout(s, QStringLiteral("ppBlankFree"), S("Свободные бланки"),
                         S("Свободные бланки строгой отчетности"), {kNum, kKind});

    // The summary: "Итого:" and one row per kind with its count.
    auto totals = std::make_unique<Report>();
    totals->name = QStringLiteral("ppBlankFreeTotals");
    totals->dataSource = &s.pipeReport1();
    layout::addLabel(totals->title(), QStringLiteral("lbTotal"), S("Итого:"), 0, 3, 40, true);
    const QList<Column> columns{{S("Тип бланка"), QStringLiteral("BLANK_NAME"), 45},
                                {S("Количество"), QStringLiteral("BLANK_COUNT"), 30, QString(), true}};
    layout::addColumns(totals->title(), totals->detail(), columns);
    // A one-unit-high subreport the width of the page; setSubReport takes ownership of the totals
    // layout.
    ReportComponent& sub =
        r->summary().add(ReportComponent::Kind::SubReport, QStringLiteral("ppBlankFreeSubReport"),
                         QRectF(0, 0, r->printableWidth(), 1));
    sub.setSubReport(std::move(totals));
    r->summary().height = 1;
    s.bind(std::move(r));
}

void PrepareBlankBad(ReportSession& s) {
    const ReportPeriod p = s.period();
    // BAD_BLANK holds the write-off date, so it both filters by period and prints with DateFormat.
    ReportSession::fill(s.qReport(),
                        {QStringLiteral("SELECT B.NUM_BLANK, BT.BLANK_NAME, B.BAD_BLANK"),
                         QStringLiteral("FROM BLANKS B, BLANK_TYPES BT"),
                         QStringLiteral("WHERE (BAD_BLANK IS NOT NULL) AND (B.ID_BLANK = BT.ID_BLANK) AND "),
                         QStringLiteral("(B.BAD_BLANK BETWEEN :D1 AND :D2)"),
                         QStringLiteral("ORDER BY B.ID_BLANK, B.BAD_BLANK")},
                        {{QStringLiteral("D1"), p.beginParam()}, {QStringLiteral("D2"), p.endParam()}});
    auto r = blankLayout(
        s, QStringLiteral("ppBlankBad"), S("Испорченные бланки"),
        S("Испорченные бланки строгой отчетности за период: ") + p.d1 + QStringLiteral(" - ") + p.d2,
        {kNum,
         kKind,
         {S("Дата списания"), QStringLiteral("BAD_BLANK"), 35, QString::fromLatin1(layout::DateFormat)}});
    s.bind(std::move(r));
}

} // namespace orv::reports
