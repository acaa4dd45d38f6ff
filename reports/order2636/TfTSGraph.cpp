/*
 * A dialog that shows counts for a period as a bar chart with a grid beside it, grouped by days,
 * weeks or months. Each grouping has its own query, table model and chart, all indexed by
 * index(g). m_current picks the one on show, m_bars keeps each grouping's bars, and m_marks says
 * whether its value labels show. A button press or a grouping choice goes through openCurrent: it
 * checks the dates, reopens the current query with them, turns its rows into bars with tsGraphBars
 * and redraws through drawChart. Printing renders the current chart onto one printer page.
 */
#include "reports/order2636/TfTSGraph.h"

#include "ui_TfTSGraph.h"

#include "app/AppException.h"
#include "app/AppMessages.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <cmath>
#include <iterator>

using orv::order2636::TsBar;
using orv::order2636::TsGrouping;

namespace {

// i must be 0 to 2; the array follows TsGrouping order, the same order as the queries built in the
// constructor.
QChartView* chartOf(Ui::TfTSGraph* ui, int i) {
    QChartView* charts[] = {ui->DBChart0, ui->DBChart1, ui->DBChart2};
    return charts[i];
}

} // namespace

// Each grouping's query is prepared once here and reopened later with new dates. FormCreate runs
// last, after the queries, models, charts and connections exist.
TfTSGraph::TfTSGraph(orv::fb::Attachment& dbORV, QWidget* parent, const QDate& today)
    : QDialog(parent), ui(std::make_unique<Ui::TfTSGraph>()) {
    ui->setupUi(this);
    for (int i = 0; i < 3; ++i) {
        auto* q = new orv::data::Query(this);
        q->setObjectName(QStringLiteral("RxQuery%1").arg(i));
        q->setAttachment(&dbORV);
        orv::order2636::prepareTsGraphQuery(*q, static_cast<TsGrouping>(i));
        m_queries[i] = q;
        m_models[i] = new orv::data::TableModel(q, this);
        auto* c = new QChart;
        c->legend()->hide();
        c->setBackgroundBrush(Qt::white);
        chartOf(ui.get(), i)->setChart(c);
        chartOf(ui.get(), i)->setRenderHint(QPainter::Antialiasing);
    }
    ui->RadioGroup1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    ui->splitter->setStretchFactor(0, 1);
    ui->splitter->setStretchFactor(1, 3);
    ui->splitter->setSizes({250, 750});
    connect(ui->RxSpeedButton1, &QToolButton::clicked, this,
            orv::app::guarded(ui->RxSpeedButton1, [this] { BitBtn1Click(); }));
    // toggled fires for the button turned off as well as the one turned on; acting only on `on`
    // loads once per switch.
    for (QRadioButton* rb : {ui->rbDays, ui->rbWeeks, ui->rbMonths})
        connect(rb, &QRadioButton::toggled, this, orv::app::guarded(ui->RadioGroup1, [this](bool on) {
                    if (on) RadioGroup1Click();
                }));
    connect(ui->CheckBox1, &QCheckBox::toggled, this,
            orv::app::guarded(ui->CheckBox1, [this] { CheckBox1Click(); }));
    connect(ui->bkPrint, &QPushButton::clicked, this,
            orv::app::guarded(ui->bkPrint, [this] { bkPrintClick(); }));
    connect(ui->bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->bCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate(today);
}

TfTSGraph::~TfTSGraph() = default;

// The default period is the month before `today`. All three charts are drawn empty here, so their
// axes and titles exist before any query is opened; only the days chart is shown.
void TfTSGraph::FormCreate(const QDate& today) {
    const auto [first, last] = orv::order2636::previousMonth(today);
    ui->DateEdit1->setNullableDate(first);
    ui->DateEdit2->setNullableDate(last);
    m_current = TsGrouping::Days;
    for (int i = 0; i < 3; ++i) {
        drawChart(static_cast<TsGrouping>(i));
        chartOf(ui.get(), i)->setVisible(i == 0);
    }
    ui->RxDBGrid1->setModel(m_models[0]);
    m_models[0]->attachView(ui->RxDBGrid1);
}

orv::data::Query* TfTSGraph::currentQuery() const {
    return m_queries[index(m_current)];
}
QChartView* TfTSGraph::currentChart() const {
    return chartOf(ui.get(), index(m_current));
}
QChartView* TfTSGraph::chart(TsGrouping g) const {
    return chartOf(ui.get(), index(g));
}
orv::data::Query* TfTSGraph::query(TsGrouping g) const {
    return m_queries[index(g)];
}
QList<TsBar> TfTSGraph::currentBars() const {
    return m_bars[index(m_current)];
}
bool TfTSGraph::marksVisible(TsGrouping g) const {
    return m_marks[index(g)];
}
QString TfTSGraph::chartTitle(TsGrouping g) const {
    return chart(g)->chart()->title();
}

// When a date fails the check, false is returned and the query, bars and chart stay as they were.
// The query is closed before the parameters change, so the new period applies when it opens.
bool TfTSGraph::openCurrent() {
    if (!orv::app::checkDateInputs(
            {{ui->DateEdit1, ui->lbDate1->text(), false}, {ui->DateEdit2, ui->lbDate2->text(), false}}, this))
        return false;
    auto* q = currentQuery();
    q->close();
    q->setParam(QStringLiteral("Date_Beg"), ui->DateEdit1->nullableDate());
    q->setParam(QStringLiteral("Date_End"), ui->DateEdit2->nullableDate());
    q->open();
    m_bars[index(m_current)] = orv::order2636::tsGraphBars(*q, m_current);
    drawChart(m_current);
    return true;
}

// Chart titles take rich text, so "<br>" puts the period on a second line under the grouping's
// heading.
void TfTSGraph::setTitle(TsGrouping g) {
    chart(g)->chart()->setTitle(
        orv::order2636::tsGraphTitle(g) + QStringLiteral("<br>") +
        orv::order2636::tsGraphPeriodLine(ui->DateEdit1->nullableDate(), ui->DateEdit2->nullableDate()));
}

namespace {

// The colours of the bars, one after another from the first bar: red first, then the usual
// chart palette (without white, which would vanish on the white back wall).
QColor barColor(int bar) {
    // Fifteen colours; the sixteenth bar starts again from red.
    static const QColor palette[] = {Qt::red,       Qt::green,         Qt::yellow,     Qt::blue,
                                     Qt::gray,      Qt::magenta,       Qt::darkCyan,   Qt::darkBlue,
                                     Qt::darkRed,   QColor(0, 255, 0), Qt::darkYellow, Qt::darkMagenta,
                                     Qt::lightGray, Qt::cyan,          Qt::black};
    return palette[bar % int(std::size(palette))];
}

} // namespace

void TfTSGraph::drawChart(TsGrouping g) {
    const int i = index(g);
    QChart* c = chart(g)->chart();
    // The chart's first series is the bar series; it is absent only on the first draw.
    auto* series = c->series().isEmpty() ? nullptr : qobject_cast<QStackedBarSeries*>(c->series().first());
    if (!series) {
        // One bar series per chart with its axes, made once and refilled on every query. Each bar
        // is a set of its own, holding its value in its own category and nothing in the others,
        // so that every bar gets its own colour; stacked, the empty parts take no room and show
        // no mark.
        series = new QStackedBarSeries;
        series->setName(QStringLiteral("Динамика ТС"));
        series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        c->addSeries(series);
        auto* x = new QBarCategoryAxis;
        c->addAxis(x, Qt::AlignBottom);
        series->attachAxis(x);
        auto* y = new QValueAxis;
        y->setLabelFormat(QStringLiteral("%.0f"));
        c->addAxis(y, Qt::AlignLeft);
        series->attachAxis(y);
    }
    // clear drops the old sets; the axes made with the series stay and are refilled below.
    series->clear();
    QStringList labels;
    qint64 top = 0;
    const QList<TsBar>& bars = m_bars[i];
    for (int b = 0; b < bars.size(); ++b) {
        auto* set = new QBarSet(QStringLiteral("Динамика ТС"));
        set->setColor(barColor(b));
        set->setBorderColor(Qt::black);
        set->setLabelColor(Qt::black);
        // E.g. bars of 4, 7 and 2 give set 0 = {4,0,0}, set 1 = {0,7,0} and set 2 = {0,0,2}.
        for (int k = 0; k < bars.size(); ++k)
            *set << (k == b ? double(bars[b].value) : 0.0);
        series->append(set);
        labels << bars[b].label;
        top = std::max(top, bars[b].value);
    }
    series->setLabelsVisible(m_marks[i]);
    for (QAbstractAxis* axis : series->attachedAxes()) {
        if (auto* x = qobject_cast<QBarCategoryAxis*>(axis)) {
            x->clear();
            x->append(labels);
        } else if (auto* y = qobject_cast<QValueAxis*>(axis)) {
            // Headroom of a tenth plus one, at least 1: top 7 gives 8, top 40 gives 45, and top 0
            // gives 1, before applyNiceNumbers rounds the range. With a nice maximum of 3, the
            // range is 0 to 3 with 4 ticks.
            y->setRange(0, double(std::max<qint64>(top + top / 10 + 1, 1)));
            y->applyNiceNumbers();
            // Whole counts: on a short scale one tick per count, so no two labels read the same.
            const qint64 upper = std::max<qint64>(qint64(std::ceil(y->max())), 1);
            if (upper < 5) {
                y->setRange(0, double(upper));
                y->setTickCount(int(upper) + 1);
            }
        }
    }
    setTitle(g);
}

// Nothing changes when the dates fail the check.
void TfTSGraph::BitBtn1Click() {
    if (!openCurrent()) return;
    setTitle(m_current);
}

// The outgoing grouping's query is closed before the switch; then the shown chart, the grid's
// model and the label check box follow the new grouping, and its query is reopened with the
// current dates.
void TfTSGraph::RadioGroup1Click() {
    currentQuery()->close();
    m_current = ui->rbWeeks->isChecked()    ? TsGrouping::Weeks
                : ui->rbMonths->isChecked() ? TsGrouping::Months
                                            : TsGrouping::Days;
    for (int i = 0; i < 3; ++i)
        chartOf(ui.get(), i)->setVisible(i == index(m_current));
    ui->RxDBGrid1->setModel(m_models[index(m_current)]);
    m_models[index(m_current)]->attachView(ui->RxDBGrid1);
    {
        // Blocked so that showing the new grouping's stored setting does not run CheckBox1Click.
        const QSignalBlocker block(ui->CheckBox1);
        ui->CheckBox1->setChecked(m_marks[index(m_current)]);
    }
    openCurrent();
    setTitle(m_current);
}

// Only the current chart changes; drawChart applies each grouping's stored setting again whenever
// it redraws.
void TfTSGraph::CheckBox1Click() {
    const int i = index(m_current);
    m_marks[i] = ui->CheckBox1->isChecked();
    for (QAbstractSeries* s : currentChart()->chart()->series())
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(s)) bars->setLabelsVisible(m_marks[i]);
}

