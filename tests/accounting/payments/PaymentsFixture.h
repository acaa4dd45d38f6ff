#pragma once
// The data module over an embedded database made from db/, with one client (organisation,
// contract, card, declaration "10130010/030326/0000001" of 3 March 2026) made current through
// the browse cascade, scripted answers and pickers, and the application's error handler
// recording what reaches it.

#include "accounting/AccountingFixture.h"
#include "accounting/payments/PaymentContext.h"
#include "app/dm/TDM.h"

#include <memory>

namespace orv::accounting::test {

class ScriptedPaymentQuestions : public PaymentQuestions {
public:
    bool okCancelAnswer = true;
    bool yesNoAnswer = true;
    QStringList okCancel, warnings, yesNo, messages;
    bool warningOkCancel(const QString& text) override {
        okCancel << text;
        return okCancelAnswer;
    }
    void warning(const QString& text) override { warnings << text; }
    bool confirmYesNo(const QString& text) override {
        yesNo << text;
        return yesNoAnswer;
    }
    void message(const QString& text) override { messages << text; }
};

class ScriptedPickers : public PaymentPickers {
public:
    QString number, date; // what the user picks (empty: cancels)
    QStringList kodTams;  // the customs-office filters given
    int zpCalls = 0;
    void selectPP(const QString& kodTam, QString& n, QString& d) override {
        kodTams << kodTam;
        n = number;
        d = date;
    }
    void selectZP(QString& n, QString& d) override {
        ++zpCalls;
        n = number;
        d = date;
    }
};

class PaymentsDb : public ::testing::Test {
protected:
    static const QString kGtd; // "10130010/030326/0000001"

    void SetUp() override;
    void TearDown() override;

    orv::fb::Attachment& att() { return db.attachment(); }
    orv::fb::Value scalar(const QString& sql, const orv::fb::Params& params = {}) {
        return att().scalar(sql, params);
    }
    void exec(const QString& sql, const orv::fb::Params& params = {}) { att().exec(sql, params); }
    orv::Decimal money(const QString& sql, const orv::fb::Params& params = {}) {
        return scalar(sql, params).toDecimal();
    }
    static orv::Decimal d(const char* text) { return orv::Decimal::parse(QString::fromLatin1(text)); }

    // Money received on the client's virtual account.
    void receive(const char* amount);
    void addPP(const QString& number, const QDate& date, const char* summa,
               const QString& kodTam = QStringLiteral("10130"));
    void addZP(const QString& number, const QDate& date, const char* summa);
    void addDollarRate(const QDate& date, const char* rate);
    // A client's (whopaid 1) or broker's rouble payment of the declaration; its key.
    int addRubPayment(int whoPaid, const char* tamproc, const char* nds);
    int addValPayment(int whoPaid, const char* tamproc, const char* nds);
    // The lists read again with the client's declaration current.
    void refreshLists();

    orv::test::TestDatabase db;
    QTemporaryDir dir;
    std::unique_ptr<orv::SettingsIni> settings;
    ScriptedQuestions answers;
    ScriptedPaymentQuestions ask;
    ScriptedPickers pickers;
    std::unique_ptr<ErrorRecorder> errors;
    std::unique_ptr<orv::dm::TDM> dm;
    PaymentContext env;
    int org = 0;
    int dog = 0;
    QString card;
};

} // namespace orv::accounting::test
