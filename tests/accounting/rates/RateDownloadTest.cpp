// Downloading the daily rate file from local HTTP and FTP servers: earlier dates, weekday
// rules, the question of a server that cannot be reached, dialing, failures, the records'
// dates and units, and transfers that stall, are too large or are cancelled.

#include "accounting/rates/RateDownload.h"
#include "LocalFtpServer.h"
#include "LocalHttpServer.h"
#include "RatesFixture.h"
#include "platform/net/Dialer.h"
#include "platform/net/NetError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <deque>

using namespace orv::rates;
using orv::Decimal;
using orv::net::test::LocalFtpServer;
using orv::net::test::LocalHttpServer;

namespace orv::rates::test {

namespace {

const QDate monday(2004, 1, 12), saturday(2004, 1, 10), tuesday(2004, 1, 13), wednesday(2004, 1, 14);

// The rate window as a recorder.
class RecordingWindow : public DownloadWindow {
public:
    // Each window call appends its text here in call order, so tests can compare whole sequences
    // as well as single messages.
    QStringList statuses, informations, errors, questions, recordMessages;
    // Answers to the no-connection question, consumed front first; once the queue is empty every
    // further question is answered No.
    std::deque<ConnectAnswer> answers;
    // Stands for the date box: boxDate reads it and setBoxDate overwrites it, so after a command
    // it shows which day the download settled on.
    QDate date;
    // Counts reopenRates calls; tests expect 1 after a successful import and 0 after a failure.
    int reopened = 0;
    // Current state of the hang-up button, read by the dialer hook while a dial is running.
    bool hangUpEnabled = false;
    // Every change of the hang-up button in order, e.g. {true, false} for on at the dial and off
    // at the command's end.
    QList<bool> hangUpChanges;
    // setBusy(true) adds one and setBusy(false) takes one away, so 0 after a command means each
    // busy call was matched by its release.
    int busyDepth = 0;

