// The settings dialog over a settings file of the test's own, an embedded database made from db/
// (the reference tables and the data module's card codes), a fake nmcli for the dial-up entries
// and a keyring kept in memory.

#include "shell/setup/TfSetup.h"
#include "shell/setup/ReferenceTables.h"
#include "shell/setup/SetupHandlers.h"
#include "ui_TfSetup.h"

#include "app/AppException.h"
#include "app/dm/TDM.h"
#include "platform/data/TableModel.h"
#include "platform/dialup/FakeNmcli.h"
#include "platform/dialup/NmcliService.h"
#include "platform/dialup/TmvDialer.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"

#include <QAction>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace orv::setup::test {
namespace {

namespace cfg = orv::cfg;

// Definitions keep section and name as UTF-8 bytes; these turn them into the strings that the
// settings file and the keyring below are keyed by.
QString sectionOf(const SettingDef& d) {
    return QString::fromUtf8(d.section);
}
QString nameOf(const SettingDef& d) {
    return QString::fromUtf8(d.name);
}

// Each test starts from an empty settings file in its own temporary folder and a data module over
// the test database. Its setup context has closing, folder, secret and error hooks that record
// into the members below rather than reach the desktop or the system keyring.
class SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file lives in dir, so stored values never carry from one test to another; a test
        // writes keys with store() before it builds a dialog.
        settings = std::make_unique<orv::SettingsIni>(dir.filePath(QStringLiteral("ORV.ini")));
        orv::dm::TDM::Context hooks;
        // With these no-op hooks the module binds no data sources and does nothing about a missing
        // rate for today.
        hooks.bindDataSources = [](orv::dm::TDM&) {};
        hooks.rateMissingForToday = [] {};
        dm = std::make_unique<orv::dm::TDM>(db.attachment(), *settings, hooks);
        // Both datasets are opened before any dialog is made; the reference page shows codes2
        // itself for the card-code choice.
        dm->tree->open();
        dm->codes2->open();
        // The service runs the fake nmcli; a test may replace it before building a dialog, as the
        // missing-program test does.
        service = std::make_unique<orv::dialup::NmcliService>(nm.program());

