// The dialog "Загрузка из формата XML" and the main window's two XML commands around it.

#include "XmlTestSupport.h"

#include "app/AppException.h"
#include "import/ulmex/UlmexTables.h"
#include "import/xml/TXMLLoad.h"
#include "import/xml/XmlCommands.h"
#include "import/xml/XmlConfig.h"
#include "platform/settings/SettingsIni.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace orv::xmlimport;
using namespace xmltest;

namespace {

// Each test gets a fresh temporary folder holding the prog and in folders and ORV.ini, with
// XML\Converter set to fakeConverter(). The application exception handler is replaced by one that
// records raw messages in errors, and the destructor puts the earlier handler back.
class XmlDialogTest : public ::testing::Test {
protected:
    // settings is built from a path inside dir. This works only because dir is declared before
    // settings, so reordering the fields would build the settings from an unset temporary folder.
    XmlDialogTest() : settings(dir.filePath(S("ORV.ini"))) {
        QDir().mkpath(prog());
        QDir().mkpath(in());
        // The dialog starts whatever program XML\Converter names, so every conversion in these
        // tests runs fakeConverter().
        settings.writeString(S("XML"), S("Converter"), fakeConverter());
        // The handler that was installed before is kept in previous so the destructor can restore
        // it; until then each reported exception becomes one entry in errors.
        previous = orv::app::setApplicationExceptionHandler(
            [this](const orv::app::ErrorSender&, std::exception_ptr e) {
                errors << orv::app::rawMessage(e);
            });
    }
    ~XmlDialogTest() override { orv::app::setApplicationExceptionHandler(previous); }

    QString prog() const { return dir.filePath(S("prog")); }
    QString in() const { return dir.filePath(S("in")); }
    QString out() const { return dir.filePath(S("out")); }
    // Writes two schema entries into the program folder's schema list. The first test shows each
    // entry becoming "name= 'fourth field'" in SchemaList and only the name in the combo box.
    void schemas() {
        writeText(schemaListFile(prog()),
                  S("(\n('Версия 4', 'a', 'b', 'v4'),\n('Версия 5', 'a', 'b', 'v5'),\n)\n"));
    }
    // A dialog over the test's folders, with its editor and warnings recorded.
    std::unique_ptr<TXMLLoad> dialog() {
        // The folder fields are set after construction but before show(), which copies them into
        // the folder boxes.
        auto d = std::make_unique<TXMLLoad>(settings, prog());
        d->XMLPath = in();
        d->DBFPath = out();
        d->ClearDBFPath = dir.filePath(S("clear"));
        // The editor opener and the warning sink are replaced by recorders, so no editor or
        // message box opens; the tests compare editorOpened and warnings instead.
        d->setEditorOpener([this](const QString& folder) { editorOpened << folder; });
        d->setWarningSink([this](const QString& w) { warnings << w; });
        return d;
    }

    QTemporaryDir dir;
    orv::SettingsIni settings;
    orv::app::ExceptionHandler previous;
    QStringList errors;
    QStringList editorOpened;
    QStringList warnings;
};

} // namespace

TEST_F(XmlDialogTest, SchemaListOffersItsNames) {
    schemas();
    auto d = dialog();
    EXPECT_EQ(d->windowTitle(), S("Загрузка из формата XML"));
    // Of each entry only the name and the fourth field are kept, for example 'v4' for the first.
    EXPECT_EQ(d->SchemaList, (QStringList{S("Версия 4= 'v4'"), S("Версия 5= 'v5'")}));
    ASSERT_EQ(d->cbXMLSchemas()->count(), 2);
    EXPECT_EQ(d->cbXMLSchemas()->itemText(0), S("Версия 4"));
    // With two entries the index is 1.
    EXPECT_EQ(d->cbXMLSchemas()->currentIndex(), 1); // the last one
    d->show();
    // Visibility is checked after show(); the combo box appears only while the checkbox is ticked.
    EXPECT_FALSE(d->cbXMLSchemas()->isVisible());
    d->cbSetXMLSchema()->setChecked(true);
    EXPECT_TRUE(d->cbXMLSchemas()->isVisible());
    d->cbSetXMLSchema()->setChecked(false);
    EXPECT_FALSE(d->cbXMLSchemas()->isVisible());
    EXPECT_FALSE(d->deDBFclear()->isVisible());
    // FormShow puts the folders into the boxes.
    EXPECT_EQ(d->deXMLin()->text(), in());
    EXPECT_EQ(d->deDBFout()->text(), out());
    EXPECT_EQ(d->deDBFclear()->text(), dir.filePath(S("clear")));
    EXPECT_EQ(d->bOK()->text(), S("Загрузить XML"));
    EXPECT_TRUE(d->bOK()->isDefault());
}

