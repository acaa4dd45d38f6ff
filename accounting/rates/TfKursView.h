#pragma once
// The rate history of one currency ("Статистика курса"): its rates between two dates as a grid
// and as a red line chart "Динамика курса". The period opens at today minus KursView\Bottom
// days and today plus KursView\Top days and is shown at once.

#include <QDialog>
#include <memory>

namespace Ui {
class TfKursView;
}
namespace orv {
class SettingsIni;
}
namespace orv::fb {
class Attachment;
}
namespace orv::data {
class Query;
class TableModel;
} // namespace orv::data
class QLineSeries;

namespace orv::rates {

class TfKursView : public QDialog {
    Q_OBJECT
public:
    TfKursView(orv::fb::Attachment& db, const orv::SettingsIni& settings, const QString& code,
               const QString& name, QWidget* owner = nullptr);
    ~TfKursView() override;

    Ui::TfKursView* ui() const { return m_ui.get(); }
    orv::data::Query* query() const { return m_query.get(); }
    QLineSeries* series() const { return m_series; }
    // "Показать": the history of the dates in the boxes.
    void bShowClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void drawChart();

    std::unique_ptr<Ui::TfKursView> m_ui;
    std::unique_ptr<orv::data::Query> m_query;
    orv::data::TableModel* m_model = nullptr;
    QLineSeries* m_series = nullptr;
    QString m_code;
};

} // namespace orv::rates
