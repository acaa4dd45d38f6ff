// "Вы уверены?" as the program asks it: after what goes, Cancel focused; not at all with
// Settings\DoQueries off.
#include "accounting/UserQuestions.h"
#include "app/AppMessages.h"
#include "platform/settings/SettingsIni.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers the next message box with the given button, recording its text and the button
// Enter would press.
void answerNextBox(QMessageBox::StandardButton button, QString* text,
                   QMessageBox::StandardButton* focused = nullptr) {
    QTimer::singleShot(0, [button, text, focused] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no question shown";
            return;
        }
        *text = box->text();
        if (focused) *focused = box->standardButton(box->defaultButton());
        box->button(button)->click();
    });
}

TEST(MessageBoxQuestions, ConfirmActionFollowsDoQueries) {
    QTemporaryDir dir;
    orv::SettingsIni settings(dir.filePath(QStringLiteral("ORV.ini")));
    orv::accounting::MessageBoxQuestions questions(settings, nullptr);

    // The question says what goes before "Вы уверены?", and Enter does not delete.
    QString shown;
    QMessageBox::StandardButton focused = QMessageBox::NoButton;
    answerNextBox(QMessageBox::Cancel, &shown, &focused);
    EXPECT_FALSE(questions.ConfirmAction(orv::app::deletionWhat(QStringLiteral("организация «Ромашка»"))));
    EXPECT_EQ(shown, QStringLiteral("Будет удалено: организация «Ромашка».\n\nВы уверены?"));
    EXPECT_EQ(focused, QMessageBox::Cancel);
    answerNextBox(QMessageBox::Ok, &shown);
    EXPECT_TRUE(questions.ConfirmAction(orv::app::unsavedInputWhat(QStringLiteral("Организация"))));
    EXPECT_EQ(shown, QStringLiteral("Введенные в окне «Организация» данные не сохранены и будут потеряны.\n\n"
                                    "Вы уверены?"));

    // Questions off: agreed without a box (a box here would wait for an answer nobody gives).
    settings.writeBool(QStringLiteral("Settings"), QStringLiteral("DoQueries"), false);
    EXPECT_TRUE(questions.ConfirmAction(QString()));

    // The merge question is asked all the same.
    answerNextBox(QMessageBox::No, &shown);
    EXPECT_FALSE(questions.askYesNo(QStringLiteral("Слить?")));
    EXPECT_EQ(shown, QStringLiteral("Слить?"));
}

} // namespace
