#pragma once
// A seeded embedded database with the organisation and contract lists set up as the data
// module sets them up, the user's answers scripted, and the application's error handler
// recording what reaches it.

#include "accounting/RecordContext.h"
#include "accounting/UserQuestions.h"
#include "app/AppException.h"
#include "platform/data/Query.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace orv::accounting::test {

// Answers given in advance; every question and message is recorded.
class ScriptedQuestions : public UserQuestions {
public:
    bool confirmAnswer = true;
    bool yesNoAnswer = true;
    int confirmCount = 0;
    QStringList questions;
    QStringList messages;

    QStringList confirmations; // what each confirmation said
    bool ConfirmAction(const QString& what) override {
        ++confirmCount;
        confirmations << what;
        return confirmAnswer;
    }
    bool askYesNo(const QString& question) override {
        questions << question;
        return yesNoAnswer;
    }
    void message(const QString& text) override { messages << text; }
};

// Records the errors that reach the application's handler while it lives.
class ErrorRecorder {
public:
    ErrorRecorder() {
        m_previous = orv::app::setApplicationExceptionHandler(
            [this](const orv::app::ErrorSender&, std::exception_ptr e) {
                messages << orv::app::rawMessage(e);
            });
    }
    ~ErrorRecorder() { orv::app::setApplicationExceptionHandler(m_previous); }
    QStringList messages;

private:
    orv::app::ExceptionHandler m_previous;
};

// Types text into a widget key by key, as the user would (any alphabet).
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Runs `action` on the modal dialog that the next step opens (a single-shot timer fires once
// the dialog's own event loop runs).
template <typename Dialog> void onNextModal(std::function<void(Dialog&)> action) {
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog of the expected class";
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
            return;
        }
        action(*dialog);
    });
}

class AccountingDb : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    orv::fb::Attachment& att() { return db.attachment(); }
    orv::fb::Value scalar(const QString& sql, const orv::fb::Params& params = {}) {
        return att().scalar(sql, params);
    }
    void exec(const QString& sql, const orv::fb::Params& params = {}) { att().exec(sql, params); }
    int addOrganiz(const QString& name, const QString& inn);
    int addDogovor(int idOrganiz, const QString& number);
    // Money received from the organisation (a row of OPER_IN).
    void addReceipt(int idOrganiz);
    // A card of the contract with one declaration and one rouble payment on it.
    QString addCardWithPayment(int idDog, const QString& cardNo, const QString& gtd);
    // Makes a column required, as a site's schema may (existing rows get "-").
    void requireColumn(const QString& table, const QString& column);

    orv::data::Query* makeQuery(const QString& sql);

    orv::test::TestDatabase db;
    QTemporaryDir dir;
    std::unique_ptr<orv::SettingsIni> settings;
    ScriptedQuestions answers;
    std::unique_ptr<ErrorRecorder> errors;
    std::vector<std::unique_ptr<orv::data::Query>> queries;
    orv::data::Query* qOrganiz = nullptr;
    orv::data::Query* qOrganizLookup = nullptr;
    orv::data::Query* qDogovor = nullptr;
    orv::data::Query* qUchCard = nullptr;
    orv::data::Query* tComissCatalog = nullptr;
    RecordContext context;
};

} // namespace orv::accounting::test
