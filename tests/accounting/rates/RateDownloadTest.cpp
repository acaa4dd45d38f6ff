// Downloading the daily rate file from local HTTP and FTP servers: earlier dates, weekday
// rules, the question of a server that cannot be reached, dialing, failures.

#include "LocalFtpServer.h"
#include "LocalHttpServer.h"
#include "RatesFixture.h"
#include "accounting/rates/RateDownload.h"
#include "platform/net/Dialer.h"
#include "platform/net/NetError.h"

#include <QDir>
#include <QFile>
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
    QStringList statuses, informations, errors, questions, recordMessages;
    std::deque<ConnectAnswer> answers;
    QDate date;
    int reopened = 0;
    bool hangUpEnabled = false;
    QList<bool> hangUpChanges;
    int busyDepth = 0;

    void setStatus(const QString& text) override { statuses << text; }
    void information(const QString& text) override { informations << text; }
    void error(const QString& text) override { errors << text; }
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
    void setBusy(bool on) override { busyDepth += on ? 1 : -1; }
    QDate boxDate() const override { return date; }
    void setBoxDate(const QDate& d) override { date = d; }
    void reopenRates() override { ++reopened; }
    void recordMessage(const QString& text) override { recordMessages << text; }
};

class FakeDialer : public orv::net::Dialer {
public:
    bool result = true;
    bool existing = false;
    int dials = 0, cancels = 0;
    orv::net::DialerSettings settings;
    orv::net::DialerEvents events;
    std::function<void()> onDial;
    void setup(const orv::net::DialerSettings& s, const orv::net::DialerEvents& e) override {
        settings = s;
        events = e;
    }
    bool Dial() override {
        ++dials;
        if (onDial) onDial();
        if (result && events.onConnect) events.onConnect();
        return result;
    }
    void Cancel() override { ++cancels; }
    bool foundExistingConnection() const override { return existing; }
};

class RateDownloadTest : public RatesDb {
protected:
    void SetUp() override {
        RatesDb::SetUp();
        ASSERT_TRUE(temp.isValid());
        context.db = &att();
        context.settings = settings.get();
        context.dialer = &dialer;
        context.tempFolder = temp.path();
        context.server.webHost = http.hostAndPort();
        context.server.ftpHost = ftp.hostAndPort();
        context.server.ftpUser = QStringLiteral("ratesuser");
        context.server.ftpPassword = QStringLiteral("123456");
        context.secret = [this](const orv::SettingDef& s) -> std::optional<QString> {
            secretsAsked << QString::fromUtf8(s.name);
            return QStringLiteral("pw-") + QString::fromUtf8(s.name);
        };
    }
    void putHttp(const QDate& d, const std::vector<RateRecord>& records) {
        http.setFile("/files/curs/" + GetCursFileNameBytes(d), rateFileBytes(records));
    }
    void putFtp(const QDate& d, const std::vector<RateRecord>& records) {
        ftp.setFile(QStringLiteral("/home/www/files/curs/") + QString::fromLatin1(GetCursFileNameBytes(d)), rateFileBytes(records));
    }
    static QByteArray GetCursFileNameBytes(const QDate& d) {
        return "vl" + d.toString(QStringLiteral("yyMMdd")).toLatin1() + ".dbf";
    }
    QStringList tempFiles() const { return QDir(temp.path()).entryList(QDir::Files); }

    LocalHttpServer http;
    LocalFtpServer ftp{QStringLiteral("ratesuser"), QStringLiteral("123456")};
    QTemporaryDir temp;
    FakeDialer dialer;
    RecordingWindow window;
    DownloadContext context;
    QStringList secretsAsked;
};

} // namespace

// ---- HTTP ----