TEST_F(XmlDialogTest, NoSchemaListLeavesTheListEmpty) {
    auto d = dialog();
    EXPECT_TRUE(d->SchemaList.isEmpty());
    EXPECT_EQ(d->cbXMLSchemas()->count(), 0);
    // Ticked with nothing to choose: the conversion stops with a message, nothing is converted.
    d->show();
    d->cbSetXMLSchema()->setChecked(true);
    writeText(QDir(in()).filePath(S("a.xml")), declarationXml(S("ID-A"), S("<DBRHEAD G011=\"ИМ\"/>")));
    QTest::mouseClick(d->bOK(), Qt::LeftButton);
    // The missing schema is reported through the exception handler, so it lands in errors, not in
    // warnings.
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(errors, QStringList{S("Не выбрана схема XML для загрузки")});
}

TEST_F(XmlDialogTest, WithoutTheProgramFolderOkSaysNoSchemasAndCancels) {
    schemas();
    auto d = dialog();
    d->show();
    writeText(QDir(in()).filePath(S("a.xml")), declarationXml(S("ID-A"), S("<DBRHEAD G011=\"ИМ\"/>")));
    // With ExePath cleared the schemas cannot be found. OK then gives one three-line warning, and
    // the converter never runs, since it would leave converter.log in the out folder.
    d->ExePath.clear();
    QTest::mouseClick(d->bOK(), Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Rejected);
    ASSERT_EQ(warnings.size(), 1);
    const QStringList lines = warnings[0].split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], S("Не найдены схемы для загрузки из формата XML"));
    EXPECT_EQ(lines[1], S("При установленном Мирдексе схемы берутся из него"));
    EXPECT_TRUE(lines[2].startsWith(S("иначе из каталога "))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith(S("xml")));
    EXPECT_FALSE(QFile::exists(QDir(out()).filePath(S("converter.log"))));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(XmlDialogTest, OkConvertsTheBoxesFoldersAndOpensTheEditor) {
    schemas();
    auto d = dialog();
    d->show();
    // A folder typed into the box and different from XMLPath shows that OK reads the box. XMLPath
    // then takes the typed value.
    const QString typedIn = dir.filePath(S("typed"));
    writeText(QDir(typedIn).filePath(S("a.xml")),
              declarationXml(S("ID-A"), S("<DBRHEAD G011=\"ИМ\" G0121=\"40\"/>")));
    // The same declaration again without its data: its empty header row goes again.
    writeText(QDir(typedIn).filePath(S("b.xml")), declarationXml(S("ID-A"), S("<DBRHEAD/>")));
    d->deXMLin()->setText(typedIn);
    d->cbSetXMLSchema()->setChecked(true);
    d->cbXMLSchemas()->setCurrentIndex(0);
    QTest::mouseClick(d->bOK(), Qt::LeftButton);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(S("; ")).toStdString();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->XMLPath, typedIn);
    // The progress bar counts XML files: two files, two steps done. Both files carry ID-A, so the
    // warning reports 2 files and 1 declaration.
    EXPECT_EQ(d->pbGTDcnt()->maximum(), 2);
    EXPECT_EQ(d->pbGTDcnt()->value(), 2);
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.value(0).startsWith(S("Из 2 исходных файлов *.xml получено 1 деклараций.")));
    // The converter got the chosen schema; the declaration lacks its number: the editor opened.
    QFile log(QDir(out()).filePath(S("converter.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Index 0 picks the first entry, so the converter's first logged line ends with that entry's
    // fourth field 'v4'.
    EXPECT_TRUE(QString::fromUtf8(log.readLine()).trimmed().endsWith(S("|'v4'")));
    // The editor is opened on the out folder, as the declaration has no number.
    EXPECT_EQ(editorOpened, QStringList{out()});
}

// The converter's time limit is the setting XML\ConverterTimeout; a run past it is ended, the
// user is told, and the dialog ends as cancelled, so nothing is loaded.
TEST_F(XmlDialogTest, AConverterPastTheSettingsTimeLimitCancelsTheLoad) {
    // The limit is in seconds: 1 here, and the error text quotes it as "1 с".
    settings.writeInteger(S("XML"), S("ConverterTimeout"), 1);
    QString slow = declarationXml(S("ID-A"), S("<DBRHEAD G011=\"ИМ\" G0121=\"40\"/>"));
    // The attribute added to ContainerDoc keeps this conversion running past the one-second limit.
    slow.replace(S("<ContainerDoc "), S("<ContainerDoc fakeSleep=\"30\" "));
    writeText(QDir(in()).filePath(S("a.xml")), slow);
    auto d = dialog();
    d->show();
    QTest::mouseClick(d->bOK(), Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(errors,
              QStringList{S("Файл ") + QDir(in()).filePath(S("a.xml")) +
                          S(" не преобразован: Конвертер не завершил работу за 1 с и был остановлен")});
    EXPECT_TRUE(editorOpened.isEmpty());
}

// While the converter runs only Cancel is usable. Cancel, Esc or closing the window ends the
// converter with what it started, and the dialog ends as cancelled without an error.
TEST_F(XmlDialogTest, CancelEndsTheRunningConverter) {
    QString slow = declarationXml(S("ID-A"), S("<DBRHEAD G011=\"ИМ\" G0121=\"40\"/>"));
    slow.replace(S("<ContainerDoc "), S("<ContainerDoc fakeSleep=\"30\" fakeChild=\"30\" "));
    writeText(QDir(in()).filePath(S("a.xml")), slow);
    const QString childPid = QDir(out()).filePath(S("child.pid"));
    // Each way pairs a trace label with one cancel action. Every way runs against a new dialog so
    // the rounds do not share state.
    struct Way {
        const char* what;
        std::function<void(TXMLLoad&)> cancel;
    };
    const Way ways[] = {
        {"the button", [](TXMLLoad& d) { QTest::mouseClick(d.bCancel(), Qt::LeftButton); }},
        {"Esc", [](TXMLLoad& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"closing the window", [](TXMLLoad& d) { d.close(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        // The old child.pid is removed so the poll waits for this round's child, not the previous
        // one.
        QFile::remove(childPid);
        auto d = dialog();
        d->show();
        // Once the converter has started its child: what the window offers, then the cancel.
        bool okEnabled = true, inputEnabled = true, cancelEnabled = false, shownAfterCancel = false;
        QTimer poll;
        // The timer fires from inside the event loop that runs during the click. It acts only once
        // child.pid exists, that is, once the converter has started its child. It records the
        // buttons' state, then cancels.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!QFile::exists(childPid)) return;
            poll.stop();
            okEnabled = d->bOK()->isEnabled();
            inputEnabled = d->deXMLin()->isEnabled();
            cancelEnabled = d->bCancel()->isEnabled();
            way.cancel(*d);
            shownAfterCancel = d->isVisible();
        });
        poll.start(20);
        QElapsedTimer clock;
        clock.start();
        // mouseClick returns only after the run and the dialog have ended. Staying under 15 s
        // shows the cancel cut the slow run short.
        QTest::mouseClick(d->bOK(), Qt::LeftButton);
        EXPECT_LT(clock.elapsed(), 15000);
        EXPECT_FALSE(okEnabled);
        EXPECT_FALSE(inputEnabled);
        EXPECT_TRUE(cancelEnabled);
        EXPECT_TRUE(shownAfterCancel); // the run ends first, then the dialog
        EXPECT_EQ(d->result(), QDialog::Rejected);
        EXPECT_FALSE(d->isVisible());
        EXPECT_TRUE(errors.isEmpty()) << errors.join(S("; ")).toStdString();
        EXPECT_TRUE(editorOpened.isEmpty());
        // The child is checked too, not just the converter, waiting at most 5 s for it to end.
        EXPECT_TRUE(converterChildEnded(out()));
        // table() throws if DBRHEAD.DBF is missing, so this also requires the table to exist, with
        // no rows loaded.
        EXPECT_EQ(table(out(), S("DBRHEAD.DBF")).rowCount(), 0);
        // OK is enabled again after the cancel, so another run can start.
        EXPECT_TRUE(d->bOK()->isEnabled());
    }
}

TEST_F(XmlDialogTest, EmptyInputClosesWithoutTheEditor) {
    auto d = dialog();
    d->show();
    QTest::mouseClick(d->bOK(), Qt::LeftButton);
    // With no XML files the dialog still ends as accepted, with no warning. DBRHEAD.DBF exists but
    // has no rows.
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(editorOpened.isEmpty());
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_EQ(table(out(), S("DBRHEAD.DBF")).rowCount(), 0);
}

// A double-click writes one empty table per entry of ulmexNTableSpecs() into DBFPath. It ignores
// text typed into the out box and not yet confirmed, and the typed folder is never created.
TEST_F(XmlDialogTest, DoubleClickMakesAnEmptySetInTheLastFolderSet) {
    auto d = dialog();
    d->show();
    d->deDBFout()->setText(dir.filePath(S("typed-but-not-confirmed")));
    QDir().mkpath(out());
    QTest::mouseDClick(d.get(), Qt::LeftButton);
    EXPECT_EQ(XmlConversion::filesOf(out(), S("*.dbf")).size(), orv::ulmex::ulmexNTableSpecs().size());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(S("typed-but-not-confirmed"))));
}

// ---- the main window's commands ----

namespace {

// The hooks record instead of acting. showDialog logs the folders it was given as "in|out|clear"
// and returns the fixed answer. singleLoad logs Decl\ULMEX as read at call time, so it shows what
// the command stored before loading.
class XmlCommandsTest : public XmlDialogTest {
protected:
    XmlCommands commands(std::optional<XmlFolders> answer) {
        XmlCommands::Context h;
        h.showDialog = [this, answer](const XmlFolders& f) {
            shown << f.XMLPath + S("|") + f.DBFPath + S("|") + f.ClearDBFPath;
            return answer;
        };
        h.batchLoad = [this](const QString& folder) { calls << S("batch ") + folder; };
        h.singleLoad = [this] {
            calls << S("single ") + settings.readString(S("Decl"), S("ULMEX"), QString());
        };
        return XmlCommands(settings, h);
    }
    QStringList shown;
    QStringList calls;
};

} // namespace

TEST_F(XmlCommandsTest, OkStoresTheFoldersAndLoads) {
    settings.writeString(S("Decl"), S("ULMEX"), S("/data/ulmex"));
    const XmlFolders chosen{S("/x/in"), S("/x/out"), S("/x/clear")};
    XmlCommands c = commands(chosen);
    // The menu command shows the dialog with its defaults. On OK it stores the three folders under
    // XML, sets Decl\ULMEX to the DBF folder, then batch-loads that folder.
    c.mnXMLDeclPackedClick();
    ASSERT_EQ(shown.size(), 1);
    // XMLPath defaults to Decl\ULMEX; the two others lie in the program's folder.
    EXPECT_TRUE(shown[0].startsWith(S("/data/ulmex|")));
    EXPECT_TRUE(shown[0].contains(S("/XMLtoDBF|")));
    EXPECT_TRUE(shown[0].endsWith(S("/xml/clearDBF")));
    EXPECT_EQ(settings.readString(S("XML"), S("XMLPath"), {}), S("/x/in"));
    EXPECT_EQ(settings.readString(S("XML"), S("DBFPath"), {}), S("/x/out"));
    EXPECT_EQ(settings.readString(S("XML"), S("clearDBF"), {}), S("/x/clear"));
    EXPECT_EQ(settings.readString(S("Decl"), S("ULMEX"), {}), S("/x/out"));
    // The second command opens the dialog with the folders just stored, then runs the single load,
    // which sees the new Decl\ULMEX.
    c.pmGTDXMLClick();
    EXPECT_EQ(shown.value(1), S("/x/in|/x/out|/x/clear"));
    EXPECT_EQ(calls, (QStringList{S("batch /x/out"), S("single /x/out")}));

    // The handler names the main window binds.
    const auto handlers = xmlHandlers(c);
    ASSERT_EQ(handlers.size(), 2);
    EXPECT_EQ(handlers[0].first, S("mnXMLDeclPackedClick"));
    EXPECT_EQ(handlers[1].first, S("pmGTDXMLClick"));
    // Running the bound pmGTDXMLClick handler repeats that command, so a third call is recorded.
    handlers[1].second();
    EXPECT_EQ(calls.size(), 3);
}

TEST_F(XmlCommandsTest, CancelStoresAndLoadsNothing) {
    settings.writeString(S("Decl"), S("ULMEX"), S("/data/ulmex"));
    // A nullopt answer stands for Cancel. Both commands still show the dialog, but neither stores
    // nor loads anything.
    XmlCommands c = commands(std::nullopt);
    c.mnXMLDeclPackedClick();
    c.pmGTDXMLClick();
    EXPECT_EQ(shown.size(), 2);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(settings.valueExists(S("XML"), S("XMLPath")));
    EXPECT_EQ(settings.readString(S("Decl"), S("ULMEX"), {}), S("/data/ulmex"));
}