        // Starts from the context built from the module and store, then overrides each hook that
        // would touch the outside.
        context = SetupContextOf(*dm, *settings);
        // Each close is recorded by name, so a test can check which connection a changed folder
        // dropped.
        context.closeDbDecl = [this] { closed << QStringLiteral("Decl"); };
        context.closeDbUlmex = [this] { closed << QStringLiteral("Ulmex"); };
        // Reads service through this at each call, so replacing service after SetUp still takes
        // effect.
        context.rasEntries = [this](QStringList& list) { orv::dialup::GetRASEntries(list, *service); };
        // A name absent from the keyring yields no value at all, which differs from a stored empty
        // password.
        context.readSecret = [this](const SettingDef& d) -> std::optional<QString> {
            if (!keyring.contains(nameOf(d))) return std::nullopt;
            return keyring.value(nameOf(d));
        };
        context.writeSecret = [this](const SettingDef& d, const QString& v) { keyring.insert(nameOf(d), v); };
        // An empty folderAnswer plays the part of a cancelled folder dialog.
        context.chooseFolder = [this](QWidget*, const QString&) { return folderAnswer; };
        context.showError = [this](QWidget*, const QString& text) { shownErrors << text; };
        // Every deletion is confirmed, so the delete button goes ahead without a prompt.
        context.confirmDelete = [](QWidget*) { return true; };
        // Exceptions passed to the application handler are collected by raw message in handled;
        // the previous handler is kept for TearDown.
        previousHandler = orv::app::setApplicationExceptionHandler(
            [this](const orv::app::ErrorSender&, std::exception_ptr e) {
                handled << orv::app::rawMessage(e);
            });
    }
    void TearDown() override {
        // The installed handler captures this, so it is put back before the fixture is destroyed.
        orv::app::setApplicationExceptionHandler(previousHandler);
        dm.reset();
    }

    // Each call makes a fresh dialog over the same context and store, so a second dialog sees what
    // the first one saved.
    std::unique_ptr<TfSetup> dialog() { return std::make_unique<TfSetup>(context, nullptr); }
    // The Internet page is filled only when shown (internetFilled is false on a fresh dialog), so
    // tests that read or save its controls switch to it first.
    void showInternet(TfSetup& d) { d.ui()->pcSetup->setCurrentWidget(d.ui()->tsInternet); }
    // An absent key reads as "<missing>", which tells a key never written apart from one written
    // empty.
    QString stored(const SettingDef& d) const {
        return settings->readString(sectionOf(d), nameOf(d), QStringLiteral("<missing>"));
    }
    void store(const SettingDef& d, const QString& v) { settings->writeString(sectionOf(d), nameOf(d), v); }
    // Reads the raw file to check that secrets never land in it; a file that cannot be opened
    // gives an empty string.
    QString iniText() const {
        QFile f(settings->filePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Returns the first value of a one-row query as an int, for COUNT(*) checks.
    int count(const QString& sql) { return db.attachment().scalar(sql).toVariant().toInt(); }

    QTemporaryDir dir;
    orv::test::TestDatabase db;
    std::unique_ptr<orv::SettingsIni> settings;
    std::unique_ptr<orv::dm::TDM> dm;
    orv::dialup::test::FakeNmcli nm;
    std::unique_ptr<orv::dialup::NmcliService> service;
    SetupContext context;
    QStringList closed;
    // Holds the secrets written through writeSecret, keyed by setting name.
    QHash<QString, QString> keyring;
    QString folderAnswer;
    QStringList shownErrors;
    QStringList handled;
    orv::app::ExceptionHandler previousHandler;
};

// On an empty store every control shows its built-in default. Both title radio buttons are
// unchecked, and the margin edits stay disabled at 10 until printer setup is ticked. The Internet
// page is not yet filled.
TEST_F(SetupDialogTest, AnEmptyStoreShowsTheDialogsDefaults) {
    auto d = dialog();
    Ui::TfSetup* ui = d->ui();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Параметры"));
    EXPECT_EQ(ui->pcSetup->currentWidget(), ui->tsSetupMain);
    EXPECT_TRUE(ui->cbKurs->isChecked());
    EXPECT_FALSE(ui->cbTimeInReports->isChecked());
    EXPECT_EQ(ui->seTimer->value(), 500);
    EXPECT_EQ(ui->edKursViewBottom->text(), QStringLiteral("0"));
    EXPECT_EQ(ui->edKursViewTop->text(), QStringLiteral("1"));
    EXPECT_EQ(ui->edUseMoney->text(), QStringLiteral("00,0"));
    EXPECT_EQ(ui->edBeznal->text(), QStringLiteral("00,0"));
    EXPECT_EQ(ui->edTamNDS->text(), QStringLiteral("00"));
    EXPECT_FALSE(ui->rbZagolovok0->isChecked());
    EXPECT_FALSE(ui->rbZagolovok1->isChecked());
    EXPECT_EQ(ui->EditTitlePlus->text(), QStringLiteral("(Уполномоченное лицо)"));
    EXPECT_FALSE(ui->EditTitlePlus->isEnabled());
    EXPECT_EQ(ui->edDirectorTitle->text(), QStringLiteral("Директор"));
    EXPECT_TRUE(ui->rbManifest1->isChecked());
    EXPECT_TRUE(ui->rbDocNumFirst->isChecked());
    EXPECT_FALSE(ui->rbDocNumOther->isChecked());
    EXPECT_TRUE(ui->cbStatCostRubDiv1000->isChecked());
    EXPECT_TRUE(ui->cbSZTUYear->isHidden());
    EXPECT_FALSE(ui->edPrintMarginLeft->isEnabled());
    EXPECT_EQ(ui->edPrintMarginLeft->value(), 10);
    EXPECT_EQ(ui->edTBLicense->maxLength(), 30);
    EXPECT_EQ(ui->edKursViewBottom->maxLength(), 2);
    EXPECT_EQ(ui->edDogG44->maxLength(), 5);
    EXPECT_EQ(ui->edProxyPort->maxLength(), 5);
    EXPECT_FALSE(d->internetFilled());
}

// Every value the dialog shows comes back unchanged through OK: each control reads and writes
// the same value, in the store's own text form.
TEST_F(SetupDialogTest, StoredValuesSurviveOpeningAndConfirming) {
    // Each text is in the store's own form, such as "12,5" with a comma or "04021" with a leading
    // zero, so a control that parsed and reformatted its value would fail the comparison.
    const QList<QPair<const SettingDef*, QString>> values{
        {&cfg::Settings::License, QStringLiteral("0123/00")},
        {&cfg::Settings::DoQueries, QStringLiteral("0")},
        {&cfg::Settings::USDKursQueryOnStartup, QStringLiteral("0")},
        {&cfg::Settings::Timer, QStringLiteral("750")},
        {&cfg::KursView::Bottom, QStringLiteral("7")},
        {&cfg::KursView::Top, QStringLiteral("3")},
        {&cfg::BF::NDSTam, QStringLiteral("18")},
        {&cfg::BF::UseMoney, QStringLiteral("12,5")},
        {&cfg::BF::Beznal, QStringLiteral("01,5")},
        {&cfg::BF::Zagolovok, QStringLiteral("1")},
        {&cfg::BF::TitlePlus, QStringLiteral("1")},
        {&cfg::BF::TitlePlus_, QStringLiteral("(Ответственное лицо)")},
        {&cfg::BF::BFBlankType, QStringLiteral("1")},
        {&cfg::BF::Manager, QStringLiteral("Иванов И.И.")},
        {&cfg::BF::BFActDir, QStringLiteral("/srv/acts")},
        {&cfg::Decl::Path, QStringLiteral("/srv/mirdex")},
        {&cfg::Decl::ULMEX, QStringLiteral("/srv/ulmex")},
        {&cfg::Decl::AutoLoad, QStringLiteral("12")},
        {&cfg::Decl::TPODocNum, QStringLiteral("0")},
        {&cfg::Decl::TPODogNumberKeyWord, QStringLiteral("2")},
        {&cfg::Decl::DogG44Num, QStringLiteral("04021")},
        {&cfg::Decl::Manifest, QStringLiteral("0")},
        {&cfg::Decl::ULMEXNEW, QStringLiteral("0")},
        {&cfg::Reports::SZTUYear, QStringLiteral("1")},
        {&cfg::Reports::PrilIncludeDKD, QStringLiteral("1")},
        {&cfg::Reports::IncludeRealiz, QStringLiteral("'01','02'")},
        {&cfg::Reports::UCCaption, QStringLiteral("Карточка")},
        {&cfg::Reports::ExportDBF, QStringLiteral("/srv/out")},
        {&cfg::PrinterSetup::UsePrinterSetup, QStringLiteral("1")},
        {&cfg::PrinterSetup::MarginTop, QStringLiteral("25")},
        {&cfg::FieldsDefaults::UCHCARD_NUM_POST, QStringLiteral("10216100")},
        {&cfg::FieldsDefaults::UCHCARD_SHOW_ALL, QStringLiteral("1")},
    };
    // All values are written before the dialog is built, since it reads the store when it is
    // created.
    for (const auto& [def, text] : values)
        store(*def, text);
    auto d = dialog();
    // TitlePlus "1" enables the title edit, and TPODocNum "0" selects the other-number button.
    EXPECT_TRUE(d->ui()->EditTitlePlus->isEnabled());
    EXPECT_TRUE(d->ui()->rbDocNumOther->isChecked());
    d->bOKClick();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // A failure names the key as section\name.
    for (const auto& [def, text] : values)
        EXPECT_EQ(stored(*def), text) << def->section << "\\" << def->name;
    // Values never stored are written in their store form.
    EXPECT_EQ(stored(cfg::Settings::GenerateUchCard), QStringLiteral("1"));
    EXPECT_EQ(stored(cfg::BF::SeparateDopplat), QStringLiteral("0"));
    // MarginLeft gets the edit's default of 10, the value shown on an empty store.
    EXPECT_EQ(stored(cfg::PrinterSetup::MarginLeft), QStringLiteral("10"));
}

// Since the Internet page is never shown, OK writes none of its keys. Stored ones keep their text,
// unstored ones stay absent, and no secret is written.
TEST_F(SetupDialogTest, OkWithoutTheInternetPageLeavesItsValuesAlone) {
    store(cfg::Internet::RASEntry, QStringLiteral("Провайдер"));
    store(cfg::Internet::Timeout, QStringLiteral("77"));
    auto d = dialog();
    d->bOKClick();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(stored(cfg::Internet::RASEntry), QStringLiteral("Провайдер"));
    EXPECT_EQ(stored(cfg::Internet::Timeout), QStringLiteral("77"));
    EXPECT_EQ(stored(cfg::Internet::UseProxy), QStringLiteral("<missing>"));
    EXPECT_EQ(stored(cfg::Internet::RASTimeout), QStringLiteral("<missing>"));
    EXPECT_TRUE(keyring.isEmpty());
}

// One row of the password table: each password and its repeat as typed, plus the state of the
// proxy check box.
struct PasswordCase {
    const char* name;
    bool proxyOn;
    const char* proxy1;
    const char* proxy2;
    const char* ras1;
    const char* ras2;
    const char* error; // empty: saved
};
// Lets googletest print a case by its name in failure messages.
void PrintTo(const PasswordCase& c, std::ostream* os) {
    *os << c.name;
}

class PasswordCases : public SetupDialogTest, public ::testing::WithParamInterface<PasswordCase> {};

// Types both pairs and a licence, then presses OK; the licence shows whether anything was saved at
// all.
TEST_P(PasswordCases, RepeatsMustMatch) {
    const PasswordCase& c = GetParam();
    auto d = dialog();
    showInternet(*d);
    Ui::TfSetup* ui = d->ui();
    ui->cbUseProxy->setChecked(c.proxyOn);
    ui->edProxyPassword->setText(QString::fromUtf8(c.proxy1));
    ui->edProxyPassword2->setText(QString::fromUtf8(c.proxy2));
    ui->edRASPassword->setText(QString::fromUtf8(c.ras1));
    ui->edRASPassword2->setText(QString::fromUtf8(c.ras2));
    ui->edTBLicense->setText(QStringLiteral("Л-1"));
    d->bOKClick();
    const QString error = QString::fromUtf8(c.error);
    if (error.isEmpty()) {
        EXPECT_TRUE(shownErrors.isEmpty());
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(stored(cfg::Settings::License), QStringLiteral("Л-1"));
        // Each first edit goes to the keyring; in ProxyOffIgnoresItsRepeat the proxy password "p"
        // is still stored though the proxy is off.
        EXPECT_EQ(keyring.value(QStringLiteral("RASPassword")), QString::fromUtf8(c.ras1));
        EXPECT_EQ(keyring.value(QStringLiteral("ProxyPassword")), QString::fromUtf8(c.proxy1));
        // Secrets never reach the settings file.
        EXPECT_FALSE(iniText().contains(QStringLiteral("Password"), Qt::CaseInsensitive));
    } else {
        // Exactly one message is shown, and nothing reaches the store or the keyring.
        EXPECT_EQ(shownErrors, QStringList({error}));
        EXPECT_NE(d->result(), QDialog::Accepted);
        EXPECT_EQ(stored(cfg::Settings::License), QStringLiteral("<missing>"));
        EXPECT_TRUE(keyring.isEmpty());
    }
}

const char* kProxyMismatch =
    "Не удается сохранить настройки. Пароль proxy (вкладка 'Интернет') отличается от введенного повторно!";
const char* kRasMismatch = "Не удается сохранить настройки. Пароль соединения с интернет (вкладка "
                           "'Интернет') отличается от введенного повторно!";

// ProxyCheckedFirst mismatches both pairs yet shows only the proxy message, so the proxy pair is
// checked before the dial-up pair. The dial-up pair is checked whether or not the proxy is on.
INSTANTIATE_TEST_SUITE_P(
    Table, PasswordCases,
    ::testing::Values(PasswordCase{"AllMatch", true, "p", "p", "r", "r", ""},
                      PasswordCase{"ProxyOffIgnoresItsRepeat", false, "p", "q", "r", "r", ""},
                      PasswordCase{"ProxyOnMismatch", true, "p", "q", "r", "r", kProxyMismatch},
                      PasswordCase{"DialUpMismatchAlwaysBlocks", false, "", "", "r", "s", kRasMismatch},
                      PasswordCase{"ProxyCheckedFirst", true, "p", "q", "r", "s", kProxyMismatch}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.name); });

