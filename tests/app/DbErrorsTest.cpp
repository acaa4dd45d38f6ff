// Database errors as the user sees them: real Firebird errors provoked on an embedded
// database, translated into the program's Russian texts; the focus moved to the editor of
// the column a validation error names.
#include "app/DBErrors.h"
#include "platform/data/DataError.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/NullableDateEdit.h"
#include "platform/fb/Error.h"
#include "support/db/TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace orv::app;
using orv::fb::Attachment;
using orv::fb::Error;

namespace {

// Checks that real Firebird errors, provoked on an embedded test database, and hand-built error
// entries come out of the translation functions as the expected Russian texts, and that
// FocusErrorColumn moves the focus to the editor bound to the column an error names. The fixture
// builds the schema and seed rows once per suite. Each test provokes errors through execError or
// provoke, which catch the thrown Error, and passes them to EDBEngineError::fromFirebird,
// TranslateDBError, DBErrorDetails or the column finders. The column title lookup is set through a
// free function, so each test that sets one clears it with an empty lookup before ending. Lines of
// translated texts are separated by CR LF, kept in kCrLf.
const QString kCrLf = QStringLiteral("\r\n");

class DbErrors : public ::testing::Test {
protected:
    // Runs once before the suite's first test. The DDL is committed in its own transaction before
    // any rows are inserted, because Firebird applies metadata changes only at commit.
    static void SetUpTestSuite() {
        db = new orv::test::TestDatabase(orv::test::TestDatabase::Kind::Empty);
        Attachment& att = db->attachment();
        auto tx = att.begin();
        // CHK_INN accepts NULL or at least 10 characters. UQ_DOGOVOR_ORG makes the pair
        // (ID_DOGOVOR, ID_ORGANIZ) unique, which lets VB_GTD_PLACE reference it with ON UPDATE
        // CASCADE. CHECK_CARD raises E_NO_CARD with the exception's own text when N is negative,
        // and with a text it builds when N is zero.
        for (const char* ddl : {
                 "CREATE TABLE ORGANIZ (ID_ORGANIZ INTEGER NOT NULL PRIMARY KEY, NAME_ORGANIZ VARCHAR(100) "
                 "NOT NULL, "
                 "INN VARCHAR(12), CONSTRAINT CHK_INN CHECK (INN IS NULL OR CHAR_LENGTH(INN) >= 10))",
                 "CREATE TABLE DOGOVOR (ID_DOGOVOR INTEGER NOT NULL PRIMARY KEY, ID_ORGANIZ INTEGER NOT NULL "
                 "REFERENCES ORGANIZ (ID_ORGANIZ), NUM_DOG VARCHAR(20), "
                 "CONSTRAINT UQ_DOGOVOR_ORG UNIQUE (ID_DOGOVOR, ID_ORGANIZ))",
                 // A place row as a new declaration writes it on its contract.
                 "CREATE TABLE VB_GTD_PLACE (ID_GTD INTEGER NOT NULL PRIMARY KEY, ID_DOGOVOR INTEGER, "
                 "ID_ORGANIZ INTEGER, CONSTRAINT FK_VB_GTD_PLACE_DOG FOREIGN KEY (ID_DOGOVOR, ID_ORGANIZ) "
                 "REFERENCES DOGOVOR (ID_DOGOVOR, ID_ORGANIZ) ON UPDATE CASCADE)",
                 "CREATE TABLE PP (PP_NUMBER VARCHAR(10) NOT NULL, PP_DATE DATE NOT NULL, "
                 "PRIMARY KEY (PP_NUMBER, PP_DATE))",
                 "CREATE EXCEPTION E_NO_CARD 'Учетная карточка не найдена'",
                 "CREATE PROCEDURE CHECK_CARD (N INTEGER) AS BEGIN IF (N < 0) THEN EXCEPTION E_NO_CARD; "
                 "IF (N = 0) THEN EXCEPTION E_NO_CARD 'Карточка ' || N || ' закрыта'; END",
             })
            att.executeImmediate(tx, QString::fromUtf8(ddl));
        tx.commit();
        auto tx2 = att.begin();
        // Later cases collide with these seed rows: organization 1 and the PP row are the
        // duplicates, and contract 1 on organization 1 is why deleting organization 1 is refused.
        att.exec(tx2, QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (1, 'Ромашка')"));
        att.exec(tx2, QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (2, 'Лютик')"));
        att.exec(tx2, QStringLiteral(
                          "INSERT INTO DOGOVOR (ID_DOGOVOR, ID_ORGANIZ, NUM_DOG) VALUES (1, 1, 'Д-1')"));
        att.exec(tx2, QStringLiteral("INSERT INTO PP (PP_NUMBER, PP_DATE) VALUES ('12''А', '2026-01-05')"));
        tx2.commit();
    }
    static void TearDownTestSuite() {
        delete db;
        db = nullptr;
    }

    // Runs `f` and gives the Firebird error it raised.
    static Error provoke(const std::function<void()>& f) {
        // Only orv::fb::Error is caught; any other exception propagates to the test.
        try {
            f();
        } catch (const Error& e) {
            return e;
        }
        // When f returns normally, the failure is recorded but the test goes on. A placeholder
        // Error of category Other is returned so the caller still has a value to work with.
        ADD_FAILURE() << "no error raised";
        return Error(orv::fb::ErrorCategory::Other, QStringLiteral("none"));
    }

    // The lambda runs inside provoke before execError returns, so capturing sql by reference is
    // enough.
    static Error execError(const QString& sql) {
        return provoke([&] { db->attachment().exec(sql); });
    }

    // One database serves every test in the suite; it is created in SetUpTestSuite and deleted and
    // set back to null in TearDownTestSuite.
    static orv::test::TestDatabase* db;
};

orv::test::TestDatabase* DbErrors::db = nullptr;

// A listener on 127.0.0.1 that is no database server of this kind: it answers each connect
// request with a refusal of the protocol (as an older server does).
class RefusingListener {
public:
    // Binds to port 0 because `a` is value-initialised, so the OS picks a free port, which
    // getsockname reads back. If any step fails, the constructor returns early: port_ stays 0,
    // which the test rejects with ASSERT_GT, and no thread starts.
    RefusingListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // serve sees stop_ within one 50 ms poll of the listening socket. If it is serving a client,
    // it may take up to its 5 s waits. The thread is joined before the descriptor is closed, so
    // serve never polls a closed socket.
    ~RefusingListener() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }

private:
    // Connections are handled one at a time on this thread. For each, serve waits up to 5 s for
    // the client's first packet, writes the fixed four-byte reply, reads until the client closes
    // or stays silent for 5 s, and then closes the connection.
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // A timeout or error returns something other than 1, and the loop goes back to check
            // stop_.
            if (::poll(&p, 1, 50) != 1) continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            // A failed accept is skipped and the listener keeps serving.
            if (c < 0) continue;
            char buf[4096];
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 5000) == 1 && ::read(c, buf, sizeof buf) > 0) {
                const char reject[4] = {0, 0, 0, 4};
                if (::write(c, reject, sizeof reject) == sizeof reject)
                    // Until the client hangs up.
                    while (::poll(&q, 1, 5000) == 1 && ::read(c, buf, sizeof buf) > 0) {
                    }
            }
            ::close(c);
        }
    }
    // Stays -1 when socket() fails; the destructor closes it only when it is valid.
    int fd_ = -1;
    // 0 means the listener is not listening.
    int port_ = 0;
    // Atomic because the destructor writes it on the test thread while serve reads it on its own
    // thread.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

