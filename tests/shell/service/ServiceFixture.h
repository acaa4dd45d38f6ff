#pragma once
// The data module's seeded database (organisations Альфа 1, Бета 2, Гамма 3 and the broker 0;
// contracts D10, D11 of Альфа and D20 of Бета; cards K10-1, K10-2, K11-1, K20-1; declarations
// G1 on K10-1, G3 on K10-2, G2 on K20-1) with the module created on it, the service commands
// over it, and every question and window answered by script.

#include "accounting/UserQuestions.h"
#include "app/dm/DmFixture.h"
#include "shell/service/ServiceCommands.h"
#include "shell/service/ServiceQuestions.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace orv::service::test {

// Answers given in advance (none left: OK); every question is recorded.
class ScriptedService : public ServiceQuestions {
public:
    QList<bool> warningAnswers, confirmationAnswers;
    QStringList warnings, confirmations;
    std::optional<QString> input; // the input box's answer; nothing: Cancel
    QStringList inputCaptions, inputPrompts, inputDefaults;
    QString progressCaption;
    int progressMax = -1;
    QList<int> positions;
    int progressEnds = 0;
    QList<QStringList> messageLists;

    bool warning(const QString& text) override {
        warnings << text;
        return warningAnswers.isEmpty() || warningAnswers.takeFirst();
    }
    bool confirmation(const QString& text) override {
        confirmations << text;
        return confirmationAnswers.isEmpty() || confirmationAnswers.takeFirst();
    }
    std::optional<QString> inputQuery(const QString& caption, const QString& prompt,
                                      const QString& value) override {
        inputCaptions << caption;
        inputPrompts << prompt;
        inputDefaults << value;
        return input;
    }
    void progressStart(const QString& caption, int maximum) override {
        progressCaption = caption;
        progressMax = maximum;
    }
    void progressPosition(int position) override { positions << position; }
    void progressEnd() override { ++progressEnds; }
    void showMessageList(const QStringList& lines) override { messageLists << lines; }
};

class RecordingUserQuestions : public orv::accounting::UserQuestions {
public:
    QStringList messages;
    bool ConfirmAction(const QString&) override { return true; }
    bool askYesNo(const QString&) override { return true; }
    void message(const QString& text) override { messages << text; }
};

class ServiceDb : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    orv::fb::Attachment& att() { return f->database.attachment(); }
    orv::fb::Value scalar(const QString& sql, const orv::fb::Params& params = {}) {
        return att().scalar(sql, params);
    }
    int count(const QString& sql, const orv::fb::Params& params = {}) { return scalar(sql, params).toInt(); }
    void exec(const QString& sql) { att().exec(sql); }
    void execAll(const QStringList& statements);
    // Moves the organisation list to the organisation.
    void goToOrganiz(int id);

    QTemporaryDir configDir;
    QByteArray oldConfigDir;
    std::unique_ptr<orv::dmtest::DmFixture> f;
    std::unique_ptr<orv::dm::TDM> dm;
    ScriptedService answers;
    RecordingUserQuestions userQuestions;
    ServiceContext hooks;
    int heavyWarnings = 0;
    bool heavyAnswer = true;
    int rateWindows = 0;
    std::unique_ptr<ServiceCommands> commands;
};

} // namespace orv::service::test
