/*
 * Supplies the percent mask and its empty text, and the dialog that asks for the non-cash percent,
 * whose edit starts from the BF\Beznal setting.
 */
#include "accounting/invoices/TfBeznal.h"

#include "ui_TfBeznal.h"

#include "platform/settings/SettingsIni.h"

namespace orv::accounting::invoices {

QString PercentMask() {
    return QStringLiteral("00,0");
}

QString PercentMaskText() {
    return QStringLiteral("00,0");
}

TfBeznal::TfBeznal(orv::SettingsIni& settings, QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfBeznal>()) {
    m_ui->setupUi(this);
    // No close box: the percent is always given.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The mask is set before the text, so the stored value is fitted to it.
    m_ui->edBeznal->setInputMask(PercentMask());
    m_ui->edBeznal->setText(settings.readString(orv::cfg::BF::Beznal));
    connect(m_ui->bNext, &QPushButton::clicked, this, &QDialog::accept);
}

TfBeznal::~TfBeznal() = default;

QString TfBeznal::text() const {
    return m_ui->edBeznal->text();
}

} // namespace orv::accounting::invoices
