// The vehicle-traffic chart: the proposed period, the three groupings over a real database,
// marks, and printing with margins and the chosen orientation.

#include "Order2636Fixture.h"

#include "reports/order2636/TfTSGraph.h"
#include "reports/order2636/TsGraphData.h"
#include "ui_TfTSGraph.h"

#include "app/AppMessages.h"
#include "platform/data/Query.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QPrinter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <cmath>

using namespace orv::order2636;
using namespace orv::order2636::test;

namespace {

// Turns the shown bars into "label=value" strings, in the order currentBars gives them.
QStringList bars(const TfTSGraph& w) {
    QStringList out;
    for (const auto& b : w.currentBars())
        out << b.label + QLatin1Char('=') + QString::number(b.value);
    return out;
}

// Four cards fall inside 1 December 2023 to 31 January 2024: 4 on 5 December, 2 on 28 December,
// and 3 plus 1 on 3 January. Today is 14 February 2024, so the end date proposed is 31 January,
// and the start is moved back to 1 December so the period spans the year's end.
class TsGraphWindow : public Order2636Db {
protected:
    void SetUp() override {
        const int org = addOrganiz(S("ООО Альфа"));
        const int dog = addDogovor(org, S("Д-1"));
        addCard(dog, QDate(2024, 1, 3), 3);
        addCard(dog, QDate(2023, 12, 28), 2);
        addCard(dog, QDate(2024, 1, 3), 1);
        addCard(dog, QDate(2023, 12, 5), 4);
        addCard(dog, QDate(2024, 2, 1), 9); // after the period
        window = std::make_unique<TfTSGraph>(att(), nullptr, QDate(2024, 2, 14));
        window->form()->DateEdit1->setNullableDate(QDate(2023, 12, 1));
    }
    std::unique_ptr<TfTSGraph> window;
};

} // namespace

