/*
 * Checks the report layout engine on small in-memory reports: page breaks per group, row
 * numbering, group and report sums, band growth and hiding, sub-reports, barcodes, page numbering,
 * streamed output and reading rows from Qt item models. Most tests build the two-office report
 * from the fixture and run ReportEngine::generate with one fixed print time. They then inspect the
 * resulting pages through their text items and their rectangles in millimetres. Later tests hand
 * pages one at a time to a PageSink and compare them with a whole-report run. Others read rows
 * through ModelDataSource, including from a model that fetches its rows in steps.
 */
#include "ReportFixture.h"

#include "platform/report/Barcode128.h"
#include "platform/report/ModelDataSource.h"

#include <QStandardItemModel>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::report;
using namespace orv::report::test;

namespace {
// A fixed print time, so the date-time system variable prints a known text; every generate call in
// this file passes it.
const QDateTime kPrintTime(QDate(2024, 3, 5), QTime(14, 7, 30));

// Top of the first text item that reads `text`, in mm; -1 when none.
double topOf(const ReportPage& page, const QString& text) {
    // Takes only the first match, so a text repeated on several pages, such as the page header,
    // must be looked up page by page.
    const PageItem* it = findText(page, text);
    return it ? it->rect.top() : -1;
}
} // namespace

TEST(ReportEngine, EveryOfficeStartsOnANewPage) {
    auto ds = twoOffices();
    auto r = officeReport(ds.get());
    const GeneratedReport g = ReportEngine::generate(*r, kPrintTime);
    // The group is added with a new page per office, so the two offices, with three and two rows,
    // fill exactly two pages.
    ASSERT_EQ(g.pages.size(), 2u);
    const QStringList p1 = textsOf(g.pages[0]), p2 = textsOf(g.pages[1]);
    EXPECT_TRUE(p1.contains("Учет операций"));
    EXPECT_FALSE(p2.contains("Учет операций")) << "the title prints once";
    EXPECT_TRUE(p1.contains("Шапка страницы"));
    EXPECT_TRUE(p2.contains("Шапка страницы")) << "the page header prints on every page";
    EXPECT_TRUE(p1.contains("10005000"));
    EXPECT_FALSE(p1.contains("10216000"));
    EXPECT_TRUE(p2.contains("10216000"));
    // The amount field's "#,0.00" format groups thousands with a non-breaking space and uses a
    // comma decimal, so 2000.50 prints as "2", NBSP, "000,50".
    EXPECT_TRUE(p2.contains(QString("2") + QChar(0xA0) + "000,50"));
    EXPECT_NEAR(topOf(g.pages[0], "Учет операций"), r->margins.top(), 1e-9) << "the title opens the report";
    // The page header follows the title: the top margin plus the title band's 12 mm.
    EXPECT_NEAR(topOf(g.pages[0], "Шапка страницы"), r->margins.top() + r->title().height, 1e-9);
    // Page 2 has no title, so its page header moves up to the top margin.
    EXPECT_NEAR(topOf(g.pages[1], "Шапка страницы"), r->margins.top(), 1e-9);
    // The first office follows the title on page 1 rather than starting a blank page.
    EXPECT_GT(topOf(g.pages[0], "10005000"), topOf(g.pages[0], "Учет операций"));
}