// With the proxy on, OK refuses mismatched repeats. Saving without an error shows that each repeat
// edit is filled with the stored secret too, not just the first.
TEST_F(SetupDialogTest, StoredPasswordsFillBothEditsSoUnchangedSettingsSave) {
    keyring.insert(QStringLiteral("RASPassword"), QStringLiteral("dial-secret"));
    keyring.insert(QStringLiteral("ProxyPassword"), QStringLiteral("proxy-secret"));
    store(cfg::Internet::UseProxy, QStringLiteral("1"));
    auto d = dialog();
    showInternet(*d);
    EXPECT_EQ(d->ui()->edRASPassword->text(), QStringLiteral("dial-secret"));
    EXPECT_EQ(d->ui()->edProxyPassword->text(), QStringLiteral("proxy-secret"));
    d->bOKClick();
    EXPECT_TRUE(shownErrors.isEmpty());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // Neither secret's text is written to the settings file.
    EXPECT_FALSE(iniText().contains(QStringLiteral("secret")));
}

// Light mode is written the moment its box is clicked: it survives Cancel, while the licence typed
// afterwards does not.
TEST_F(SetupDialogTest, CancelKeepsTheLightModeClickedMeanwhile) {
    auto d = dialog();
    // The dialog is shown so the simulated mouse click reaches a visible widget.
    d->show();
    d->ui()->pcSetup->setCurrentWidget(d->ui()->tsDefaults);
    QTest::mouseClick(d->ui()->cb392, Qt::LeftButton, {}, QPoint(5, 5));
    d->ui()->edTBLicense->setText(QStringLiteral("не сохранится"));
    d->ui()->bCancel->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(stored(cfg::Settings::Light392), QStringLiteral("1"));
    EXPECT_EQ(stored(cfg::Settings::License), QStringLiteral("<missing>"));
}

