// The dialer and the entry list against a fake nmcli: the real client code starts a script that
// answers as NetworkManager would and records what it was asked.

#include "platform/dialup/TmvDialer.h"
#include "platform/dialup/FakeNmcli.h"
#include "platform/dialup/NmcliService.h"
#include "platform/dialup/RasStatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using orv::dialup::GetRASEntries;
using orv::dialup::NmcliService;
using orv::dialup::TmvDialer;
using orv::dialup::test::FakeClock;
using orv::dialup::test::FakeNmcli;

namespace {

// Each test gets a fake with a gsm profile and an ethernet profile, a service that starts the fake
// script, and a dialer set to the gsm entry with timeout 30, 3 attempts and 5-second pauses.
class DialerTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order (nm, clock, service, dialer), so the fake's
    // program path and the clock exist before the service and dialer that use them.
    DialerTest() : service(nm.program()), dialer(&service, &clock) {
        // The clock pumps real events only while the dialer reports a dial in progress.
        clock.busy = [this] { return dialer.dialing(); };
        nm.addProfile(QStringLiteral("Провайдер"), QStringLiteral("u-isp"), QStringLiteral("gsm"));
        nm.addProfile(QStringLiteral("Проводное"), QStringLiteral("u-eth"), QStringLiteral("802-3-ethernet"));
        orv::net::DialerSettings s;
        s.entry = QStringLiteral("Провайдер");
        s.login = QStringLiteral("broker");
        // The colon inside the password checks that it reaches the secrets line unescaped
        // ("gsm.password:s3cr:et").
        s.password = QStringLiteral("s3cr:et");
        s.timeoutSeconds = 30;
        s.redialCount = 3;
        s.redialIntervalSeconds = 5;
        orv::net::DialerEvents e;
        e.onError = [this](const QString& t) { errors << t; };
        e.onStatus = [this](const QString& t) {
            statuses << t;
            // A test can set this hook to act in the middle of a dial, for example to cancel at a
            // given countdown step.
            if (onStatus) onStatus(t);
        };
        e.onConnect = [this] { ++connects; };
        e.onDisconnect = [this] { ++disconnects; };
        dialer.setup(s, e);
    }

    // Only activation calls start with "-w ".
    QStringList ups() const { return nm.callsStartingWith(QStringLiteral("-w ")); }
    QStringList downs() const { return nm.callsStartingWith(QStringLiteral("connection down")); }
    QStringList countdown() const {
        QStringList out;
        for (const QString& s : statuses)
            if (s.startsWith(QStringLiteral("Повторный звонок через "))) out << s;
        return out;
    }

    FakeNmcli nm;
    FakeClock clock;
    NmcliService service;
    TmvDialer dialer;
    QStringList errors;
    QStringList statuses;
    int connects = 0;
    int disconnects = 0;
    std::function<void(const QString&)> onStatus;
};

} // namespace

// Defaults are 5 attempts, a 15-second interval and a 300-second timeout. Values below a floor are
// raised to it: interval 2 becomes 5, timeout 10 becomes 30, count 0 becomes 1. Each setter leaves
// the other settings untouched, and values just above a floor are kept.
TEST(DialerPropertiesTest, NumbersKeepTheirOwnLowerBounds) {
    FakeNmcli nm;
    NmcliService service(nm.program());
    TmvDialer dialer(&service);
    EXPECT_EQ(dialer.RedialCount(), 5);
    EXPECT_EQ(dialer.RedialInterval(), 15);
    EXPECT_EQ(dialer.Timeout(), 300);
    dialer.setRedialInterval(2);
    EXPECT_EQ(dialer.RedialInterval(), 5);
    EXPECT_EQ(dialer.RedialCount(), 5);
    dialer.setTimeout(10);
    EXPECT_EQ(dialer.Timeout(), 30);
    dialer.setRedialCount(0);
    EXPECT_EQ(dialer.RedialCount(), 1);
    dialer.setRedialCount(15);
    dialer.setTimeout(31);
    dialer.setRedialInterval(6);
    EXPECT_EQ(dialer.RedialCount(), 15);
    EXPECT_EQ(dialer.Timeout(), 31);
    EXPECT_EQ(dialer.RedialInterval(), 6);
}