    void setStatus(const QString& text) override { statuses << text; }
    void information(const QString& text) override { informations << text; }
    void error(const QString& text) override { errors << text; }
    // Records the question, then answers from the queue; with nothing queued it returns No.
    ConnectAnswer askNoConnection(const QString& text) override {
        questions << text;
        if (answers.empty()) return ConnectAnswer::No;
        const ConnectAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void setHangUpEnabled(bool on) override {
        hangUpEnabled = on;
        hangUpChanges << on;
    }
    // A nesting count rather than a flag, so unbalanced busy calls stay visible.
    void setBusy(bool on) override { busyDepth += on ? 1 : -1; }
    QDate boxDate() const override { return date; }
    void setBoxDate(const QDate& d) override { date = d; }
    void reopenRates() override { ++reopened; }
    void recordMessage(const QString& text) override { recordMessages << text; }
    // Records the question and returns confirmAnswer, which is false unless a test sets it, so
    // doubtful records are refused by default.
    bool confirm(const QString& text) override {
        confirmations << text;
        return confirmAnswer;
    }
    QStringList confirmations;
    bool confirmAnswer = false;

    // The progress window: how often it was shown, whether it is now, and a user who presses
    // its "Отмена" `cancelAfterMs` after a transfer starts (negative: never).
    void showTransfer(std::atomic<bool>& cancel) override {
        // Counts shows; a test expects exactly one show per transfer.
        ++transfersShown;
        transferShown = true;
        // A negative delay means a user who never presses cancel: no timer is made.
        if (cancelAfterMs < 0) return;
        // The timer lives in the window so hideTransfer can destroy it; the lambda holds a
        // reference to the download's cancel flag, and destroying the timer means no press can
        // land after the transfer has ended.
        cancelTimer = std::make_unique<QTimer>();
        cancelTimer->setSingleShot(true);
        // When the delay runs out the flag the download passed in becomes true, as a press of the
        // cancel button would make it.
        QObject::connect(cancelTimer.get(), &QTimer::timeout, [&cancel] { cancel = true; });
        cancelTimer->start(cancelAfterMs);
    }
    void hideTransfer() override {
        // Tests check this is false after each command, whether the transfer finished, failed or
        // was cancelled.
        transferShown = false;
        // Drops any pending cancel together with the progress window.
        cancelTimer.reset();
    }
    int transfersShown = 0;
    bool transferShown = false;
    int cancelAfterMs = -1;
    std::unique_ptr<QTimer> cancelTimer;
};

// Stands in for the remote-access dialer: it records what the download sets up and how often it
// dials and hangs up.
class FakeDialer : public orv::net::Dialer {
public:
    bool result = true;
    bool existing = false;
    int dials = 0, cancels = 0;
    orv::net::DialerSettings settings;
    orv::net::DialerEvents events;
    std::function<void()> onDial;
    // Keeps the settings and callbacks the download hands over, so tests can check the entry,
    // login and password it passed.
    void setup(const orv::net::DialerSettings& s, const orv::net::DialerEvents& e) override {
        settings = s;
        events = e;
    }
    // Counts the dial, runs the test's hook while dialing, and on success calls the onConnect
    // event the download registered in setup before returning the result.
    bool Dial() override {
        ++dials;
        if (onDial) onDial();
        if (result && events.onConnect) events.onConnect();
        return result;
    }
    // Counts hang-ups; tests use it to see whether the download ended a connection it made itself.
    void Cancel() override { ++cancels; }
    // Lets a test say the connection was already open before the dial.
    bool foundExistingConnection() const override { return existing; }
};

// Fixture joining the rate database with local HTTP and FTP servers, a temporary folder, the fake
// dialer and the recording window, all wired into one DownloadContext.
class RateDownloadTest : public RatesDb {
protected:
    // The base fixture's SetUp runs first so att() and settings exist before the context points at
    // them.
    void SetUp() override {
        RatesDb::SetUp();
        ASSERT_TRUE(temp.isValid());
        // The context holds pointers to fixture members, so it is valid only while the fixture
        // lives.
        context.db = &att();
        context.settings = settings.get();
        context.dialer = &dialer;
        // Tests read this folder afterwards to check that downloads leave no files or folders
        // behind.
        context.tempFolder = temp.path();
        // The local servers speak plain HTTP and FTP, which the settings must allow.
        context.server.webScheme = QStringLiteral("http");
        context.server.ftpTls = false;
        context.server.webHost = http.hostAndPort();
        context.server.ftpHost = ftp.hostAndPort();
        // The same user and password the local FTP server below is built with, so the login
        // succeeds.
        context.server.ftpUser = QStringLiteral("ratesuser");
        context.server.ftpPassword = QStringLiteral("123456");
        // Every secret asked for is recorded and answered as "pw-" plus the setting's name, so
        // ProxyPassword yields "pw-ProxyPassword" and RASPassword yields "pw-RASPassword".
        context.secret = [this](const orv::SettingDef& s) -> std::optional<QString> {
            secretsAsked << QString::fromUtf8(s.name);
            return QStringLiteral("pw-") + QString::fromUtf8(s.name);
        };
    }
    // Places a rate file of the given day where the HTTP search asks for it, under /files/curs/.
    void putHttp(const QDate& d, const std::vector<RateRecord>& records) {
        http.setFile("/files/curs/" + GetCursFileNameBytes(d), rateFileBytes(records));
    }
    // FTP keeps the same file name under the absolute folder /home/www/files/curs/.
    void putFtp(const QDate& d, const std::vector<RateRecord>& records) {
        ftp.setFile(QStringLiteral("/home/www/files/curs/") + QString::fromLatin1(GetCursFileNameBytes(d)),
                    rateFileBytes(records));
    }
    // Builds the file name from the two-digit year, month and day: 14 January 2004 gives
    // "vl040114.dbf".
    static QByteArray GetCursFileNameBytes(const QDate& d) {
        return "vl" + d.toString(QStringLiteral("yyMMdd")).toLatin1() + ".dbf";
    }
    // What the downloads left in the temporary folder (files and folders).
    QStringList tempFiles() const {
        // Hidden entries and folders count too, so a leftover working folder fails the check just
        // as a leftover file does.
        return QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Each fixture gets fresh servers, so request and command logs start empty in every test.
    LocalHttpServer http;
    // Credentials match the ones set in context.server.
    LocalFtpServer ftp{QStringLiteral("ratesuser"), QStringLiteral("123456")};
    // Removed with the fixture, taking anything left in it along.
    QTemporaryDir temp;
    FakeDialer dialer;
    RecordingWindow window;
    DownloadContext context;
    QStringList secretsAsked;
};

} // namespace

// ---- HTTP ----

TEST_F(RateDownloadTest, HttpFindsTheFileOfTwoDaysBefore) {
    // Only monday's file exists, two days before the date in the box.
    putHttp(wednesday.addDays(-2), {usd(wednesday.addDays(-2), "29.41")});
    window.date = wednesday;
    RateDownload download(context, window);
    // The search starts at the box date and steps back: 14 and 13 answer not found, 12 is fetched.
    download.bFromIntClick_New();
    EXPECT_EQ(window.informations, QStringList({"Курсы загружены"}));
    EXPECT_EQ(rateOf("840", monday), "29.4100/1");
    // After a successful search the box shows the day of the file found, not the day asked.
    EXPECT_EQ(window.date, monday);
    EXPECT_EQ(window.reopened, 1);
    // One request per day tried, ending at the first file found.
    EXPECT_EQ(http.requestedPaths(),
              QList<QByteArray>(
                  {"/files/curs/vl040114.dbf", "/files/curs/vl040113.dbf", "/files/curs/vl040112.dbf"}));
    // The first request carries a fixed user agent and accept list.
    EXPECT_EQ(http.requests()[0].headers.value("user-agent"), "Mozilla/3.0 (compatible)");
    EXPECT_EQ(http.requests()[0].headers.value("accept"),
              "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    // The two misses are reported in different words, then the connection ends and the status bar
    // is cleared with an empty text.
    EXPECT_EQ(window.statuses,
              QStringList({QStringLiteral("Соединение с сервером ") + http.hostAndPort(),
                           "Курсы на заданную дату не найдены", "Попытка загрузки за предыдущую дату",
                           "Курсы за указанную дату не найдены", "Попытка загрузки за предыдущую дату",
                           "Соединение завершено", ""}));
    // The downloaded file is removed after import.
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
}

// No file exists at all: six days are tried, wednesday back to the Friday before, then the search
// stops.
TEST_F(RateDownloadTest, HttpGivesUpAfterSixNotFound) {
    window.date = wednesday;
    RateDownload download(context, window);
    download.bFromIntClick_New();
    EXPECT_EQ(http.requests().size(), 6);
    // 14, 13, 12, 11, 10 and 9 January make six requests.
    EXPECT_EQ(http.requests().last().target, "/files/curs/vl040109.dbf");
    // The closing message carries the last server answer.
    EXPECT_EQ(window.informations, QStringList({"Курсы не загружены\n404 Not Found"}));
    EXPECT_EQ(rateCount(), 0);
    // A failed search leaves the box date as it was.
    EXPECT_EQ(window.date, wednesday);
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(RateDownloadTest, HttpOtherErrorsEndTheSearch) {
    // Only 404 moves on to an earlier day; any other status ends the search.
    http.setAnswer("/files/curs/vl040114.dbf", {503, "Service Unavailable", "busy"});
    http.setAnswer("/files/curs/vl040112.dbf", {403, "Forbidden", "no"});
    // Saturday's file exists but must never be reached, since both cases stop on 12 January or
    // later.
    putHttp(saturday, {usd(saturday, "29.0")});
    const struct {
        QDate date;
        int requests;
        const char* text;
    } cases[] = {{wednesday, 1, "503 Service Unavailable"}, {tuesday, 2, "403 Forbidden"}};
    for (const auto& c : cases) {
        // A fresh window for each case so recorded messages do not carry over.
        window = RecordingWindow();
        window.date = c.date;
        // The server's log grows across cases, so only the requests of this run are counted.
        const qsizetype before = http.requests().size();
        RateDownload download(context, window);
        QString text;
        // Called directly, the download returns success and fills text with the reason instead of
        // showing a message box.
        EXPECT_FALSE(download.DownloadViaHTTP_FTP(text));
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        EXPECT_EQ(http.requests().size() - before, c.requests);
        // The failing status is also shown in the status bar.
        EXPECT_TRUE(window.statuses.contains(QString::fromLatin1(c.text)));
    }
    EXPECT_EQ(rateCount(), 0);
}

// A transfer that fails without a server's answer says in Russian what failed and where (the
// library's words follow), and the status bar does not stay at the connection.
TEST_F(RateDownloadTest, HttpFailuresSayWhatFailedAndWhere) {
    // The first file asked for from a wednesday box date.
    const QByteArray file = "/files/curs/vl040114.dbf";
    const struct {
        const char* what;
        QString host;
        orv::net::test::HttpAnswer answer;
        const char* words;
    } cases[] = {
        {"no server", QStringLiteral("127.0.0.1:1"), {}, "Не удалось подключиться к серверу"},
        {"a redirect loop",
         http.hostAndPort(),
         {302, "Found", {}, orv::net::test::HttpAnswer::Send::WithLength, file},
         "Сервер перенаправлял запрос слишком много раз"},
        {"a redirect to another scheme",
         http.hostAndPort(),
         {302, "Found", {}, orv::net::test::HttpAnswer::Send::WithLength, "ftp://127.0.0.1/x.dbf"},
         "Адрес (или адрес, на который сервер перенаправил запрос) указывает на недопустимый протокол"},
    };
    // Each case replaces the answer for the file and the host; window and box date are reset.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        http.setAnswer(file, c.answer);
        context.server.webHost = c.host;
        window = RecordingWindow();
        window.date = wednesday;
        RateDownload(context, window).bFromIntClick_New();
        ASSERT_EQ(window.informations.size(), 1);
        // Only the start is compared: after the Russian words an opening parenthesis introduces
        // the library's own text, which is not fixed here.
        const QString expected =
            QStringLiteral("Курсы не загружены\nНе удалось загрузить файл http://%1%2\n%3 (")
                .arg(c.host, QString::fromLatin1(file), QString::fromUtf8(c.words));
        EXPECT_TRUE(window.informations[0].startsWith(expected)) << window.informations[0].toStdString();
        // The status bar ends on the error, not on the connection message.
        EXPECT_EQ(window.statuses.last(), QStringLiteral("Ошибка загрузки курсов валют"));
        // The progress window is hidden even when the transfer failed.
        EXPECT_FALSE(window.transferShown);
    }
    EXPECT_EQ(rateCount(), 0);
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
}

TEST_F(RateDownloadTest, HttpThroughTheProxyOfTheSettings) {
    // A second local server plays the proxy; the site's host rates.example is only named in the
    // request and never contacted.
    LocalHttpServer proxy;
    proxy.setFile("/files/curs/vl040114.dbf", rateFileBytes({usd(wednesday, "29.5")}));
    // The proxy comes from the Internet section of the settings; its password is not stored there
    // but asked for through the secret callback.
    settings->writeBool(QStringLiteral("Internet"), QStringLiteral("UseProxy"), true);
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("ProxyAddress"),
                          QStringLiteral("127.0.0.1"));
    settings->writeInteger(QStringLiteral("Internet"), QStringLiteral("ProxyPort"), proxy.port());
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("ProxyUser"), QStringLiteral("clerk"));
    context.server.webHost = QStringLiteral("rates.example");
    window.date = wednesday;
    RateDownload download(context, window);
    QString text;
    // The file is fetched through the proxy and imported.
    EXPECT_TRUE(download.DownloadViaHTTP_FTP(text));
    EXPECT_EQ(rateOf("840", wednesday), "29.5000/1");
    ASSERT_EQ(proxy.requests().size(), 1);
    // A proxy request carries the full URL of the site, not just the path.
    EXPECT_EQ(proxy.requests()[0].target, "http://rates.example/files/curs/vl040114.dbf");
    // Basic authorization of "clerk:pw-ProxyPassword", the user from the settings and the password
    // from the callback.
    EXPECT_EQ(proxy.requests()[0].headers.value("proxy-authorization"),
              "Basic " + QByteArray("clerk:pw-ProxyPassword").toBase64());
    // Exactly one secret is asked for, the proxy password.
    EXPECT_EQ(secretsAsked, QStringList({"ProxyPassword"}));
}

// The server answers 200 with bytes that are no rate table.
TEST_F(RateDownloadTest, HttpImportFailureIsNoSuccess) {
    http.setFile("/files/curs/vl040114.dbf", "this is no table");
    window.date = wednesday;
    RateDownload download(context, window);
    QString text;
    // A file that cannot be imported is a failure with a reason, not a success.
    EXPECT_FALSE(download.DownloadViaHTTP_FTP(text));
    EXPECT_FALSE(text.isEmpty());
    // Nothing is reopened and the box keeps its date when the import fails.
    EXPECT_EQ(window.reopened, 0);
    EXPECT_EQ(window.date, wednesday);
}

// A file without records is no success: the closing message names it as empty.
TEST_F(RateDownloadTest, HttpEmptyFileIsSaidToBeEmpty) {
    // A rate table with no records at all.
    putHttp(wednesday, {});
    window.date = wednesday;
    RateDownload(context, window).bFromIntClick_New();
    // The empty file gets its own message rather than a general import error.
    EXPECT_EQ(window.informations, QStringList({"Курсы не загружены\nВ файле курсов нет ни одной записи"}));
    EXPECT_EQ(window.reopened, 0);
    EXPECT_EQ(window.date, wednesday);
}

// A server that stalls, a file too large, the user's cancel: the transfer ends with the reason,
// nothing is stored and nothing is left in the temporary folder.
TEST_F(RateDownloadTest, HttpTransfersEndAtTheirLimits) {
    using Send = orv::net::test::HttpAnswer::Send;
    // A stalled answer announces a length within the limit.
    const QByteArray big(5000, 'x'), small(100, 'x');
    // Each case sets the server's answer, the user's cancel delay and the closing text expected.
    const struct {
        const char* what;
        orv::net::test::HttpAnswer answer;
        int cancelAfterMs;
        const char* text;
    } cases[] = {
        {"stalled", {200, "OK", small, Send::Stall}, -1, "Загрузка не завершилась за 1 с"},
        {"too large, announced",
         {200, "OK", big, Send::WithLength},
         -1,
         "Получаемый файл больше допустимого размера (1000 байт)"},
        {"too large, not announced",
         {200, "OK", big, Send::WithoutLength},
         -1,
         "Получаемый файл больше допустимого размера (1000 байт)"},
        {"cancelled", {200, "OK", small, Send::Stall}, 200, "Загрузка прервана пользователем"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        http.setAnswer("/files/curs/vl040114.dbf", c.answer);
        // The cancelled transfer would otherwise run long past the user's press.
        context.transferSeconds = c.cancelAfterMs >= 0 ? 60 : 1;
        // Limit between the stalled body of 100 bytes and the large one of 5000, so only the large
        // cases exceed it.
        context.maxFileBytes = 1000;
        window = RecordingWindow();
        window.date = wednesday;
        // Only the cancelled case sets a delay, pressing cancel 200 ms into a stalled transfer.
        window.cancelAfterMs = c.cancelAfterMs;
        RateDownload download(context, window);
        download.bFromIntClick_New();
        EXPECT_EQ(window.informations,
                  QStringList({QStringLiteral("Курсы не загружены\n") + QString::fromUtf8(c.text)}));
        // The progress window was shown once for the single transfer attempted.
        EXPECT_EQ(window.transfersShown, 1);
        EXPECT_FALSE(window.transferShown);
        EXPECT_EQ(rateCount(), 0);
        EXPECT_EQ(window.date, wednesday);
        EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
    }
    // No earlier dates are tried after a transfer was cut off.
    EXPECT_EQ(http.requests().size(), 4);
}

// ---- Checks of the received records ----

// A rate is stored for the units the file gives: 60 per 100 stored, 0,6 per 1 received is the
// same rate per unit (no question) and is stored as 0,6 per 1.
TEST_F(RateDownloadTest, ARateIsStoredForItsOwnUnits) {
    // Yen is a known currency here, so no unknown-currency question arises.
    exec(QStringLiteral("INSERT INTO VALUTA (ID_VAL, NAME_VAL, MARKED) VALUES ('392', 'Иена', 1)"));
    // Stored as 60 per 100 units: 0.6 per unit on both days.
    addRate("392", wednesday, "60", 100);
    addRate("392", monday, "60", 100);
    // The file gives 0.6 for 1 unit, the same 0.6 per unit, so no jump is seen.
    putHttp(wednesday, {{qint64(392), wednesday, QStringLiteral("Иена"),
                         Decimal::parse(QStringLiteral("0.6")), qint64(1)}});
    window.date = wednesday;
    RateDownload download(context, window);
    QString text;
    EXPECT_TRUE(download.DownloadViaHTTP_FTP(text)) << text.toStdString();
    // Rates are compared per unit, so no confirmation is asked.
    EXPECT_TRUE(window.confirmations.isEmpty());
    // The stored row takes the file's units: 0.6000 per 1, replacing 60 per 100.
    EXPECT_EQ(rateOf("392", wednesday), "0.6000/1");
}

// The file of a day may hold the rates set that day for the next: each record is stored under
// its own day, and the date box shows the day of the file received.
TEST_F(RateDownloadTest, ARecordOfAnotherDayIsStoredUnderItsDay) {
    // The day after the file's date.
    const QDate thursday = wednesday.addDays(1);
    // The wednesday file holds a euro rate of wednesday and a dollar rate of thursday.
    putHttp(wednesday, {eur(wednesday, "36.5"), usd(thursday, "29.7")});
    window.date = wednesday;
    RateDownload download(context, window);
    QString text;
    EXPECT_TRUE(download.DownloadViaHTTP_FTP(text)) << text.toStdString();
    EXPECT_EQ(rateOf("978", wednesday), "36.5000/1");
    EXPECT_EQ(rateOf("840", thursday), "29.7000/1");
    // No dollar rate is written under the file's date; an empty string means no row.
    EXPECT_EQ(rateOf("840", wednesday), "");
}

// A file with any bad record is refused whole, and the message names the record and its fault.
TEST_F(RateDownloadTest, AMalformedRecordRefusesTheWholeFile) {
    const QDate d = wednesday;
    const struct {
        const char* what;
        RateRecord bad;
        const char* fault;
    } cases[] = {
        {"rate zero",
         {qint64(978), d, QStringLiteral("Евро"), Decimal::parse(QStringLiteral("0")), qint64(1)},
         "курс не больше нуля"},
        {"rate below zero",
         {qint64(978), d, QStringLiteral("Евро"), Decimal::parse(QStringLiteral("-36.5")), qint64(1)},
         "курс не больше нуля"},
        {"no rate", {qint64(978), d, QStringLiteral("Евро"), OutsideValue{}, qint64(1)}, "нет курса"},
        {"no units",
         {qint64(978), d, QStringLiteral("Евро"), Decimal::parse(QStringLiteral("36.5")), qint64(0)},
         "количество единиц не больше нуля"},
        {"code no number",
         {QStringLiteral("EU"), d, QStringLiteral("Евро"), Decimal::parse(QStringLiteral("36.5")), qint64(1)},
         "код валюты не является целым числом больше нуля"},
        {"no date",
         {qint64(978), OutsideValue{}, QStringLiteral("Евро"), Decimal::parse(QStringLiteral("36.5")),
          qint64(1)},
         "нет даты курса"},
    };
    // Each case puts a good dollar record first and the bad one second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A good record first: it must not be stored either.
        http.setFile("/files/curs/vl040114.dbf", rateFileBytes({usd(d, "29.5"), c.bad}));
        // Fresh window per case so confirmations from one case cannot pass to the next.
        window = RecordingWindow();
        window.date = d;
        RateDownload download(context, window);
        QString text;
        EXPECT_FALSE(download.DownloadViaHTTP_FTP(text));
        // The bad record is the second one, and the message counts records from 1.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Файл курсов отклонен: запись 2 (")))
            << text.toStdString();
        // The fault's words close the message.
        EXPECT_TRUE(text.endsWith(QString::fromUtf8(c.fault))) << text.toStdString();
        // The good first record is not stored either.
        EXPECT_EQ(rateCount(), 0);
        EXPECT_TRUE(window.confirmations.isEmpty());
        // The file is removed also when refused.
        EXPECT_TRUE(tempFiles().isEmpty());
    }
}

// Records that jump against the last stored rate, or name an unknown currency, need the user's
// confirmation.
TEST_F(RateDownloadTest, DoubtfulRecordsAreStoredOnlyWhenTheUserConfirms) {
    // The last stored rates are from monday: dollar 29.40 and euro 36.00 per unit.
    addRate("840", monday, "29.40");
    addRate("978", monday, "36.00", 1);
    // The dollar at ten times its rate (a wrong unit count), an unknown currency, and the euro
    // within bounds.
    http.setFile("/files/curs/vl040114.dbf",
                 rateFileBytes({usd(wednesday, "294.1"),
                                eur(wednesday, "36.9"),
                                {qint64(999), wednesday, QStringLiteral("Тугрик"),
                                 Decimal::parse(QStringLiteral("0.9")), qint64(100)}}));
    // The row count before either run, to show that a refusal adds nothing.
    const int before = rateCount();
    // Refusing runs first, so the confirming run starts from the same stored rates.
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        window = RecordingWindow();
        window.date = wednesday;
        window.confirmAnswer = answer;
        RateDownload download(context, window);
        QString text;
        // The result follows the user's answer.
        EXPECT_EQ(download.DownloadViaHTTP_FTP(text), answer) << text.toStdString();
        // All doubtful records are put in one question, not one question each.
        ASSERT_EQ(window.confirmations.size(), 1);
        const QString q = window.confirmations[0];
        // Rates are shown with a decimal comma and dates as dd.MM.yyyy, each with its units.
        EXPECT_TRUE(q.contains(QStringLiteral("курс Доллар США код:840 на 14.01.2004: 294,1 за 1 ед., "
                                              "последний сохраненный на 12.01.2004: 29,4 за 1 ед.")))
            << q.toStdString();
        EXPECT_TRUE(q.contains(QStringLiteral("неизвестная валюта Тугрик код:999"))) << q.toStdString();
        // The euro, 36.9 against 36.00, is within bounds and not listed.
        EXPECT_FALSE(q.contains(QStringLiteral("Евро")));
        if (!answer) {
            // Nothing of the file: not even the euro that passed.
            EXPECT_EQ(text, QStringLiteral("Файл курсов не загружен: записи не подтверждены"));
            EXPECT_EQ(rateCount(), before);
            // The unknown currency is not added to VALUTA either.
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VALUTA WHERE ID_VAL = '999'")).toInt(), 0);
        }
    }
    // After confirmation every record is stored, the unknown currency with its 100 units.
    EXPECT_EQ(rateOf("840", wednesday), "294.1000/1");
    EXPECT_EQ(rateOf("978", wednesday), "36.9000/1");
    EXPECT_EQ(rateOf("999", wednesday), "0.9000/100");
}

TEST_F(RateDownloadTest, RatesWithinBoundsOfKnownCurrenciesAskNothing) {
    // The last dollar rate is 29.40 on monday.
    addRate("840", monday, "29.40");
    // The same rate per unit given for 10 units is no jump.
    putHttp(wednesday, {usd(wednesday, "30.1"),
                        {qint64(978), wednesday, QStringLiteral("Евро"),
                         Decimal::parse(QStringLiteral("369")), qint64(10)}});
    window.date = wednesday;
    RateDownload download(context, window);
    QString text;
    // A dollar of 30.1 against 29.40 needs no question.
    EXPECT_TRUE(download.DownloadViaHTTP_FTP(text)) << text.toStdString();
    EXPECT_TRUE(window.confirmations.isEmpty());
    // The euro is stored for the 10 units the file gives.
    EXPECT_EQ(rateOf("978", wednesday), "369.0000/10");
}

// ---- HTTPS ----

namespace {

// A small HTTPS server (Python's) over a folder, with a self-signed certificate for 127.0.0.1
// that the test makes.
class LocalHttpsServer {
public:
    // Without openssl or python3 the server is not started and the port stays 0, so running() is
    // false.
    LocalHttpsServer() {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            return;
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                       keyFile(), QStringLiteral("-out"), certFile(), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        // If openssl fails or takes more than a minute, the server is not started.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) return;
        // The served root gets files/curs so the URL path /files/curs/ maps into it.
        QDir(root()).mkpath(QStringLiteral("files/curs"));
        // Serves the root folder over TLS on a port the system picks, then prints that port on its
        // first line of output.
        const char* script =
            "import http.server, ssl, sys, os\n"
            "os.chdir(sys.argv[1])\n"
            "s = http.server.HTTPServer(('127.0.0.1', 0), http.server.SimpleHTTPRequestHandler)\n"
            "c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
            "c.load_cert_chain(sys.argv[2], sys.argv[3])\n"
            "s.socket = c.wrap_socket(s.socket, server_side=True)\n"
            "print(s.server_port, flush=True)\n"
            "s.serve_forever()\n";
        // Root, certificate and key reach the script as its three arguments.
        m_server.start(QStringLiteral("python3"),
                       {QStringLiteral("-c"), QString::fromLatin1(script), root(), certFile(), keyFile()});
        // Waits up to 20 s for the port line; without it the port stays 0.
        if (!m_server.waitForReadyRead(20000)) return;
        // The printed port, trimmed of its line end; 0 if it cannot be read.
        m_port = QString::fromLatin1(m_server.readLine()).trimmed().toInt();
    }
    ~LocalHttpsServer() {
        // The server runs until killed, so the destructor ends it and waits for it.
        m_server.kill();
        m_server.waitForFinished();
    }
    bool running() const { return m_port > 0; }
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString certFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    // Writes a file into the served folder under files/curs/.
    void setFile(const QByteArray& name, const QByteArray& bytes) {
        QFile f(QDir(root()).filePath(QStringLiteral("files/curs/") + QString::fromLatin1(name)));
        // ASSERT_TRUE in a void function returns from it, so a file that cannot be opened fails
        // the test without writing.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private:
    QString keyFile() const { return m_dir.filePath(QStringLiteral("key.pem")); }
    QString root() const { return m_dir.filePath(QStringLiteral("www")); }
    // Holds the key, the certificate and the served folder; all are removed with the object.
    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
};

} // namespace

TEST_F(RateDownloadTest, RatesComeOverHttpsWithTheCertificateVerified) {
    LocalHttpsServer https;
    // The test cannot run without the two tools.
    ASSERT_TRUE(https.running()) << "openssl and python3 make the test's HTTPS server";
    https.setFile(GetCursFileNameBytes(wednesday), rateFileBytes({usd(wednesday, "29.7")}));
    // The defaults: HTTPS to the host of the settings.
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("RateWebHost"), https.hostAndPort());
    // With only the host set, the server settings default to HTTPS.
    context.server = RateServer::fromSettings(*settings);
    EXPECT_EQ(context.server.webFolderUrl(),
              QStringLiteral("https://") + https.hostAndPort() + QStringLiteral("/files/curs/"));