// The first and last day of the month before today: 15 March 2024 gives 1–29 February, a leap
// year. 1 January wraps to December of the year before. 31 December gives November.
TEST(TsGraphPeriod, PreviousCalendarMonth) {
    struct Case {
        QDate today, first, last;
    } cases[] = {
        {QDate(2024, 3, 15), QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {QDate(2024, 1, 1), QDate(2023, 12, 1), QDate(2023, 12, 31)},
        {QDate(2023, 12, 31), QDate(2023, 11, 1), QDate(2023, 11, 30)},
    };
    for (const auto& c : cases) {
        const auto [first, last] = previousMonth(c.today);
        EXPECT_EQ(first, c.first) << c.today.toString().toStdString();
        EXPECT_EQ(last, c.last) << c.today.toString().toStdString();
    }
}

// The margin is a percentage of the width on the left and right and of the height on the top and
// bottom. For example, 10 % of 1000 × 2000 gives 100 and 200 on each side, which leaves 800 ×
// 1600. At 50 % only a zero-sized rectangle at the centre remains.
TEST(TsGraphPrint, MarginsArePercentOfThePageOnEachSide) {
    EXPECT_EQ(chartPrintRect(QRectF(0, 0, 1000, 2000), 10), QRectF(100, 200, 800, 1600));
    EXPECT_EQ(chartPrintRect(QRectF(0, 0, 1000, 2000), 50), QRectF(500, 1000, 0, 0));
}

TEST_F(TsGraphWindow, OpensOnThePreviousMonthWithNothingQueried) {
    // Today 20 January 2024 proposes all of December 2023. Grouping starts on days, with no query
    // run and only the days chart shown.
    TfTSGraph fresh(att(), nullptr, QDate(2024, 1, 20));
    EXPECT_EQ(fresh.form()->DateEdit1->nullableDate(), QDate(2023, 12, 1));
    EXPECT_EQ(fresh.form()->DateEdit2->nullableDate(), QDate(2023, 12, 31));
    EXPECT_EQ(fresh.currentGrouping(), TsGrouping::Days);
    EXPECT_FALSE(fresh.currentQuery()->isActive());
    EXPECT_TRUE(fresh.currentBars().isEmpty());
    EXPECT_FALSE(fresh.chart(TsGrouping::Days)->isHidden());
    EXPECT_TRUE(fresh.chart(TsGrouping::Weeks)->isHidden());
    EXPECT_TRUE(fresh.chart(TsGrouping::Months)->isHidden());
}

// A date box whose text is no date stops "Показать" with a message naming the box; nothing is
// queried and the chart keeps its title.
TEST_F(TsGraphWindow, ADateThatIsNoDateIsNamedBeforeTheQuery) {
    QStringList told;
    // setPlainMessageSink returns the sink it replaces, and that sink is put back right after the
    // click so later tests get the usual one.
    const auto previous = orv::app::setPlainMessageSink([&](const QString& t) { told << t; });
    const QString title = window->chartTitle(TsGrouping::Days);
    window->form()->DateEdit2->selectAll();
    // The text is typed over the end date without being accepted, so only the check on the box's
    // text can catch it.
    QTest::keyClicks(window->form()->DateEdit2, QStringLiteral("32.12.2023"));
    window->BitBtn1Click();
    orv::app::setPlainMessageSink(previous);
    EXPECT_EQ(
        told,
        QStringList{S("\"32.12.2023\" не является допустимой датой. Поле \"Конечная дата\": введите дату как "
                      "ДД.ММ.ГГГГ")});
    EXPECT_FALSE(window->currentQuery()->isActive());
    EXPECT_EQ(window->chartTitle(TsGrouping::Days), title);
}

TEST_F(TsGraphWindow, GroupingsKeepCalendarOrderOverTheYearsEnd) {
    window->BitBtn1Click();
    // The two cards of 3 January add up to 4. The days stand in calendar order, so 05.12.23 comes
    // before 03.01.24 even though its text sorts after it.
    EXPECT_EQ(bars(*window), (QStringList{S("05.12.23=4"), S("28.12.23=2"), S("03.01.24=4")}));
    EXPECT_EQ(window->form()->RxDBGrid1->model()->rowCount(), 3);
    EXPECT_EQ(window->chartTitle(TsGrouping::Days),
              S("Отчет о движении ТС. Группировка по дням.<br>Период: 01.12.2023 - 31.01.2024"));

    window->form()->rbWeeks->setChecked(true);
    EXPECT_EQ(window->currentGrouping(), TsGrouping::Weeks);
    // 5 December 2023 is ISO week 49 and 28 December week 52. 3 January 2024 is week 1, and it
    // comes after 52.
    EXPECT_EQ(bars(*window), (QStringList{S("49=4"), S("52=2"), S("1=4")}));
    EXPECT_TRUE(window->chart(TsGrouping::Days)->isHidden());
    EXPECT_FALSE(window->chart(TsGrouping::Weeks)->isHidden());
    EXPECT_EQ(window->form()->RxDBGrid1->model()->columnCount(), 2)
        << "week and count; the ordering key is hidden";

    window->form()->rbMonths->setChecked(true);
    // December adds up to 4 + 2 = 6 and January to 4; the card of 1 February is outside the
    // period.
    EXPECT_EQ(bars(*window), (QStringList{S("12=6"), S("1=4")}));
    EXPECT_EQ(window->chartTitle(TsGrouping::Months),
              S("Отчет о движении ТС. Группировка по месяцам.<br>Период: 01.12.2023 - 31.01.2024"));
}

// A week counts in the year its Thursday lies in: the last days of December may be week 1 of the
// next year, the first days of January week 53 of the last one. The bars stand in calendar order.
TEST_F(Order2636Db, WeeksBelongToTheirIsoYear) {
    // In case one, 30 December 2024 and 3 January 2025 both lie in week 1 of 2025, giving 2 + 8 =
    // 10, a separate bar from 2024's week 1. In case two, 31 December 2019 is week 1 of 2020, 28
    // December 2020 and 3 January 2021 are week 53 of 2020 (5 + 1 = 6), and 4 January 2021 starts
    // week 1 of 2021. The cards are added out of date order.
    const int dog = addDogovor(addOrganiz(S("ООО Альфа")), S("Д-1"));
    const struct Case {
        QDate from, to;
        QList<std::pair<QDate, int>> cards;
        QStringList bars;
    } cases[] = {
        {QDate(2024, 1, 1),
         QDate(2025, 1, 31),
         {{QDate(2024, 1, 2), 1}, {QDate(2024, 12, 2), 4}, {QDate(2024, 12, 30), 2}, {QDate(2025, 1, 3), 8}},
         {S("1=1"), S("49=4"), S("1=10")}},
        // 2020 has 53 weeks; its week 53 runs into 3 January 2021.
        {QDate(2019, 12, 1),
         QDate(2021, 1, 31),
         {{QDate(2021, 1, 4), 7}, {QDate(2021, 1, 3), 1}, {QDate(2020, 12, 28), 5}, {QDate(2019, 12, 31), 2}},
         {S("1=2"), S("53=6"), S("1=7")}},
    };
    // The cards of an earlier case stay in the database, so they must fall outside every later
    // period.
    for (const Case& c : cases) { // the periods do not overlap
        SCOPED_TRACE(c.from.toString().toStdString());
        for (const auto& [date, vehicles] : c.cards)
            addCard(dog, date, vehicles);
        TfTSGraph window(att(), nullptr, QDate(2024, 2, 14));
        window.form()->DateEdit1->setNullableDate(c.from);
        window.form()->DateEdit2->setNullableDate(c.to);
        // Ticking the radio button alone brings up the bars here, with no BitBtn1Click.
        window.form()->rbWeeks->setChecked(true);
        EXPECT_EQ(bars(window), c.bars);
    }
}

// Each bar in its own colour, the first red; every bar stands in its own category.
TEST_F(TsGraphWindow, EachBarHasItsOwnColour) {
    // Each bar is its own QBarSet. It holds its value only in its own category k and 0 in all the
    // others, the first set is red, and no two sets share an RGB colour.
    window->BitBtn1Click();
    for (auto grouping : {TsGrouping::Days, TsGrouping::Months}) {
        if (grouping == TsGrouping::Months) window->form()->rbMonths->setChecked(true);
        // value(0) gives nullptr when the chart has no series, and the ASSERT catches that.
        auto* series = qobject_cast<QAbstractBarSeries*>(window->currentChart()->chart()->series().value(0));
        ASSERT_NE(series, nullptr);
        const QList<QBarSet*> sets = series->barSets();
        const auto shown = window->currentBars();
        ASSERT_EQ(sets.size(), shown.size());
        EXPECT_EQ(sets.first()->color(), QColor(Qt::red));
        QSet<QRgb> colours;
        for (int b = 0; b < sets.size(); ++b) {
            colours.insert(sets[b]->color().rgb());
            ASSERT_EQ(sets[b]->count(), shown.size());
            for (int k = 0; k < shown.size(); ++k)
                EXPECT_EQ(sets[b]->at(k), k == b ? double(shown[b].value) : 0.0);
        }
        EXPECT_EQ(colours.size(), sets.size());
    }
}

// The count axis reads as whole numbers, each once: an empty period or a few vehicles do not
// give a scale of 0, 0, 0, 1, 1, 1.
TEST_F(TsGraphWindow, TheCountAxisShowsEachWholeNumberOnce) {
    const struct {
        QDate from, to;
    } periods[] = {{QDate(2022, 1, 1), QDate(2022, 1, 31)}, {QDate(2023, 12, 1), QDate(2024, 1, 31)}};
    for (const auto& p : periods) {
        SCOPED_TRACE(p.from.toString().toStdString());
        window->form()->DateEdit1->setNullableDate(p.from);
        window->form()->DateEdit2->setNullableDate(p.to);
        window->BitBtn1Click();
        const QList<QAbstractAxis*> axes = window->currentChart()->chart()->axes(Qt::Vertical);
        ASSERT_EQ(axes.size(), 1);
        auto* y = qobject_cast<QValueAxis*>(axes.first());
        ASSERT_NE(y, nullptr);
        // At least two ticks, so the step below never divides by zero.
        ASSERT_GE(y->tickCount(), 2);
        qint64 top = 0;
        for (const auto& b : window->currentBars())
            top = std::max(top, b.value);
        EXPECT_GE(y->max(), double(top));
        QStringList labels;
        for (int i = 0; i < y->tickCount(); ++i) {
            // The ticks are spread evenly from min to max. For example, 0 to 1 over six ticks
            // gives 0.2 steps, which fail the whole-number check and print as 0,0,0,1,1,1.
            const double v = y->min() + i * (y->max() - y->min()) / (y->tickCount() - 1);
            EXPECT_NEAR(v, std::round(v), 1e-9) << "tick " << i;
            labels << QString::number(v, 'f', 0);
        }
        EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size())
            << labels.join(',').toStdString();
    }
}

