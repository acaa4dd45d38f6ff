// A record dialog open while the server restarts. The clerk types a record, the server goes,
// OK fails on the lost connection, "Повторить" attaches again: the dialog still shows what was
// typed, on its own row, and no list it stands on has moved; the second OK stores that record
// once, and no other record of the database changes. When the first write reached the database
// before the link broke, the second OK finds it there and does not write it again.
// These tests need the server of scripts/test-server.sh (a server that can be restarted).
#include "../app/dm/DmFixture.h"
#include "AccountingFixture.h"

#include "accounting/DmRecordLists.h"
#include "accounting/RecordCommands.h"
#include "accounting/RecordDialog.h"
#include "accounting/card/CardDialogs.h"
#include "accounting/payments/PaymentDialogs.h"
#include "app/AppDatabase.h"
#include "app/ConnectionKeeper.h"
#include "app/dm/TDM.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"
#include "support/dm/ManualTimer.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

#include <ostream>

namespace orv::accounting::test {
namespace {

using orv::data::DatasetState;

bool restartServer() {
    const QStringList control = QProcess::splitCommand(qEnvironmentVariable("ORV_TEST_SERVER_CONTROL"));
    if (control.isEmpty()) return false;
    return QProcess::execute(control.first(), control.mid(1) + QStringList{QStringLiteral("restart")}) == 0;
}

// Every row of the tables a record dialog writes, by table and key, as text.
using Rows = QMap<QString, QStringList>;
Rows snapshot(orv::fb::Attachment& db) {
    const std::pair<const char*, const char*> tables[] = {
        {"ORGANIZ", "ID_ORGANIZ"},
        {"DOGOVOR", "ID_DOG"},
        {"UCHCARD", "ID_UCHCARD"},
        {"PP", "PP_NUMBER, PP_DATE"},
    };
    Rows rows;
    for (const auto& [table, key] : tables) {
        const orv::fb::ResultSet rs = db.query(
            QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(QLatin1String(table), QLatin1String(key)));
        for (const orv::fb::Row& r : rs.rows()) {
            QStringList values;
            for (const orv::fb::Value& v : r)
                values << (v.isNull() ? QStringLiteral("<null>") : v.toVariant().toString());
            rows[QString::fromLatin1(table)] << values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

// What the first OK's write would have stored, stored by another connection: the write the
// server committed before the link broke.
void storeAsTyped(orv::fb::Attachment& db, const orv::data::Query& q, DatasetState state) {
    const orv::data::Record r = q.currentRecord();
    const bool inserting = state == DatasetState::Insert;
    QStringList cols, marks, sets, keys;
    orv::fb::Params params;
    for (const orv::data::Field* f : q.writtenFields()) {
        const QVariant v = r.value(f->index());
        if (inserting && v.isNull()) continue; // left to the table's defaults, as a post does
        const QString p = QStringLiteral("P%1").arg(params.size());
        params.append({p, orv::fb::Value::fromVariant(v)});
        cols << f->name();
        marks << QLatin1Char(':') + p;
        if (q.keyFields().contains(f->name(), Qt::CaseInsensitive))
            keys << QStringLiteral("%1 = :%2").arg(f->name(), p);
        else
            sets << QStringLiteral("%1 = :%2").arg(f->name(), p);
    }
    orv::fb::TransactionGuard tx(db);
    if (inserting) {
        db.exec(tx,
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(q.updateTable(), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                params);
    } else {
        ASSERT_EQ(db.exec(tx,
                          QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                              .arg(q.updateTable(), sets.join(QStringLiteral(", ")),
                                   keys.join(QStringLiteral(" AND "))),
                          params),
                  1);
    }
    tx.commit();
}

struct DialogCase {
    const char* name;
    RecordList list;
    DialogMode mode;
    const char* table;  // where the record is stored
    const char* editor; // the box the clerk types into
    const char* field;  // its column
    const char* typed;
    // Other values a new record needs before OK (set on the dialog's row).
    std::function<void(orv::data::Dataset&)> fill;
};
void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.name;
}

struct Variant {
    const char* name;
    bool committed; // the first OK's write reached the database before the link broke
};

class ReconnectDialog : public ::testing::TestWithParam<std::tuple<DialogCase, Variant>> {
protected:
    void SetUp() override {
        if (orv::test::TestDatabase::server().isEmpty() ||
            qEnvironmentVariableIsEmpty("ORV_TEST_SERVER_CONTROL"))
            GTEST_SKIP() << "needs the server of scripts/test-server.sh";
        db = std::make_unique<orv::test::TestDatabase>();
        orv::dmtest::seed(db->attachment());
        db->attachment().exec(QStringLiteral("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('1', "
                                             "'2024-03-01', 1000)"));
        db->attachment().exec(QStringLiteral("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('2', "
                                             "'2024-03-02', 2000)"));
        db->attachment().exec(QStringLiteral("GRANT ORV_USER TO CLERK"));
        // New keys come after the seeded ones.
        for (const char* sequence : {"GEN_ORGANIZATION", "GEN_DOGOVOR"}) {
            auto tx = db->attachment().begin();
            db->attachment().executeImmediate(
                tx, QStringLiteral("ALTER SEQUENCE %1 RESTART WITH 100").arg(QLatin1String(sequence)));
            tx.commit();
        }
        clerk = db->connectParams(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
        ASSERT_TRUE(dir.isValid());
        const QString aliasFile = dir.filePath(QStringLiteral("ORV.alias"));
        QFile alias(aliasFile);
        ASSERT_TRUE(alias.open(QIODevice::WriteOnly | QIODevice::Text));
        alias.write(
            QStringLiteral("[ORV]\nDatabase=%1\nUser=CLERK\nRole=ORV_USER\n").arg(clerk.database).toUtf8());
        alias.close();
        appDb = std::make_unique<orv::app::AppDatabase>(
            orv::app::DatabaseLocation::fromAlias(aliasFile, dir.path()),
            orv::test::TestDatabase::sqlFolder());
        orv::app::DatabasePasswords passwords;
        passwords.kept = [this](const QString&) { return std::optional<QString>(clerk.password); };
        appDb->setPasswords(passwords);
        appDb->connect();

        settings = std::make_unique<orv::SettingsIni>(dir.filePath(QStringLiteral("ORV.ini")));
        orv::dm::TDM::Context hooks;
        hooks.timers = orv::test::manualTimers;
        hooks.today = [] { return QDate(2024, 3, 15); };
        hooks.rateMissingForToday = [] {};
        hooks.trace = [](const QString&) {};
        dm = std::make_unique<orv::dm::TDM>(appDb->attachment(), *settings, hooks);
        orv::test::RecordingProgress progress;
        dm->DMCreate(progress);
        context = RecordContextOf(*dm, *settings, answers);
        commands = std::make_unique<RecordCommands>(context, nullptr);
        card = std::make_unique<orv::card::CardContext>(orv::card::CardContextOf(*dm, *settings, answers));
        orv::card::registerCardDialogs(*commands, *card);
        registerPaymentDialogs(*commands, *dm, *settings, answers, nullptr);
        // Standing on Альфа, its contract D10 and the card K10-2; the payment orders on № 1.
        ASSERT_EQ(dm->cascade().Jump(1, 10, QStringLiteral("K10-2")), 3);
        ASSERT_TRUE(dm->qPP->locate(QStringLiteral("PP_NUMBER"), QStringLiteral("1")));

        orv::app::ConnectionKeeper::Hooks keeperHooks;
        keeperHooks.askRetry = [this](const QString& text) {
            asked << text;
            return true;
        };
        keeperHooks.reopen = [this] { dm->reopenAfterReconnect(); };
        keeper = std::make_unique<orv::app::ConnectionKeeper>(*appDb, keeperHooks);
        orv::app::setConnectionLossHandler(
            [this](const orv::app::ErrorSender& s, std::exception_ptr e) { return keeper->recover(s, e); });
    }
    void TearDown() override {
        orv::app::setConnectionLossHandler({});
        commands.reset();
        card.reset();
        dm.reset();
    }

    std::unique_ptr<orv::test::TestDatabase> db;
    orv::fb::ConnectParams clerk;
    QTemporaryDir dir;
    std::unique_ptr<orv::app::AppDatabase> appDb;
    std::unique_ptr<orv::SettingsIni> settings;
    ScriptedQuestions answers;
    ErrorRecorder errors;
    std::unique_ptr<orv::dm::TDM> dm;
    RecordContext context;
    std::unique_ptr<RecordCommands> commands;
    std::unique_ptr<orv::card::CardContext> card;
    std::unique_ptr<orv::app::ConnectionKeeper> keeper;
    QStringList asked;
};

QVariant currentKeyOf(const orv::data::Dataset* ds, const QString& field) {
    return ds->isActive() && ds->recNo() >= 0 ? ds->currentRecord().value(field) : QVariant();
}

TEST_P(ReconnectDialog, KeepsTheTypedRecordAndOkStoresItOnceAndNothingElse) {
    const DialogCase& c = std::get<0>(GetParam());
    const Variant& variant = std::get<1>(GetParam());
    const QString table = QString::fromLatin1(c.table);
    const QString typed = QString::fromUtf8(c.typed);
    const Rows before = snapshot(db->attachment());
    auto* list = qobject_cast<orv::data::Query*>(commands->dataset(c.list));
    ASSERT_NE(list, nullptr);
    const QString keys = RecordCommands::keyFields(c.list);
    const QVariant editedKey =
        c.mode == DialogMode::Edit ? RecordCommands::currentKey(list, keys) : QVariant();
    // Where the chain stands while the dialog is open.
    const QVariant org = currentKeyOf(dm->qOrganiz, QStringLiteral("ID_ORGANIZ"));
    const QVariant dog = currentKeyOf(dm->qDogovor, QStringLiteral("ID_DOG"));
    const QVariant ucard = currentKeyOf(dm->qUchCard, QStringLiteral("ID_UCHCARD"));

    bool walked = false;
    QVariant storedKey;
    onNextModal<RecordDialog>([&](RecordDialog& dialog) {
        walked = true;
        const QString title = dialog.windowTitle();
        orv::data::Dataset& ds = *dialog.dataset();
        const DatasetState state = ds.state();
        auto* box = dialog.findChild<QWidget*>(QString::fromLatin1(c.editor));
        if (!box) {
            ADD_FAILURE() << "no box " << c.editor;
            dialog.done(QDialog::Rejected);
            return;
        }
        box->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(box)) line->clear();
        if (auto* memo = qobject_cast<QPlainTextEdit*>(box)) memo->clear();
        typeText(box, typed);
        if (c.fill) c.fill(ds);

        int hook = -1;
        if (variant.committed) {
            // The server goes after this OK's write reached it, before it could say so.
            hook = ds.addBeforePostHook([&, state] {
                if (!ds.isEditing() || asked.size() > 0) return;
                orv::fb::Attachment other = db->attach();
                storeAsTyped(other, *list, state);
                EXPECT_TRUE(restartServer());
            });
        } else {
            EXPECT_TRUE(restartServer());
        }
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("bOK"));
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
        if (hook >= 0) ds.removeBeforePostHook(hook);
        // A second question says why the new attachment failed.
        EXPECT_EQ(asked.size(), 1) << asked.value(1).toStdString();
        // The write was cut: it says so (the clerk's record is still in the dialog).
        if (!variant.committed) {
            EXPECT_TRUE(
                asked.value(0).contains(QStringLiteral("изменения, которые оно записывало, не сохранены")))
                << asked.value(0).toStdString();
        }
        EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('\n').toStdString();

        // Attached again: the dialog keeps its row and what was typed, and nothing moved.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.windowTitle(), title);
        EXPECT_EQ(ds.state(), state);
        EXPECT_EQ(ds.fieldByName(QString::fromLatin1(c.field)).asString().trimmed(), typed);
        if (c.mode == DialogMode::Edit) {
            EXPECT_EQ(RecordCommands::currentKey(&ds, keys), editedKey);
        }
        QCoreApplication::processEvents();
        if (c.list != RecordList::Organiz) {
            EXPECT_EQ(currentKeyOf(dm->qOrganiz, QStringLiteral("ID_ORGANIZ")), org);
        }
        if (c.list != RecordList::Dogovor && c.list != RecordList::Organiz) {
            EXPECT_EQ(currentKeyOf(dm->qDogovor, QStringLiteral("ID_DOG")), dog);
        }
        if (c.list == RecordList::PP) {
            EXPECT_EQ(currentKeyOf(dm->qUchCard, QStringLiteral("ID_UCHCARD")), ucard);
        }

        // The second OK stores it, through the new connection.
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('\n').toStdString();
        storedKey = RecordCommands::currentKey(&ds, keys);
        if (dialog.isVisible()) dialog.done(QDialog::Rejected);
    });
    const bool done = c.mode == DialogMode::Add ? commands->add(c.list) : commands->edit(c.list);
    ASSERT_TRUE(walked);
    EXPECT_TRUE(done);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked.size(), 1);
    // Once the lists held for the dialog were read again, its list stands on the stored record.
    EXPECT_EQ(RecordCommands::currentKey(list, keys), storedKey);

    // The record as typed, once; every other row as it was.
    orv::fb::Attachment check = db->attach();
    const Rows after = snapshot(check);
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (it.key() != table) {
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
            continue;
        }
        QStringList gone = it.value();
        QStringList added;
        for (const QString& row : after.value(table))
            if (!gone.removeOne(row)) added << row;
        EXPECT_EQ(gone.size(), c.mode == DialogMode::Edit ? 1 : 0) << gone.join('\n').toStdString();
        ASSERT_EQ(added.size(), 1) << added.join('\n').toStdString();
        EXPECT_TRUE(added.first().contains(typed)) << added.first().toStdString();
    }
    if (c.mode == DialogMode::Edit) {
        EXPECT_EQ(storedKey, editedKey);
    }
}

void setIfNull(orv::data::Dataset& ds, const char* field, const QVariant& value) {
    orv::data::Field& f = ds.fieldByName(QString::fromLatin1(field));
    if (f.isNull()) f.setValue(value);
}

const DialogCase kDialogs[] = {
    {"OrganizAdd",
     RecordList::Organiz,
     DialogMode::Add,
     "ORGANIZ",
     "edNAME_ORGANIZ",
     "NAME_ORGANIZ",
     "ЗАО Эпсилон",
     {}},
    {"OrganizEdit",
     RecordList::Organiz,
     DialogMode::Edit,
     "ORGANIZ",
     "edPHONE_ORGANIZ",
     "PHONE_ORGANIZ",
     "222-22-22",
     {}},
    {"DogovorAdd", RecordList::Dogovor, DialogMode::Add, "DOGOVOR", "edNUM_DOG", "NUM_DOG", "D-77",
     [](orv::data::Dataset& ds) { setIfNull(ds, "STATE", QStringLiteral("02")); }},
    {"DogovorEdit",
     RecordList::Dogovor,
     DialogMode::Edit,
     "DOGOVOR",
     "edSOTRUDNIK",
     "SOTRUDNIK",
     "Петров",
     {}},
    {"UchCardAdd", RecordList::UchCard, DialogMode::Add, "UCHCARD", "edNUM_POST", "NUM_POST", "ПОСТ-9",
     [](orv::data::Dataset& ds) { setIfNull(ds, "UCHCARD_DATE", QDate(2024, 3, 15)); }},
    {"UchCardEdit", RecordList::UchCard, DialogMode::Edit, "UCHCARD", "edNUM_POST", "NUM_POST", "ПОСТ-7", {}},
    {"PPAdd", RecordList::PP, DialogMode::Add, "PP", "edNumber", "PP_NUMBER", "77",
     [](orv::data::Dataset& ds) {
         setIfNull(ds, "PP_DATE", QDate(2024, 3, 15));
         setIfNull(ds, "SUMMA", 500);
     }},
    {"PPEdit", RecordList::PP, DialogMode::Edit, "PP", "mPRIM", "PRIM", "Оплата по счету 5", {}},
};
const Variant kVariants[] = {{"NotWritten", false}, {"WrittenBeforeTheLoss", true}};

INSTANTIATE_TEST_SUITE_P(Dialogs, ReconnectDialog,
                         ::testing::Combine(::testing::ValuesIn(kDialogs), ::testing::ValuesIn(kVariants)),
                         [](const ::testing::TestParamInfo<std::tuple<DialogCase, Variant>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
} // namespace orv::accounting::test