// The section is shown as name=value lines and rewritten wholly from the memo on OK.
TEST_F(SetupDialogTest, ExcludeFromPril7IsWrittenAnewFromItsLines) {
    settings->writeString(QStringLiteral("ExcludeFromPril7"), QStringLiteral("Старый"), QStringLiteral("09"));
    auto d = dialog();
    EXPECT_EQ(d->ui()->memExcludeFromPril7->toPlainText(), QStringLiteral("Старый=09"));
    // Traced: "Ромашка=02" stays as is, and "Лютик=03=лишнее" keeps only its first value. The
    // blank line is skipped, "Василек" gets an empty value, and the old "Старый" entry is dropped.
    d->ui()->memExcludeFromPril7->setPlainText(QStringLiteral("Ромашка=02\nЛютик=03=лишнее\n\nВасилек"));
    d->bOKClick();
    QStringList lines;
    settings->readSectionValues(QStringLiteral("ExcludeFromPril7"), lines);
    // Sorted because the order in which the section lists its keys is not relied on.
    lines.sort();
    EXPECT_EQ(lines, QStringList({QStringLiteral("Василек="), QStringLiteral("Лютик=03"),
                                  QStringLiteral("Ромашка=02")}));

    // An emptied memo leaves the section with no keys.
    auto again = dialog();
    again->ui()->memExcludeFromPril7->clear();
    again->bOKClick();
    settings->readSectionValues(QStringLiteral("ExcludeFromPril7"), lines);
    EXPECT_TRUE(lines.isEmpty());
}

