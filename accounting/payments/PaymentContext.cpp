/*
 * Gives the program's answers to the payment dialogs: message boxes with Russian button texts over
 * a parent window, and pickers that create the П/П and З/П grid windows on first use over the data
 * module's lookup lists and keep them. PaymentRefused takes its message from text(), so the same
 * wording can be shown elsewhere.
 */
#include "accounting/payments/PaymentContext.h"

#include "accounting/payments/TfPPGrid.h"
#include "app/dm/TDM.h"

#include <QMessageBox>
#include <QPushButton>

namespace orv::accounting {

namespace {

const QString kCaption = QStringLiteral("Ливорт");

// Only the buttons present in the box are renamed. The result of exec is compared with the
// standard button values by the callers.
int ask(QWidget* parent, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, kCaption, text, buttons, parent);
    if (QAbstractButton* b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("Да"));
    if (QAbstractButton* b = box.button(QMessageBox::No)) b->setText(QStringLiteral("Нет"));
    if (QAbstractButton* b = box.button(QMessageBox::Cancel)) b->setText(QStringLiteral("Отмена"));
    return box.exec();
}

} // namespace

bool MessageBoxPaymentQuestions::warningOkCancel(const QString& text) {
    // Any result other than Ok, including closing the box, is false.
    return ask(m_parent, QMessageBox::Warning, text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

void MessageBoxPaymentQuestions::warning(const QString& text) {
    ask(m_parent, QMessageBox::Warning, text, QMessageBox::Ok);
}

bool MessageBoxPaymentQuestions::confirmYesNo(const QString& text) {
    return ask(m_parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MessageBoxPaymentQuestions::message(const QString& text) {
    ask(m_parent, QMessageBox::NoIcon, text, QMessageBox::Ok);
}

ProgramPaymentPickers::ProgramPaymentPickers(orv::dm::TDM& dm) : m_dm(dm) {}

ProgramPaymentPickers::~ProgramPaymentPickers() = default;

void ProgramPaymentPickers::createPPGrid() {
    if (!m_pp) m_pp = std::make_unique<TfPPGrid>(m_dm.qPPLookup);
}

void ProgramPaymentPickers::createZPGrid() {
    if (!m_zp) m_zp = std::make_unique<TfZPGrid>(m_dm.qZPLookup);
}

// The customs-office filter is set only for this call and cleared on both exits, including an
// exception, so a later call never inherits it.
void ProgramPaymentPickers::selectPP(const QString& kodTam, QString& number, QString& date) {
    createPPGrid();
    m_pp->KodTam = kodTam;
    try {
        m_pp->SelectPP(number, date);
    } catch (...) {
        m_pp->KodTam.clear();
        throw;
    }
    m_pp->KodTam.clear();
}

void ProgramPaymentPickers::selectZP(QString& number, QString& date) {
    createZPGrid();
    // The З/П picker has no filter, so nothing needs resetting.
    m_zp->SelectZP(number, date);
}

PaymentRefused::PaymentRefused() : std::runtime_error(text().toStdString()) {}

QString PaymentRefused::text() {
    return QStringLiteral("Превышение возможной суммы снятия с виртуального счета!");
}

} // namespace orv::accounting
