/*
 * Tests GridReportBuilder, which turns a grid description into a line report: layoutColumns places
 * columns across the printable width of A4 landscape and narrows only stretchable columns when
 * they do not fit, margins turns printer settings into page margins, and build makes a report that
 * ReportEngine fills from a MemoryDataSource. The report tests find generated text and line items
 * by content and position to check fonts, formats, row growth and rules.
 */
#include "app/print/GridReportBuilder.h"

#include "platform/report/MemoryDataSource.h"
#include "platform/report/ReportEngine.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::print;
using GK = GridFieldKind;

namespace {
// Uses the title as the field name too, so data source columns must carry the same names.
GridColumn col(const QString& title, int width, GK kind) {
    GridColumn c;
    c.title = title;
    c.field = title;
    c.width = width;
    c.kind = kind;
    return c;
}

// Title rows of 20 px, data rows of 18 px and 1 px rules; the report tests below rely on these
// numbers.
GridDescription grid(const QList<GridColumn>& cols, bool titles = true) {
    GridDescription g;
    g.columns = cols;
    g.showTitles = titles;
    g.titleRowHeight = 20;
    g.dataRowHeight = 18;
    g.lineWidth = 1;
    return g;
}

const QMarginsF kDefault(6.35, 6.35, 6.35, 6.35);
// Printable width in pixels: the 297 mm landscape width less the left and right margins.
double P(const QMarginsF& m) {
    return GridReportBuilder::toPx(297 - m.left() - m.right());
}
} // namespace

TEST(GridColumnLayout, CasesOfTheList) {
    struct Case {
        const char* what;
        QList<GridColumn> cols;
        QMarginsF margins;
        bool scaled;
        QList<int> widths;
        QList<bool> memos;
    };
    // A4 landscape less 2 x 6.35 mm is 1074.5 px.
    const double p = P(kDefault);
    // Scale for the stretchable columns: the printable width less the 180 px fixed columns and 3
    // px times the line width for each of five rules, one more than the four columns, plus 1, over
    // their 1500 px; cCustom does the same for one fixed 100 px column, two columns and 1200 px.
    const double cWide = (p - 180 - 3 * 1 * (4 + 1) + 1) / 1500.0;
    const double cCustom = (P(QMarginsF(20, 10, 30, 10)) - 100 - 3 * 3 + 1) / 1200.0;
    const Case cases[] = {
        {"all columns fit",
         {col("ИД", 60, GK::Integer), col("Наименование", 300, GK::String), col("Дата", 80, GK::Date)},
         kDefault,
         false,
         {60, 300, 80},
         {false, false, false}},
        {"text too wide: text narrowed, numbers and dates kept",
         {col("Сумма", 100, GK::BCD), col("Наименование", 1000, GK::String), col("Дата", 80, GK::DateTime),
          col("Примечание", 500, GK::Memo)},
         kDefault,
         true,
         {100, int(std::trunc(1000 * cWide)), 80, int(std::trunc(500 * cWide))},
         {false, true, false, true}},
        {"nothing stretchable: nothing scaled though too wide",
         {col("A", 700, GK::Float), col("B", 700, GK::Currency)},
         kDefault,
         false,
         {700, 700},
         {false, false}},
        {"fixed columns wider than the paper: no negative widths",
         {col("A", 900, GK::Integer), col("B", 400, GK::SmallInt), col("Текст", 200, GK::String)},
         kDefault,
         true,
         {900, 400, GridReportBuilder::MinStretchWidth},
         {false, false, true}},
        {"printer margins narrow the paper",
         {col("N", 100, GK::Word), col("Текст", 1200, GK::Boolean)},
         QMarginsF(20, 10, 30, 10),
         true,
         {100, int(std::trunc(1200 * cCustom))},
         {false, true}},
    };
    // String, Memo and, in the last case, Boolean columns stretch and get the memo flag once
    // scaled; Integer, SmallInt, Word, BCD, Float, Currency, Date and DateTime keep their width,
    // so with nothing stretchable the layout stays unscaled, and a stretchable column never drops
    // below MinStretchWidth.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ColumnLayout l = GridReportBuilder::layoutColumns(grid(c.cols), c.margins);
        EXPECT_EQ(l.scaled, c.scaled);
        EXPECT_GE(l.factor, 0.0);
        ASSERT_EQ(l.columns.size(), c.widths.size());
        // The first column starts at 2 px and each next one 3 px after the end of the previous
        // one.
        double x = 2;
        for (int i = 0; i < c.widths.size(); ++i) {
            EXPECT_EQ(l.columns[i].width, c.widths[i]) << i;
            EXPECT_EQ(l.columns[i].memo, c.memos[i]) << i;
            EXPECT_DOUBLE_EQ(l.columns[i].left, x) << i;
            x += c.widths[i] + 3;
        }
    }
    // Narrowed columns with all rules fill the printable width (up to the truncation).
    const ColumnLayout wide = GridReportBuilder::layoutColumns(
        grid({col("Сумма", 100, GK::BCD), col("Наименование", 1000, GK::String),
              col("Примечание", 500, GK::Memo)}),
        kDefault);
    const ColumnPlacement& last = wide.columns.back();
    // Truncating each narrowed width may leave the right edge plus the last rule up to 3 px short
    // of the printable width, but never past it.
    EXPECT_LE(last.left + last.width + 1, p);
    EXPECT_GT(last.left + last.width + 1, p - 3);
}

