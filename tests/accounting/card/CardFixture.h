#pragma once
// The data module over a seeded embedded database, with one organisation and one active
// contract chosen in the navigation chain, the user's answers scripted and the application's
// error handler recording what reaches it. The card dialogs run on it with hooks the tests give.

#include "accounting/AccountingFixture.h"
#include "accounting/card/CardContext.h"
#include "app/dm/TDM.h"

#include <memory>

namespace orv::card::test {

using orv::accounting::test::ErrorRecorder;
using orv::accounting::test::onNextModal;
using orv::accounting::test::ScriptedQuestions;
using orv::accounting::test::typeText;

class CardDb : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    orv::fb::Attachment& att() { return db.attachment(); }
    orv::fb::Value scalar(const QString& sql, const orv::fb::Params& params = {}) {
        return att().scalar(sql, params);
    }
    void exec(const QString& sql, const orv::fb::Params& params = {}) { att().exec(sql, params); }
    int count(const QString& sql, const orv::fb::Params& params = {}) { return scalar(sql, params).toInt(); }

    int addOrganiz(const QString& name);
    int addDogovor(int idOrganiz, const QString& number, const QString& state = QStringLiteral("02"));
    void addCard(int idDog, const QString& number, const QDate& out = QDate(), int archived = 0);
    // Moves the navigation chain to the organisation and contract (the cascade's timers run by
    // hand), and to the card when one is named.
    void choose(int idOrganiz, int idDog, const QString& card = QString());
    // The context of the card dialogs with the hooks set so far.
    CardContext context();
    QVariant current(orv::data::Dataset* ds, const char* field) const;

    orv::test::TestDatabase db;
    QTemporaryDir dir;
    std::unique_ptr<orv::SettingsIni> settings;
    ScriptedQuestions answers;
    std::unique_ptr<ErrorRecorder> errors;
    std::unique_ptr<orv::dm::TDM> dm;
    CardWindowContext hooks;
    int org = 0;
    int dog = 0;
};

} // namespace orv::card::test
