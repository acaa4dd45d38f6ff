// The rate window and its dialogs on the offscreen platform, over an embedded database.

#include "LocalHttpServer.h"
#include "RatesFixture.h"
#include "accounting/rates/TfDetails.h"
#include "accounting/rates/TfKurs.h"
#include "accounting/rates/TfKursView.h"
#include "accounting/rates/TfValutes.h"
#include "accounting/rates/TfmValuta.h"
#include "app/AppException.h"
#include "app/AppMessages.h"
#include "app/KeyboardHabits.h"
#include "app/LogProtocol.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"
#include "platform/fb/Attachment.h"
#include "platform/secrets/MemorySecretStore.h"
#include "platform/secrets/SecretVault.h"
#include "support/KeyboardWalk.h"

#include "ui_TfDetails.h"
#include "ui_TfKurs.h"
#include "ui_TfKursView.h"
#include "ui_TfValutes.h"
#include "ui_TfmValuta.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtCharts/QLineSeries>

#include <atomic>
#include <functional>
#include <thread>

using namespace orv::rates;
using orv::Decimal;

namespace orv::rates::test {

namespace {

// Most tests use this date; it matches the vl040115 file names the import and download tests
// expect.
const QDate jan15(2004, 1, 15);

// Records what reaches the application's error handler while it lives.
struct HandledErrors {
    HandledErrors() {
        // The previous handler is kept and restored by the destructor, so an instance only
        // captures errors while it is in scope.
        previous = orv::app::setApplicationExceptionHandler(
            [this](const orv::app::ErrorSender&, std::exception_ptr e) {
                messages << orv::app::rawMessage(e);
            });
    }
    ~HandledErrors() { orv::app::setApplicationExceptionHandler(previous); }
    QStringList messages;
    orv::app::ExceptionHandler previous;
};

QStringList protocolLines(const QString& folder) {
    QFile f(folder + QStringLiteral("/Protocol.txt"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (!l.isEmpty()) lines << QString::fromUtf8(l).section(QLatin1Char(' '), 2); // after date and time
    return lines;
}

// Shows the window as the active one, so that focus moves as for the user.
void showActive(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    // On the offscreen platform, focus and keyboard events only behave as for a user in the active
    // window. An ASSERT failure here returns only from this helper.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

} // namespace

class RatesWindowTest : public RatesDb {
protected:
    void SetUp() override {
        RatesDb::SetUp();
        // This runs after RatesDb::SetUp, because settings is created there.
        context.db = &att();
        context.settings = settings.get();
        context.tempFolder = dir.path();
        // The log goes to the fixture folder so that protocolLines can read Protocol.txt; TearDown
        // clears the folder again.
        orv::app::setLogFolder(dir.path());
    }
    void TearDown() override { orv::app::setLogFolder(QString()); }
    RatesContext context;
};

TEST_F(RatesWindowTest, TheListShowsMarkedCurrenciesAndFlagsOlderRates) {
    exec(QStringLiteral("UPDATE VALUTA SET MARKED = 1 WHERE ID_VAL IN ('840', '978')"));
    // The yen is inserted unmarked and must not appear even though it has a rate on the same date,
    // so only two rows are expected.
    exec(QStringLiteral("INSERT INTO VALUTA (ID_VAL, NAME_VAL, MARKED) VALUES ('392', 'Иена', 0)"));
    addRate("840", jan15, "29.4512");
    // The EUR rate is three days older than the requested date, so its row should get the old-rate
    // colour, while USD's same-day rate should not.
    addRate("978", jan15.addDays(-3), "36.78");
    addRate("392", jan15, "27.1", 100);
    TfmValuta window(context);
    window.ui()->deDate->setNullableDate(jan15);
    window.bShowClick();
    orv::data::TableModel* model = window.model();
    ASSERT_EQ(model->rowCount(), 2);
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"Валюта", "Код", "За", "Курс", "Дата курса"}));
    for (int r = 0; r < 2; ++r) {
        const QString code = model->data(model->index(r, 1)).toString();
        const QColor colour = model->data(model->index(r, 0), Qt::ForegroundRole).value<QColor>();
        if (code == QLatin1String("840")) {
            // The stored 29.4512 is shown with two decimals and a comma.
            EXPECT_EQ(model->data(model->index(r, 3)).toString(), "29,45");
            EXPECT_NE(colour, TfmValuta::oldRateColor());
        } else {
            EXPECT_EQ(code, "978");
            EXPECT_EQ(colour, TfmValuta::oldRateColor());
        }
    }
}

// A rate typed in the manual entry shows in the list as soon as that dialog closes, on its
// currency's row, without "Показать".
TEST_F(RatesWindowTest, ARateEnteredByHandShowsAtOnce) {
    // Marking by CASE also clears the marks on every other currency, so the rows depend only on
    // these two codes.
    exec(QStringLiteral("UPDATE VALUTA SET MARKED = CASE WHEN ID_VAL IN ('840', '978') THEN 1 ELSE 0 END"));
    const QDate today = QDate::currentDate();
    addRate("840", today.addDays(-10), "29.4512");
    TfmValuta window(context);
    showActive(&window);
    window.ui()->deDate->setNullableDate(today);
    window.bShowClick();
    orv::data::TableModel* model = window.model();
    const auto rateShown = [model](const QString& code) {
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->data(model->index(r, 1)).toString().trimmed() == code)
                return model->data(model->index(r, 3)).toString();
        return QStringLiteral("<no row>");
    };
    ASSERT_EQ(rateShown(QStringLiteral("840")), "29,45");