TEST(GridColumnLayout, MarginsFromThePrinterSettings) {
    // Default settings give 6.35 mm on each side; otherwise the four values map to left, right,
    // top and bottom, so 5, 7, 12, 15 becomes left 5, top 12, right 7, bottom 15.
    EXPECT_EQ(GridReportBuilder::margins({}), kDefault);
    EXPECT_EQ(GridReportBuilder::margins({true, 10, 10, 10, 10}), QMarginsF(10, 10, 10, 10));
    EXPECT_EQ(GridReportBuilder::margins({true, 5, 7, 12, 15}), QMarginsF(5, 12, 7, 15));
}

TEST(GridListReport, RuledRowsGrowWithWrappedText) {
    report::MemoryDataSource rows({"ID", "NAME", "SUMMA"});
    const QString longText = QString("Очень длинное наименование организации-контрагента ").repeated(6);
    rows.addRow({1, "Короткое", Decimal::parse("10.5")});
    rows.addRow({2, longText, Decimal::parse("1234.567")});
    rows.addRow({3, "Третье", Decimal::parse("-7")});
    const GridDescription g =
        grid({col("ID", 60, GK::Integer), col("NAME", 1500, GK::String), col("SUMMA", 100, GK::BCD)});
    // The NAME column at 1500 px does not fit, so it is narrowed and wraps its long text.
    auto r = GridReportBuilder::build(g, "Список организаций-контрагентов", {}, &rows);
    EXPECT_EQ(r->name, "LineReport");
    EXPECT_EQ(r->documentName, "\"Отчет\"");
    EXPECT_EQ(r->pageSize(), QSizeF(297, 210));
    const auto gen = report::ReportEngine::generate(*r);
    ASSERT_EQ(gen.pages.size(), 1u);
    const auto& page = gen.pages[0];

    auto find = [&](const QString& text) -> const report::PageItem* {
        for (const auto& it : page.items)
            if (it.kind == report::PageItem::Kind::Text && it.text == text) return &it;
        return nullptr;
    };
    const auto* title = find("Список организаций-контрагентов");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->font.bold);
    EXPECT_EQ(title->font.family, "Liberation Sans");
    EXPECT_EQ(title->alignment & Qt::AlignHCenter, int(Qt::AlignHCenter));
    ASSERT_NE(find("NAME"), nullptr) << "the head row";
    // BCD values print rounded to two decimals with a comma: 1234.567 becomes "1234,57".
    EXPECT_NE(find("10,50"), nullptr) << "BCD as 0.00";
    EXPECT_NE(find("1234,57"), nullptr);
    EXPECT_NE(find("-7,00"), nullptr);

    const auto* memo = find(longText);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->wrap, report::PageItem::Wrap::Anywhere);
    // A plain data row is 18 px plus 2 px, converted to millimetres.
    const double rowH = GridReportBuilder::toMm(18 + 2);
    EXPECT_GT(memo->rect.height(), rowH);
    // The step from row 2 to row 3 equals the wrapped text's height, so the row grows with its
    // text instead of clipping it.
    const double grown = find("3")->rect.top() - find("2")->rect.top();
    EXPECT_NEAR(grown, memo->rect.height(), 1e-9) << "the long row pushes the next one down";
    EXPECT_NEAR(find("2")->rect.top() - find("1")->rect.top(), rowH, 1e-9);

    // Every row is closed by a horizontal rule at its bottom, also the grown one, and the
    // vertical rules reach the bottom of the row.
    const double rowTop = find("2")->rect.top();
    bool closing = false, vertical = false;
    for (const auto& it : page.items) {
        if (it.kind != report::PageItem::Kind::Line) continue;
        // A horizontal rule lying one pixel, in millimetres, above the next row's top closes the
        // grown row.
        if (it.rect.height() == 0 &&
            std::abs(it.rect.top() - (rowTop + grown - GridReportBuilder::toMm(1))) < 1e-9)
            closing = true;
        if (it.rect.width() == 0 && std::abs(it.rect.top() - rowTop) < 1e-9 &&
            std::abs(it.rect.bottom() - (rowTop + grown)) < 1e-9)
            vertical = true;
    }
    EXPECT_TRUE(closing);
    EXPECT_TRUE(vertical);
    // The last vertical rule stands at the printable width.
    const double right = 6.35 + GridReportBuilder::toMm(P(kDefault));
    // The right edge is the left margin plus the printable width in millimetres.
    int atRight = 0;
    for (const auto& it : page.items)
        if (it.kind == report::PageItem::Kind::Line && it.rect.width() == 0 &&
            std::abs(it.rect.left() - right) < 1e-9)
            ++atRight;
    EXPECT_EQ(atRight, 4) << "the head and the three rows";
}