TEST_F(TsGraphWindow, MarksBelongToEachChart) {
    // The box shows and sets the marks of the chart in view only; each chart keeps its own
    // setting.
    auto* box = window->form()->CheckBox1;
    window->form()->rbWeeks->setChecked(true);
    box->setChecked(false);
    EXPECT_FALSE(window->marksVisible(TsGrouping::Weeks));
    EXPECT_TRUE(window->marksVisible(TsGrouping::Days));
    auto* series = qobject_cast<QAbstractBarSeries*>(window->currentChart()->chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    EXPECT_FALSE(series->isLabelsVisible());

    window->form()->rbMonths->setChecked(true);
    // Months was never changed, so the box shows it ticked. Going back to weeks shows that chart's
    // unticked state, and the rebuilt series still hides its labels.
    EXPECT_TRUE(box->isChecked()) << "the box follows the newly shown chart";
    window->form()->rbWeeks->setChecked(true);
    EXPECT_FALSE(box->isChecked());
    series = qobject_cast<QAbstractBarSeries*>(window->currentChart()->chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    EXPECT_FALSE(series->isLabelsVisible()) << "a refresh keeps the chart's marks setting";
}

TEST_F(TsGraphWindow, PrintsInTheChosenOrientationAndRestoresThePrinters) {
    QTemporaryDir dir;
    // Prints to a PDF in a temporary folder. The printer starts in portrait so the test can check
    // that landscape is undone afterwards.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("chart.pdf")));
    printer.setPageOrientation(QPageLayout::Portrait);
    window->setPrinter(&printer);
    window->BitBtn1Click();
    window->form()->rbLandscape->setChecked(true);
    window->form()->edMargin->setValue(10);
    window->form()->bkPrint->click();
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("chart.pdf"))).size(), 0);
    // Landscape is used for the print only; the printer's own orientation is put back after it.
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
}

// A printer that cannot start a page prints nothing and the clerk is told so.
TEST_F(TsGraphWindow, APrinterThatCannotPrintIsNamed) {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the printer cannot start a page.
    printer.setOutputFileName(dir.filePath(QStringLiteral("no such folder/chart.pdf")));
    window->setPrinter(&printer);
    window->BitBtn1Click();
    QStringList told;
    const auto previous = orv::app::setPlainMessageSink([&](const QString& t) { told << t; });
    window->form()->bkPrint->click();
    orv::app::setPlainMessageSink(previous);
    EXPECT_EQ(told, QStringList{S("Нет доступного принтера: график не напечатан.")});
    // Neither the file nor its folder is created.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no such folder/chart.pdf"))));
}
