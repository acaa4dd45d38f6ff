#pragma once
// A seeded embedded database with the real data module over it (its timers fired by hand), the
// record context the invoice dialogs work on, scripted answers, and the error handler recorded.
//
// Seed: organisation 0 (the broker, "Брокер ООО", "Москва, Тверская 1"); organisation 1 "Альфа"
// with contract 10 ("D10", tariff none) and cards K10-1, K10-2; declaration G1 on K10-1 with a
// broker's rouble payment of 1000.00; the commission catalogue 1 "Оформление" (USD, tariff
// 10.00) with children 2 "ГТД" (USD) and 3 "Доп. лист" (EUR) under 2, and 4 "Склад" (RUB) at
// the top; commission items 1 (K10-1, node 2, 50 USD, quantity "5") and 2 (K10-2, node 4,
// 300 RUB); dollar rate 90.5 and euro rate 100 on 2026-03-10.

#include "accounting/AccountingFixture.h"
#include "accounting/RecordContext.h"
#include "app/StartupProgress.h"
#include "app/dm/TDM.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace orv::accounting::invoices::test {

// The scripted answers, the error recorder and the modal-dialog helper of the accounting tests.
using orv::accounting::test::ErrorRecorder;
using orv::accounting::test::onNextModal;
using orv::accounting::test::ScriptedQuestions;

// Replaces the text of a line edit key by key, as the user would (any alphabet).
inline void typeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    orv::accounting::test::typeText(edit, text);
}

inline const QString kG1 = QStringLiteral("10001010/100326/0000001");
inline const QDate kRateDate{2026, 3, 10};

class InvoiceDb : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    orv::fb::Attachment& att() { return db.attachment(); }
    orv::fb::Value scalar(const QString& sql, const orv::fb::Params& params = {}) {
        return att().scalar(sql, params);
    }
    void exec(const QString& sql, const orv::fb::Params& params = {}) { att().exec(sql, params); }
    // Moves the module's lists to the organisation, the contract and the card, as the user's
    // moves and the timers would.
    void gotoCard(int idOrganiz, int idDog, const QString& card = QString());
    // A composed invoice of contract 10 without lines; the invoice list stands on it.
    void addInvoice(const QString& numBf, const QDate& date, int closed = 0);

    orv::test::TestDatabase db;
    QTemporaryDir dir;
    std::unique_ptr<orv::SettingsIni> settings;
    std::unique_ptr<orv::dm::TDM> dm;
    ScriptedQuestions answers;
    std::unique_ptr<ErrorRecorder> errors;
    orv::accounting::RecordContext context;
};

} // namespace orv::accounting::invoices::test
