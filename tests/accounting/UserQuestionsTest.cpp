// "Вы уверены?" as the program asks it: not at all with Settings\DoQueries off.
#include "accounting/UserQuestions.h"
#include "platform/settings/SettingsIni.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers the next message box with the given button, recording its text.
void answerNextBox(QMessageBox::StandardButton button, QString* text) {
    QTimer::singleShot(0, [button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no question shown";
            return;
        }
        *text = box->text();
        box->button(button)->click();
    });
}

TEST(MessageBoxQuestions, ConfirmActionFollowsDoQueries) {
    QTemporaryDir dir;
    orv::SettingsIni settings(dir.filePath(QStringLiteral("ORV.ini")));
    orv::accounting::MessageBoxQuestions questions(settings, nullptr);

    QString shown;
    answerNextBox(QMessageBox::Cancel, &shown);
    EXPECT_FALSE(questions.ConfirmAction());
    EXPECT_EQ(shown, QStringLiteral("Вы уверены?"));
    answerNextBox(QMessageBox::Ok, &shown);
    EXPECT_TRUE(questions.ConfirmAction());

    // Questions off: agreed without a box (a box here would wait for an answer nobody gives).
    settings.writeBool(QStringLiteral("Settings"), QStringLiteral("DoQueries"), false);
    EXPECT_TRUE(questions.ConfirmAction());

    // The merge question is asked all the same.
    answerNextBox(QMessageBox::No, &shown);
    EXPECT_FALSE(questions.askYesNo(QStringLiteral("Слить?")));
    EXPECT_EQ(shown, QStringLiteral("Слить?"));
}

} // namespace