    bool entered = false;
    // The manual-entry click below blocks in the dialog's modal loop; a zero timer fires inside
    // that loop and drives the dialog. An ASSERT failure here leaves only the lambda.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfKurs*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        Ui::TfKurs* ui = dialog->ui();
        ui->edCode->setText(QStringLiteral("840"));
        ui->edKurs->setFocus();
        QTest::keyClicks(ui->edKurs, QStringLiteral("31,25"));
        QTest::mouseClick(ui->bAdd, Qt::LeftButton);
        // After a successful add, the rate box is emptied, so an empty box shows the rate was
        // taken.
        entered = ui->edKurs->text().isEmpty();
        QTest::mouseClick(ui->bClose, Qt::LeftButton);
    });
    QTest::mouseClick(window.ui()->bManual, Qt::LeftButton);
    ASSERT_TRUE(entered);
    EXPECT_EQ(rateOf("840", today), "31.2500/1");
    EXPECT_EQ(rateShown(QStringLiteral("840")), "31,25");
}

TEST_F(RatesWindowTest, FilesFromDiskAreImportedAndSummed) {
    exec(QStringLiteral("UPDATE VALUTA SET MARKED = CASE WHEN ID_VAL = '840' THEN 1 ELSE 0 END"));
    const QString good = dir.filePath(QStringLiteral("vl040115.dbf"));
    const QString bad = dir.filePath(QStringLiteral("vl040116.dbf"));
    writeRateFile(good, {usd(jan15, "29.45")});
    // These bytes are not a dBASE file, so reading them has to fail.
    orv::test::writeBytes(bad, "broken");
    settings->writeString(QStringLiteral("Decl"), QStringLiteral("ValPath"), dir.path());
    TfmValuta window(context);
    window.ui()->deDate->setNullableDate(jan15);
    QString folderOffered;
    QStringList chosen{good};
    QStringList informations;
    QString detailsMessage;
    QStringList details;
    window.prompts().chooseRateFiles = [&](const QString& folder) {
        folderOffered = folder;
        return chosen;
    };
    window.prompts().information = [&](const QString& t) { informations << t; };
    window.prompts().showDetails = [&](const QString& m, const QStringList& d) {
        detailsMessage = m;
        details = d;
    };
    // ButtonClick(2) asks for files through chooseRateFiles with the configured ValPath as the
    // folder, as the expectations below show.
    window.ButtonClick(2);
    EXPECT_EQ(folderOffered, dir.path());
    EXPECT_EQ(informations, QStringList({"Считаны курсы за 1 день"}));
    EXPECT_EQ(window.model()->rowCount(), 1);
    EXPECT_EQ(rateOf("840", jan15), "29.4500/1");

    // The bad file comes first, so the good one must still be read after an error.
    chosen = {bad, good};
    informations.clear();
    window.ButtonClick(2);
    EXPECT_TRUE(informations.isEmpty());
    EXPECT_EQ(detailsMessage,
              QStringLiteral("Считаны курсы за 1 день.\n\rОшибка при чтении курсов за 1 день."));
    ASSERT_EQ(details.size(), 1);
    // The broken file has no readable content, so the date in the detail line can only come from
    // its name, vl040116.
    EXPECT_TRUE(details[0].startsWith(QStringLiteral("Дата: 16.01.04. ")));

    // Cancel in the file dialog does nothing.
    chosen.clear();
    window.ButtonClick(2);
    EXPECT_TRUE(informations.isEmpty());
}

TEST_F(RatesWindowTest, DownloadFromTheWindowMovesTheDateToTheFileFound) {
    exec(QStringLiteral("UPDATE VALUTA SET MARKED = 1 WHERE ID_VAL = '840'"));
    orv::net::test::LocalHttpServer http;
    // Only the 14 January file is served, while the window asks for the 15th.
    http.setFile("/files/curs/vl040114.dbf", rateFileBytes({usd(QDate(2004, 1, 14), "29.33")}));
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("RateWebHost"), http.hostAndPort());
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("RateWebScheme"),
                          QStringLiteral("http"));
    TfmValuta window(context);
    QStringList informations;
    window.prompts().information = [&](const QString& t) { informations << t; };
    window.ui()->deDate->setNullableDate(jan15);
    window.ui()->bFromInt->click();
    EXPECT_EQ(informations, QStringList({"Курсы загружены"}));
    // The date field now shows the day of the file that was found.
    EXPECT_EQ(window.ui()->deDate->nullableDate(), QDate(2004, 1, 14));
    EXPECT_EQ(rateOf("840", QDate(2004, 1, 14)), "29.3300/1");
    EXPECT_EQ(window.statusText(), " ");
    EXPECT_FALSE(window.ui()->bHangUp->isEnabled());
}

