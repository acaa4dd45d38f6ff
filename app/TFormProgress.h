#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TFormProgress;
}
class QProgressBar;

// A plain progress window; start-up creates it hidden, the loaders show and drive it.
class TFormProgress : public QWidget {
    Q_OBJECT
public:
    explicit TFormProgress(QWidget* parent = nullptr);
    ~TFormProgress() override;

    QProgressBar* ProgressBar() const;

private:
    std::unique_ptr<Ui::TFormProgress> ui;
};
