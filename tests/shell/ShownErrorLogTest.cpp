// The error log keeps the errors that windows show by themselves, outside the application's
// error handler: the print window, the rate windows and the connection keeper; and an error
// shown while no window handles errors.
#include "accounting/rates/TfKurs.h"
#include "accounting/rates/TfmValuta.h"
#include "app/AppDatabase.h"
#include "app/AppException.h"
#include "app/AppMessages.h"
#include "app/ConnectionKeeper.h"
#include "app/ErrorLog.h"
#include "app/LogProtocol.h"
#include "app/print/TfPrint.h"
#include "platform/fb/Error.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

class ShownErrorLog : public ::testing::Test {
protected:
    // Points the log folder and the shown-error log into the temporary folder. TearDown clears
    // both, so a later test writes nothing into a removed folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        orv::app::setLogFolder(dir.path());
        // Registers `log` as the place where windows' own messages are kept; passing nullptr
        // switches that keeping off.
        orv::app::setShownErrorLog(&log);
        settings = std::make_unique<orv::SettingsIni>(QDir(dir.path()).filePath(QStringLiteral("ORV.ini")));
    }
    void TearDown() override {
        orv::app::setShownErrorLog(nullptr);
        orv::app::setLogFolder(QString());
    }
    // The entries of the log, "key=value" each.
    QStringList entries() const {
        // A log file that was never written gives no entries. Lines starting with '[' are section
        // headers and are skipped.
        QFile f(log.path());
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (line.contains(QLatin1Char('=')) && !line.startsWith(QLatin1Char('[')))
                lines << line.trimmed();
        return lines;
    }

    QTemporaryDir dir;
    // Declared after `dir`, so `dir` already exists when the file path is built, because members
    // are initialised in declaration order.
    orv::app::ErrorLog log{QDir(dir.path()).filePath(QStringLiteral("orv.err"))};
    std::unique_ptr<orv::SettingsIni> settings;
    orv::test::TestDatabase db;
};

