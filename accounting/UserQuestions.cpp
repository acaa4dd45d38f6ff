/*
 * Answers the user questions with message boxes over the parent window.
 */
#include "accounting/UserQuestions.h"

#include "app/AppMessages.h"

#include "platform/settings/SettingsIni.h"

#include <QMessageBox>

namespace orv::accounting {

bool MessageBoxQuestions::ConfirmAction(const QString& what) {
    // When DoQueries is off, the confirmation counts as given without asking.
    if (!m_settings.readBool(orv::cfg::Settings::DoQueries)) return true;
    return orv::app::askConfirmationBox(what, m_parent);
}

bool MessageBoxQuestions::askYesNo(const QString& question) {
    // No is the default button, so every answer other than an explicit Yes gives false.
    return QMessageBox::question(m_parent, QStringLiteral("Подтверждение"), question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void MessageBoxQuestions::message(const QString& text) {
    orv::app::showPlainMessage(text, m_parent);
}

} // namespace orv::accounting
