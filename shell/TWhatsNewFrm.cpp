/*
 * Builds the version-history dialog from its generated form, which the dialog owns.
 */
#include "shell/TWhatsNewFrm.h"

#include "ui_TWhatsNewFrm.h"

TWhatsNewFrm::TWhatsNewFrm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TWhatsNewFrm>()) {
    ui->setupUi(this);
}

TWhatsNewFrm::~TWhatsNewFrm() = default;