// A server that stalls: the progress window's "Отмена" ends the download.
TEST_F(RatesWindowTest, TheProgressWindowCancelsADownload) {
    orv::net::test::LocalHttpServer http;
    // The server answers with a stalled body, so the download never finishes by itself.
    http.setAnswer("/files/curs/vl040115.dbf",
                   {200, "OK", QByteArray(100, 'x'), orv::net::test::HttpAnswer::Send::Stall});
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("RateWebHost"), http.hostAndPort());
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("RateWebScheme"),
                          QStringLiteral("http"));
    TfmValuta window(context);
    QStringList informations;
    window.prompts().information = [&](const QString& t) { informations << t; };
    window.ui()->deDate->setNullableDate(jan15);
    bool pressed = false;
    QTimer user;
    user.setInterval(50);
    // This timer runs inside the download's event loop. It waits until the progress dialog is
    // visible and the server has received the request, so Cancel hits a download that is actually
    // running.
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* progress = window.findChild<QProgressDialog*>();
        auto* cancel = progress ? progress->findChild<QPushButton*>() : nullptr;
        if (!cancel || !progress->isVisible() || http.requests().isEmpty()) return;
        EXPECT_EQ(cancel->text(), QStringLiteral("Отмена"));
        cancel->click();
        pressed = true;
        user.stop();
    });
    user.start();
    window.ui()->bFromInt->click();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(informations, QStringList({"Курсы не загружены\nЗагрузка прервана пользователем"}));
    // The progress dialog stays a child of the window but must be hidden once the download ends.
    ASSERT_NE(window.findChild<QProgressDialog*>(), nullptr);
    EXPECT_FALSE(window.findChild<QProgressDialog*>()->isVisible());
    EXPECT_EQ(rateCount(), 0);
}

// A proxy password the window asked for goes to the secret store; the next download (and the
// next window) finds it there instead of asking again.
TEST_F(RatesWindowTest, AProxyPasswordAskedOnceIsKept) {
    exec(QStringLiteral("UPDATE VALUTA SET MARKED = 1 WHERE ID_VAL = '840'"));
    orv::net::test::LocalHttpServer proxy;
    proxy.setFile("/files/curs/vl040114.dbf", rateFileBytes({usd(QDate(2004, 1, 14), "29.33")}));
    // This host is never contacted; with UseProxy set, requests go to the local server that plays
    // the proxy, so the file is served from there.
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("RateWebHost"),
                          QStringLiteral("rates.example"));
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("RateWebScheme"),
                          QStringLiteral("http"));
    settings->writeBool(QStringLiteral("Internet"), QStringLiteral("UseProxy"), true);
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("ProxyAddress"),
                          QStringLiteral("127.0.0.1"));
    settings->writeInteger(QStringLiteral("Internet"), QStringLiteral("ProxyPort"), proxy.port());
    settings->writeString(QStringLiteral("Internet"), QStringLiteral("ProxyUser"), QStringLiteral("clerk"));
    orv::secrets::MemorySecretStore store;
    // The vault keeps the secret in memory, and the assertion at the end checks that the password
    // never reaches the ini.
    orv::secrets::SecretVault vault(&store, {});
    context.secret = [&vault](const orv::SettingDef& s) { return vault.read(s); };
    context.keepSecret = [&vault](const orv::SettingDef& s, const QString& v) { vault.write(s, v); };
    QStringList asked;
    // Each run builds a new window from the same context, so the second run can only avoid asking
    // if the first run's password went through keepSecret.
    for (int run = 0; run < 2; ++run) {
        TfmValuta window(context);
        QStringList informations;
        window.prompts().information = [&](const QString& t) { informations << t; };
        window.prompts().askPassword = [&](const QString& caption) -> std::optional<QString> {
            asked << caption;
            return QStringLiteral("proxy-pw");
        };
        window.ui()->deDate->setNullableDate(QDate(2004, 1, 14));
        window.ui()->bFromInt->click();
        EXPECT_EQ(informations, QStringList({"Курсы загружены"}));
    }
    EXPECT_EQ(asked, QStringList({"Пароль прокси-сервера"}));
    EXPECT_EQ(store.entries.value(QStringLiteral("Internet\\ProxyPassword")), QStringLiteral("proxy-pw"));
    ASSERT_EQ(proxy.requests().size(), 2);
    for (const auto& r : proxy.requests())
        EXPECT_EQ(r.headers.value("proxy-authorization"), "Basic " + QByteArray("clerk:proxy-pw").toBase64());
    QFile ini(settings->filePath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("proxy-pw"));
}