TEST_F(ShownErrorLog, EachWindowsOwnErrorMessageIsKeptUnderItsName) {
    QStringList shown; // what the windows' message boxes would have said
    // One line of the log must start with `key=` and contain every string in `holding`.
    const struct Case {
        const char* what;
        std::function<void()> provoke;
        QString key;         // the log line's key
        QStringList holding; // what its value holds
    } cases[] = {
        {"the print window's DBF export into a folder that does not exist",
         [&] {
             QStandardItemModel model(1, 1);
             model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Наименование"));
             model.setData(model.index(0, 0), QStringLiteral("ООО \"Север\""));
             QTableView view;
             view.setModel(&model);
             orv::print::PrintOptions options;
             // The target folder does not exist, so the DBF export fails and the print window
             // reports it through errorHandler.
             options.exportDbfFolder = QDir(dir.path()).filePath(QStringLiteral("нет/такой"));
             orv::print::TfPrint form(nullptr, options);
             form.errorHandler = [&](const std::exception& e) { shown << QString::fromUtf8(e.what()); };
             form.BuildGridReport(&view, QStringLiteral("Организации"));
             form.spbExportDbfClick();
         },
         QStringLiteral("TfPrint"),
         {QStringLiteral("нет/такой")}},
        {"a rate typed with a date that is no date",
         [&] {
             orv::rates::TfKurs kurs(db.attachment(), QStringLiteral("840"));
             kurs.showError = [&](const QString& text) { shown << text; };
             // With this code typed in, bAddClick is expected to show "Неверный код валюты".
             kurs.findChild<QLineEdit*>(QStringLiteral("edCode"))->setText(QStringLiteral("USD"));
             kurs.bAddClick();
         },
         QStringLiteral("TfKurs"),
         {QStringLiteral("Неверный код валюты")}},
        {"a rate file from disk that cannot be read",
         [&] {
             const QString broken = QDir(dir.path()).filePath(QStringLiteral("vl040116.dbf"));
             QFile f(broken);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // The file holds arbitrary bytes rather than a readable DBF, so reading the rates
             // fails.
             f.write("broken");
             f.close();
             orv::rates::RatesContext context;
             context.db = &db.attachment();
             context.settings = settings.get();
             context.tempFolder = dir.path();
             orv::rates::TfmValuta window(context);
             // The prompts are replaced so that no dialog opens: the file chooser returns the
             // broken file, and both message prompts collect their text.
             window.prompts().chooseRateFiles = [&](const QString&) { return QStringList{broken}; };
             window.prompts().information = [&](const QString& text) { shown << text; };
             window.prompts().showDetails = [&](const QString& message, const QStringList&) {
                 shown << message;
             };
             window.ButtonClick(2);
         },
         QStringLiteral("TfmValuta"),
         {QStringLiteral("Ошибка при чтении курсов за 1 день."), QStringLiteral("\\nДата: 16.01.04. ")}},
        {"the database server lost while the program runs",
         [&] {
             orv::app::DatabaseLocation location;
             // The expected question names the host db.office from this database name.
             location.params.database = QStringLiteral("db.office:/srv/orv.fdb");
             orv::app::AppDatabase database(location, QString());
             orv::app::ConnectionKeeper::Hooks hooks;
             hooks.askRetry = [&](const QString& text) {
                 shown << text;
                 // Answering false chooses "Выход". quit does nothing, so the test process keeps
                 // running.
                 return false;
             };
             hooks.quit = [] {};
             orv::app::ConnectionKeeper keeper(database, hooks);
             const orv::fb::Error lost(orv::fb::ErrorCategory::ConnectionLost,
                                       QStringLiteral("Error writing data to the connection."));
             EXPECT_TRUE(keeper.recover(orv::app::ErrorSender::plain(QStringLiteral("TfSheets")),
                                        std::make_exception_ptr(lost)));
         },
         QStringLiteral("TfSheets"),
         {QStringLiteral("Нет связи с сервером базы данных db.office.\\n"), QStringLiteral("«Выход»")}},
        {"an error of a command while no window handles errors",
         [&] {
             // With the handler cleared, the error is expected to reach the plain sink and the
             // log. Both previous values are restored afterwards.
             const orv::app::ExceptionHandler handler = orv::app::setApplicationExceptionHandler({});
             const orv::app::PlainMessageSink sink =
                 orv::app::setPlainMessageSink([&](const QString& text) { shown << text; });
             orv::app::handleApplicationException(
                 orv::app::ErrorSender::named(QStringLiteral("TfSheets"), QStringLiteral("fSheets")),
                 std::make_exception_ptr(std::runtime_error("Файл не найден: DECL.DB")));
             orv::app::setPlainMessageSink(sink);
             orv::app::setApplicationExceptionHandler(handler);
         },
         QStringLiteral("TfSheets/fSheets"),
         {QStringLiteral("Файл не найден: DECL.DB")}},
        {"an error the database server raised, while no window handles errors",
         [&] {
             const orv::app::ExceptionHandler handler = orv::app::setApplicationExceptionHandler({});
             const orv::app::PlainMessageSink sink =
                 orv::app::setPlainMessageSink([&](const QString& text) { shown << text; });
             const QString rate = QStringLiteral(
                 "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2004-01-16', '840', 30, 1)");
             // The first insert succeeds. The second, with the same date and currency, is expected
             // to break the key, and its exception goes to the handler.
             db.attachment().exec(rate);
             try {
                 db.attachment().exec(rate);
                 ADD_FAILURE() << "the second rate of the day was stored";
             } catch (...) {
                 orv::app::handleApplicationException(orv::app::ErrorSender::plain(QStringLiteral("TfKurs")),
                                                      std::current_exception());
             }
             orv::app::setPlainMessageSink(sink);
             orv::app::setApplicationExceptionHandler(handler);
         },
         QStringLiteral("TfKurs"),
         // The Russian text the clerk read comes first; the engine's English follows it.
         {QStringLiteral("TfKurs=Таблица KURS\\nЗапись с такими ключевыми полями уже существует"),
          QStringLiteral("\\nINSERT INTO KURS"), QStringLiteral("violation of PRIMARY or UNIQUE KEY")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no shown text and no log file, so entries() sees only what this
        // case wrote.
        shown.clear();
        QFile::remove(log.path());
        c.provoke();
        // An ASSERT here stops the whole test, not just this case.
        ASSERT_FALSE(shown.isEmpty()) << "the window showed nothing";
        const QStringList kept = entries();
        bool found = false;
        for (const QString& line : kept) {
            if (!line.startsWith(c.key + QLatin1Char('='))) continue;
            bool all = true;
            for (const QString& part : c.holding)
                all = all && line.contains(part);
            // A case passes when any line with its key holds all of its parts.
            found = found || all;
        }
        EXPECT_TRUE(found) << kept.join(QLatin1Char('\n')).toStdString();
        // Every message the window showed is in the log (its first line is enough to find it).
        for (const QString& text : shown) {
            // Only the first line is compared, with '\r' removed. The log writes line breaks as a
            // literal "\n", as the expected values show, so a multi-line text would never match
            // whole.
            const QString first = text.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
            bool kept1 = false;
            for (const QString& line : kept)
                kept1 = kept1 || line.contains(first);
            EXPECT_TRUE(kept1) << text.toStdString();
        }
    }
}

// A lost connection is kept once per question the clerk was asked: the question as it was shown,
// then the engine's words of the error that led to it (the lost link, then the failed "Повторить"),
// and nothing that was not shown.
TEST_F(ShownErrorLog, ALostConnectionIsKeptAsTheClerkWasAskedWithTheEnginesWords) {
    orv::app::DatabaseLocation location;
    // A server where nothing listens: "Повторить" fails at once.
    location.params.database = QStringLiteral("127.0.0.1/1:/srv/orv.fdb");
    location.params.user = QStringLiteral("CLERK");
    location.params.role = QStringLiteral("ORV_USER");
    orv::app::AppDatabase database(location, QString());
    orv::app::DatabasePasswords passwords;
    // A kept password means the reconnect never asks for one.
    passwords.kept = [](const QString&) { return std::optional<QString>(QStringLiteral("kept")); };
    database.setPasswords(passwords);
    QStringList asked;
    orv::app::ConnectionKeeper::Hooks hooks;
    hooks.askRetry = [&](const QString& text) {
        asked << text;
        // The first question gets true ("Повторить"); the second gets false.
        return asked.size() == 1; // "Повторить", then "Выход"
    };
    hooks.quit = [] {};
    orv::app::ConnectionKeeper keeper(database, hooks);
    const orv::fb::Error lost(orv::fb::ErrorCategory::ConnectionLost,
                              QStringLiteral("Error writing data to the connection."));
    EXPECT_TRUE(
        keeper.recover(orv::app::ErrorSender::named(QStringLiteral("TfOrganiz"), QStringLiteral("fOrganiz")),
                       std::make_exception_ptr(lost)));
    ASSERT_EQ(asked.size(), 2);
    ASSERT_TRUE(asked[1].contains(QStringLiteral("Подключиться снова не удалось"))) << asked[1].toStdString();

    const QStringList kept = entries();
    // One entry per question: the lost link, then the failed retry.
    ASSERT_EQ(kept.size(), 2) << kept.join('\n').toStdString();
    const QString engineWords[] = {QStringLiteral("Error writing data to the connection."),
                                   QStringLiteral("Unable to complete network request")};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(kept[i].startsWith(QStringLiteral("TfOrganiz/fOrganiz"))) << kept[i].toStdString();
        // Everything after the first '=', including any later '=' in the message.
        const QString value = kept[i].section(QLatin1Char('='), 1);
        // Line breaks become a literal "\n", as the log stores them. The value must begin with the
        // question followed by one more "\n" separator.
        const QString shown = QString(asked[i]).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        EXPECT_TRUE(value.startsWith(shown + QStringLiteral("\\n"))) << value.toStdString();
        // Searching only past the question proves the engine's words were appended after it, not
        // taken from the question itself.
        EXPECT_TRUE(value.mid(shown.size()).contains(engineWords[i])) << value.toStdString();
        // The general translation of a lost link was never shown.
        EXPECT_FALSE(value.contains(QStringLiteral("Неверное имя пользователя"))) << value.toStdString();
    }
}

// With the log switched off (Settings\ErrorLog), the windows' messages write no file.
TEST_F(ShownErrorLog, NothingIsWrittenWithTheLogOff) {
    // With no shown-error log, the window still shows its message, but nothing is kept.
    orv::app::setShownErrorLog(nullptr);
    orv::rates::TfKurs kurs(db.attachment(), QStringLiteral("840"));
    QStringList shown;
    kurs.showError = [&](const QString& text) { shown << text; };
    kurs.findChild<QLineEdit*>(QStringLiteral("edCode"))->setText(QStringLiteral("USD"));
    kurs.bAddClick();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Неверный код валюты")});
    // The log path stays absent because no file was ever created.
    EXPECT_FALSE(QFile::exists(log.path()));
}

} // namespace