TEST_F(RateDownloadTest, HttpFindsTheFileOfTwoDaysBefore) {
    putHttp(wednesday.addDays(-2), {usd(wednesday.addDays(-2), "29.41")});
    window.date = wednesday;
    RateDownload download(context, window);
    download.bFromIntClick_New();
    EXPECT_EQ(window.informations, QStringList({"Курсы загружены"}));
    EXPECT_EQ(rateOf("840", monday), "29.4100/1");
    EXPECT_EQ(window.date, monday);
    EXPECT_EQ(window.reopened, 1);
    EXPECT_EQ(http.requestedPaths(), QList<QByteArray>({"/files/curs/vl040114.dbf", "/files/curs/vl040113.dbf",
                                                        "/files/curs/vl040112.dbf"}));
    EXPECT_EQ(http.requests()[0].headers.value("user-agent"), "Mozilla/3.0 (compatible)");
    EXPECT_EQ(http.requests()[0].headers.value("accept"), "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    EXPECT_EQ(window.statuses,
              QStringList({QStringLiteral("Соединение с сервером ") + http.hostAndPort(), "Курсы на заданную дату не найдены",
                           "Попытка загрузки за предыдущую дату", "Курсы за указанную дату не найдены",
                           "Попытка загрузки за предыдущую дату", "Соединение завершено", ""}));
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
}

TEST_F(RateDownloadTest, HttpGivesUpAfterSixNotFound) {
    window.date = wednesday;
    RateDownload download(context, window);
    download.bFromIntClick_New();
    EXPECT_EQ(http.requests().size(), 6);
    EXPECT_EQ(http.requests().last().target, "/files/curs/vl040109.dbf");
    EXPECT_EQ(window.informations, QStringList({"Курсы не загружены\n404 Not Found"}));
    EXPECT_EQ(rateCount(), 0);
    EXPECT_EQ(window.date, wednesday);
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(RateDownloadTest, HttpOtherErrorsEndTheSearch) {
    http.setAnswer("/files/curs/vl040114.dbf", {503, "Service Unavailable", "busy"});
    http.setAnswer("/files/curs/vl040112.dbf", {403, "Forbidden", "no"});
    putHttp(saturday, {usd(saturday, "29.0")});
    const struct {
        QDate date;
        int requests;
        const char* text;
    } cases[] = {{wednesday, 1, "503 Service Unavailable"}, {tuesday, 2, "403 Forbidden"}};
    for (const auto& c : cases) {
        window = RecordingWindow();
        window.date = c.date;
        const qsizetype before = http.requests().size();
        RateDownload download(context, window);
        QString text;
        EXPECT_FALSE(download.DownloadViaHTTP_FTP(text));
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        EXPECT_EQ(http.requests().size() - before, c.requests);
        EXPECT_TRUE(window.statuses.contains(QString::fromLatin1(c.text)));
    }
    EXPECT_EQ(rateCount(), 0);
}

TEST_F(RateDownloadTest, HttpWithoutServerReachesTheErrorHandler) {
    context.server.webHost = QStringLiteral("127.0.0.1:1");
    window.date = wednesday;
    RateDownload download(context, window);
    EXPECT_THROW(download.bFromIntClick_New(), orv::net::NetError);
    EXPECT_TRUE(window.informations.isEmpty());
}

TEST_F(RateDownloadTest, HttpThroughTheProxyOfTheSettings) {
    LocalHttpServer proxy;
    proxy.setFile("/files/curs/vl040114.dbf", rateFileBytes({usd(wednesday, "29.5")}));
    settings->writeBool(QStringLiteral("Internet"), QStringLiteral("UseProxy"), true);
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("ProxyAddress"), QStringLiteral("127.0.0.1"));
    settings->writeInteger(QStringLiteral("Internet"), QStringLiteral("ProxyPort"), proxy.port());
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("ProxyUser"), QStringLiteral("clerk"));
    context.server.webHost = QStringLiteral("rates.example");
    window.date = wednesday;
    RateDownload download(context, window);
    QString text;
    EXPECT_TRUE(download.DownloadViaHTTP_FTP(text));
    EXPECT_EQ(rateOf("840", wednesday), "29.5000/1");
    ASSERT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(proxy.requests()[0].target, "http://rates.example/files/curs/vl040114.dbf");
    EXPECT_EQ(proxy.requests()[0].headers.value("proxy-authorization"), "Basic " + QByteArray("clerk:pw-ProxyPassword").toBase64());
    EXPECT_EQ(secretsAsked, QStringList({"ProxyPassword"}));
}