TEST_F(RatesWindowTest, ManualEntryChecksEachFieldInTurn) {
    // With an empty code, the dialog preselects 840 with one unit and today's date.
    TfKurs dialog(att(), QString());
    showActive(&dialog);
    QStringList shown;
    dialog.showError = [&](const QString& t) { shown << t; };
    Ui::TfKurs* ui = dialog.ui();
    EXPECT_EQ(ui->edCode->text(), "840");
    EXPECT_EQ(ui->cbName->currentData().toString(), "840");
    EXPECT_EQ(ui->edUnits->text(), "1");
    EXPECT_EQ(ui->deDate->nullableDate(), QDate::currentDate());
    EXPECT_EQ(ui->edCode->maxLength(), 3);
    EXPECT_EQ(ui->edKurs->maxLength(), 7);
    EXPECT_EQ(ui->edUnits->maxLength(), 7);

    const char* kWrongRate = "Неверный курс\nКурс — число больше нуля, не более чем с четырьмя знаками после "
                             "запятой (или точки), например 92,5125.";
    // In each case only one field is wrong, with every field checked before it valid, so each
    // message confirms the order of the checks.
    const struct {
        QDate date;
        const char* code;
        const char* kurs;
        const char* units;
        const char* message;
        QWidget* focus;
        const char* typedDate = nullptr; // typed over the date, not taken yet
    } cases[] = {
        {QDate(), "840", "29.5", "1", "Неверный формат даты", ui->deDate},
        // An impossible day typed over a date the box still keeps is no date either.
        {jan15, "840", "29.5", "1", "Неверный формат даты", ui->deDate, "31.02.2004"},
        {jan15, "U$D", "29.5", "1", "Неверный код валюты", ui->edCode},
        // A rate that is no number, none at all, zero or less, or one with more decimals than
        // are stored is refused, saying what a rate looks like.
        {jan15, "840", "29,5.1", "1", kWrongRate, ui->edKurs},
        {jan15, "840", " ", "1", kWrongRate, ui->edKurs},
        {jan15, "840", "0", "1", kWrongRate, ui->edKurs},
        {jan15, "840", "-29,5", "1", kWrongRate, ui->edKurs},
        {jan15, "840", "1,23456", "1", kWrongRate, ui->edKurs},
        {jan15, "840", "29.5", "1,5", "Неверное количество единиц", ui->edUnits},
    };
    for (const auto& c : cases) {
        shown.clear();
        // setNullableDate comes first; typedDate is then keyed over the selected text, so the box
        // shows text that was never accepted as a date.
        ui->deDate->setNullableDate(c.date);
        if (c.typedDate) {
            ui->deDate->setFocus();
            ui->deDate->selectAll();
            QTest::keyClicks(ui->deDate, QString::fromLatin1(c.typedDate));
        }
        ui->edCode->setText(QString::fromUtf8(c.code));
        ui->edKurs->setText(QString::fromUtf8(c.kurs));
        ui->edUnits->setText(QString::fromUtf8(c.units));
        dialog.bAddClick();
        EXPECT_EQ(shown, QStringList({QString::fromUtf8(c.message)})) << c.message;
        // Besides the message, focus has to move to the field that failed.
        EXPECT_EQ(QApplication::focusWidget(), c.focus) << c.message;
    }
    // No refused case may leave a row in KURS.
    EXPECT_EQ(rateCount(), 0);

    // A point and a comma both do.
    const struct {
        const char* code;
        const char* kurs;
        const char* stored;
    } good[] = {{"840", "29,51", "29.5100/1"}, {"978", " 36.7 ", "36.7000/1"}};
    for (const auto& g : good) {
        shown.clear();
        ui->deDate->setNullableDate(jan15);
        ui->edCode->setText(QString::fromLatin1(g.code));
        ui->edKurs->setText(QString::fromLatin1(g.kurs));
        ui->edUnits->setText(QStringLiteral("1"));
        dialog.bAddClick();
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_EQ(rateOf(g.code, jan15), QString::fromLatin1(g.stored));
        EXPECT_TRUE(ui->edKurs->text().isEmpty());
    }
    EXPECT_TRUE(dialog.isVisible());
    // Each successful add writes exactly two protocol lines, in this order.
    EXPECT_EQ(protocolLines(dir.path()),
              QStringList({"Kurs::Занесение курса валюты: 840", "Kurs::После setKurs",
                           "Kurs::Занесение курса валюты: 978", "Kurs::После setKurs"}));
}