// A second dialer throws std::logic_error while the first exists; once the first is destroyed, a
// new dialer can be made.
TEST(DialerPropertiesTest, OnlyOneDialerAtATime) {
    FakeNmcli nm;
    NmcliService service(nm.program());
    {
        TmvDialer first(&service);
        try {
            TmvDialer second(&service);
            FAIL() << "a second dialer was made";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "Only one dialer can be used.");
        }
    }
    EXPECT_NO_THROW(TmvDialer again(&service));
}

// Known codes map to fixed texts, 22 and 23 map to empty text, and unknown codes such as 24 or
// 5000 get a generic text carrying the number.
TEST(RasStatusTest, StateTexts) {
    const struct {
        int state;
        const char* text;
    } cases[] = {
        {0, "Инициализация..."},
        {2, "Набор номера..."},
        {7, "Имя или пароль неверны"},
        {14, "Имя и пароль проверены"},
        {22, ""},
        {23, ""},
        {4099, "Пароль устарел"},
        {8192, "Соединение установлено"},
        {8193, "Соединение разорвано"},
        {24, "Статус соединения # 24"},
        {5000, "Статус соединения # 5000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orv::dialup::rasStateText(c.state), QString::fromUtf8(c.text)) << c.state;
}

// splitTerseLine undoes terse(): "\:" becomes ":", "\\" becomes "\", and two colons in a row give
// an empty field.
TEST(NmcliTerseTest, EscapedFieldsSplit) {
    EXPECT_EQ(orv::dialup::splitTerseLine(QStringLiteral("a\\:b:u-1:gsm")),
              QStringList({QStringLiteral("a:b"), QStringLiteral("u-1"), QStringLiteral("gsm")}));
    EXPECT_EQ(orv::dialup::splitTerseLine(QStringLiteral("c\\\\d::vpn")),
              QStringList({QStringLiteral("c\\d"), QString(), QStringLiteral("vpn")}));
}

// The list is replaced, not appended to: the old entry goes away, and the gsm, vpn and pppoe
// profiles stay in listing order while ethernet and wireless are dropped. A name containing a
// colon survives the escaping. When the listing fails (exit 8), the list is emptied.
TEST(RasEntriesTest, ListsTheDialUpProfilesOnly) {
    FakeNmcli nm;
    nm.addProfile(QStringLiteral("Мегафон: модем"), QStringLiteral("u1"), QStringLiteral("gsm"));
    nm.addProfile(QStringLiteral("Office LAN"), QStringLiteral("u2"), QStringLiteral("802-3-ethernet"));
    nm.addProfile(QStringLiteral("Дом Wi-Fi"), QStringLiteral("u3"), QStringLiteral("802-11-wireless"));
    nm.addProfile(QStringLiteral("VPN офиса"), QStringLiteral("u4"), QStringLiteral("vpn"));
    nm.addProfile(QStringLiteral("ADSL"), QStringLiteral("u5"), QStringLiteral("pppoe"));
    NmcliService service(nm.program());
    QStringList list{QStringLiteral("старое")};
    GetRASEntries(list, service);
    EXPECT_EQ(list, QStringList({QStringLiteral("Мегафон: модем"), QStringLiteral("VPN офиса"),
                                 QStringLiteral("ADSL")}));

    nm.setListingFails(true);
    GetRASEntries(list, service);
    EXPECT_TRUE(list.isEmpty());
}

// An absent program or a stopped NetworkManager leaves the caller's list unchanged. The same
// service object checks again on the next call, so starting NetworkManager later is enough.
TEST(RasEntriesTest, WithoutTheServiceTheListIsLeftAlone) {
    FakeNmcli nm;
    nm.addProfile(QStringLiteral("ISP"), QStringLiteral("u1"), QStringLiteral("gsm"));
    const QStringList before{QStringLiteral("как было")};

    NmcliService missing(nm.missingProgram());
    QStringList list = before;
    GetRASEntries(list, missing);
    EXPECT_EQ(list, before);

    // NetworkManager not running; started later, the next need finds it.
    nm.setRunning(false);
    NmcliService service(nm.program());
    GetRASEntries(list, service);
    EXPECT_EQ(list, before);
    nm.setRunning(true);
    GetRASEntries(list, service);
    EXPECT_EQ(list, QStringList({QStringLiteral("ISP")}));
}

// The client is the system's: an "nmcli" in a folder of PATH (".", a folder another account
// writes into) is never started.
TEST(RasEntriesTest, TheClientIsNotLookedForOnThePath) {
    FakeNmcli nm;
    nm.addProfile(QStringLiteral("ISP"), QStringLiteral("u1"), QStringLiteral("gsm"));
    const QByteArray path = qgetenv("PATH");
    // The fake's folder goes first on PATH. PATH is restored before the checks so later tests see
    // the original.
    qputenv("PATH", QFile::encodeName(QFileInfo(nm.program()).path()) + ":" + path);
    NmcliService service;
    service.load();
    qputenv("PATH", path);
    // No call was logged, so the fake was never run by the default lookup.
    EXPECT_TRUE(nm.calls().isEmpty());
    EXPECT_NE(service.program(), nm.program());
}

TEST(DialerNoServiceTest, DialFailsWithTheLoadingError) {
    FakeNmcli nm;
    NmcliService service(nm.missingProgram());
    TmvDialer dialer(&service);
    QStringList errors;
    orv::net::DialerSettings s;
    s.entry = QStringLiteral("ISP");
    orv::net::DialerEvents e;
    e.onError = [&](const QString& t) { errors << t; };
    dialer.setup(s, e);
    // With no program to run, Dial fails at once, and the loading error goes both to onError and
    // to ErrorText.
    EXPECT_FALSE(dialer.Dial());
    EXPECT_EQ(errors, QStringList({QStringLiteral("Ошибка загрузки сервиса удаленного доступа")}));
    EXPECT_EQ(dialer.ErrorText(), QStringLiteral("Ошибка загрузки сервиса удаленного доступа"));
}

// A single activation passes -w 30 from timeoutSeconds, feeds the password through the script's
// standard input as a "gsm.password:" line, and sets the login with "connection modify" into
// gsm.username. Cancel then hangs up the connection this dial brought up, and reports one
// disconnect.
TEST_F(DialerTest, DialsWithTheAccountAndKeepsThePasswordOffTheCommandLine) {
    ASSERT_TRUE(dialer.Dial());
    EXPECT_EQ(connects, 1);
    EXPECT_FALSE(dialer.foundExistingConnection());
    const QStringList up = ups();
    ASSERT_EQ(up.size(), 1);
    // The password comes through nmcli's standard input: no file on disk holds it.
    EXPECT_EQ(up[0], QStringLiteral("-w 30 connection up uuid u-isp passwd-file /dev/stdin"));
    EXPECT_EQ(nm.secretsSeen(), QStringLiteral("gsm.password:s3cr:et\n"));
    EXPECT_FALSE(nm.calls().join('\n').contains(QStringLiteral("s3cr"))) << "password on a command line";
    EXPECT_EQ(nm.property(QStringLiteral("gsm.username")), QStringLiteral("broker"));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Завершение всех соедиенений")));
    EXPECT_EQ(statuses.last(), QStringLiteral("Соединение установлено"));
    EXPECT_EQ(nm.activeLines(), QStringList({QStringLiteral("Провайдер:u-isp:gsm:activated")}));

    // The connection stays up until Cancel hangs it up.
    dialer.Cancel();
    EXPECT_EQ(downs(), QStringList({QStringLiteral("connection down uuid u-isp")}));
    EXPECT_TRUE(nm.activeLines().isEmpty());
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(dialer.StatusText(), QStringLiteral("Завершение соедиенения"));
    EXPECT_EQ(dialer.ErrorText(), QStringLiteral("Дозвон прекращен пользователем"));
}

// The repeated timeout outcome makes every one of the 3 attempts fail. Each pause between attempts
// counts down from the interval (5) to 0, giving six statuses, and there are two pauses for three
// attempts, none after the last. ErrorText carries nmcli's error line from the last attempt.
TEST_F(DialerTest, AnEntryThatNeverAnswersIsTriedRedialCountTimesWithCountedPauses) {
    nm.setUpOutcomes({QStringLiteral("timeout")});
    EXPECT_FALSE(dialer.Dial());
    const QStringList up = ups();
    ASSERT_EQ(up.size(), 3);
    for (const QString& u : up)
        EXPECT_TRUE(u.startsWith(QStringLiteral("-w 30 connection up uuid u-isp")));
    const QStringList pause{
        QStringLiteral("Повторный звонок через 5 с."), QStringLiteral("Повторный звонок через 4 с."),
        QStringLiteral("Повторный звонок через 3 с."), QStringLiteral("Повторный звонок через 2 с."),
        QStringLiteral("Повторный звонок через 1 с."), QStringLiteral("Повторный звонок через 0 с.")};
    EXPECT_EQ(countdown(), pause + pause);
    EXPECT_EQ(dialer.ErrorText(), QStringLiteral("Error: Timeout expired (30 seconds)"));
    EXPECT_EQ(connects, 0);
    EXPECT_EQ(dialer.currentAttempt(), 3);
}

// The failed first attempt is reported through onError and a status, and the second attempt, which
// connects, makes Dial succeed on attempt 2.
TEST_F(DialerTest, AFailedAttemptIsFollowedByTheNext) {
    nm.setUpOutcomes({QStringLiteral("fail"), QStringLiteral("connect")});
    EXPECT_TRUE(dialer.Dial());
    EXPECT_EQ(ups().size(), 2);
    EXPECT_TRUE(errors.contains(QStringLiteral("Error: Connection activation failed: no carrier")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Соединение разорвано")));
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(dialer.currentAttempt(), 2);
}

// The entry is already active, although its name there differs in case, so no activation runs.
// Cancel leaves it up and reports no disconnect.
TEST_F(DialerTest, AConnectedEntryIsReusedAndLeftUpByCancel) {
    nm.addActive(QStringLiteral("ПРОВАЙДЕР"), QStringLiteral("u-isp"), QStringLiteral("gsm"),
                 QStringLiteral("activated"));
    EXPECT_TRUE(dialer.Dial());
    EXPECT_TRUE(dialer.foundExistingConnection());
    EXPECT_EQ(connects, 1);
    EXPECT_TRUE(ups().isEmpty());
    dialer.Cancel();
    EXPECT_TRUE(downs().isEmpty());
    EXPECT_EQ(disconnects, 0);
    EXPECT_EQ(nm.activeLines().size(), 1);
}

// Cancelling from inside the status callback at the 3-second step stops the countdown there, and
// no second activation starts.
TEST_F(DialerTest, CancelDuringThePauseEndsTheDial) {
    nm.setUpOutcomes({QStringLiteral("fail")});
    onStatus = [this](const QString& t) {
        if (t == QStringLiteral("Повторный звонок через 3 с.")) dialer.Cancel();
    };
    EXPECT_FALSE(dialer.Dial());
    EXPECT_EQ(ups().size(), 1);
    EXPECT_EQ(countdown().last(), QStringLiteral("Повторный звонок через 3 с."));
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(dialer.ErrorText(), QStringLiteral("Дозвон прекращен пользователем"));
}

// The active vpn connection is hung up before dialing; the ethernet one is not dial-up and stays
// active.
TEST_F(DialerTest, OtherDialUpConnectionsAreHungUpButNotTheNetwork) {
    nm.addActive(QStringLiteral("VPN"), QStringLiteral("u-vpn"), QStringLiteral("vpn"),
                 QStringLiteral("activated"));
    nm.addActive(QStringLiteral("Проводное"), QStringLiteral("u-eth"), QStringLiteral("802-3-ethernet"),
                 QStringLiteral("activated"));
    EXPECT_TRUE(dialer.Dial());
    EXPECT_EQ(downs(), QStringList({QStringLiteral("connection down uuid u-vpn")}));
    EXPECT_TRUE(nm.activeLines().contains(QStringLiteral("Проводное:u-eth:802-3-ethernet:activated")));
}

// An entry missing from the profiles ends the dial on the first attempt with no activation and no
// pause.
TEST_F(DialerTest, AnUnknownEntryEndsTheAttemptsAtOnce) {
    dialer.setRASEntry(QStringLiteral("Нет такого"));
    EXPECT_FALSE(dialer.Dial());
    EXPECT_TRUE(ups().isEmpty());
    EXPECT_TRUE(errors.contains(QStringLiteral("Соединение удаленного доступа не найдено: Нет такого")));
    EXPECT_EQ(dialer.currentAttempt(), 1);
    EXPECT_TRUE(countdown().isEmpty());
}

// An entry still "activating" is hung up and this Dial returns false. Because that leaves active
// empty, the next Dial activates normally.
TEST_F(DialerTest, AHalfOpenEntryIsHungUpFirstAndTheNextDialDials) {
    nm.addActive(QStringLiteral("Провайдер"), QStringLiteral("u-isp"), QStringLiteral("gsm"),
                 QStringLiteral("activating"));
    EXPECT_FALSE(dialer.Dial());
    EXPECT_EQ(downs(), QStringList({QStringLiteral("connection down uuid u-isp")}));
    EXPECT_TRUE(ups().isEmpty());
    EXPECT_EQ(disconnects, 1);
    EXPECT_TRUE(dialer.Dial());
    EXPECT_EQ(ups().size(), 1);
}

// With no password, no passwd-file arguments are given; with no login, no "connection modify" call
// is made.
TEST_F(DialerTest, WithoutAPasswordNoSecretsFileIsGiven) {
    dialer.setRASPassword(QString());
    dialer.setRASLogin(QString());
    EXPECT_TRUE(dialer.Dial());
    EXPECT_EQ(ups(), QStringList({QStringLiteral("-w 30 connection up uuid u-isp")}));
    EXPECT_TRUE(nm.callsStartingWith(QStringLiteral("connection modify")).isEmpty());
}

// While an activation runs (and should the program crash meanwhile) no file holds the
// password: nmcli reads it from its standard input.
TEST(DialProcessTest, ThePasswordIsOnNoDiskWhileTheActivationRuns) {
    FakeNmcli nm;
    nm.addProfile(QStringLiteral("Провайдер"), QStringLiteral("u-isp"), QStringLiteral("gsm"));
    // The hang outcome keeps the activation running so the state during it can be checked.
    nm.setUpOutcomes({QStringLiteral("hang")});
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // TMPDIR points at a fresh empty folder, so any temporary file written during the dial would
    // appear there.
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    NmcliService service(nm.program());
    QString error;
    std::unique_ptr<orv::dialup::DialProcess> dial = service.startDial(
        {QStringLiteral("Провайдер"), QStringLiteral("u-isp"), QStringLiteral("gsm"), QString()}, QString(),
        QStringLiteral("s3cret"), 30, &error);
    ASSERT_TRUE(dial) << error.toStdString();
    // Until the fake has read the password (it then waits for ever).
    QElapsedTimer started;
    started.start();
    // Events are processed so the started process can run; the wait ends once the script has
    // stored what it read, or after 20 seconds.
    while (nm.secretsSeen().isEmpty() && started.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(nm.secretsSeen(), QStringLiteral("gsm.password:s3cret\n"));
    const QStringList up = nm.callsStartingWith(QStringLiteral("-w "));
    ASSERT_EQ(up.size(), 1);
    // section(' ', 6) returns fields 6 onward: in "-w 30 connection up uuid u-isp passwd-file
    // /dev/stdin" that is "passwd-file /dev/stdin".
    EXPECT_EQ(up[0].section(QLatin1Char(' '), 6), QStringLiteral("passwd-file /dev/stdin"));
    // Hidden files are included, so no temporary file of any kind was left in the folder.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    ASSERT_TRUE(dial->running());
    dial->kill();
    EXPECT_FALSE(dial->running());
    // A TMPDIR that was never set is unset again rather than set to an empty value.
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
}