// Only the two gsm profiles are listed; the ethernet one is left out.
TEST_F(SetupDialogTest, DialUpEntriesAndTheStoredChoice) {
    nm.addProfile(QStringLiteral("Мегафон"), QStringLiteral("u1"), QStringLiteral("gsm"));
    nm.addProfile(QStringLiteral("Билайн"), QStringLiteral("u2"), QStringLiteral("gsm"));
    nm.addProfile(QStringLiteral("Офис"), QStringLiteral("u3"), QStringLiteral("802-3-ethernet"));
    // With nothing stored, the first entry is selected. "БИЛ" selects "Билайн" though it differs
    // in case and length. An unknown name selects nothing, and OK then stores an empty entry.
    const struct {
        const char* stored; // nullptr: none stored
        const char* shown;
    } cases[] = {{nullptr, "Мегафон"}, {"БИЛ", "Билайн"}, {"Ростелеком", ""}};
    for (const auto& c : cases) {
        // Each pass sets or removes the key itself, since the store keeps what earlier passes
        // saved.
        if (c.stored)
            store(cfg::Internet::RASEntry, QString::fromUtf8(c.stored));
        else
            settings->deleteKey(QStringLiteral("Internet"), QStringLiteral("RASEntry"));
        auto d = dialog();
        showInternet(*d);
        EXPECT_EQ(d->ui()->cbRASEntries->count(), 2);
        EXPECT_EQ(d->ui()->cbRASEntries->currentText(), QString::fromUtf8(c.shown)) << c.shown;
        // The timeouts and redial count come from defaults here, and OK writes the redial default
        // of 10.
        EXPECT_EQ(d->ui()->edRASTimeout->text(), QStringLiteral("100"));
        EXPECT_EQ(d->ui()->edTimeout->text(), QStringLiteral("30"));
        d->bOKClick();
        EXPECT_EQ(stored(cfg::Internet::RASEntry), QString::fromUtf8(c.shown));
        EXPECT_EQ(stored(cfg::Internet::RASRedial), QStringLiteral("10"));
    }
}