TEST_F(DbErrors, EachKindOfErrorGetsItsRussianText) {
    // raise provokes the error. engineCode is the expected errorCode of the first entry.
    // prefixOnly is set only for the missing-database case, whose message goes on after the
    // expected text.
    struct Case {
        const char* what;
        std::function<Error()> raise;
        int engineCode;
        QString text; // the whole translated message, or its beginning when `prefixOnly`
        bool prefixOnly;
    };
    // The folder "missing" does not exist under the test database's folder, so opening the file
    // fails.
    const QString missingDb = QDir(db->folder()).filePath(QStringLiteral("missing/none.fdb"));
    // Lives for the whole test, so the address captured by a case still answers when the loop
    // later runs that case.
    RefusingListener notADatabaseServer;
    ASSERT_GT(notADatabaseServer.port(), 0);
    const QString listenerAddress = QStringLiteral("127.0.0.1/%1").arg(notADatabaseServer.port());
    const Case cases[] = {
        {"key violation",
         [] {
             // ID_ORGANIZ 1 is already seeded, so the primary key is violated.
             return execError(
                 QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (1, 'Дубль')"));
         },
         9729,
         QStringLiteral("Таблица ORGANIZ") + kCrLf +
             QStringLiteral("Запись с такими ключевыми полями уже существует.."),
         false},
        {"not null",
         [] {
             // NAME_ORGANIZ is NOT NULL. The title lookup below turns its name into «Наименование»
             // in the expected text.
             return execError(
                 QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (2, NULL)"));
         },
         9732,
         QStringLiteral("В поле пустое значение или ссылка на несуществующую запись.") + kCrLf +
             QStringLiteral("Поле «Наименование» должно быть заполнено."),
         false},
        {"parent missing",
         [] {
             // No ORGANIZ row has ID 99, so the foreign key has no parent.
             return execError(QStringLiteral("INSERT INTO DOGOVOR (ID_DOGOVOR, ID_ORGANIZ) VALUES (2, 99)"));
         },
         9733,
         QStringLiteral("Отсутствует мастер-запись. Возможно, Вы пытаетесь удалить запись, к которой "
                        "привязаны другие записи"),
         false},
        {"children present",
         [] { return execError(QStringLiteral("DELETE FROM ORGANIZ WHERE ID_ORGANIZ = 1")); }, 9733,
         QStringLiteral("Запись нельзя удалить: к ней привязаны другие записи."), false},
        {"lock conflict",
         [] {
             // A second attachment updates the row and leaves its transaction open. The shared
             // attachment's no-wait transaction then updates the same row and fails at once
             // instead of waiting.
             Attachment other = db->attach();
             auto holder = other.begin();
             other.exec(holder, QStringLiteral("UPDATE ORGANIZ SET INN = NULL WHERE ID_ORGANIZ = 1"));
             return provoke([] {
                 auto tx = db->attachment().begin(orv::fb::TransactionOptions::noWait());
                 db->attachment().exec(tx,
                                       QStringLiteral("UPDATE ORGANIZ SET INN = NULL WHERE ID_ORGANIZ = 1"));
             });
         },
         10261,
         QStringLiteral("Обнаружены взаимозависимые блокировки.") + kCrLf +
             QStringLiteral("Попробуйте еще раз."),
         false},
        {"a move meets a declaration another workstation is writing on the contract",
         [] {
             // Another attachment holds an uncommitted place row that refers to contract pair
             // (1,1). The update below changes that pair to (1,2), and the cascade reaches that
             // row.
             Attachment other = db->attach();
             auto writer = other.begin();
             other.exec(writer, QStringLiteral("INSERT INTO VB_GTD_PLACE (ID_GTD, ID_DOGOVOR, ID_ORGANIZ) "
                                               "VALUES (1, 1, 1)"));
             return execError(QStringLiteral("UPDATE DOGOVOR SET ID_ORGANIZ = 2 WHERE ID_DOGOVOR = 1"));
         },
         9733,
         QStringLiteral("Обнаружены взаимозависимые блокировки.") + kCrLf +
             QStringLiteral("Попробуйте еще раз."),
         false},
        {"no permission",
         [] {
             // The schema here grants CLERK nothing on ORGANIZ.
             Attachment clerk = db->attach(QStringLiteral("CLERK"));
             return provoke([&] { clerk.query(QStringLiteral("SELECT * FROM ORGANIZ")); });
         },
         10504, QStringLiteral("Недостаточно прав для выполнения операции над данными"), false},
        {"database not found: the message says why",
         [missingDb] { return provoke([&] { Attachment::openLocal(missingDb); }); }, 10036,
         QStringLiteral("Неверное имя пользователя или пароль") + kCrLf +
             QStringLiteral("или невозможно найти базу данных.") + kCrLf +
             QStringLiteral("Файл базы данных не найден"),
         true},
        {"a listener that is no database server: its address is named",
         [listenerAddress] {
             // Constructing the Attachment connects to the listener's host and port. The
             // connection fails when the listener replies, and the expected text names
             // listenerAddress.
             return provoke([&] {
                 orv::fb::ConnectParams p;
                 p.database = listenerAddress + QStringLiteral(":/srv/orv/ORV.fdb");
                 p.user = QStringLiteral("CLERK");
                 p.password = QStringLiteral("secret");
                 Attachment att(p);
             });
         },
         13059,
         QStringLiteral("Сервер по адресу ") + listenerAddress +
             QStringLiteral(
                 " не ответил как сервер базы данных.\nПроверьте адрес и порт сервера базы данных."),
         false},
        {"check constraint",
         [] { return execError(QStringLiteral("UPDATE ORGANIZ SET INN = '123' WHERE ID_ORGANIZ = 1")); },
         13059, QStringLiteral("Недопустимое значение: проверьте одно из полей."), false},
        {"text longer than its column",
         [] {
             // 13 characters against VARCHAR(12), which is why the expected text says 12.
             return execError(
                 QStringLiteral("UPDATE ORGANIZ SET INN = '1234567890123' WHERE ID_ORGANIZ = 1"));
         },
         13059, QStringLiteral("Слишком длинный текст: допускается не более 12 символов."), false},
        {"letters where a number belongs",
         [] {
             // 'abc' cannot be converted to the INTEGER column.
             return execError(QStringLiteral("UPDATE DOGOVOR SET ID_ORGANIZ = 'abc' WHERE ID_DOGOVOR = 1"));
         },
         13059, QStringLiteral("Неверное число или дата в одном из полей."), false},
        {"number too large",
         [] {
             // 99999999999 exceeds INTEGER's maximum of 2147483647.
             return execError(
                 QStringLiteral("UPDATE DOGOVOR SET ID_ORGANIZ = 99999999999 WHERE ID_DOGOVOR = 1"));
         },
         13059, QStringLiteral("Число слишком велико для поля."), false},
    };
    // Columns are named by the titles the data module gives them.
    setColumnTitleLookup([](const QString&, const QString& column) {
        // Every other column gets an empty string.
        return column == QStringLiteral("NAME_ORGANIZ") ? QStringLiteral("Наименование") : QString();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases run in array order against the one shared database.
        const Error fbError = c.raise();
        // fromFirebird turns the Firebird error into entries. The first entry's errorCode is what
        // each case pins down.
        EDBEngineError e = EDBEngineError::fromFirebird(fbError);
        ASSERT_GE(e.ErrorCount(), 1);
        EXPECT_EQ(e.Errors(0).errorCode, c.engineCode);
        // TranslateDBError rewrites e's message in place, which is why e.Message() is read
        // afterwards.
        TranslateDBError(e);
        if (c.prefixOnly)
            EXPECT_TRUE(e.Message().startsWith(c.text)) << e.Message().toStdString();
        else
            EXPECT_EQ(e.Message(), c.text);
        // The overload taking the Firebird error directly must give the same text as translating
        // the converted error.
        EXPECT_EQ(TranslateDBError(fbError), e.Message());
        // Nothing of the engine's own words or the column names reaches the clerk.
        for (const char* engineWord : {"error", "SQL", "validation", "NAME_ORGANIZ", "null", "directory"})
            EXPECT_FALSE(e.Message().contains(QLatin1String(engineWord), Qt::CaseInsensitive))
                << e.Message().toStdString();
    }
    // Cleared so the later tests start without this test's titles.
    setColumnTitleLookup({});
}

// A load's protocol tells an error the program has no words of its own for in the server's words,
// never by the general engine code alone; one it has words for, in them.
TEST_F(DbErrors, TheProtocolTellsAGeneralEngineErrorInTheServersWords) {
    // The select yields two rows into one variable, so the singleton select fails. The program has
    // no text of its own for this error, and the user sees only the general text with the code.
    const Error general = execError(
        QStringLiteral("EXECUTE BLOCK AS DECLARE X INTEGER; BEGIN SELECT 1 FROM RDB$DATABASE UNION ALL "
                       "SELECT 2 FROM RDB$DATABASE INTO :X; END"));
    EXPECT_EQ(TranslateDBError(general), QStringLiteral("Ошибка: 13059") + kCrLf +
                                             QStringLiteral("Ошибка при обращении к базе данных."));
    // The protocol text carries the server's message instead and leaves out the code.
    const QString told = DescribeDBErrorForProtocol(general);
    EXPECT_TRUE(told.startsWith(QStringLiteral("Ошибка базы данных: multiple rows in singleton select")))
        << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("13059"))) << told.toStdString();

    const Error known =
        execError(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (1, 'Дубль')"));
    // For an error with a program text, the protocol and the user see the same words.
    EXPECT_EQ(DescribeDBErrorForProtocol(known), TranslateDBError(known));
}

TEST_F(DbErrors, ADuplicateKeyNamesItsValuesByTitleAndFocusesTheFirstKeyField) {
    // Titles come only for table PP, so the message's titles prove the table name reaches the
    // lookup.
    setColumnTitleLookup([](const QString& table, const QString& column) -> QString {
        if (table != QStringLiteral("PP")) return {};
        if (column == QStringLiteral("PP_NUMBER")) return QStringLiteral("Номер П/П");
        if (column == QStringLiteral("PP_DATE")) return QStringLiteral("Дата П/П");
        return {};
    });
    // Repeats the seeded PP row, so the composite primary key is violated.
    const Error duplicate =
        execError(QStringLiteral("INSERT INTO PP (PP_NUMBER, PP_DATE) VALUES ('12''А', '2026-01-05')"));
    EDBEngineError e = EDBEngineError::fromFirebird(duplicate);
    // The key columns come back in the key's declared order.
    EXPECT_EQ(keyViolationColumns(e), (QStringList{QStringLiteral("PP_NUMBER"), QStringLiteral("PP_DATE")}));
    TranslateDBError(e);
    // The doubled quote in the SQL literal shows as a single quote, and the date value is shown as
    // day.month.year.
    EXPECT_EQ(
        e.Message(),
        QStringLiteral("Запись с такими значениями уже есть: Номер П/П «12'А», Дата П/П «05.01.2026»."));

    // The number's editor gets the focus, whichever editor comes first in the form.
    QDialog form;
    auto* layout = new QVBoxLayout(&form);
    // The date editor comes first in the layout and holds the focus, so the result shows the
    // choice follows the key's column order, not the form's.
    auto* deDate = new orv::data::NullableDateEdit(&form);
    deDate->setProperty("dataField", QStringLiteral("PP_DATE"));
    auto* edNumber = new QLineEdit(&form);
    edNumber->setProperty("dataField", QStringLiteral("PP_NUMBER"));
    layout->addWidget(deDate);
    layout->addWidget(edNumber);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    deDate->setFocus();
    // FocusErrorColumn returns the widget it focused.
    EXPECT_EQ(FocusErrorColumn(&form, duplicate), edNumber);
    EXPECT_TRUE(edNumber->hasFocus());
    setColumnTitleLookup({});
}

TEST_F(DbErrors, DetailsListTheEntriesAndEndAtAUserException) {
    struct Case {
        const char* what;
        QString sql;
        QStringList detailLines; // after the leading line break
    };
    const Case cases[] = {
        {"not null names the column",
         QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (3, NULL)"),
         {QStringLiteral("Field value required."),
          QStringLiteral(
              "validation error for column \"ORGANIZ\".\"NAME_ORGANIZ\", value \"*** null ***\"")}},
        {"user exception with its own text",
         QStringLiteral("EXECUTE PROCEDURE CHECK_CARD(-1)"),
         {QStringLiteral("General SQL error."), QStringLiteral("Учетная карточка не найдена")}},
        {"user exception with a text of the procedure",
         QStringLiteral("EXECUTE PROCEDURE CHECK_CARD(0)"),
         {QStringLiteral("General SQL error."), QStringLiteral("Карточка 0 закрыта")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // DBErrorDetails starts with CR LF and joins one line per entry with CR LF. mid(2) drops
        // the leading break before splitting.
        const EDBEngineError e = EDBEngineError::fromFirebird(execError(c.sql));
        const QString details = DBErrorDetails(e);
        ASSERT_TRUE(details.startsWith(kCrLf)) << details.toStdString();
        EXPECT_EQ(details.mid(2).split(kCrLf), c.detailLines) << details.toStdString();
    }

    // A user exception: the procedure's own text is the whole message.
    EDBEngineError e =
        EDBEngineError::fromFirebird(execError(QStringLiteral("EXECUTE PROCEDURE CHECK_CARD(-5)")));
    // -5 takes the N < 0 branch, so the raised exception carries the text from CREATE EXCEPTION.
    // Its second entry is expected to have nativeError -836.
    EXPECT_EQ(e.Errors(1).nativeError, -836);
    TranslateDBError(e);
    EXPECT_EQ(e.Message(), QStringLiteral("Учетная карточка не найдена"));
}

TEST(DbErrorTexts, EntriesBuiltByHand) {
    // Texts that do not come from a server message: a deleted key, a record changed by another
    // user, a login refused, a key violation without the server's message.
    struct Case {
        // Each entry is written as error code, native code and server text, the order the
        // assertions in this file read back as errorCode and nativeError.
        QList<DBErrorEntry> entries;
        QString text;
    };
    // In the case of three entries, an unknown code with blank or meaningless server lines still
    // falls back to the general text with the first entry's code.
    const Case cases[] = {
        {{{8708, 0, QStringLiteral("Record/Key deleted.")}},
         QStringLiteral("Запись не может быть отредактирована или удалена.") + kCrLf +
             QStringLiteral("Снимите наложенный фильтр или перечитайте данные.")},
        {{{10259, 0, QString()}},
         QStringLiteral("Запись изменена другим пользователем.") + kCrLf +
             QStringLiteral("Перечитайте данные и повторите операцию.")},
        {{{10014, 0, QString()}},
         QStringLiteral("Неверное имя пользователя или пароль") + kCrLf +
             QStringLiteral("или невозможно найти базу данных.")},
        {{{10255, 0, QString()}},
         QStringLiteral("Обнаружены взаимозависимые блокировки.") + kCrLf +
             QStringLiteral("Попробуйте еще раз.")},
        {{{9729, 0, QStringLiteral("Key violation.")}},
         QStringLiteral("Запись с такими ключевыми полями уже существует..")},
        {{{12345, 0, QStringLiteral("  Something.  ")},
          {13059, -1, QStringLiteral("   ")},
          {13059, -2, QStringLiteral("line")}},
         QStringLiteral("Ошибка: 12345") + kCrLf + QStringLiteral("Ошибка при обращении к базе данных.")},
        // Without the server's lines the code is still not shown alone.
        {{{12345, 0, QStringLiteral("Something.")}},
         QStringLiteral("Ошибка: 12345") + kCrLf + QStringLiteral("Ошибка при обращении к базе данных.")},
        // A required field rebuilt from entries alone: the column still comes from the server's line.
        {{{9732, 0, QStringLiteral("Field value required.")},
          {13059, -625,
           QStringLiteral("validation error for column \"PP\".\"PP_DATE\", value \"*** null ***\"")}},
         QStringLiteral("В поле пустое значение или ссылка на несуществующую запись.") + kCrLf +
             QStringLiteral("Поле «Дата П/П» должно быть заполнено.")},
    };
    // Only PP_DATE has a title, so the required-field case gets «Дата П/П» from the column parsed
    // out of its second entry's text.
    setColumnTitleLookup([](const QString&, const QString& column) {
        return column == QStringLiteral("PP_DATE") ? QStringLiteral("Дата П/П") : QString();
    });
    for (const Case& c : cases) {
        // "raw" is the untranslated message that TranslateDBError replaces.
        EDBEngineError e(c.entries, QStringLiteral("raw"));
        TranslateDBError(e);
        EXPECT_EQ(e.Message(), c.text);
    }
    setColumnTitleLookup({});

    // A RecordChanged data error, not a server one, must translate to the text DataError itself
    // gives for that kind.
    const orv::data::DataError changed(orv::data::DataError::Kind::RecordChanged,
                                       QStringLiteral("no row updated"));
    EDBEngineError e = EDBEngineError::fromDataError(changed);
    TranslateDBError(e);
    EXPECT_EQ(e.Message(), orv::data::DataError::recordChangedText());
}

// Editors are found by their "dataField" property. The check box is first in the layout, so it
// must be skipped for the line edit bound to the same column to win.
TEST_F(DbErrors, FocusGoesToTheEditorOfTheColumnAValidationErrorNames) {
    QDialog form;
    auto* layout = new QVBoxLayout(&form);
    auto* cbNameFlag = new QCheckBox(&form); // a check box bound to the column is passed over
    cbNameFlag->setProperty("dataField", QStringLiteral("NAME_ORGANIZ"));
    auto* edInn = new QLineEdit(&form);
    edInn->setObjectName(QStringLiteral("edInn"));
    edInn->setProperty("dataField", QStringLiteral("INN"));
    auto* edName = new QLineEdit(&form);
    edName->setObjectName(QStringLiteral("edName"));
    // Lower case on purpose: the expectation at the not-null check shows the match ignores case.
    edName->setProperty("dataField", QStringLiteral("name_organiz"));
    auto* cbDogovor = new QComboBox(&form);
    cbDogovor->setProperty("dataField", QStringLiteral("ID_ORGANIZ"));
    auto* deDate = new QDateEdit(&form);
    // A date editor bound to a text column; none of the errors below names NUM_DOG.
    deDate->setProperty("dataField", QStringLiteral("NUM_DOG"));
    for (QWidget* w : std::initializer_list<QWidget*>{cbNameFlag, edInn, edName, cbDogovor, deDate})
        layout->addWidget(w);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The starting focus, so the later checks can see whether the focus moved or stayed.
    edInn->setFocus();

    // Not-null errors from the server name the column with its table, in quotes.
    const Error notNull =
        execError(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (4, NULL)"));
    // Only the column is returned, without its table or quotes.
    EXPECT_EQ(validationErrorColumn(EDBEngineError::fromFirebird(notNull)), QStringLiteral("NAME_ORGANIZ"));
    // The check box bound to NAME_ORGANIZ is passed over for the lower-case binding.
    EXPECT_EQ(FocusErrorColumn(&form, notNull), edName);
    EXPECT_EQ(form.focusWidget(), edName);

    // A null ID_ORGANIZ on DOGOVOR leads to the combo box bound to that column.
    const Error notNullFk =
        execError(QStringLiteral("INSERT INTO DOGOVOR (ID_DOGOVOR, ID_ORGANIZ) VALUES (5, NULL)"));
    EXPECT_EQ(FocusErrorColumn(&form, notNullFk), cbDogovor);
    EXPECT_EQ(form.focusWidget(), cbDogovor);

    // A duplicate key leads to the editor of its column.
    const Error duplicate =
        execError(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (1, 'X')"));
    // Reset so the check below shows that the duplicate itself moves the focus.
    edInn->setFocus();
    // The duplicate is on ORGANIZ's key ID_ORGANIZ, and the only editor bound to that name is the
    // combo box.
    EXPECT_EQ(FocusErrorColumn(&form, duplicate), cbDogovor);

    // A column no editor shows, and errors that name no column: the focus stays.
    edInn->setFocus();
    // ID_DOGOVOR is named, but no editor in this form is bound to it, so nothing is focused.
    const Error noEditor =
        execError(QStringLiteral("INSERT INTO DOGOVOR (ID_DOGOVOR, ID_ORGANIZ) VALUES (NULL, 1)"));
    EXPECT_EQ(validationErrorColumn(EDBEngineError::fromFirebird(noEditor)), QStringLiteral("ID_DOGOVOR"));
    EXPECT_EQ(FocusErrorColumn(&form, noEditor), nullptr);
    // A check constraint failure names no column.
    const Error check = execError(QStringLiteral("UPDATE ORGANIZ SET INN = '123' WHERE ID_ORGANIZ = 1"));
    EXPECT_EQ(FocusErrorColumn(&form, check), nullptr);
    // Neither call moved the focus away from edInn.
    EXPECT_EQ(form.focusWidget(), edInn);
}

// The parser needs the lower-case words "validation error for column". The expected results show
// extra spaces between the words are accepted. A quoted "table"."column" yields the quoted column
// even when it holds a comma; an unquoted name runs to the comma after any table prefix.
TEST(DbErrorColumn, TheMessageMustStartWithTheFourWordsInThatCase) {
    struct Case {
        QString message;
        QString column;
    };
    const Case cases[] = {
        {QStringLiteral("validation error for column NAME, value \"*** null ***\""), QStringLiteral("NAME")},
        {QStringLiteral("validation error for column \"T\".\"A,B\", value \"*** null ***\""),
         QStringLiteral("A,B")},
        {QStringLiteral("validation error for column   ORGANIZ.INN, value \"1\""), QStringLiteral("INN")},
        {QStringLiteral("Validation error for column NAME, value \"*** null ***\""), QString()},
        {QStringLiteral("validation  error for column NAME,"), QStringLiteral("NAME")},
        {QStringLiteral("validation error in column NAME, value"), QString()},
    };
    for (const Case& c : cases) {
        // The entries copy the shape of a server not-null error: 9732 first, then 13059 with -625
        // and the server's line.
        const EDBEngineError e({{9732, 0, QStringLiteral("Field value required.")}, {13059, -625, c.message}},
                               c.message);
        EXPECT_EQ(validationErrorColumn(e), c.column) << c.message.toStdString();
    }
    // The second entry must carry the general SQL code.
    const EDBEngineError other(
        {{9732, 0, QString()}, {9732, -625, QStringLiteral("validation error for column NAME,")}}, QString());
    EXPECT_TRUE(validationErrorColumn(other).isEmpty());
}

// These editors have no "dataField" property; only the FieldBinder's bindings link them to
// columns, and FocusErrorColumn must still find them.
TEST_F(DbErrors, EditorsBoundByAFieldBinderAreFoundToo) {
    QDialog form;
    auto* layout = new QVBoxLayout(&form);
    orv::data::MemoryDataset rows;
    // NUM_DOG is a text field of length 20, matching the VARCHAR(20) column of DOGOVOR.
    rows.addField(QStringLiteral("NUM_DOG"), orv::data::FieldType::Text, 20);
    rows.addField(QStringLiteral("DOG_DATE"), orv::data::FieldType::Date);
    rows.addField(QStringLiteral("ID_DOGOVOR"), orv::data::FieldType::Integer);
    rows.open();
    auto* binder = new orv::data::FieldBinder(&rows, &form);
    auto* edNum = new QLineEdit(&form);
    auto* deDate = new orv::data::NullableDateEdit(&form);
    auto* edId = new QLineEdit(&form);
    layout->addWidget(edNum);
    layout->addWidget(deDate);
    layout->addWidget(edId);
    binder->bind(edNum, QStringLiteral("NUM_DOG"));
    binder->bind(deDate, QStringLiteral("DOG_DATE"));
    binder->bind(edId, QStringLiteral("ID_DOGOVOR"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Start on another editor so the move to edId can be seen.
    edNum->setFocus();

    // ID_DOGOVOR is the primary key of DOGOVOR and is left null, so the server names that column,
    // bound here to edId.
    const Error noKey =
        execError(QStringLiteral("INSERT INTO DOGOVOR (ID_DOGOVOR, ID_ORGANIZ) VALUES (NULL, 1)"));
    EXPECT_EQ(FocusErrorColumn(&form, noKey), edId);
    EXPECT_EQ(form.focusWidget(), edId);
}
