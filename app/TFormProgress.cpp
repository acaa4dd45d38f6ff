/*
 * Builds the progress window as a top-level window from its designer form and hands out its bar.
 */
#include "app/TFormProgress.h"

#include "ui_TFormProgress.h"

TFormProgress::TFormProgress(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TFormProgress>()) {
    ui->setupUi(this);
}

TFormProgress::~TFormProgress() = default;

QProgressBar* TFormProgress::ProgressBar() const {
    return ui->ProgressBar;
}