void TfTSGraph::bkPrintClick() {
    // Without a printer there is nothing to print on: the clerk is told rather than left with a
    // button that does nothing.
    const QString noPrinter = QStringLiteral("Нет доступного принтера: график не напечатан.");
    if (!m_printer && QPrinterInfo::availablePrinterNames().isEmpty()) {
        orv::app::showPlainMessage(noPrinter, this);
        return;
    }
    // A printer set beforehand is used as it is; otherwise one high-resolution printer is made on
    // the first print and kept for later clicks.
    if (!m_printer) {
        m_ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer = m_ownPrinter.get();
    }
    QPrinter& printer = *m_printer;
    const auto previous = printer.pageLayout().orientation();
    printer.setPageOrientation(ui->rbLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The orientation chosen for this print is undone on every way out, so a printer that was set
    // beforehand keeps its own orientation.
    struct Restore {
        QPrinter& p;
        QPageLayout::Orientation o;
        ~Restore() { p.setPageOrientation(o); }
    } restore{printer, previous};
    QPainter painter;
    if (!painter.begin(&printer)) {
        orv::app::showPlainMessage(noPrinter, this);
        return;
    }
    // The whole sheet in device pixels; chartPrintRect places the chart inside it with the margin
    // the clerk entered.
    const QRectF page = printer.pageLayout().fullRectPixels(printer.resolution());
    const QRectF target =
        orv::order2636::chartPrintRect(QRectF(0, 0, page.width(), page.height()), ui->edMargin->value());
    // The painter's origin is the printable area's corner; the margins count from the sheet's.
    const QRectF paintable = printer.pageLayout().paintRectPixels(printer.resolution());
    currentChart()->render(&painter, target.translated(-paintable.topLeft()));
    painter.end();
}
