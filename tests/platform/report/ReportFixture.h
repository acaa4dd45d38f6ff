/*
 * Builds the shared data for the engine tests: a five-row payment source over two offices and a
 * report over that source. The report has a title, a page header, an office group that starts a
 * new page, and detail rows with numbers and a stretching memo. It also has group sums, one of
 * them hidden, and a grand sum. Helpers read the texts back from laid-out pages. Tests keep the
 * source alive next to the report, since officeReport is given only a pointer to it.
 */
#pragma once
// A two-office report used by the engine tests: payments grouped by customs office.

#include "platform/report/MemoryDataSource.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"

#include <QString>
#include <memory>

namespace orv::report::test {

inline Decimal dec(const char* s) {
    // Parses from Latin-1, so only ASCII number texts such as "100.10" belong here.
    return Decimal::parse(QString::fromLatin1(s));
}

inline std::unique_ptr<MemoryDataSource> twoOffices() {
    auto ds = std::make_unique<MemoryDataSource>(QStringList{"OFFICE", "NAME", "AMOUNT", "FEE"});
    // Three rows for the first office, then two for the second, in office order. Amounts sum to
    // 600.60 and 3000.50, fees to 6.00 and 30.00.
    ds->addRow({"10005000", "ООО Ромашка", dec("100.10"), dec("1.00")});
    ds->addRow({"10005000", "ЗАО Вектор", dec("200.20"), dec("2.00")});
    ds->addRow({"10005000", "ИП Сидоров", dec("300.30"), dec("3.00")});
    ds->addRow({"10216000", "ООО Балтика", dec("1000.00"), dec("10.00")});
    ds->addRow({"10216000", "АО Север", dec("2000.50"), dec("20.00")});
    return ds;
}

// Title, page header, one group per office (new page each), detail, footer with sums, summary.
inline std::unique_ptr<Report> officeReport(const ReportDataSource* ds) {
    using K = ReportComponent::Kind;
    auto r = std::make_unique<Report>();
    r->name = "ppTest";
    r->orientation = Report::Orientation::Portrait;
    r->dataSource = ds;
    r->title().height = 12;
    r->title().add(K::Label, "lTitle", {0, 0, 190, 8}).text = "Учет операций";
    r->pageHeader().height = 7;
    r->pageHeader().add(K::Label, "lHead", {0, 0, 100, 6}).text = "Шапка страницы";
    // Groups on OFFICE; the tests expect each office to start a new page with this flag set.
    ReportGroup& g = r->addGroup("OFFICE", true);
    g.header->height = 8;
    g.header->add(K::Field, "fOffice", {0, 0, 60, 6}).field = "OFFICE";
    r->detail().height = 6;
    auto& num = r->detail().add(K::RowNumber, "nGroup", {0, 0, 10, 5});
    // resetGroup 0 restarts this number with each group; nAll has no reset and runs through the
    // whole report.
    num.resetGroup = 0;
    r->detail().add(K::RowNumber, "nAll", {10, 0, 10, 5});
    auto& memo = r->detail().add(K::Memo, "mName", {20, 0, 40, 5});
    memo.field = "NAME";
    // stretch lets the memo grow in height when its text wraps.
    memo.stretch = true;
    auto& amt = r->detail().add(K::Field, "fAmount", {100, 0, 30, 5});
    amt.field = "AMOUNT";
    amt.displayFormat = "#,0.00";
    g.footer->height = 8;
    auto& s = g.footer->add(K::Sum, "sAmount", {100, 0, 30, 6});
    s.field = "AMOUNT";
    s.resetGroup = 0;
    s.displayFormat = "0.00";
    auto& hidden = g.footer->add(K::Sum, "sFee", {140, 0, 30, 6});
    hidden.field = "FEE";
    hidden.resetGroup = 0;
    // A hidden sum: still summed and readable through ctx.sum, but not drawn.
    hidden.visible = false;
    auto& total = g.footer->add(K::Label, "lTotal", {0, 0, 90, 6});
    total.textHook = [](const QString&, const PrintContext& ctx) {
        // Reads both group sums at footer print time, the hidden fee included, and prints their
        // total with a comma decimal.
        const Decimal all = *ctx.sum("sAmount") + *ctx.sum("sFee");
        return "Итого с сборами: " + all.toString(u',');
    };
    r->summary().height = 8;
    // No resetGroup, so this sum runs over every row of the report.
    auto& grand = r->summary().add(K::Sum, "sGrand", {100, 0, 30, 6});
    grand.field = "AMOUNT";
    grand.displayFormat = "#,0.00";
    return r;
}

// Texts on a page, in drawing order.
inline QStringList textsOf(const ReportPage& page) {
    QStringList out;
    for (const PageItem& it : page.items)
        if (it.kind == PageItem::Kind::Text) out << it.text;
    return out;
}

inline const PageItem* findText(const ReportPage& page, const QString& text) {
    for (const PageItem& it : page.items)
        if (it.kind == PageItem::Kind::Text && it.text == text) return &it;
    return nullptr;
}

} // namespace orv::report::test
