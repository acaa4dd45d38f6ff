#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TWhatsNewFrm;
}

// The version history ("Что нового в программе?"), newest version first.
class TWhatsNewFrm : public QDialog {
    Q_OBJECT
public:
    explicit TWhatsNewFrm(QWidget* parent = nullptr);
    ~TWhatsNewFrm() override;

private:
    std::unique_ptr<Ui::TWhatsNewFrm> ui;
};