    // A certificate nobody vouches for: no connection, nothing stored, and the user is told so.
    window.date = wednesday;
    // Without a CA file the self-signed certificate is not trusted, so the download fails before
    // any file arrives.
    RateDownload(context, window).bFromIntClick_New();
    ASSERT_EQ(window.informations.size(), 1);
    EXPECT_TRUE(window.informations[0].startsWith(
        QStringLiteral("Курсы не загружены\nНе удалось загрузить файл https://") + https.hostAndPort() +
        QStringLiteral("/files/curs/vl040114.dbf\nСертификат сервера не прошёл проверку")))
        << window.informations[0].toStdString();
    EXPECT_EQ(rateCount(), 0);

    // Plain HTTP to it is no way round: the server takes no clear-text request.
    context.caFile = https.certFile();
    context.server.webScheme = QStringLiteral("http");
    window = RecordingWindow();
    window.date = wednesday;
    // The server speaks only TLS, so the clear-text request gets no file.
    RateDownload(context, window).bFromIntClick_New();
    ASSERT_EQ(window.informations.size(), 1);
    EXPECT_TRUE(window.informations[0].startsWith(QStringLiteral("Курсы не загружены\n")));
    EXPECT_EQ(rateCount(), 0);

    // Trusted, it is fetched and imported.
    context.server.webScheme = QStringLiteral("https");
    window = RecordingWindow();
    window.date = wednesday;
    RateDownload(context, window).bFromIntClick_New();
    EXPECT_EQ(window.informations, QStringList({"Курсы загружены"}));
    EXPECT_EQ(rateOf("840", wednesday), "29.7000/1");
    // The downloaded file is removed after import.
    EXPECT_TRUE(tempFiles().isEmpty());
}

// Only the word http, in any case and with surrounding spaces, selects plain HTTP; anything else,
// or no setting, gives HTTPS.
TEST_F(RateDownloadTest, PlainHttpOnlyWhenTheSettingSaysSo) {
    putHttp(wednesday, {usd(wednesday, "29.5")});
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("RateWebHost"), http.hostAndPort());
    const struct {
        const char* scheme;
        const char* url;
    } cases[] = {{nullptr, "https://"}, {"HTTPS", "https://"}, {"ftp", "https://"},
                 {"", "https://"},      {"http", "http://"},   {"HTTP ", "http://"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme ? c.scheme : "(none)");
        // Each written scheme replaces the one before.
        if (c.scheme)
            settings->writeString(QStringLiteral("Internet"), QStringLiteral("RateWebScheme"),
                                  QString::fromLatin1(c.scheme));
        EXPECT_EQ(RateServer::fromSettings(*settings).webFolderUrl(),
                  QString::fromLatin1(c.url) + http.hostAndPort() + QStringLiteral("/files/curs/"));
    }
    // With "http" the plain server answers.
    context.server = RateServer::fromSettings(*settings);
    // The last scheme written, "HTTP ", stays in the settings the context was built from, so the
    // plain local server is used.
    window.date = wednesday;
    QString text;
    EXPECT_TRUE(RateDownload(context, window).DownloadViaHTTP_FTP(text)) << text.toStdString();
    // A single request: the file of the box date was there.
    EXPECT_EQ(http.requestedPaths(), QList<QByteArray>({"/files/curs/vl040114.dbf"}));
}

