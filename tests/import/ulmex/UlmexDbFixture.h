#pragma once
// The database side of the ULMEX tests: an embedded database made from db/, the reference
// tables of payment codes, rates, a settings file, a table set folder and a scripted user.

#include "UlmexFixture.h"

#include "import/framework/NsiTables.h"
#include "import/framework/PaymentClass.h"
#include "import/ulmex/UlmexNLoader.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"

#include <QDir>
#include <QTemporaryDir>

#include <deque>
#include <gtest/gtest.h>

namespace ulmextest {

using namespace orv;
using namespace orv::ulmex;
using orv::test::dec;
using orv::test::UlmexDecl;

inline QString S(const char* utf8) { return QString::fromUtf8(utf8); }

using ReplaceAnswer = orv::load::LoadQuestions::Answer;

// The user: answers the replace question from a script and keeps what was shown.
class ScriptedUi : public orv::load::LoadQuestions, public orv::load::MessageListSink {
public:
    std::deque<ReplaceAnswer> answers;
    QStringList questions;
    QStringList shownMessages;
    QList<QStringList> shownLists;

    Answer askReplace(const QString& question) override {
        questions << question;
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << question.toStdString();
            return ReplaceAnswer::No;
        }
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }
    void inform(const QString& text) override { shownMessages << text; }
    void showMessages(const QStringList& lines) override { shownLists << lines; }
};

class UlmexLoadTest : public ::testing::Test {
protected:
    UlmexLoadTest()
        : settings(dir.filePath(QStringLiteral("ORV.ini"))), folder(dir.filePath(QStringLiteral("set"))),
          loader(environment()) {}

    UlmexEnvironment environment() {
        UlmexEnvironment env;
        env.db = &db.attachment();
        env.settings = &settings;
        env.questions = &ui;
        env.messageList = &ui;
        env.today = [] { return QDate(2004, 3, 20); };
        env.reopenOrganiz = [this] { ++organizReopened; };
        env.debugLog = [this](const QString& line) { debugLines << line; };
        env.insertCardDocument = [this](orv::fb::Transaction& tx, bool currency, const QString& idGtd,
                                        const QList<Decimal>& amounts) {
            // The customs-card documents as the data module writes them: a PP or ZP row of its own.
            Decimal sum;
            for (const auto& a : amounts) sum += a;
            const QString kind = currency ? S("ZP") : S("PP");
            const QString number = S("ТК-000000") + QString::number(++cardDocuments);
            db.attachment().exec(tx,
                                 S("INSERT INTO ") + kind + S(" (") + kind + S("_NUMBER, ") + kind +
                                     S("_DATE, SUMMA, KOD_TAM, PRIM) VALUES (:N, :D, :S, :K, 'Списано с Таможенной Карты')"),
                                 {{S("N"), number}, {S("D"), QDate(2004, 3, 20)}, {S("S"), sum}, {S("K"), idGtd.left(5)}});
            return CardDocument{number, QDate(2004, 3, 20)};
        };
        return env;
    }

    void SetUp() override {
        auto& a = db.attachment();
        const QString nsi = dir.filePath(QStringLiteral("NSI"));
        QDir().mkpath(nsi);
        orv::load::nsi::writeNsiTables(nsi);
        orv::load::setNsiFolder(nsi);
        a.exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2004-01-01', '840', 30, 1)"));
        a.exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2004-01-01', '978', 36, 1)"));
        settings.writeString(S("Settings"), S("License"), S("0123/00"));
    }

    fb::Value scalar(const QString& sql, const fb::Params& params = {}) { return db.attachment().scalar(sql, params); }
    QString text(const QString& sql, const QString& id = {}) {
        return (id.isEmpty() ? scalar(sql) : scalar(sql, {{S("ID"), id}})).toString();
    }
    int count(const QString& sql, const fb::Params& params = {}) { return scalar(sql, params).toInt(); }
    // A goods field as text ("" for null).
    QString goodsField(const QString& number, int goods, const char* field) {
        const auto v = scalar(S("SELECT ") + QString::fromLatin1(field) +
                                  S(" FROM GTD_TOV WHERE ID_GTD = :ID AND ID_TOV = :T"),
                              {{S("ID"), number}, {S("T"), goods}});
        if (v.isNull()) return {};
        return v.isNumeric() && !v.isInteger() ? v.toDecimal().toPlainString() : v.toString();
    }
    QString set() const { return folder.folder(); }
    UlmexSummary batch(bool loadKts = true) {
        folder.write();
        return loader.LoadUlmexNBatch(set(), loadKts);
    }

    orv::test::TestDatabase db;
    QTemporaryDir dir;
    SettingsIni settings;
    orv::test::UlmexFolder folder;
    ScriptedUi ui;
    int organizReopened = 0;
    QStringList debugLines;
    int cardDocuments = 0;
    UlmexNLoader loader;
};

inline UlmexDecl declNo(int n) { return UlmexDecl{.g073 = QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'))}; }

} // namespace ulmextest
