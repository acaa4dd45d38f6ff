#pragma once

#include "app/StartupProgress.h"

#include <QElapsedTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class TfmTitle;
}
class QEventLoop;
class QLabel;
class QProgressBar;

// The splash window shown while the program starts.
class TfmTitle : public QWidget, public orv::app::StartupProgress {
    Q_OBJECT
public:
    explicit TfmTitle(QWidget* parent = nullptr);
    ~TfmTitle() override;

    // Shows the splash and lets the window system put it on the screen now: the start-up's
    // first steps run without an event loop (a first start makes its database meanwhile), and a
    // splash only shown would appear after them. Waits for its first picture, at most `waitMs`.
    void showAtOnce(int waitMs = 2000);

    void SetProgressMax(int max) override;
    void StepProgress() override;

    QLabel* lFileVersion() const;
    QProgressBar* ProgressBar1() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The splash steps aside (hides) as soon as any other window or message of the start-up
    // is about to show, so it never covers it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TfmTitle> ui;
    // Since the bar was last drawn.
    QElapsedTimer m_drawn;
    bool m_painted = false;               // drawn once the window system put it up
    QEventLoop* m_firstPicture = nullptr; // waiting in showAtOnce()
};