// ---- FTP ----

class FtpDownloadTest : public RateDownloadTest {
protected:
    // The base fixture first, then FTP is switched on.
    void SetUp() override {
        RateDownloadTest::SetUp();
        // With UseFTP set, the commands take the FTP route.
        settings->writeBool(QStringLiteral("Internet"), QStringLiteral("UseFTP"), true);
        // The folder must exist on the server, or changing into it fails.
        ftp.addFolder(QStringLiteral("/home/www/files/curs"));
    }
};

// An FTP transfer that is too large, stalls or is cancelled ends there, with its reason.
TEST_F(FtpDownloadTest, TransfersEndAtTheirLimits) {
    const QString path = QStringLiteral("/home/www/files/curs/vl040114.dbf");
    const struct {
        const char* what;
        bool stall;
        int cancelAfterMs;
        const char* error; // the message box; empty: none
        const char* status;
    } cases[] = {
        // A stalled file stays stalled: the others come after the one that is not.
        {"too large", false, -1, "Получаемый файл больше допустимого размера (1000 байт)",
         "Ошибка загрузки курсов валют"},
        {"stalled", true, -1, "Загрузка не завершилась за 2 с", "Ошибка загрузки курсов валют"},
        {"cancelled", true, 300, "", "Загрузка прервана пользователем"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A stalled file is within the limit (the server tells its size before sending it).
        if (c.stall)
            ftp.setStalledFile(path, QByteArray(100, 'x'));
        else
            ftp.setFile(path, QByteArray(5000, 'x'));
        // Two seconds for the stalled case, matching "за 2 с"; the cancelled case waits for the
        // user instead.
        context.transferSeconds = c.cancelAfterMs >= 0 ? 60 : 2;
        context.maxFileBytes = 1000;
        window = RecordingWindow();
        window.date = wednesday;
        window.cancelAfterMs = c.cancelAfterMs;
        // RETR commands so far, since the server's log grows across cases.
        const qsizetype retrBefore = ftp.commandsNamed(QStringLiteral("RETR")).size();
        RateDownload download(context, window);
        // This command reports failures through error() rather than information().
        download.bFromIntClick();
        // An empty error text means no error box at all.
        EXPECT_EQ(window.errors, c.error[0] ? QStringList({QString::fromUtf8(c.error)}) : QStringList());
        // value() returns an empty string for an empty list instead of failing.
        EXPECT_EQ(window.statuses.value(window.statuses.size() - 1), QString::fromUtf8(c.status));
        EXPECT_TRUE(window.informations.isEmpty());
        EXPECT_FALSE(window.transferShown);
        // Each busy state set by the command is released, also after a failure.
        EXPECT_EQ(window.busyDepth, 0);
        // No earlier dates are tried after a transfer was cut off.
        EXPECT_LE(ftp.commandsNamed(QStringLiteral("RETR")).size() - retrBefore, 1);
        // No size is asked for the previous day's file, so the search stopped.
        EXPECT_TRUE(ftp.commandsNamed(QStringLiteral("SIZE")).filter(QStringLiteral("vl040113")).isEmpty());
        EXPECT_EQ(rateCount(), 0);
        EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
    }
}

TEST_F(FtpDownloadTest, TheFileOfTheDateIsImported) {
    // Both rates for the box date are in the file.
    putFtp(wednesday, {usd(wednesday, "29.3"), eur(wednesday, "36.9")});
    window.date = wednesday;
    RateDownload download(context, window);
    download.bFromIntClick_New();
    // The FTP route's success message differs from the HTTP one and ends with a period.
    EXPECT_EQ(window.informations, QStringList({"Курсы валют загружены."}));
    EXPECT_EQ(rateOf("840", wednesday), "29.3000/1");
    EXPECT_EQ(rateOf("978", wednesday), "36.9000/1");
    EXPECT_EQ(window.reopened, 1);
    EXPECT_EQ(window.busyDepth, 0);
    // The status bar opens with the connection and ends cleared.
    EXPECT_EQ(window.statuses.first(), "Подключение к серверу");
    EXPECT_TRUE(window.statuses.contains("Загрузка курсов валют на указанную дату, файл: vl040114.dbf"));
    EXPECT_EQ(window.statuses.last(), "");
    // The server is told the absolute folder.
    EXPECT_TRUE(ftp.commandsNamed("CWD").contains("CWD /home/www/files/curs"));
    EXPECT_TRUE(tempFiles().isEmpty());
    // A direct connection succeeded, so nothing was dialed.
    EXPECT_EQ(dialer.dials, 0);
    // The session is closed once.
    EXPECT_EQ(ftp.commandsNamed("QUIT").size(), 1);
}

TEST_F(FtpDownloadTest, OnAMondayTheSaturdayFileIsImported) {
    // Only saturday's file exists.
    putFtp(saturday, {usd(saturday, "29.2")});
    window.date = monday;
    RateDownload download(context, window);
    // From monday: 12 and 11 January are missing, 10 January is found.
    download.bFromIntClick();
    // Each fetch asks the file's size first (a missing file ends there).
    EXPECT_EQ(ftp.commandsNamed("SIZE"),
              QStringList({"SIZE vl040112.dbf", "SIZE vl040111.dbf", "SIZE vl040110.dbf"}));
    // Only the found file is retrieved.
    EXPECT_EQ(ftp.commandsNamed("RETR"), QStringList({"RETR vl040110.dbf"}));
    // The rate is stored under saturday's date.
    EXPECT_EQ(rateOf("840", saturday), "29.2000/1");
    EXPECT_EQ(window.informations, QStringList({"Курсы валют загружены."}));
    // The status names the file tried last before each further attempt.
    EXPECT_TRUE(window.statuses.contains("Попытка загрузки курсов за предыдущий день, файл: vl040112.dbf"));
    EXPECT_TRUE(window.statuses.contains("Попытка загрузки курсов за предыдущий день, файл: vl040111.dbf"));
    // Unlike the HTTP route, the box keeps monday.
    EXPECT_EQ(window.date, monday);
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(FtpDownloadTest, OnAWednesdayTheTuesdayFileIsOnlyReported) {
    // Only tuesday's file exists.
    putFtp(tuesday, {usd(tuesday, "29.25")});
    window.date = wednesday;
    RateDownload download(context, window);
    // From wednesday the search finds tuesday's file but only reports it: the message names both
    // dates and nothing is stored.
    download.bFromIntClick();
    EXPECT_EQ(
        window.errors,
        QStringList({"Файл курсов валют на 14.01.2004 не обнаружен.\nЗагружены курсы валют на 13.01.2004."}));
    EXPECT_EQ(window.statuses.last(), "Курсы на указанную дату не найдены...");
    // No rate is stored from tuesday's file.
    EXPECT_EQ(rateCount(), 0);
    EXPECT_TRUE(window.informations.isEmpty());
    // The file goes with the command's private folder.
    EXPECT_TRUE(tempFiles().isEmpty());
}

// No file exists: sizes are asked for 14 January back to 4 January, eleven days, and the command
// ends silently.
TEST_F(FtpDownloadTest, TenMissesEndWithoutAMessage) {
    window.date = wednesday;
    RateDownload download(context, window);
    download.bFromIntClick();
    EXPECT_EQ(ftp.commandsNamed("SIZE").size(), 11);
    EXPECT_EQ(ftp.commandsNamed("SIZE").last(), "SIZE vl040104.dbf");
    EXPECT_TRUE(window.errors.isEmpty());
    EXPECT_TRUE(window.informations.isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(FtpDownloadTest, RetryConnectsAgainWithoutDialing) {
    putFtp(wednesday, {usd(wednesday, "29.3")});
    // The first connection is refused, which raises the no-connection question.
    ftp.refuseConnections(1);
    // Retry connects again directly.
    window.answers = {DownloadWindow::ConnectAnswer::Retry};
    window.date = wednesday;
    RateDownload download(context, window);
    download.bFromIntClick();
    ASSERT_EQ(window.questions.size(), 1);
    // The question starts with the warning and ends with the three choices explained.
    EXPECT_TRUE(window.questions[0].startsWith(QStringLiteral("Внимание! Нет связи с сервером! ")));
    EXPECT_TRUE(window.questions[0].endsWith(QStringLiteral(
        "\nЗапустить программу подключения к Internet?\nДа - запуск программы удаленного доступа\n"
        "Повторить - повторить попытку соединения\nНет - выход без загрузки курсов")));
    EXPECT_TRUE(window.statuses.contains("Попытка повторного подключения к серверу"));
    // Retry does not dial.
    EXPECT_EQ(dialer.dials, 0);
    // The second connection succeeds and the file is imported.
    EXPECT_EQ(rateOf("840", wednesday), "29.3000/1");
}

TEST_F(FtpDownloadTest, NoEndsTheCommandAndAFailedRetryIsShown) {
    // First part: the only question is answered No.
    window.date = wednesday;
    ftp.refuseConnections(1);
    window.answers = {DownloadWindow::ConnectAnswer::No};
    RateDownload(context, window).bFromIntClick();
    // One question, one refused connection, and no error box: No ends the command quietly.
    EXPECT_EQ(window.questions.size(), 1);
    EXPECT_EQ(ftp.connectionCount(), 1);
    EXPECT_TRUE(window.errors.isEmpty());

    // Second part: two refusals and a single Retry.
    window = RecordingWindow();
    window.date = wednesday;
    ftp.refuseConnections(2);
    window.answers = {DownloadWindow::ConnectAnswer::Retry};
    RateDownload(context, window).bFromIntClick();
    EXPECT_EQ(ftp.connectionCount(), 3);
    // This time one error box is shown.
    EXPECT_EQ(window.errors.size(), 1);
    // No file was asked for.
    EXPECT_TRUE(ftp.commandsNamed("SIZE").isEmpty());
}

// Yes with no dial-up entry in the settings cannot dial.
TEST_F(FtpDownloadTest, YesWithoutAConnectionEntryEndsTheCommand) {
    ftp.refuseConnections(1);
    window.answers = {DownloadWindow::ConnectAnswer::Yes};
    window.date = wednesday;
    RateDownload download(context, window);
    download.bFromIntClick();
    // The command ends on the missing entry's status.
    EXPECT_EQ(window.statuses.last(), "Не задано имя соединения удаленного доступа");
    EXPECT_EQ(dialer.dials, 0);
    // Only the refused connection was made.
    EXPECT_EQ(ftp.connectionCount(), 1);
    // The hang-up button is on from the start of the dial until the command ends.
    EXPECT_EQ(window.hangUpChanges, QList<bool>({true, false}));
}

TEST_F(FtpDownloadTest, YesDialsThenConnectsAndHangsUpItsConnection) {
    putFtp(wednesday, {usd(wednesday, "29.3")});
    // Entry and login come from the settings; the password comes from the secret callback.
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("RASEntry"),
                          QStringLiteral("Провайдер"));
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("RASLogin"), QStringLiteral("user1"));
    settings->writeInteger(QStringLiteral("Internet"), QStringLiteral("RASRedial"), 3);
    // The first connection is refused so the question comes up.
    ftp.refuseConnections(1);
    window.answers = {DownloadWindow::ConnectAnswer::Yes};
    window.date = wednesday;
    bool enabledWhileDialing = false;
    // Records the hang-up button's state while Dial runs.
    dialer.onDial = [&] { enabledWhileDialing = window.hangUpEnabled; };
    RateDownload download(context, window);
    download.bFromIntClick();
    // Yes dials once, then connects and imports.
    EXPECT_EQ(dialer.dials, 1);
    EXPECT_TRUE(enabledWhileDialing);
    EXPECT_FALSE(window.hangUpEnabled);
    // The entry, login and redial count come from the settings.
    EXPECT_EQ(dialer.settings.entry, "Провайдер");
    EXPECT_EQ(dialer.settings.login, "user1");
    // The password is the one the callback gave for RASPassword.
    EXPECT_EQ(dialer.settings.password, "pw-RASPassword");
    EXPECT_EQ(dialer.settings.redialCount, 3);
    // Timeout and redial interval are not written by this test, so 100 and 15 come from the
    // download or the settings' defaults.
    EXPECT_EQ(dialer.settings.timeoutSeconds, 100);
    EXPECT_EQ(dialer.settings.redialIntervalSeconds, 15);
    EXPECT_TRUE(window.statuses.contains("Соединение установлено"));
    EXPECT_EQ(rateOf("840", wednesday), "29.3000/1");
    // The connection this command dialed is hung up once.
    EXPECT_EQ(dialer.cancels, 1);

    // A connection the dialer only found open is left alone; a failed dial ends the command.
    dialer = FakeDialer();
    // A connection the dialer only found open is not the command's own.
    dialer.existing = true;
    ftp.refuseConnections(1);
    window = RecordingWindow();
    window.answers = {DownloadWindow::ConnectAnswer::Yes};
    window.date = wednesday;
    RateDownload(context, window).bFromIntClick();
    // It is left open: no hang-up.
    EXPECT_EQ(dialer.cancels, 0);

    // A fresh dialer whose dial fails, so onConnect is never called.
    dialer = FakeDialer();
    dialer.result = false;
    ftp.refuseConnections(1);
    window = RecordingWindow();
    window.answers = {DownloadWindow::ConnectAnswer::Yes};
    window.date = wednesday;
    // Connections counted before this run.
    const int before = ftp.connectionCount();
    RateDownload(context, window).bFromIntClick();
    // The failed dial shows its error.
    EXPECT_EQ(window.errors, QStringList({"Ошибка при попытке установить соединение"}));
    // Only the refused attempt was made; nobody connects after the failed dial.
    EXPECT_EQ(ftp.connectionCount() - before, 1);
}

// No dialer is given at all.
TEST_F(FtpDownloadTest, WithoutADialerTheDialFails) {
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("RASEntry"),
                          QStringLiteral("Провайдер"));
    // A null dialer in the context stands for a remote access service that could not be loaded.
    context.dialer = nullptr;
    ftp.refuseConnections(1);
    window.answers = {DownloadWindow::ConnectAnswer::Yes};
    window.date = wednesday;
    RateDownload(context, window).bFromIntClick();
    // The status names the missing service, then the dial error box follows.
    EXPECT_TRUE(window.statuses.contains("Ошибка загрузки сервиса удаленного доступа"));
    EXPECT_EQ(window.errors, QStringList({"Ошибка при попытке установить соединение"}));
    // Only the refused attempt was made.
    EXPECT_EQ(ftp.connectionCount(), 1);
    // The hang-up button ends off.
    EXPECT_FALSE(window.hangUpEnabled);
}

TEST_F(FtpDownloadTest, AFolderTheServerRefusesIsReported) {
    // A server without the rates folder, so changing into it fails.
    LocalFtpServer bare(QStringLiteral("ratesuser"), QStringLiteral("123456"));
    context.server.ftpHost = bare.hostAndPort();
    // The message names the web host, not the FTP host.
    context.server.webHost = QStringLiteral("rates.example");
    window.date = wednesday;
    RateDownload(context, window).bFromIntClick();
    EXPECT_EQ(window.errors,
              QStringList({"Не удается получить доступ к курсам валют на сервере rates.example!"}));
    // No file is asked for after the folder is refused.
    EXPECT_TRUE(bare.commandsNamed("SIZE").isEmpty());
}

TEST_F(FtpDownloadTest, AnImportFailureIsReported) {
    // A file that is no rate table.
    ftp.setFile(QStringLiteral("/home/www/files/curs/vl040114.dbf"), "no table at all");
    window.date = wednesday;
    RateDownload(context, window).bFromIntClick();
    ASSERT_EQ(window.errors.size(), 1);
    // The import error carries the library's message after a fixed opening.
    EXPECT_TRUE(window.errors[0].startsWith(
        QStringLiteral("Не удается загрузить полученные данные в систему.\nСообщение об ошибке: ")));
    // The status bar ends on the error.
    EXPECT_EQ(window.statuses.last(), "Ошибка загрузки курсов валют");
    EXPECT_TRUE(window.informations.isEmpty());
}

TEST_F(FtpDownloadTest, AnEmptyDateBoxMeansTodayAndGetsIt) {
    // The test's own today, so the file name matches the one the download builds.
    const QDate today = QDate::currentDate();
    putFtp(today, {usd(today, "90.5")});
    // An invalid date stands for an empty box.
    window.date = QDate();
    RateDownload(context, window).bFromIntClick();
    EXPECT_EQ(rateOf("840", today), "90.5000/1");
    // The box is filled with today.
    EXPECT_EQ(window.date, today);
}

TEST_F(FtpDownloadTest, WithoutTlsTheLoginIsNotSentToAPlainServer) {
    putFtp(wednesday, {usd(wednesday, "29.3")});
    // The default: FTP over TLS, which the plain local server does not offer.
    context.server.ftpTls = RateServer::fromSettings(*settings).ftpTls;
    EXPECT_TRUE(context.server.ftpTls);
    // The plain local server cannot start TLS, so the connection counts as failed.
    window.date = wednesday;
    RateDownload(context, window).bFromIntClick();
    // The failure raises the no-connection question; with no answer queued it is No.
    ASSERT_EQ(window.questions.size(), 1);
    EXPECT_TRUE(window.questions[0].startsWith(QStringLiteral("Внимание! Нет связи с сервером! ")));
    // The password is never sent in clear text.
    EXPECT_TRUE(ftp.commandsNamed(QStringLiteral("PASS")).isEmpty());
    // Nothing is stored.
    EXPECT_EQ(rateCount(), 0);
}

} // namespace orv::rates::test