TEST_F(RatesWindowTest, ManualEntryNameAndCodeFollowEachOther) {
    TfKurs dialog(att(), QStringLiteral("978"));
    showActive(&dialog);
    Ui::TfKurs* ui = dialog.ui();
    EXPECT_EQ(ui->cbName->currentData().toString(), "978");
    const int usdIndex = ui->cbName->findData(QStringLiteral("840"));
    ASSERT_GE(usdIndex, 0);
    ui->cbName->setCurrentIndex(usdIndex);
    // activated and editingFinished are emitted here by hand, because setCurrentIndex and setText
    // do not send them.
    emit ui->cbName->activated(usdIndex);
    EXPECT_EQ(ui->edCode->text(), "840");
    ui->edCode->setText(QStringLiteral("978"));
    emit ui->edCode->editingFinished();
    EXPECT_EQ(ui->cbName->currentData().toString(), "978");
    // Enter moves to the next field.
    ui->edKurs->setFocus();
    QTest::keyClick(ui->edKurs, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), ui->edUnits);
}

// Enter on the focused "Добавить" adds the rate, as Space does, and the window stays open for
// the next one (it used to press the window's default button instead).
TEST_F(RatesWindowTest, EnterOnTheFocusedAddButtonAddsTheRate) {
    // The keyboard habits are installed on the whole application; the Enter behaviour on the
    // focused button depends on them.
    orv::app::installKeyboardHabits(qApp);
    TfKurs dialog(att(), QStringLiteral("840"));
    showActive(&dialog);
    QStringList shown;
    dialog.showError = [&](const QString& t) { shown << t; };
    Ui::TfKurs* ui = dialog.ui();
    ui->deDate->setNullableDate(jan15);
    ui->edKurs->setFocus();
    QTest::keyClicks(ui->edKurs, QStringLiteral("29,51"));
    ui->bAdd->setFocus();
    QTest::keyClick(ui->bAdd, Qt::Key_Return);
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
    EXPECT_EQ(rateOf("840", jan15), QStringLiteral("29.5100/1"));
    EXPECT_TRUE(dialog.isVisible());
}