TEST(GridListReport, NoTitleRowNoHeadBand) {
    report::MemoryDataSource rows({"NAME"});
    rows.addRow({"строка"});
    auto withHead = GridReportBuilder::build(grid({col("NAME", 100, GK::String)}, true), "T", {}, &rows);
    auto without = GridReportBuilder::build(grid({col("NAME", 100, GK::String)}, false), "T", {}, &rows);
    // The showTitles flag decides whether the page header band is shown at all.
    EXPECT_TRUE(withHead->pageHeader().visible);
    EXPECT_FALSE(without->pageHeader().visible);
    const auto a = report::ReportEngine::generate(*withHead).pages[0];
    const auto b = report::ReportEngine::generate(*without).pages[0];
    auto topOf = [](const report::ReportPage& p, const QString& t) {
        for (const auto& it : p.items)
            if (it.text == t) return it.rect.top();
        return -1.0;
    };
    EXPECT_GE(topOf(a, "NAME"), 0.0);
    EXPECT_LT(topOf(b, "NAME"), 0.0);
    // Without the head band the first row moves up by the 20 px title row plus 3 px.
    EXPECT_NEAR(topOf(a, "строка") - topOf(b, "строка"), GridReportBuilder::toMm(20 + 3), 1e-9);
}

TEST(GridListReport, DatesAndFloatsInTheirFormats) {
    report::MemoryDataSource rows({"D", "DT", "F", "T"});
    rows.addRow({QDate(2024, 2, 29), QDateTime(QDate(2023, 12, 31), QTime(23, 59)), QVariant(2.5), "x"});
    auto r = GridReportBuilder::build(grid({col("D", 80, GK::Date), col("DT", 80, GK::DateTime),
                                            col("F", 80, GK::Float), col("T", 50, GK::Time)}),
                                      "T", {}, &rows);
    QStringList texts;
    const auto gen = report::ReportEngine::generate(*r);
    for (const auto& it : gen.pages[0].items)
        if (it.kind == report::PageItem::Kind::Text) texts << it.text;
    // Dates print as dd.MM.yyyy, a date-time shows only its date, and floats get two decimals with
    // a comma.
    EXPECT_TRUE(texts.contains("29.02.2024"));
    EXPECT_TRUE(texts.contains("31.12.2023"));
    EXPECT_TRUE(texts.contains("2,50"));
}