TEST(ReportEngine, NumbersStartAgainInEachGroupOrRunThrough) {
    auto ds = twoOffices();
    auto r = officeReport(ds.get());
    const GeneratedReport g = ReportEngine::generate(*r, kPrintTime);
    // Row number items: the group number at x = margin, the running one 10 mm to the right.
    auto numbers = [&](const ReportPage& page, double x) {
        QStringList out;
        for (const PageItem& it : page.items)
            if (it.kind == PageItem::Kind::Text && qFuzzyCompare(it.rect.left(), r->margins.left() + x) &&
                it.rect.width() == 10)
                out << it.text;
        return out;
    };
    // nGroup has resetGroup 0, so it restarts at 1 for the second office, while nAll carries on
    // with 4 and 5.
    EXPECT_EQ(numbers(g.pages[0], 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(numbers(g.pages[1], 0), (QStringList{"1", "2"}));
    EXPECT_EQ(numbers(g.pages[0], 10), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(numbers(g.pages[1], 10), (QStringList{"4", "5"}));
}

TEST(ReportEngine, GroupAndReportSumsAlsoOfHiddenComponents) {
    auto ds = twoOffices();
    auto r = officeReport(ds.get());
    const GeneratedReport g = ReportEngine::generate(*r, kPrintTime);
    // One record per group footer, in group order, whether the footer prints or not.
    ASSERT_EQ(g.groupFooters.size(), 2u);

    struct Case {
        int index;
        const char* key;
        const char* amount;
        const char* fee;
        const char* totalLabel;
        int page;
    };
    const Case cases[] = {
        {0, "10005000", "600.60", "6.00", "Итого с сборами: 606,60", 1},
        {1, "10216000", "3000.50", "30.00", "Итого с сборами: 3030,50", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const GroupFooterRecord& rec = g.groupFooters[size_t(c.index)];
        EXPECT_EQ(rec.key.variant().toString(), c.key);
        // rec.page is 1-based here; a footer that does not print reports page 0, as
        // HiddenBandsTakeNoRoom checks.
        EXPECT_EQ(rec.page, c.page);
        EXPECT_EQ(*rec.values["sAmount"].value, dec(c.amount));
        EXPECT_TRUE(rec.values["sAmount"].printed);
        EXPECT_EQ(*rec.values["sFee"].value, dec(c.fee)) << "a hidden sum still adds up";
        EXPECT_FALSE(rec.values["sFee"].printed);
        EXPECT_EQ(rec.values["lTotal"].text, c.totalLabel);
        const QStringList texts = textsOf(g.pages[size_t(c.page - 1)]);
        EXPECT_TRUE(texts.contains(c.totalLabel));
        // The fee sum, written with a comma as it would print, must not appear on the page.
        EXPECT_FALSE(texts.contains(QString(c.fee).replace('.', ','))) << "a hidden sum draws nothing";
    }
    // sAmount uses "0.00", so there is no thousands grouping, only the comma decimal.
    EXPECT_EQ(g.groupFooters[0].values["sAmount"].text, "600,60");
    // The report sum runs over both offices.
    EXPECT_TRUE(textsOf(g.pages[1]).contains(QString("3") + QChar(0xA0) + "601,10"));
}

TEST(ReportEngine, LongMemoGrowsItsBandAndShiftsTheNextRow) {
    auto ds = twoOffices();
    auto r = officeReport(ds.get());
    const GeneratedReport plain = ReportEngine::generate(*r, kPrintTime);
    // Baseline without growth: consecutive detail rows sit one detail height (6 mm) apart.
    const double rowStep = topOf(plain.pages[0], "ЗАО Вектор") - topOf(plain.pages[0], "ООО Ромашка");
    EXPECT_NEAR(rowStep, r->detail().height, 1e-9);

    // The same fields as twoOffices, but the first name is long enough to wrap inside the 40 mm
    // memo.
    MemoryDataSource longer(ds->fieldNames());
    const QString longName = "Общество с ограниченной ответственностью Ромашка и партнеры по таможенному "
                             "оформлению грузов в морском порту Санкт-Петербург";
    longer.addRow({"10005000", longName, dec("100.10"), dec("1.00")});
    longer.addRow({"10005000", "ЗАО Вектор", dec("200.20"), dec("2.00")});
    r->dataSource = &longer;
    using K = ReportComponent::Kind;
    auto& frame = r->detail().add(K::Frame, "frRow", {0, 0, 190, 6});
    frame.stretchWithBand = true;
    auto& closing = r->detail().add(K::Line, "lnClose", {0, 5, 190, 0});
    closing.anchorBottom = true;
    const GeneratedReport grown = ReportEngine::generate(*r, kPrintTime);
    const PageItem* memo = findText(grown.pages[0], longName);
    ASSERT_NE(memo, nullptr);
    EXPECT_GT(memo->rect.height(), 10.0) << "the memo wraps to several lines";
    const double step = topOf(grown.pages[0], "ЗАО Вектор") - memo->rect.top();
    // The band grows to the memo's height, so the next row starts exactly that far below.
    EXPECT_NEAR(step, memo->rect.height(), 1e-9) << "the next row starts below the grown memo";
    // The frame reaches the grown band's bottom; the anchored rule keeps its 1 mm above it.
    bool frameOk = false, ruleOk = false;
    for (const PageItem& it : grown.pages[0].items) {
        // The frame is the Rect item starting at the memo's top, since both sit at y 0 in the
        // band; its height must equal the grown band's height.
        if (it.kind == PageItem::Kind::Rect && std::abs(it.rect.top() - memo->rect.top()) < 1e-9)
            frameOk = std::abs(it.rect.height() - step) < 1e-9;
        // The anchored line keeps its 1 mm gap: the band top plus the grown height, minus 1.
        if (it.kind == PageItem::Kind::Line && std::abs(it.rect.top() - (memo->rect.top() + step - 1)) < 1e-9)
            ruleOk = true;
    }
    EXPECT_TRUE(frameOk);
    EXPECT_TRUE(ruleOk);
}

TEST(ReportEngine, HiddenBandsTakeNoRoom) {
    auto ds = twoOffices();
    auto r = officeReport(ds.get());
    const GeneratedReport shown = ReportEngine::generate(*r, kPrintTime);
    // Hides the title, the page header and the only group's footer; the group header still prints.
    r->pageHeader().visible = false;
    r->title().visible = false;
    r->groups()[0].footer->visible = false;
    const GeneratedReport hidden = ReportEngine::generate(*r, kPrintTime);

    EXPECT_FALSE(textsOf(hidden.pages[0]).contains("Шапка страницы"));
    EXPECT_FALSE(textsOf(hidden.pages[0]).contains("Учет операций"));
    // With the title and page header gone, the group header's office field opens page 1 at the top
    // margin.
    EXPECT_NEAR(topOf(hidden.pages[0], "10005000"), r->margins.top(), 1e-9);
    // The shift equals the two hidden heights: 7 + 12 = 19 mm.
    EXPECT_NEAR(topOf(shown.pages[0], "10005000") - topOf(hidden.pages[0], "10005000"),
                r->pageHeader().height + r->title().height, 1e-9);
    // Without group footers the summary follows the last detail row directly.
    const double lastRow = topOf(hidden.pages[1], "АО Север");
    EXPECT_NEAR(topOf(hidden.pages[1], QString("3") + QChar(0xA0) + "601,10") - lastRow, r->detail().height,
                1e-9);
    // The hidden footers still give their values to the exports.
    ASSERT_EQ(hidden.groupFooters.size(), 2u);
    // A hidden footer is on no page, so its page is 0, yet its sums are still computed.
    EXPECT_EQ(hidden.groupFooters[1].page, 0);
    EXPECT_EQ(*hidden.groupFooters[1].values["sAmount"].value, dec("3000.50"));
}

TEST(ReportEngine, ResizedBandAndHiddenRegionAtRunTime) {
    auto ds = twoOffices();
    auto r = officeReport(ds.get());
    using K = ReportComponent::Kind;
    // A region at x 60 holding a NAME field; hiding the region must also hide its child.
    auto region = std::make_unique<ReportComponent>(K::Region, "rgName", QRectF(60, 0, 40, 5));
    region->add(std::make_unique<ReportComponent>(K::Field, "fInRegion", QRectF(0, 0, 40, 5))).field = "NAME";
    r->detail().add(std::move(region));
    // Raising the detail band from 6 to 9 mm after it is built must set the row step.
    r->detail().height = 9;
    r->component("rgName")->visible = false;
    const GeneratedReport g = ReportEngine::generate(*r, kPrintTime);
    EXPECT_NEAR(topOf(g.pages[0], "ЗАО Вектор") - topOf(g.pages[0], "ООО Ромашка"), 9.0, 1e-9);
    int names = 0;
    for (const QString& t : textsOf(g.pages[0]))
        names += t == "ЗАО Вектор";
    EXPECT_EQ(names, 1) << "the field inside the hidden region does not print";
}

TEST(ReportEngine, DetailRowsBreakPagesAndPageFooterCountsPages) {
    // 120 one-column rows under a page header, with a page footer that holds the page number, the
    // page count and the print time.
    MemoryDataSource ds({"N"});
    for (int i = 1; i <= 120; ++i)
        ds.addRow({i});
    Report r;
    r.dataSource = &ds;
    using K = ReportComponent::Kind;
    r.pageHeader().height = 10;
    r.pageHeader().add(K::Label, "h", {0, 0, 50, 5}).text = "Номер";
    r.detail().height = 5;
    r.detail().add(K::Field, "f", {0, 0, 50, 5}).field = "N";
    r.pageFooter().height = 6;
    auto& pn = r.pageFooter().add(K::SystemVar, "pn", {0, 0, 20, 5});
    pn.systemVar = ReportComponent::SystemVarKind::PageNumber;
    pn.textHook = [](const QString& t, const PrintContext&) { return "Страница " + t; };
    r.pageFooter().add(K::SystemVar, "pc", {30, 0, 20, 5}).systemVar =
        ReportComponent::SystemVarKind::PageCount;
    // No systemVar is set on this item; the test expects it to print the print time.
    r.pageFooter().add(K::SystemVar, "dt", {60, 0, 40, 5});

    const GeneratedReport g = ReportEngine::generate(r, kPrintTime);
    // Body height per page: the A4 height of 297 mm minus two 6.35 mm margins, the 10 mm header
    // and the 6 mm footer, which gives 268.3 mm.
    const double body = 297 - 2 * 6.35 - 10 - 6;
    // 268.3 / 5 = 53.66, so 53 rows fit on a page; the 1e-9 keeps an exact quotient from rounding
    // down. 120 rows then need ceil(120 / 53) = 3 pages.
    const int perPage = int(body / 5 + 1e-9);
    ASSERT_EQ(int(g.pages.size()), (120 + perPage - 1) / perPage);
    int rows = 0;
    for (size_t p = 0; p < g.pages.size(); ++p) {
        const QStringList t = textsOf(g.pages[p]);
        EXPECT_EQ(t.count("Номер"), 1);
        EXPECT_TRUE(t.contains(QString("Страница %1").arg(p + 1)));
        // Every page, including the first, shows the total page count.
        EXPECT_TRUE(t.contains(QString::number(g.pages.size())));
        // The print time is expected to be formatted to the minute, with the seconds dropped.
        EXPECT_TRUE(t.contains("05.03.2024 14:07"));
        const PageItem* footer = findText(g.pages[p], QString("Страница %1").arg(p + 1));
        // The page footer sits at the bottom: 297 minus the 6.35 mm margin minus the 6 mm footer
        // height.
        EXPECT_NEAR(footer->rect.top(), 297 - 6.35 - 6, 1e-9);
        for (const PageItem& it : g.pages[p].items)
            if (it.kind == PageItem::Kind::Text && it.rect.left() == r.margins.left() && it.text != "Номер" &&
                !it.text.startsWith("Страница")) {
                ++rows;
                // No row may reach into the page footer.
                EXPECT_LE(it.rect.bottom(), 297 - 6.35 - 6 + 1e-9);
            }
    }
    EXPECT_EQ(rows, 120);
}

TEST(ReportEngine, EmptyDataStillGivesAPageWithTitleAndSummary) {
    MemoryDataSource ds({"OFFICE", "NAME", "AMOUNT", "FEE"});
    auto r = officeReport(&ds);
    const GeneratedReport g = ReportEngine::generate(*r, kPrintTime);
    // Even with no rows a page is produced, holding the title and the summary's grand sum of zero.
    ASSERT_EQ(g.pages.size(), 1u);
    EXPECT_TRUE(textsOf(g.pages[0]).contains("Учет операций"));
    EXPECT_TRUE(textsOf(g.pages[0]).contains("0,00"));
    // No group starts, so there are no group footer records.
    EXPECT_TRUE(g.groupFooters.empty());
}

TEST(ReportEngine, SubReportsOverKeyedAndIndependentRows) {
    // Master rows hold office codes. names is a keyed child source listed out of master order;
    // totals is an independent source with one row.
    auto offices = std::make_unique<MemoryDataSource>(QStringList{"KOD"});
    offices->addRow({"10005000"});
    offices->addRow({"10216000"});
    MemoryDataSource names({"KOD", "NAME"});
    names.addRow({"10216000", "Балтийская"});
    names.addRow({"10005000", "Пулковская"});
    names.addRow({"10005000", "Пулковская-2"});
    MemoryDataSource totals({"TOTAL"});
    totals.addRow({dec("42.00")});

    using K = ReportComponent::Kind;
    Report r;
    r.dataSource = offices.get();
    r.detail().height = 5;
    r.detail().add(K::Field, "fKod", {0, 0, 30, 5}).field = "KOD";
    auto child = std::make_unique<Report>();
    child->dataSource = &names;
    child->detail().height = 4;
    child->detail().add(K::Field, "fName", {0, 0, 40, 4}).field = "NAME";
    // Links the child on KOD on both sides, so each master row prints only the names with its own
    // code.
    r.detail().add(K::SubReport, "subNames", {20, 0, 60, 4}).setSubReport(std::move(child), "KOD", "KOD");
    auto indep = std::make_unique<Report>();
    indep->dataSource = &totals;
    indep->detail().height = 4;
    auto& tf = indep->detail().add(K::Field, "fTotal", {0, 0, 40, 4});
    tf.field = "TOTAL";
    tf.displayFormat = "0.00";
    r.summary().height = 1;
    // Without key fields the sub-report prints all its rows once, here from the summary.
    r.summary().add(K::SubReport, "subTotals", {0, 0, 60, 4}).setSubReport(std::move(indep));

    const GeneratedReport g = ReportEngine::generate(r, kPrintTime);
    ASSERT_EQ(g.pages.size(), 1u);
    // Names follow their master row in the child's order. The second office's name comes after its
    // code, although it is first in the child source.
    EXPECT_EQ(textsOf(g.pages[0]),
              (QStringList{"10005000", "Пулковская", "Пулковская-2", "10216000", "Балтийская", "42,00"}));
    const PageItem* child1 = findText(g.pages[0], "Пулковская");
    EXPECT_NEAR(child1->rect.left(), r.margins.left() + 20, 1e-9);
    // The child row starts one master detail height (5 mm) below the master row and is shifted
    // right by the sub-report's x of 20 mm.
    EXPECT_NEAR(child1->rect.top(), topOf(g.pages[0], "10005000") + 5, 1e-9);
}

TEST(ReportEngine, BarcodeBarsStandRightAlignedInTheirBox) {
    using K = ReportComponent::Kind;
    MemoryDataSource ds({"ID_UCHCARD"});
    ds.addRow({12345});
    Report r;
    r.dataSource = &ds;
    r.pageHeader().height = 18.785;
    // A box at x 161.925 with width 28.575 on the page header, right-aligned.
    auto& bc = r.pageHeader().add(K::Barcode, "bc", {161.925, 0, 28.575, 18.521});
    bc.field = "ID_UCHCARD";
    bc.alignment = Qt::AlignRight;
    r.detail().height = 5;
    // The page header prints before the first row is read; the bars come from the row in the
    // page-start event, as a caller filling per-page labels would do.
    r.onPageStart = [&](Report& rep, int) { rep.component("bc")->text = "12345"; };
    // With the field cleared, the barcode draws the text set by onPageStart.
    bc.field.clear();
    const GeneratedReport g = ReportEngine::generate(r, kPrintTime);
    std::vector<QRectF> bars;
    for (const PageItem& it : g.pages[0].items)
        if (it.kind == PageItem::Kind::Rect) bars.push_back(it.rect);
    ASSERT_FALSE(bars.empty());
    const int modules = Barcode128::modules("12345");
    EXPECT_GT(modules, 30);
    // Collects the bars' outer edges and total width; every bar must fill the box height.
    double right = 0, left = 1e9, total = 0;
    for (const QRectF& b : bars) {
        right = std::max(right, b.right());
        left = std::min(left, b.left());
        total += b.width();
        EXPECT_NEAR(b.height(), 18.521, 1e-9);
    }
    // The right edge is the 6.35 mm margin + box x 161.925 + width 28.575 = 196.85 mm.
    EXPECT_NEAR(right, 6.35 + 161.925 + 28.575, 1e-6);
    // Code 128 ends on a two-module bar; the symbol spans modules * 0.254 mm.
    EXPECT_NEAR(right - left, modules * 0.254, 1e-6);
    // An empty text gives no symbol and must throw.
    EXPECT_THROW(Barcode128::bars(QString(), QRectF(0, 0, 10, 10), 0.254, 0), BarcodeError);
}

TEST(ReportEngine, ReadsRowsOfAnItemModel) {
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({"Наименование", "Сумма"});
    // FieldNameRole on column 1 replaces its display header as the field name.
    model.setHeaderData(1, Qt::Horizontal, "SUMMA", ModelDataSource::FieldNameRole);
    model.setData(model.index(0, 0), "Первая");
    model.setData(model.index(0, 1), 12.5);
    model.setData(model.index(1, 0), "Вторая");
    model.setData(model.index(1, 1), 7);
    ModelDataSource src(&model);
    EXPECT_EQ(src.fieldNames(), (QStringList{"Наименование", "SUMMA"}));
    EXPECT_EQ(src.rowCount(), 2);
    // Field lookup ignores case, for Cyrillic names as well.
    EXPECT_EQ(src.value(1, "наименование").variant().toString(), "Вторая");
    EXPECT_EQ(*src.value(0, "summa").toDecimal(), dec("12.5"));
    // An unknown field and a row beyond rowCount both give a null value instead of failing.
    EXPECT_TRUE(src.value(0, "NOPE").isNull());
    EXPECT_TRUE(src.value(5, "SUMMA").isNull());
}

namespace {
// Keeps the texts of each page as it arrives, so that a text filled in later would show.
class TextsAsTheyCome : public PageSink {
public:
    // Texts are copied at hand-over, so a page patched after being handed over would still show
    // its old text here.
    void addPage(ReportPage&& page) override {
        pages.push_back(textsOf(page));
        items += page.items.size();
    }
    std::vector<QStringList> pages;
    std::size_t items = 0;
};

// Numbered rows under "Страница N из M", the page count inside a region of the page footer.
std::unique_ptr<Report> countedPages(const MemoryDataSource* ds) {
    using K = ReportComponent::Kind;
    auto r = std::make_unique<Report>();
    r->dataSource = ds;
    r->detail().height = 5;
    r->detail().add(K::Field, "f", {0, 0, 50, 5}).field = "N";
    r->pageFooter().height = 6;
    auto& pn = r->pageFooter().add(K::SystemVar, "pn", {0, 0, 30, 5});
    pn.systemVar = ReportComponent::SystemVarKind::PageNumber;
    pn.textHook = [](const QString& t, const PrintContext&) { return "Страница " + t; };
    // The page count sits inside a region, so system variables in nested components must also get
    // the final count.
    auto region = std::make_unique<ReportComponent>(K::Region, "reg", QRectF(30, 0, 40, 5));
    auto pc = std::make_unique<ReportComponent>(K::SystemVar, "pc", QRectF(0, 0, 40, 5));
    pc->systemVar = ReportComponent::SystemVarKind::PageCount;
    pc->textHook = [](const QString& t, const PrintContext&) { return "из " + t; };
    region->add(std::move(pc));
    r->pageFooter().add(std::move(region));
    return r;
}
} // namespace

TEST(ReportEngine, PagesHandedOutOneByOneCarryTheFinalPageCount) {
    // Row counts from one page to many; each count is checked in both the whole run and the
    // streamed run.
    for (const int rows : {1, 53, 54, 300}) {
        MemoryDataSource ds({"N"});
        for (int i = 1; i <= rows; ++i)
            ds.addRow({i});
        auto r = countedPages(&ds);
        // True because the region holds a PageCount item.
        ASSERT_TRUE(ReportEngine::showsPageCount(*r));
        const GeneratedReport whole = ReportEngine::generate(*r, kPrintTime);
        TextsAsTheyCome sink;
        ReportEngine::generate(*r, sink, kPrintTime);
        const int pages = int(whole.pages.size());
        ASSERT_EQ(int(sink.pages.size()), pages) << rows;
        // 300 / 60 = 5, so 300 rows need at least 6 pages; 1 row needs at least 1 page.
        EXPECT_GT(pages, rows / 60) << rows;
        std::size_t items = 0;
        int printed = 0;
        for (int p = 0; p < pages; ++p) {
            const QStringList& t = sink.pages[size_t(p)];
            EXPECT_TRUE(t.contains(QString("Страница %1").arg(p + 1))) << rows << " page " << p + 1;
            EXPECT_TRUE(t.contains(QString("из %1").arg(pages)))
                << rows << " page " << p + 1 << ": " << t.join('|').toStdString();
            EXPECT_EQ(t, textsOf(whole.pages[size_t(p)])) << rows << " page " << p + 1;
            items += whole.pages[size_t(p)].items.size();
            // Only detail values parse as positive integers; the page-number and page-count texts
            // give 0, so this counts printed rows.
            for (const QString& s : t)
                printed += s.toInt() > 0;
        }
        // The streamed pages carry exactly as many items as the pages of the whole run.
        EXPECT_EQ(sink.items, items);
        EXPECT_EQ(printed, rows) << "every row once";
    }
}

TEST(ReportEngine, ReportWithoutPageCountIsLaidOutOnce) {
    MemoryDataSource ds({"N"});
    for (int i = 1; i <= 200; ++i)
        ds.addRow({i});
    Report r;
    r.dataSource = &ds;
    r.detail().height = 5;
    r.detail().add(ReportComponent::Kind::Field, "f", {0, 0, 50, 5}).field = "N";
    int details = 0;
    // Counts detail band prints; 200 means one layout pass.
    r.detail().beforePrint = [&](ReportBand&, const PrintContext&) { ++details; };
    EXPECT_FALSE(ReportEngine::showsPageCount(r));
    TextsAsTheyCome sink;
    ReportEngine::generate(r, sink, kPrintTime);
    // Checked before the second generate call below, which adds another 200.
    EXPECT_EQ(details, 200);
    EXPECT_EQ(sink.pages.size(), ReportEngine::generate(r, kPrintTime).pages.size());
    EXPECT_GT(sink.pages.size(), 1u);
}

namespace {
// A list that shows its rows ten at a time, as a grid over a long query does.
class RowsInSteps : public QAbstractTableModel {
public:
    // Starts with 10 rows shown and grows by ten per fetchMore, up to total.
    explicit RowsInSteps(int total) : m_total(total) {}
    int rowCount(const QModelIndex& = {}) const override { return m_shown; }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& i, int role) const override {
        // Row r holds r + 1, so the values run from 1 to total.
        return role == Qt::EditRole || role == Qt::DisplayRole ? QVariant(i.row() + 1) : QVariant();
    }
    QVariant headerData(int, Qt::Orientation o, int role) const override {
        return o == Qt::Horizontal && role == Qt::DisplayRole ? QVariant("N") : QVariant();
    }
    bool canFetchMore(const QModelIndex&) const override { return m_shown < m_total; }
    // Adds at most ten rows and announces them through beginInsertRows and endInsertRows.
    void fetchMore(const QModelIndex&) override {
        const int next = std::min(m_total, m_shown + 10);
        beginInsertRows({}, m_shown, next - 1);
        m_shown = next;
        endInsertRows();
        ++fetches;
    }
    int fetches = 0;

private:
    int m_total, m_shown = 10;
};
} // namespace

// A grid that has shown only its first rows still prints and exports all of them; the layout
// asks for further rows only as it reaches them.
TEST(ReportEngine, ModelThatFetchesInStepsIsPrintedWhole) {
    RowsInSteps model(95);
    ModelDataSource src(&model);
    Report r;
    r.dataSource = &src;
    r.detail().height = 5;
    r.detail().add(ReportComponent::Kind::Field, "f", {0, 0, 50, 5}).field = "N";
    int details = 0, fetchedAtFirstRow = -1;
    r.detail().beforePrint = [&](ReportBand&, const PrintContext& ctx) {
        // Records how many rows the model showed when the first row was laid out.
        if (ctx.row() == 0) fetchedAtFirstRow = model.rowCount();
        ++details;
    };
    const GeneratedReport g = ReportEngine::generate(r, kPrintTime);
    EXPECT_EQ(details, 95);
    EXPECT_EQ(fetchedAtFirstRow, 10) << "the first rows are laid out before the rest is fetched";
    EXPECT_EQ(textsOf(g.pages.back()).last(), "95");
    // Row 94 is the 95th and last row; 95 is past the end.
    EXPECT_TRUE(src.value(94, "N").variant().isValid());
    EXPECT_TRUE(src.value(95, "N").isNull());

    RowsInSteps other(95);
    EXPECT_EQ(ModelDataSource(&other).rowCount(), 95);
    // Building the source and asking for its row count fetch everything: from 10 shown rows, eight
    // fetches reach 90 and a ninth adds the last 5.
    EXPECT_EQ(other.fetches, 9);
}
