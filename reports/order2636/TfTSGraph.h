#pragma once
// "Движение ТС": how many vehicles passed through the accounting cards in a period, as a bar
// chart grouped by day, week or month, with the numbers in a grid beside it; prints the chart.
// The window only reads the database.

#include "reports/order2636/TsGraphData.h"

#include <QDialog>
#include <memory>

class QChartView;
class QPrinter;

namespace Ui {
class TfTSGraph;
}
namespace orv::fb {
class Attachment;
}
namespace orv::data {
class Query;
class TableModel;
} // namespace orv::data

class TfTSGraph : public QDialog {
    Q_OBJECT
public:
    // `today` fixes the proposed period (the previous calendar month); tests pass their own.
    TfTSGraph(orv::fb::Attachment& dbORV, QWidget* parent = nullptr,
              const QDate& today = QDate::currentDate());
    ~TfTSGraph() override;

    void FormCreate(const QDate& today);
    // Runs the current query again for the period.
    void BitBtn1Click();
    // Switches to the grouping chosen in "Группировка".
    void RadioGroup1Click();
    // The current chart shows its marks exactly when "Показывать пометки" is checked.
    void CheckBox1Click();
    // Prints the current chart on the window's printer.
    void bkPrintClick();

    // The printer bkPrintClick prints on (the default printer unless set).
    void setPrinter(QPrinter* printer) { m_printer = printer; }

    orv::order2636::TsGrouping currentGrouping() const { return m_current; }
    orv::data::Query* currentQuery() const;
    QChartView* currentChart() const;
    QChartView* chart(orv::order2636::TsGrouping grouping) const;
    orv::data::Query* query(orv::order2636::TsGrouping grouping) const;
    // The current chart's bars as drawn: labels and values.
    QList<orv::order2636::TsBar> currentBars() const;
    bool marksVisible(orv::order2636::TsGrouping grouping) const;
    QString chartTitle(orv::order2636::TsGrouping grouping) const;

    Ui::TfTSGraph* form() const { return ui.get(); }

private:
    // False when a date box holds a text that is no date (the clerk was told).
    bool openCurrent();
    void drawChart(orv::order2636::TsGrouping grouping);
    void setTitle(orv::order2636::TsGrouping grouping);
    int index(orv::order2636::TsGrouping g) const { return static_cast<int>(g); }

    std::unique_ptr<Ui::TfTSGraph> ui;
    orv::data::Query* m_queries[3] = {};
    orv::data::TableModel* m_models[3] = {};
    QList<orv::order2636::TsBar> m_bars[3];
    bool m_marks[3] = {true, true, true};
    orv::order2636::TsGrouping m_current = orv::order2636::TsGrouping::Days;
    std::unique_ptr<QPrinter> m_ownPrinter;
    QPrinter* m_printer = nullptr;
};