// What the user typed on "Интернет" survives a visit to other pages and is what OK saves.
TEST_F(SetupDialogTest, TheInternetPageKeepsWhatWasTypedAcrossPages) {
    // Starts with the proxy off and Мегафон chosen, then changes each kind of control on the page.
    nm.addProfile(QStringLiteral("Мегафон"), QStringLiteral("u1"), QStringLiteral("gsm"));
    nm.addProfile(QStringLiteral("Билайн"), QStringLiteral("u2"), QStringLiteral("gsm"));
    store(cfg::Internet::Timeout, QStringLiteral("30"));
    store(cfg::Internet::ProxyAddress, QStringLiteral("old.proxy"));
    store(cfg::Internet::RASEntry, QStringLiteral("Мегафон"));
    auto d = dialog();
    // Shown so the simulated clicks and keystrokes reach visible widgets.
    d->show();
    Ui::TfSetup* ui = d->ui();
    showInternet(*d);
    QTest::mouseClick(ui->cbUseProxy, Qt::LeftButton, {}, QPoint(5, 5));
    // Selecting first makes the typed text replace the stored value instead of adding to it.
    ui->edProxyAddress->selectAll();
    QTest::keyClicks(ui->edProxyAddress, QStringLiteral("proxy.example"));
    ui->edTimeout->selectAll();
    QTest::keyClicks(ui->edTimeout, QStringLiteral("90"));
    ui->rbFTP->setChecked(true);
    ui->cbRASEntries->setCurrentIndex(ui->cbRASEntries->findText(QStringLiteral("Билайн")));
    ui->edRASRedial->selectAll();
    QTest::keyClicks(ui->edRASRedial, QStringLiteral("3"));
    // Leaving and re-entering the page must not reload the controls from the store, which still
    // holds "30" and "old.proxy".
    for (QWidget* page : {ui->tsSetupMain, ui->tsPrint, ui->tsInternet})
        ui->pcSetup->setCurrentWidget(page);
    EXPECT_EQ(ui->edTimeout->text(), QStringLiteral("90"));
    EXPECT_TRUE(ui->edProxyAddress->isEnabled());
    d->bOKClick();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(stored(cfg::Internet::Timeout), QStringLiteral("90"));
    EXPECT_EQ(stored(cfg::Internet::UseProxy), QStringLiteral("1"));
    EXPECT_EQ(stored(cfg::Internet::ProxyAddress), QStringLiteral("proxy.example"));
    EXPECT_EQ(stored(cfg::Internet::UseFTP), QStringLiteral("1"));
    EXPECT_EQ(stored(cfg::Internet::RASEntry), QStringLiteral("Билайн"));
    EXPECT_EQ(stored(cfg::Internet::RASRedial), QStringLiteral("3"));
}

