/*
 * Implements LoadQuestions with Qt message boxes. askReplace shows a four-button question and maps
 * the clicked button to an Answer. inform hands the message to the program's plain-message helper.
 */
#include "import/framework/LoadDialogs.h"

#include "app/AppMessages.h"

#include <QMessageBox>
#include <QPushButton>

namespace orv::load {

LoadQuestions::Answer LoadQuestionsDialogs::askReplace(const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Подтвердите"), question, QMessageBox::NoButton,
                    m_parent);
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    QPushButton* noToAll = box.addButton(QStringLiteral("Нет для всех"), QMessageBox::NoRole);
    QPushButton* yesToAll = box.addButton(QStringLiteral("Да для всех"), QMessageBox::YesRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // The clicked button is compared by identity, not by role. Escape clicks "Нет", and any other
    // way of closing falls through to No.
    const auto* clicked = box.clickedButton();
    if (clicked == yes) return Answer::Yes;
    if (clicked == yesToAll) return Answer::YesToAll;
    if (clicked == noToAll) return Answer::NoToAll;
    return Answer::No;
}

void LoadQuestionsDialogs::inform(const QString& message) {
    orv::app::showPlainMessage(message, m_parent);
}

} // namespace orv::load