// The window of the first start without a mouse: Tab leaves the list and reaches the date, its
// button and the six buttons below, each of which has a letter of its own; Alt+letter opens the
// manual entry, the currency list and the statistics, each gone round by Tab and closed by
// Escape, and Escape closes the window.
TEST_F(RatesWindowTest, TheRateWindowIsDrivenByTheKeyboardAlone) {
    orv::app::installKeyboardHabits(qApp);
    exec(QStringLiteral("UPDATE VALUTA SET MARKED = CASE WHEN ID_VAL IN ('840', '978') THEN 1 ELSE 0 END"));
    const QDate today = QDate::currentDate();
    addRate("840", today, "92.5");
    TfmValuta window(context);
    showActive(&window);
    window.ui()->grValuta->setFocus(Qt::TabFocusReason);
    // A Tab round starts from the list; it is checked forwards and with Backtab.
    const orv::test::TabRound round = orv::test::tabRound(&window);
    EXPECT_TRUE(round.faults.isEmpty()) << round.faults.join('\n').toStdString();
    EXPECT_TRUE(orv::test::tabRound(&window, Qt::Key_Backtab).faults.isEmpty());
    QSet<QChar> letters;
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
        // Every button needs an & mnemonic, the letters must not repeat (compared in lower case),
        // and every enabled button must be reached by Tab.
        const qsizetype amp = b->text().indexOf(QLatin1Char('&'));
        ASSERT_GE(amp, 0) << b->objectName().toStdString();
        const QChar letter = b->text().at(amp + 1).toLower();
        EXPECT_FALSE(letters.contains(letter)) << b->objectName().toStdString();
        letters.insert(letter);
        if (b->isEnabled()) {
            EXPECT_TRUE(round.reached.contains(b)) << b->objectName().toStdString();
        }
    }
    // The date box by its label's letter.
    orv::test::pressLetter(QApplication::focusWidget(), QChar(u'д'), Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), window.ui()->deDate);
    orv::test::keyboardShot(&window, QStringLiteral("rates-by-keys"));

    const struct {
        char16_t letter;
        const char* dialogClass;
    } opened[] = {
        {u'Р', "orv::rates::TfKurs"}, {u'В', "orv::rates::TfValutes"}, {u'С', "orv::rates::TfKursView"}};
    for (const auto& o : opened) {
        SCOPED_TRACE(o.dialogClass);
        // The previous round's dialog took activation, so the window is activated again and focus
        // is put back on the list.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.ui()->grValuta->setFocus(Qt::TabFocusReason);
        QStringList faults;
        QString seen;
        bool escaped = false;
        // The letter presses its button a moment later (as a click shows), so the dialog is
        // looked for until it is there.
        QTimer poller;
        poller.setInterval(20);
        QObject::connect(&poller, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // seen makes the dialog be handled only once. If Escape leaves it open, reject closes
            // it so the modal loop and this round can end.
            if (!dialog || !seen.isEmpty()) return;
            seen = QString::fromLatin1(dialog->metaObject()->className());
            QApplication::setActiveWindow(dialog);
            if (QTest::qWaitForWindowActive(dialog)) faults = orv::test::keyboardWalk(dialog);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
                            Qt::Key_Escape);
            escaped = !dialog->isVisible();
            if (dialog->isVisible()) dialog->reject();
        });
        poller.start();
        orv::test::pressLetter(window.ui()->grValuta, QChar(o.letter), Qt::AltModifier);
        // The wait is capped at three seconds, so a letter that opens nothing fails the round
        // instead of hanging.
        EXPECT_TRUE(QTest::qWaitFor([&] { return escaped || !seen.isEmpty(); }, 3000));
        poller.stop();
        EXPECT_EQ(seen, QString::fromLatin1(o.dialogClass));
        EXPECT_TRUE(escaped);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    }
    // Escape on the list closes the whole window.
    QTest::keyClick(window.ui()->grValuta, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(RatesWindowTest, ManualEntryDatabaseErrorKeepsTheDialogOpen) {
    // The NOT NULL constraint together with a trigger that sets KURS to NULL makes every insert
    // fail inside the database.
    exec(QStringLiteral("ALTER TABLE KURS ALTER COLUMN KURS SET NOT NULL"));
    {
        auto tx = att().begin();
        att().executeImmediate(
            tx, QStringLiteral(
                    "CREATE TRIGGER KURS_TEST_BI FOR KURS BEFORE INSERT AS BEGIN NEW.KURS = NULL; END"));
        tx.commit();
    }
    HandledErrors handled;
    TfKurs dialog(att(), QStringLiteral("840"));
    showActive(&dialog);
    Ui::TfKurs* ui = dialog.ui();
    ui->deDate->setNullableDate(jan15);
    ui->edKurs->setText(QStringLiteral("29.5"));
    ui->edCode->setFocus();
    QTest::mouseClick(ui->bAdd, Qt::LeftButton);
    ASSERT_EQ(handled.messages.size(), 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ui->edKurs->text(), "29.5");
    // After the failure, the dialog stays open with the rate still typed, and focus returns to the
    // rate box.
    EXPECT_EQ(QApplication::focusWidget(), ui->edKurs);
    const QStringList lines = protocolLines(dir.path());
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Kurs::Занесение курса валюты: 840");
    EXPECT_EQ(lines[1], "Kurs::setKurs EXCEPTION");
    EXPECT_EQ(lines[2], "Kurs::После ModalResult := mrNone;");
    // The fourth line's text goes on past this prefix, so only its start is compared.
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Kurs::Перед Raise "))) << lines[3].toStdString();
    EXPECT_EQ(rateCount(), 0);
}

// Another workstation stores the same day's rate while this clerk's "Добавить" is on its way
// (its look found none; the other commits as her insert comes): she is asked, with the currency,
// the day and both rates named, and the stored rate is replaced only on "Да". No duplicate-key
// error reaches her.
TEST_F(RatesWindowTest, ARateStoredMeanwhileByAnotherWorkstationIsReplacedOnlyWhenSheSaysSo) {
    struct Case {
        const char* what;
        QMessageBox::StandardButton answer;
        QString stored;
        QString leftInBox;
    };
    // "Да" replaces the stored 92.5 and empties the box, while "Нет" keeps 92.5 and leaves "93,1"
    // to be edited.
    const Case cases[] = {
        {"replace", QMessageBox::Yes, QStringLiteral("93.1000/1"), QString()},
        {"keep", QMessageBox::No, QStringLiteral("92.5000/1"), QStringLiteral("93,1")},
    };
    // This runs once, before the loop, because it creates the table and trigger; each case only
    // empties the tables again.
    countRateInserts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM KURS"));
        exec(QStringLiteral("DELETE FROM KURS_INSERTS"));
        HandledErrors handled;
        TfKurs dialog(att(), QStringLiteral("840"));
        showActive(&dialog);
        Ui::TfKurs* ui = dialog.ui();
        ui->deDate->setNullableDate(jan15);
        ui->edKurs->setText(QStringLiteral("93,1"));

        // The other workstation: its row is written, and committed once this one's insert has
        // begun (the second insert counted; or, should it never come, once the window's write is
        // over).
        std::atomic<bool> written{false}, added{false};
        QString otherFailed;
        // The other workstation uses its own attachment. Its insert counts 1 and stays
        // uncommitted; the dialog's insert, counted through the autonomous transaction, makes 2.
        // Only then does it commit, so the dialog's insert meets a committed row with the same
        // key.
        std::thread other([&] {
            try {
                orv::fb::Attachment a(db.connectParams());
                orv::fb::TransactionGuard tx(a);
                a.exec(tx,
                       QStringLiteral(
                           "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (:D, '840', 92.5, 1)"),
                       {{QStringLiteral("D"), jan15}});
                written = true;
                while (!added && rateInserts(a) < 2)
                    QThread::msleep(5);
                tx.commit();
            } catch (const std::exception& e) {
                otherFailed = QString::fromUtf8(e.what());
            }
        });
        // The click waits until the other row is written, so the dialog's own look finds no
        // committed rate for the day.
        while (!written && otherFailed.isEmpty())
            QThread::msleep(5);

        QString question;
        QTimer answer;
        // The timer polls every 20 ms for the question box, checks that "Нет" is the default and
        // answers for the case. When ORV_SCREENSHOT_DIR is set, it also saves a picture of the
        // box.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            answer.stop();
            const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
            if (!folder.isEmpty()) box->grab().save(folder + QStringLiteral("/rate-stored-meanwhile.png"));
            question = box->text();
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            box->button(c.answer)->click();
        });
        answer.start(20);
        QTest::mouseClick(ui->bAdd, Qt::LeftButton);
        // This releases the other thread even if the dialog never inserted, so join cannot wait
        // forever.
        added = true;
        other.join();
        answer.stop();

        EXPECT_TRUE(otherFailed.isEmpty()) << otherFailed.toStdString();
        EXPECT_TRUE(handled.messages.isEmpty()) << handled.messages.join('|').toStdString();
        EXPECT_EQ(question.toStdString(),
                  QStringLiteral("Курс валюты Доллар США (840) на 15.01.2004 уже занесён с другого "
                                 "рабочего места: 92,5 за 1 ед.\nЗаменить его на 93,1?")
                      .toStdString());
        EXPECT_EQ(rateOf("840", jan15), c.stored);
        EXPECT_EQ(ui->edKurs->text(), c.leftInBox);
        EXPECT_TRUE(dialog.isVisible());
    }
}