TEST_F(SetupDialogTest, TheProtocolChoiceFollowsTheStore) {
    // Each pass stores the choice, shows it and saves it back, for both values.
    for (const bool ftp : {false, true}) {
        store(cfg::Internet::UseFTP, ftp ? QStringLiteral("1") : QStringLiteral("0"));
        auto d = dialog();
        showInternet(*d);
        EXPECT_EQ(d->ui()->rbFTP->isChecked(), ftp);
        EXPECT_EQ(d->ui()->rbHTTP->isChecked(), !ftp);
        d->bOKClick();
        EXPECT_EQ(stored(cfg::Internet::UseFTP), ftp ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

TEST_F(SetupDialogTest, WithoutDialUpTheEntryListStaysEmpty) {
    // A missing nmcli leaves the list empty, yet the page still counts as filled, and no error is
    // shown or passed to the handler.
    service = std::make_unique<orv::dialup::NmcliService>(nm.missingProgram());
    auto d = dialog();
    showInternet(*d);
    EXPECT_EQ(d->ui()->cbRASEntries->count(), 0);
    EXPECT_TRUE(d->internetFilled());
    EXPECT_TRUE(shownErrors.isEmpty());
    EXPECT_TRUE(handled.isEmpty());
}

// The proxy edits and their labels are disabled until the proxy box is ticked; the print margins
// follow the printer-setup box the same way.
TEST_F(SetupDialogTest, ProxyEditsFollowTheirCheckBox) {
    auto d = dialog();
    d->show();
    showInternet(*d);
    Ui::TfSetup* ui = d->ui();
    EXPECT_FALSE(ui->edProxyAddress->isEnabled());
    EXPECT_FALSE(ui->lProxyPassword2->isEnabled());
    QTest::mouseClick(ui->cbUseProxy, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(ui->edProxyAddress->isEnabled());
    EXPECT_TRUE(ui->edProxyPassword2->isEnabled());
    ui->pcSetup->setCurrentWidget(ui->tsPrint);
    EXPECT_FALSE(ui->edPrintMarginBottom->isEnabled());
    QTest::mouseClick(ui->cbUsePrintSetup, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(ui->edPrintMarginBottom->isEnabled());
}

// Editing a declaration folder and confirming it with Return drops that folder's connection. The
// declaration path closes Decl, the ULMEX path closes Ulmex, and the TPO path closes none.
TEST_F(SetupDialogTest, ChangedOutsideFoldersDropTheirConnections) {
    auto d = dialog();
    d->show();
    d->ui()->pcSetup->setCurrentWidget(d->ui()->tsSetupDecl);
    Ui::TfSetup* ui = d->ui();
    // Left unchanged: nothing closes.
    QTest::keyClick(ui->edDeclPath, Qt::Key_Return);
    EXPECT_TRUE(closed.isEmpty());
    const struct {
        QLineEdit* edit;
        QStringList closes;
    } cases[] = {{ui->edDeclPath, {QStringLiteral("Decl")}},
                 {ui->edULMEXPath, {QStringLiteral("Ulmex")}},
                 {ui->edTPOPath, {}}};
    for (const auto& c : cases) {
        closed.clear();
        // The typed text is appended to the current value, so the path differs from the one shown
        // when Return is pressed.
        QTest::keyClicks(c.edit, QStringLiteral("/x"));
        QTest::keyClick(c.edit, Qt::Key_Return);
        EXPECT_EQ(closed, c.closes) << c.edit->objectName().toStdString();
        closed.clear();
        folderAnswer = QString();
        // The edit's first action opens the folder chooser; an empty answer changes neither the
        // text nor the connections.
        c.edit->actions().first()->trigger();
        EXPECT_TRUE(closed.isEmpty()) << "a cancelled folder dialog";
        // A chosen folder replaces the text and closes the same connection that typing did.
        folderAnswer = QStringLiteral("/srv/new");
        c.edit->actions().first()->trigger();
        EXPECT_EQ(c.edit->text(), QStringLiteral("/srv/new"));
        EXPECT_EQ(closed, c.closes);
    }
}

// The grid's column titles as the user sees them.
QStringList titles(const TfSetup& d) {
    QStringList out;
    QAbstractItemModel* m = d.ui()->grSprav->model();
    // Without a model the loop stops at once and the list comes back empty.
    for (int c = 0; m && c < m->columnCount(); ++c)
        out << m->headerData(c, Qt::Horizontal).toString();
    return out;
}

// The choice index selects a row of spravTables. The choice equal to kCardCodesChoice shows the
// module's codes2 in a grid 240 high. Every other choice shows the dialog's own dataset over that
// row's table in a grid 269 high.
TEST_F(SetupDialogTest, ReferenceTablesAndTheirColumns) {
    auto d = dialog();
    const struct {
        int choice;
        QStringList titles;
    } cases[] = {
        {0, {QStringLiteral("Номер"), QStringLiteral("Название")}},
        {4, {QStringLiteral("Номер"), QStringLiteral("Наименование"), QStringLiteral("Категория")}},
        {5, {QStringLiteral("Идентификатор"), QStringLiteral("Название")}},
        {6, {QStringLiteral("Идентификатор"), QStringLiteral("Название")}},
        {7,
         {QStringLiteral("Номер"), QStringLiteral("Фамилия"), QStringLiteral("Имя"),
          QStringLiteral("Отчество"), QStringLiteral("ДУЛ серия"), QStringLiteral("ДУЛ номер"),
          QStringLiteral("Номер аттестата"), QStringLiteral("Дата аттестата")}},
        {9, {QStringLiteral("Номер")}},
    };
    for (const auto& c : cases) {
        d->combTablesChange(c.choice);
        EXPECT_EQ(titles(*d), c.titles) << c.choice;
        EXPECT_EQ(d->ui()->grSprav->height(), c.choice == kCardCodesChoice ? 240 : 269);
        if (c.choice == kCardCodesChoice) {
            EXPECT_EQ(d->spravDataset(), dm->codes2);
            EXPECT_EQ(d->ui()->grSprav->columnWidth(2), 120);
        } else {
            EXPECT_EQ(d->spravDataset(), d->tSprav());
            EXPECT_EQ(d->tSprav()->updateTable(), spravTables().at(c.choice).table);
        }
    }
    // Three fields: the third is the remuneration type and the name column is wider.
    const QList<SpravColumn> three =
        spravColumns(1, {QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("KIND")});
    EXPECT_EQ(three.at(2).title, QStringLiteral("Тип вознаграждения"));
    EXPECT_EQ(three.at(1).width, 250);
}

// An inserted row is posted to the table by OK and cancelled by rejecting; the scoped blocks
// destroy each dialog before the database is counted.
TEST_F(SetupDialogTest, AnEditedReferenceRowIsPostedByOkAndCancelledByCancel) {
    {
        auto d = dialog();
        // Choice 2 edits ZZTRANSPORT, the table the counts below read.
        d->combTablesChange(2); // Вид транспорта
        d->ui()->nbInsert->click();
        orv::data::Dataset* t = d->tSprav();
        ASSERT_TRUE(t->isEditing());
        t->setFieldValue(t->fieldIndex(QStringLiteral("ID")), QStringLiteral("9"));
        t->setFieldValue(t->fieldIndex(QStringLiteral("NAME")), QStringLiteral("Трубопроводный"));
        d->bOKClick();
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZZTRANSPORT WHERE ID = '9'")), 1);
    {
        auto d = dialog();
        d->combTablesChange(2);
        d->ui()->nbInsert->click();
        orv::data::Dataset* t = d->tSprav();
        t->setFieldValue(t->fieldIndex(QStringLiteral("ID")), QStringLiteral("8"));
        // reject() ends the pending edit without posting it.
        d->reject();
        EXPECT_FALSE(t->isEditing());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZZTRANSPORT WHERE ID = '8'")), 0);
}

// ID 1 already exists, so posting fails. The error goes to the application handler once, the row
// stays in edit, the dialog stays open, and the licence typed meanwhile is not saved.
TEST_F(SetupDialogTest, ARefusedReferenceRowKeepsTheDialogOpen) {
    auto d = dialog();
    d->combTablesChange(2);
    d->ui()->nbInsert->click();
    orv::data::Dataset* t = d->tSprav();
    t->setFieldValue(t->fieldIndex(QStringLiteral("ID")), QStringLiteral("1")); // taken by "Морской"
    d->ui()->edTBLicense->setText(QStringLiteral("Л-2"));
    d->bOKClick();
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(handled.size(), 1);
    EXPECT_TRUE(t->isEditing());
    EXPECT_EQ(stored(cfg::Settings::License), QStringLiteral("<missing>"));
}

// A delete is sent to the database at once, so Cancel does not bring the row back.
TEST_F(SetupDialogTest, DeletingAReferenceRowGoesToTheDatabaseAtOnce) {
    auto d = dialog();
    d->combTablesChange(9); // Типы ГТД
    ASSERT_TRUE(d->tSprav()->locate(QStringLiteral("NAME"), QStringLiteral("ТТ")));
    d->ui()->nbDelete->click();
    d->ui()->bCancel->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZZGTDTYPES WHERE NAME = 'ТТ'")), 0);
}

// The module exposes one main-window handler, keyed by the menu item's click name.
TEST_F(SetupDialogTest, TheMainWindowHandler) {
    const auto handlers = setupHandlers(context, nullptr);
    ASSERT_EQ(handlers.size(), 1);
    EXPECT_EQ(handlers.first().first, QStringLiteral("mnCommonIniClick"));
}

// Without a connection the text says it is not connected; with one it names the database path.
TEST_F(SetupDialogTest, TheMainPageNamesTheDatabase) {
    auto d = dialog();
    const QString shown = d->ui()->lDatabase->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("База данных: "))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(db.path())) << shown.toStdString();
    EXPECT_EQ(TfSetup::databaseText(nullptr), QStringLiteral("База данных: не подключена"));

    // A server connection names its user and role as well.
    if (!orv::test::TestDatabase::server().isEmpty()) {
        // On a server the role must be granted before CLERK can attach with it.
        db.attachment().exec(QStringLiteral("GRANT ORV_USER TO CLERK"));
        orv::fb::Attachment clerk = db.attach(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
        EXPECT_EQ(TfSetup::databaseText(&clerk),
                  QStringLiteral("База данных: %1, пользователь CLERK, роль ORV_USER")
                      .arg(clerk.params().database));
    } else {
        // An embedded database is marked local instead of naming a user and role.
        EXPECT_EQ(shown, QStringLiteral("База данных: %1 (локальная)").arg(db.path()));
    }
}

} // namespace
} // namespace orv::setup::test
