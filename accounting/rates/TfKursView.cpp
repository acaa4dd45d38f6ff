/*
 * Shows one currency's KURS rates between two dates as a grid and as a line chart. The constructor
 * builds a read-only parameterised query and binds the grid model to it. It also attaches a single
 * series to a date axis and a value axis and fills the period boxes from the settings. Each show
 * of the dialog runs bShowClick, which checks both date boxes, reopens the query with the code and
 * the period, and has drawChart rebuild the series and rescale both axes from the query's rows.
 * Hiding the dialog closes the query, so the next show reads the data again.
 */
#include "accounting/rates/TfKursView.h"

#include "ui_TfKursView.h"

#include "accounting/rates/RatesWindowSupport.h"
#include "app/AppException.h"
#include "app/AppMessages.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"
#include "platform/settings/SettingsIni.h"

#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>

#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

namespace orv::rates {

TfKursView::TfKursView(orv::fb::Attachment& db, const orv::SettingsIni& settings, const QString& code,
                       const QString& name, QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfKursView>()), m_code(code) {
    m_ui->setupUi(this);
    installHelp(this, RatesHelpContext);
    setWindowTitle(QStringLiteral("Статистика курса \"") + name + QLatin1Char('"'));

    m_query = std::make_unique<orv::data::Query>(
        &db, QStringLiteral("SELECT DATE_KURS, KURS, EDINIC\n"
                            "FROM KURS\n"
                            "WHERE (ID_VAL= :NEEDED_VAL)\n"
                            "AND (DATE_KURS BETWEEN :DATE_BEG AND :DATE_END)\n"
                            "ORDER BY DATE_KURS"));
    m_query->setReadOnly(true);
    // The labels and the two-decimal format are applied in afterOpen, so they are set again on
    // every open, including each reopen done by bShowClick.
    connect(m_query.get(), &orv::data::Dataset::afterOpen, this, [this] {
        m_query->fieldByName(QStringLiteral("DATE_KURS")).setDisplayLabel(QStringLiteral("Дата"));
        m_query->fieldByName(QStringLiteral("KURS"))
            .setDisplayLabel(QStringLiteral("Курс"))
            .setDisplayFormat(QStringLiteral("0.00"));
        m_query->fieldByName(QStringLiteral("EDINIC")).setDisplayLabel(QStringLiteral("За"));
    });
    m_model = new orv::data::TableModel(m_query.get(), this);
    m_ui->grKurs->setModel(m_model);
    m_model->attachView(m_ui->grKurs);

    auto* chart = new QChart();
    chart->legend()->hide();
    // The series is a child of the chart, and the chart passes to the chart view in setChart, so
    // neither needs its own delete.
    m_series = new QLineSeries(chart);
    m_series->setColor(Qt::red);
    // A single rate is a point, not an invisible line.
    m_series->setPointsVisible(true);
    chart->addSeries(m_series);
    auto* dates = new QDateTimeAxis(chart);
    dates->setFormat(QStringLiteral("dd/MM/yy"));
    auto* values = new QValueAxis(chart);
    chart->addAxis(dates, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);
    // Attaching works only after both the series and the axes have been added to the chart, which
    // is why these calls come after addSeries and addAxis.
    m_series->attachAxis(dates);
    m_series->attachAxis(values);
    dates->setTickCount(5);
    m_ui->chKurs->setChart(chart);
    m_ui->chKurs->setRenderHint(QPainter::Antialiasing);
    // The first pane keeps its size and the second takes any extra width; the panes start at 260
    // and 460 pixels.
    m_ui->splitter->setStretchFactor(0, 0);
    m_ui->splitter->setStretchFactor(1, 1);
    m_ui->splitter->setSizes({260, 460});
    m_series->setName(QStringLiteral("Динамика курса"));

    const QDate today = QDate::currentDate();
    // Bottom counts days back from today and Top counts days ahead: Bottom 30 and Top 0 give the
    // period from 30 days ago to today.
    m_ui->deBeg->setNullableDate(today.addDays(-settings.readInteger(orv::cfg::KursView::Bottom_Window)));
    m_ui->deEnd->setNullableDate(today.addDays(settings.readInteger(orv::cfg::KursView::Top_Window)));
    connect(m_ui->bShow, &QPushButton::clicked, this,
            orv::app::guarded(m_ui->bShow, [this] { bShowClick(); }));
}

TfKursView::~TfKursView() = default;

void TfKursView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The first load runs inside Qt's event dispatch, where an exception must not escape.
    // runGuarded receives it here, with this dialog as the sender.
    orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] { bShowClick(); });
}