TEST_F(RateDownloadTest, HttpImportFailureIsNoSuccess) {
    http.setFile("/files/curs/vl040114.dbf", "this is no table");
    window.date = wednesday;
    RateDownload download(context, window);
    QString text;
    EXPECT_FALSE(download.DownloadViaHTTP_FTP(text));
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(window.reopened, 0);
    EXPECT_EQ(window.date, wednesday);
}

// ---- FTP ----

class FtpDownloadTest : public RateDownloadTest {
protected:
    void SetUp() override {
        RateDownloadTest::SetUp();
        settings->writeBool(QStringLiteral("Internet"), QStringLiteral("UseFTP"), true);
        ftp.addFolder(QStringLiteral("/home/www/files/curs"));
    }
};

TEST_F(FtpDownloadTest, TheFileOfTheDateIsImported) {
    putFtp(wednesday, {usd(wednesday, "29.3"), eur(wednesday, "36.9")});
    window.date = wednesday;
    RateDownload download(context, window);
    download.bFromIntClick_New();
    EXPECT_EQ(window.informations, QStringList({"Курсы валют загружены."}));
    EXPECT_EQ(rateOf("840", wednesday), "29.3000/1");
    EXPECT_EQ(rateOf("978", wednesday), "36.9000/1");
    EXPECT_EQ(window.reopened, 1);
    EXPECT_EQ(window.busyDepth, 0);
    EXPECT_EQ(window.statuses.first(), "Подключение к серверу");
    EXPECT_TRUE(window.statuses.contains("Загрузка курсов валют на указанную дату, файл: vl040114.dbf"));
    EXPECT_EQ(window.statuses.last(), "");
    EXPECT_TRUE(ftp.commandsNamed("CWD").contains("CWD /home/www/files/curs"));
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_EQ(dialer.dials, 0);
    EXPECT_EQ(ftp.commandsNamed("QUIT").size(), 1);
}

TEST_F(FtpDownloadTest, OnAMondayTheSaturdayFileIsImported) {
    putFtp(saturday, {usd(saturday, "29.2")});
    window.date = monday;
    RateDownload download(context, window);
    download.bFromIntClick();
    // Each fetch asks the file's size first (a missing file ends there).
    EXPECT_EQ(ftp.commandsNamed("SIZE"), QStringList({"SIZE vl040112.dbf", "SIZE vl040111.dbf", "SIZE vl040110.dbf"}));
    EXPECT_EQ(ftp.commandsNamed("RETR"), QStringList({"RETR vl040110.dbf"}));
    EXPECT_EQ(rateOf("840", saturday), "29.2000/1");
    EXPECT_EQ(window.informations, QStringList({"Курсы валют загружены."}));
    // The status names the file tried last before each further attempt.
    EXPECT_TRUE(window.statuses.contains("Попытка загрузки курсов за предыдущий день, файл: vl040112.dbf"));
    EXPECT_TRUE(window.statuses.contains("Попытка загрузки курсов за предыдущий день, файл: vl040111.dbf"));
    EXPECT_EQ(window.date, monday);
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(FtpDownloadTest, OnAWednesdayTheTuesdayFileIsOnlyReported) {
    putFtp(tuesday, {usd(tuesday, "29.25")});
    window.date = wednesday;
    RateDownload download(context, window);
    download.bFromIntClick();
    EXPECT_EQ(window.errors, QStringList({"Файл курсов валют на 14.01.2004 не обнаружен.\nЗагружены курсы валют на 13.01.2004."}));
    EXPECT_EQ(window.statuses.last(), "Курсы на указанную дату не найдены...");
    EXPECT_EQ(rateCount(), 0);
    EXPECT_TRUE(window.informations.isEmpty());
    // The file stays in the temporary folder.
    EXPECT_EQ(tempFiles(), QStringList({"vl040113.dbf"}));
}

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
    ftp.refuseConnections(1);
    window.answers = {DownloadWindow::ConnectAnswer::Retry};
    window.date = wednesday;
    RateDownload download(context, window);
    download.bFromIntClick();
    ASSERT_EQ(window.questions.size(), 1);
    EXPECT_TRUE(window.questions[0].startsWith(QStringLiteral("Внимание! Нет связи с сервером! ")));
    EXPECT_TRUE(window.questions[0].endsWith(QStringLiteral(
        "\nЗапустить программу подключения к Internet?\nДа - запуск программы удаленного доступа\n"
        "Повторить - повторить попытку соединения\nНет - выход без загрузки курсов")));
    EXPECT_TRUE(window.statuses.contains("Попытка повторного подключения к серверу"));
    EXPECT_EQ(dialer.dials, 0);
    EXPECT_EQ(rateOf("840", wednesday), "29.3000/1");
}

