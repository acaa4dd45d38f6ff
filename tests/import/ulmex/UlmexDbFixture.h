/*
 * Sets up one ULMEX loader test on a temporary directory: a settings file, a table-set folder, a
 * scripted user and a loader whose environment uses a fixed date and counters owned by the
 * fixture. SetUp adds the NSI reference tables, two exchange rates and a broker licence before
 * each test. The query helpers read single values from the embedded database, and batch writes the
 * folder before loading it.
 */
#pragma once
// The database side of the ULMEX tests: an embedded database made from db/, the reference
// tables of payment codes, rates, a settings file, a table set folder and a scripted user.

#include "UlmexFixture.h"

#include "import/framework/NsiTables.h"
#include "import/framework/PaymentClass.h"
#include "import/ulmex/UlmexNLoader.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"
#include "support/import/ScriptedLoadUi.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ulmextest {

using namespace orv;
using namespace orv::ulmex;
using orv::test::dec;
using orv::test::UlmexDecl;

inline QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

using ReplaceAnswer = orv::load::LoadQuestions::Answer;

using ScriptedUi = orv::test::ScriptedLoadUi;

// Members are initialised in declaration order: dir comes before settings and folder so that its
// paths exist, and loader comes last so that environment() sees db, settings and ui already built.
class UlmexLoadTest : public ::testing::Test {
protected:
    UlmexLoadTest()
        : settings(dir.filePath(QStringLiteral("ORV.ini"))), folder(dir.filePath(QStringLiteral("set"))),
          loader(environment()) {}

    UlmexContext environment() {
        UlmexContext env;
        env.db = &db.attachment();
        env.settings = &settings;
        env.questions = &ui;
        env.messageList = &ui;
        // The fixed date 2004-03-20 keeps dates derived from today the same on every run.
        env.today = [] { return QDate(2004, 3, 20); };
        env.reopenOrganiz = [this] { ++organizReopened; };
        env.debugLog = [this](const QString& line) { debugLines << line; };
        // Card documents are written through the test helper, which advances cardDocuments to
        // number them and dates them 2004-03-20.
        env.insertCardDocument = [this](orv::fb::Transaction& tx, bool currency, const QString& idGtd,
                                        const QList<Decimal>& amounts) {
            const auto [number, date] = orv::test::writeCardDocument(
                db.attachment(), tx, currency, idGtd, amounts, cardDocuments, QDate(2004, 3, 20));
            return orv::load::PaymentDocument{number, date};
        };
        return env;
    }

    void SetUp() override {
        auto& a = db.attachment();
        const QString nsi = dir.filePath(QStringLiteral("NSI"));
        QDir().mkpath(nsi);
        orv::load::nsi::writeNsiTables(nsi);
        orv::load::setNsiFolder(nsi);
        // Gives currencies 840 and 978 rates of 30 and 36 per unit from 2004-01-01.
        a.exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2004-01-01', '840', 30, 1)"));
        a.exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2004-01-01', '978', 36, 1)"));
        // A non-empty licence makes the batch command allowed unless a test clears it.
        settings.writeString(S("Settings"), S("License"), S("0123/00"));
    }

    fb::Value scalar(const QString& sql, const fb::Params& params = {}) {
        return db.attachment().scalar(sql, params);
    }
    QString text(const QString& sql, const QString& id = {}) {
        // With an id the query is bound to :ID, and without one it runs with no parameters.
        return (id.isEmpty() ? scalar(sql) : scalar(sql, {{S("ID"), id}})).toString();
    }
    int count(const QString& sql, const fb::Params& params = {}) { return scalar(sql, params).toInt(); }
    // A goods field as text ("" for null).
    QString goodsField(const QString& number, int goods, const char* field) {
        const auto v = scalar(S("SELECT ") + QString::fromLatin1(field) +
                                  S(" FROM GTD_TOV WHERE ID_GTD = :ID AND ID_TOV = :T"),
                              {{S("ID"), number}, {S("T"), goods}});
        if (v.isNull()) return {};
        // Non-integer numbers are returned as plain decimal text, and integers and other values
        // are returned through toString.
        return v.isNumeric() && !v.isInteger() ? v.toDecimal().toPlainString() : v.toString();
    }
    QString set() const { return folder.folder(); }
    // Writes the folder first, so any rows added since an earlier write are included in the load.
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

// Pads the number to seven digits with zeros, so 3 becomes "0000003".
inline UlmexDecl declNo(int n) {
    return UlmexDecl{.g073 = QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'))};
}

} // namespace ulmextest
