/*
 * Base fixture for the Мирдекс load tests. It hands a MirdexNLoader an environment wired to an
 * embedded test database, an INI settings file and a Мирдекс folder inside one temporary
 * directory, a scripted user for questions and messages, and a fixed today of 2004-03-20. SetUp
 * writes the reference tables, points Decl\Path at the folder and stores two exchange rates. Tests
 * fill folder, run batch or the loader, then read results back as text through the query helpers.
 */
#pragma once
// The database side of the Мирдекс tests: an embedded database made from db/, the reference
// tables of payment codes, rates of 2004, a settings file, a Мирдекс folder and a scripted user.

#include "MirdexFixture.h"

#include "import/framework/NsiTables.h"
#include "import/framework/PaymentClass.h"
#include "import/mirdex/MirdexNLoader.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"
#include "support/import/ScriptedLoadUi.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirdextest {

using namespace orv;
using namespace orv::mirdex;

inline QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

using ReplaceAnswer = orv::load::LoadQuestions::Answer;

using ScriptedUi = orv::test::ScriptedLoadUi;

class MirdexLoadTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir exists before settings and folder take paths
    // inside it.
    MirdexLoadTest()
        : settings(dir.filePath(QStringLiteral("ORV.ini"))), folder(dir.filePath(QStringLiteral("mirdex"))),
          loader(environment()) {}

    MirdexContext environment() {
        MirdexContext env;
        env.db = &db.attachment();
        env.settings = &settings;
        env.questions = &ui;
        env.messageList = &ui;
        env.today = [] { return QDate(2004, 3, 20); };
        // Counts the reopenings so tests can check them.
        env.reopenOrganiz = [this] { ++organizReopened; };
        // Card documents are written by the shared test helper, dated 2004-03-20 and given
        // cardDocuments; the number and date it returns become the payment document.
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
        // Rates valid from 2004-01-01: 30 per unit for 840 and 36 for 978.
        a.exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2004-01-01', '840', 30, 1)"));
        a.exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2004-01-01', '978', 36, 1)"));
        settings.writeString(S("Settings"), S("License"), S("0123/00"));
        // Decl\Path names the Мирдекс folder for code that takes the folder from settings.
        settings.writeString(S("Decl"), S("Path"), folder.folder());
    }

    fb::Value scalar(const QString& sql, const fb::Params& params = {}) {
        return db.attachment().scalar(sql, params);
    }
    // Binds id as :ID and returns the single value as text.
    QString text(const QString& sql, const QString& id) { return scalar(sql, {{S("ID"), id}}).toString(); }
    int count(const QString& sql, const fb::Params& params = {}) { return scalar(sql, params).toInt(); }
    // A column of a row as text ("" for null; amounts without trailing zeros).
    QString cell(const QString& sql, const fb::Params& params) {
        const auto v = scalar(sql, params);
        if (v.isNull()) return {};
        return v.isNumeric() && !v.isInteger() ? v.toDecimal().toPlainString() : v.toString();
    }
    // The field name is spliced into the SQL text, while the declaration number and goods number
    // are bound.
    QString goodsField(const QString& number, int goods, const char* field) {
        return cell(S("SELECT ") + QString::fromLatin1(field) +
                        S(" FROM GTD_TOV WHERE ID_GTD = :ID AND ID_TOV = :T"),
                    {{S("ID"), number}, {S("T"), goods}});
    }
    QString payField(const QString& number, const char* field) {
        const QString f = QString::fromLatin1(field);
        // Fields starting with R or P are read from the rouble view, and all others from the
        // currency view.
        const QString view = f.startsWith(QLatin1Char('R')) || f.startsWith(QLatin1Char('P'))
                                 ? S("VIEW_PAY_RUB")
                                 : S("VIEW_PAY_VAL");
        return cell(S("SELECT ") + f + S(" FROM ") + view + S(" WHERE ID_GTD = :ID"), {{S("ID"), number}});
    }
    int payRows(const char* view, const QString& number) {
        return count(S("SELECT COUNT(*) FROM ") + QString::fromLatin1(view) + S(" WHERE ID_GTD = :ID"),
                     {{S("ID"), number}});
    }
    // The folder is written first, so rows added since the last write reach the Paradox files the
    // loader reads.
    MirdexSummary batch(const QStringList& numbers, bool loadKts = true) {
        folder.write();
        return loader.LoadDeclNBatch(numbers, folder.folder(), loadKts);
    }
    static QString joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

    orv::test::TestDatabase db;
    QTemporaryDir dir;
    SettingsIni settings;
    MirdexFolder folder;
    ScriptedUi ui;
    int organizReopened = 0;
    int cardDocuments = 0;
    // Must stay declared after db, settings and ui, because its constructor takes environment(),
    // which points at them.
    MirdexNLoader loader;
};

// "10130010/150304/000000n".
inline QString numberOf(int n) {
    // n is zero-padded to seven digits, so 12 gives "10130010/150304/0000012".
    return S("10130010/150304/") + QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'));
}

} // namespace mirdextest
