#include "accounting/UserQuestions.h"

#include "app/AppMessages.h"

#include "platform/settings/SettingsIni.h"

#include <QMessageBox>

namespace orv::accounting {

bool MessageBoxQuestions::ConfirmAction() {
    if (!m_settings.readBool(orv::cfg::Settings::DoQueries)) return true;
    return QMessageBox::question(m_parent, QStringLiteral("Подтверждение"), QStringLiteral("Вы уверены?"),
                                 QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok;
}

bool MessageBoxQuestions::askYesNo(const QString& question) {
    return QMessageBox::question(m_parent, QStringLiteral("Подтверждение"), question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void MessageBoxQuestions::message(const QString& text) {
    orv::app::showPlainMessage(text, m_parent);
}

} // namespace orv::accounting