TEST_F(RatesWindowTest, CurrencyListStoresTheChangedMarks) {
    exec(QStringLiteral("UPDATE VALUTA SET MARKED = 0"));
    exec(QStringLiteral("UPDATE VALUTA SET MARKED = 1 WHERE ID_VAL = '978'"));
    int reopened = 0;
    // The callback counts applies: one from bApply and two from apply() below make 3.
    TfValutes dialog(att(), [&] { ++reopened; });
    QListWidget* list = dialog.ui()->clbValutes;
    const int count = scalar(QStringLiteral("SELECT COUNT(*) FROM VALUTA")).toInt();
    ASSERT_EQ(list->count(), count);
    auto item = [&](const QString& name) {
        const auto found = list->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    };
    const QString usdName =
        scalar(QStringLiteral("SELECT NAME_VAL FROM VALUTA WHERE ID_VAL = '840'")).toString();
    const QString eurName =
        scalar(QStringLiteral("SELECT NAME_VAL FROM VALUTA WHERE ID_VAL = '978'")).toString();
    ASSERT_TRUE(item(usdName) && item(eurName));
    EXPECT_EQ(item(eurName)->checkState(), Qt::Checked);
    item(usdName)->setCheckState(Qt::Checked);
    item(eurName)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(dialog.ui()->bApply, Qt::LeftButton);
    EXPECT_EQ(reopened, 1);
    // LIST aggregates the marked codes into one string, so "840" means USD is the only marked
    // currency.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(ID_VAL) FROM VALUTA WHERE MARKED = 1")).toString(), "840");

    dialog.markAll(true);
    dialog.apply();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VALUTA WHERE MARKED = 1")).toInt(), count);
    dialog.markAll(false);
    dialog.apply();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VALUTA WHERE MARKED = 1")).toInt(), 0);
    EXPECT_EQ(reopened, 3);
}

TEST_F(RatesWindowTest, RateHistoryShowsThePeriodOfTheSettings) {
    const QDate today = QDate::currentDate();
    // Bottom 5 and Top 2 give a period from today-5 to today+2. The rates at -6 and +3 fall
    // outside it and the 978 rate is another currency, which leaves three rows, the middle one
    // being today's 92.5.
    settings->writeInteger(QStringLiteral("KursView"), QStringLiteral("Bottom"), 5);
    settings->writeInteger(QStringLiteral("KursView"), QStringLiteral("Top"), 2);
    addRate("840", today.addDays(-6), "90");
    addRate("840", today.addDays(-5), "91");
    addRate("840", today, "92.5");
    addRate("840", today.addDays(2), "93");
    addRate("840", today.addDays(3), "94");
    addRate("978", today, "100");
    TfKursView view(att(), *settings, QStringLiteral("840"), QStringLiteral("Доллар США"));
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Статистика курса \"Доллар США\""));
    EXPECT_EQ(view.ui()->deBeg->nullableDate(), today.addDays(-5));
    EXPECT_EQ(view.ui()->deEnd->nullableDate(), today.addDays(2));
    view.show();
    ASSERT_TRUE(view.query()->isActive());
    EXPECT_EQ(view.query()->recordCount(), 3);
    EXPECT_EQ(view.series()->count(), 3);
    EXPECT_DOUBLE_EQ(view.series()->at(1).y(), 92.5);
    EXPECT_EQ(view.series()->color(), QColor(Qt::red));

    // Moving the start to today-10 brings in the rate at -6, for four rows.
    view.ui()->deBeg->setNullableDate(today.addDays(-10));
    view.bShowClick();
    EXPECT_EQ(view.query()->recordCount(), 4);
    view.hide();
    // Hiding the view closes its query.
    EXPECT_FALSE(view.query()->isActive());
}

