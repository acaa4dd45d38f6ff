/*
 * Small dialog whose only memo is bound, through a FieldBinder of its own, to ADDITIONAL of the
 * given card list. OK accepts, and binder errors go to the application's exception handler with
 * this window as sender.
 */
#include "accounting/card/TfUCardAdd.h"

#include "ui_TfUCardAdd.h"

#include "app/AppException.h"
#include "platform/data/FieldBinder.h"

namespace orv::card {

TfUCardAdd::TfUCardAdd(orv::data::Dataset* cards, QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfUCardAdd>()) {
    m_ui->setupUi(this);
    m_binder = new orv::data::FieldBinder(cards, this);
    m_binder->setErrorHandler([this](const std::exception&) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(this), std::current_exception());
    });
    m_binder->bind(m_ui->mADDITIONAL, QStringLiteral("ADDITIONAL"));
    connect(m_ui->bOK, &QPushButton::clicked, this, &QDialog::accept);
}

TfUCardAdd::~TfUCardAdd() = default;

} // namespace orv::card