TEST_F(FtpDownloadTest, NoEndsTheCommandAndAFailedRetryIsShown) {
    window.date = wednesday;
    ftp.refuseConnections(1);
    window.answers = {DownloadWindow::ConnectAnswer::No};
    RateDownload(context, window).bFromIntClick();
    EXPECT_EQ(window.questions.size(), 1);
    EXPECT_EQ(ftp.connectionCount(), 1);
    EXPECT_TRUE(window.errors.isEmpty());

    window = RecordingWindow();
    window.date = wednesday;
    ftp.refuseConnections(2);
    window.answers = {DownloadWindow::ConnectAnswer::Retry};
    RateDownload(context, window).bFromIntClick();
    EXPECT_EQ(ftp.connectionCount(), 3);
    EXPECT_EQ(window.errors.size(), 1);
    EXPECT_TRUE(ftp.commandsNamed("SIZE").isEmpty());
}

TEST_F(FtpDownloadTest, YesWithoutAConnectionEntryEndsTheCommand) {
    ftp.refuseConnections(1);
    window.answers = {DownloadWindow::ConnectAnswer::Yes};
    window.date = wednesday;
    RateDownload download(context, window);
    download.bFromIntClick();
    EXPECT_EQ(window.statuses.last(), "Не задано имя соединения удаленного доступа");
    EXPECT_EQ(dialer.dials, 0);
    EXPECT_EQ(ftp.connectionCount(), 1);
    // The hang-up button is on from the start of the dial until the command ends.
    EXPECT_EQ(window.hangUpChanges, QList<bool>({true, false}));
}