// A date box whose text is no date stops the window's command with a message naming the box;
// the list keeps what it showed.
TEST_F(RatesWindowTest, RateWindowsNameADateThatIsNoDate) {
    addRate("840", jan15, "29.4512");
    QStringList told;
    // Plain messages are collected here, and the previous sink is restored at the end.
    const auto previous = orv::app::setPlainMessageSink([&](const QString& t) { told << t; });
    TfmValuta window(context);
    window.ui()->deDate->setNullableDate(jan15);
    window.bShowClick();
    TfKursView view(att(), *settings, QStringLiteral("840"), QStringLiteral("Доллар США"));
    view.ui()->deBeg->setNullableDate(jan15.addDays(-1));
    view.ui()->deEnd->setNullableDate(jan15.addDays(1));
    // Both lists are filled first, so each case can check that a refused command leaves the row
    // count unchanged.
    view.bShowClick();

    const struct {
        const char* name;
        QWidget* window;
        orv::data::NullableDateEdit* box;
        const char* typed;
        std::function<void()> command;
        orv::data::Query* list;
        const char* message;
    } cases[] = {
        {"rates on a date", &window, window.ui()->deDate, "31.02.2004", [&] { window.bShowClick(); },
         window.rates(),
         "\"31.02.2004\" не является допустимой датой. Поле \"На дату\": введите дату как ДД.ММ.ГГГГ"},
        {"rates on no date", &window, window.ui()->deDate, "", [&] { window.bShowClick(); }, window.rates(),
         "Поле «На дату» должно быть заполнено."},
        {"history end", &view, view.ui()->deEnd, "1513", [&] { view.bShowClick(); }, view.query(),
         "\"1513\" не является допустимой датой. Поле \"Период по\": введите дату как ДД.ММ.ГГГГ"},
    };
    for (const auto& c : cases) {
        told.clear();
        c.window->show();
        const int rows = c.list->recordCount();
        ASSERT_GT(rows, 0) << c.name;
        c.box->setFocus();
        c.box->selectAll();
        if (*c.typed)
            QTest::keyClicks(c.box, QString::fromLatin1(c.typed));
        else
            QTest::keyClick(c.box, Qt::Key_Delete);
        c.command();
        EXPECT_EQ(told, QStringList{QString::fromUtf8(c.message)}) << c.name;
        EXPECT_EQ(c.list->recordCount(), rows) << c.name;
        EXPECT_EQ(c.window->focusWidget(), c.box) << c.name;
        // The valid date is put back and the window hidden, so the next case starts clean.
        c.box->setNullableDate(jan15);
        c.window->hide();
    }
    orv::app::setPlainMessageSink(previous);
}

TEST(TfDetails, UnfoldsAndFoldsTheList) {
    TfDetails details;
    details.setMessage(QStringLiteral("Считаны курсы за 1 день."));
    details.setDetails({QStringLiteral("Дата: 16.01.04. ошибка")});
    details.show();
    QApplication::processEvents();
    Ui::TfDetails* ui = details.ui();
    EXPECT_TRUE(ui->lMessage->font().bold());
    EXPECT_FALSE(ui->lbDetails->isVisible());
    EXPECT_EQ(ui->bDetails->text(), "Подробнее >>");
    // Unfolding doubles the dialog's height and folding restores it; the third click shows that
    // unfolding can be repeated.
    const int opening = details.height();
    ui->bDetails->click();
    EXPECT_TRUE(ui->lbDetails->isVisible());
    EXPECT_EQ(ui->bDetails->text(), "<<Подробнее");
    EXPECT_EQ(details.height(), 2 * opening);
    ui->bDetails->click();
    EXPECT_FALSE(ui->lbDetails->isVisible());
    EXPECT_EQ(ui->bDetails->text(), "Подробнее>>");
    EXPECT_EQ(details.height(), opening);
    ui->bDetails->click();
    EXPECT_EQ(details.height(), 2 * opening);
}

} // namespace orv::rates::test
