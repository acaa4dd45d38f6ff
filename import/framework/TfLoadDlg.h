#pragma once
// The progress window of a batch load ("Загрузка..."): totals, counts, the time spent and the
// time left, and a bar.

#include "import/framework/LoadInterfaces.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TfLoadDlg;
}

class TfLoadDlg : public QDialog, public orv::load::LoadProgress {
    Q_OBJECT
public:
    explicit TfLoadDlg(QWidget* parent = nullptr);
    ~TfLoadDlg() override;

    void SetCaption(const QString& caption) override;
    void Start(int total) override;
    void StepLoaded() override;
    void StepError() override;
    void Stop() override;
    int GetLoaded() const override { return m_loaded; }
    int GetTotal() const override { return m_total; }
    int GetErrors() const override { return m_errors; }
    qint64 GetElapsed() const override;
    void ShowProgress() override { show(); }
    void HideProgress() override { hide(); }

    // The millisecond tick counter (the system's monotonic clock; tests give their own).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // Writes the labels from the state.
    void updateLabels();

    Ui::TfLoadDlg* ui() const { return m_ui.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void step();

    std::unique_ptr<Ui::TfLoadDlg> m_ui;
    std::function<qint64()> m_clock;
    int m_total = 0;
    int m_loaded = 0;
    int m_errors = 0;
    qint64 m_startTick = 0;
    qint64 m_stopTick = 0;
    bool m_stopped = false;
};
