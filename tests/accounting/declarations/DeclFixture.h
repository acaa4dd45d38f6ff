#pragma once
// A seeded database under a real data module whose cascade timers never fire by themselves,
// standing on organisation Альфа, contract 10, card K1 (declarations G1 and G2), with the
// record commands and the declaration windows registered, the user's answers scripted and the
// application's error handler recording.
//
// Seed: Альфа (1; contract 10; card K1 with G1 dated 01.01.2024 and G2 dated 01.02.2024),
// Бета (2; contract 20; card K2 with G3 dated 15.01.2024). G1 has goods 1. Blank kinds 0 "ТД1"
// and 1 "ТД2"; free blanks 0001, 0002, 0003 of kind 0; blank 0100 of kind 1 used by G1.
// Declarants Иванов and Петров.

#include "accounting/AccountingFixture.h"

#include "accounting/RecordCommands.h"
#include "accounting/declarations/DeclarationContext.h"
#include "app/dm/TDM.h"

#include <QLineEdit>
#include <QStringList>

namespace orv::accounting::test {

inline const QString kG1 = QStringLiteral("10001010/010124/0000001");
inline const QString kG2 = QStringLiteral("10001010/010224/0000002");
inline const QString kG3 = QStringLiteral("10002020/150124/0000003");

// Empties a line edit as the user does (select all, Backspace).
inline void eraseText(QLineEdit* edit) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
}

class DeclDb : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    orv::fb::Attachment& att() { return db.attachment(); }
    QVariant scalar(const QString& sql, const orv::fb::Params& params = {}) {
        return att().scalar(sql, params).toVariant();
    }
    void exec(const QString& sql, const orv::fb::Params& params = {}) { att().exec(sql, params); }
    int count(const QString& sql, const orv::fb::Params& params = {}) { return scalar(sql, params).toInt(); }
    // "number:kind:gtd-or-free" of every blank, in key order ("0001:0:-", "0100:1:G...").
    QStringList blanks();
    // One column of a stored declaration.
    QVariant stored(const QString& gtd, const char* field);
    // The declarations left, in number order.
    QStringList gtds();
    // Moves the lists to the declaration of card K1 (or K2).
    void standOn(const QString& gtd);
    // The values of one field of every row of a dataset.
    static QStringList column(const orv::data::Dataset* ds, const QString& field);

    orv::test::TestDatabase db;
    QTemporaryDir dir;
    std::unique_ptr<orv::SettingsIni> settings;
    ScriptedQuestions answers;
    std::unique_ptr<ErrorRecorder> errors;
    std::unique_ptr<orv::dm::TDM> dm;
    DeclarationContext context;
    QStringList warnings;      // texts of the OK/Cancel warnings asked
    bool warningAnswer = true; // the answer given to them
    std::unique_ptr<RecordCommands> commands;
};

} // namespace orv::accounting::test