TEST_F(FtpDownloadTest, YesDialsThenConnectsAndHangsUpItsConnection) {
    putFtp(wednesday, {usd(wednesday, "29.3")});
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("RASEntry"), QStringLiteral("Провайдер"));
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("RASLogin"), QStringLiteral("user1"));
    settings->writeInteger(QStringLiteral("Internet"), QStringLiteral("RASRedial"), 3);
    ftp.refuseConnections(1);
    window.answers = {DownloadWindow::ConnectAnswer::Yes};
    window.date = wednesday;
    bool enabledWhileDialing = false;
    dialer.onDial = [&] { enabledWhileDialing = window.hangUpEnabled; };
    RateDownload download(context, window);
    download.bFromIntClick();
    EXPECT_EQ(dialer.dials, 1);
    EXPECT_TRUE(enabledWhileDialing);
    EXPECT_FALSE(window.hangUpEnabled);
    EXPECT_EQ(dialer.settings.entry, "Провайдер");
    EXPECT_EQ(dialer.settings.login, "user1");
    EXPECT_EQ(dialer.settings.password, "pw-RASPassword");
    EXPECT_EQ(dialer.settings.redialCount, 3);
    EXPECT_EQ(dialer.settings.timeoutSeconds, 100);
    EXPECT_EQ(dialer.settings.redialIntervalSeconds, 15);
    EXPECT_TRUE(window.statuses.contains("Соединение установлено"));
    EXPECT_EQ(rateOf("840", wednesday), "29.3000/1");
    EXPECT_EQ(dialer.cancels, 1);

    // A connection the dialer only found open is left alone; a failed dial ends the command.
    dialer = FakeDialer();
    dialer.existing = true;
    ftp.refuseConnections(1);
    window = RecordingWindow();
    window.answers = {DownloadWindow::ConnectAnswer::Yes};
    window.date = wednesday;
    RateDownload(context, window).bFromIntClick();
    EXPECT_EQ(dialer.cancels, 0);

    dialer = FakeDialer();
    dialer.result = false;
    ftp.refuseConnections(1);
    window = RecordingWindow();
    window.answers = {DownloadWindow::ConnectAnswer::Yes};
    window.date = wednesday;
    const int before = ftp.connectionCount();
    RateDownload(context, window).bFromIntClick();
    EXPECT_EQ(window.errors, QStringList({"Ошибка при попытке установить соединение"}));
    EXPECT_EQ(ftp.connectionCount() - before, 1);
}

TEST_F(FtpDownloadTest, WithoutADialerTheDialFails) {
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("RASEntry"), QStringLiteral("Провайдер"));
    context.dialer = nullptr;
    ftp.refuseConnections(1);
    window.answers = {DownloadWindow::ConnectAnswer::Yes};
    window.date = wednesday;
    RateDownload(context, window).bFromIntClick();
    EXPECT_TRUE(window.statuses.contains("Ошибка загрузки сервиса удаленного доступа"));
    EXPECT_EQ(window.errors, QStringList({"Ошибка при попытке установить соединение"}));
    EXPECT_EQ(ftp.connectionCount(), 1);
    EXPECT_FALSE(window.hangUpEnabled);
}

TEST_F(FtpDownloadTest, AFolderTheServerRefusesIsReported) {
    LocalFtpServer bare(QStringLiteral("ratesuser"), QStringLiteral("123456"));
    context.server.ftpHost = bare.hostAndPort();
    context.server.webHost = QStringLiteral("rates.example");
    window.date = wednesday;
    RateDownload(context, window).bFromIntClick();
    EXPECT_EQ(window.errors, QStringList({"Не удается получить доступ к курсам валют на сервере rates.example!"}));
    EXPECT_TRUE(bare.commandsNamed("SIZE").isEmpty());
}

TEST_F(FtpDownloadTest, AnImportFailureIsReported) {
    ftp.setFile(QStringLiteral("/home/www/files/curs/vl040114.dbf"), "no table at all");
    window.date = wednesday;
    RateDownload(context, window).bFromIntClick();
    ASSERT_EQ(window.errors.size(), 1);
    EXPECT_TRUE(window.errors[0].startsWith(QStringLiteral("Не удается загрузить полученные данные в систему.\nСообщение об ошибке: ")));
    EXPECT_EQ(window.statuses.last(), "Ошибка загрузки курсов валют");
    EXPECT_TRUE(window.informations.isEmpty());
}

TEST_F(FtpDownloadTest, AnEmptyDateBoxMeansTodayAndGetsIt) {
    const QDate today = QDate::currentDate();
    putFtp(today, {usd(today, "90.5")});
    window.date = QDate();
    RateDownload(context, window).bFromIntClick();
    EXPECT_EQ(rateOf("840", today), "90.5000/1");
    EXPECT_EQ(window.date, today);
}

} // namespace orv::rates::test