void TfKursView::hideEvent(QHideEvent* event) {
    // Closing on hide releases the result set; showing the dialog again reruns the query with
    // whatever the boxes then hold.
    m_query->close();
    QDialog::hideEvent(event);
}

void TfKursView::bShowClick() {
    // Both ends of the period must read as dates before the history is asked for.
    if (!orv::app::checkDateInputs(
            {{m_ui->deBeg, QStringLiteral("Период с")}, {m_ui->deEnd, QStringLiteral("Период по")}}, this))
        return;
    // The query is closed first, so the new code and dates take effect when it opens.
    m_query->close();
    m_query->setParam(QStringLiteral("NEEDED_VAL"), m_code);
    m_query->setParam(QStringLiteral("DATE_BEG"), m_ui->deBeg->nullableDate());
    m_query->setParam(QStringLiteral("DATE_END"), m_ui->deEnd->nullableDate());
    m_query->open();
    // Column widths are refitted after each open to suit the rows just read.
    m_ui->grKurs->resizeColumnsToContents();
    drawChart();
}

void TfKursView::drawChart() {
    QList<QPointF> points;
    double low = 0, high = 0;
    for (int row = 0; row < m_query->recordCount(); ++row) {
        const orv::data::Record r = m_query->record(row);
        const QDate date = r.value(QStringLiteral("DATE_KURS")).toDate();
        const QVariant kurs = r.value(QStringLiteral("KURS"));
        // A row with no valid date or a null rate is neither plotted nor counted in the value
        // range.
        if (!date.isValid() || kurs.isNull()) continue;
        // The chart draws with floating numbers; the grid shows the exact rates.
        const double y =
            kurs.canConvert<orv::Decimal>() ? kurs.value<orv::Decimal>().toDouble() : kurs.toDouble();
        // The x value is the milliseconds of local midnight on the rate's date, which is the scale
        // a QDateTimeAxis plots.
        points << QPointF(double(date.startOfDay().toMSecsSinceEpoch()), y);
        // The first point seeds both bounds: rates 90.5, 91.2 and 90.8 leave low 90.5 and high
        // 91.2.
        low = points.size() == 1 ? y : qMin(low, y);
        high = points.size() == 1 ? y : qMax(high, y);
    }
    // All points are replaced in one step; an empty period clears the line.
    m_series->replace(points);
    const QList<QAbstractAxis*> axes = m_ui->chKurs->chart()->axes();
    for (QAbstractAxis* axis : axes) {
        if (auto* dates = qobject_cast<QDateTimeAxis*>(axis)) {
            const QDate beg = m_ui->deBeg->nullableDate(), end = m_ui->deEnd->nullableDate();
            // The date range comes from the boxes rather than from the data, so the axis spans the
            // whole period asked even where rates are missing.
            dates->setRange(beg.startOfDay(), end.startOfDay());
            // A tick per day while they fit (a handful of labels).
            if (beg.isValid() && end.isValid())
                dates->setTickCount(int(qBound(qint64(2), beg.daysTo(end) + 1, qint64(5))));
        } else if (auto* values = qobject_cast<QValueAxis*>(axis)) {
            // The margin is a tenth of the spread: 90.5..91.2 becomes 90.43..91.27. Equal rates of
            // 90 get 1% (89.1..90.9), and no points at all give ±0.01 around zero.
            const double margin = high > low ? (high - low) * 0.1 : std::max(std::abs(high) * 0.01, 0.01);
            values->setRange(low - margin, high + margin);
            // Rates differ in the hundredths: labels show them, not whole numbers repeated.
            values->setLabelFormat(QStringLiteral("%.4f"));
        }
    }
}

} // namespace orv::rates
