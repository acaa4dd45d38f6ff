/*
 * Tests SettingsIni, an INI file store whose section and value names ignore case, by writing
 * through one object and reading through a fresh one or through the raw file text. The cases fix
 * the text form of integers, flags, text and bytes, how stored text reads as an integer or flag,
 * and that defaults are never written. They also cover section listing and erasing, skipping
 * writes of values the file already holds, and the folder chosen by ORV_CONFIG_DIR. Further cases
 * check the settings catalogue rows and their defaults, and WriteBatch, which holds writes until
 * the outermost batch ends, even when an exception unwinds it.
 */
#include "platform/settings/SettingsIni.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using orv::SettingsIni;

namespace {

// Each test gets its own temporary folder; fileText shows only what has reached the disk, and it
// returns an empty string while the file does not exist.
class SettingsIniTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("ORV.ini")); }
    QString fileText() const {
        QFile f(path());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }
};

TEST_F(SettingsIniTest, WritesIntegersAsDecimalTextAndBooleansAsOneOrZero) {
    {
        // Scoped so the object is gone before the file text is checked.
        SettingsIni ini(path());
        ini.writeInteger("Settings", "Timer", 500);
        ini.writeInteger("BF", "Zagolovok", -1);
        ini.writeBool("Settings", "DoQueries", true);
        // A value name made only of digits is accepted like any other.
        ini.writeBool("Settings", "392", false);
        ini.writeString("BF", "DirectorTitle", QStringLiteral("Директор"));
    }
    const QString text = fileText();
    EXPECT_TRUE(text.contains("[Settings]")) << text.toStdString();
    EXPECT_TRUE(text.contains("Timer=500\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Zagolovok=-1\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("DoQueries=1\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("392=0\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("DirectorTitle=Директор\n"))) << text.toStdString();

    // A second object parses the written file, so the negative number and the Cyrillic text
    // round-trip through the disk.
    SettingsIni again(path());
    EXPECT_EQ(again.readInteger("Settings", "Timer", 0), 500);
    EXPECT_EQ(again.readInteger("BF", "Zagolovok", 0), -1);
    EXPECT_EQ(again.readString("BF", "DirectorTitle", ""), QStringLiteral("Директор"));
}

TEST_F(SettingsIniTest, ReadsStoredTextByTheRegistryRules) {
    SettingsIni ini(path());
    // For flags, a stored integer reads as true unless it is zero, and text that is not an integer
    // gives the caller's default; for example "abc" reads as 7, true and false, while " 12 " is
    // trimmed and reads as 12.
    struct Case {
        const char* stored;
        int asInteger;    // read with default 7
        bool asBoolTrue;  // read with default true
        bool asBoolFalse; // read with default false
    } cases[] = {
        {"2", 2, true, true},    {"-1", -1, true, true},          {"0", 0, false, false},
        {"1", 1, true, true},    {"abc", 7, true, false},         {"", 7, true, false},
        {"1.5", 7, true, false}, {"99999999999", 7, true, false}, {" 12 ", 12, true, true},
    };
    for (const Case& c : cases) {
        // The same value is overwritten on each pass, so each case sees only its own text.
        ini.writeString("Reports", "Value", QString::fromUtf8(c.stored));
        // 99999999999 is outside int range and so reads as the default 7, just as 1.5 does.
        EXPECT_EQ(ini.readInteger("Reports", "Value", 7), c.asInteger) << c.stored;
        EXPECT_EQ(ini.readBool("Reports", "Value", true), c.asBoolTrue) << c.stored;
        EXPECT_EQ(ini.readBool("Reports", "Value", false), c.asBoolFalse) << c.stored;
    }
}

TEST_F(SettingsIniTest, MissingValuesReadAsTheCallersDefaultAndAreNotWritten) {
    SettingsIni ini(path());
    // The file then holds an Internet section without Timeout, so the reads below meet a real but
    // partial file.
    ini.writeString("Internet", "ProxyAddress", "proxy");
    // With nothing stored, the catalogue overloads return the catalogue defaults: the text 30,
    // then 15, 1 and 0.
    EXPECT_EQ(ini.readString(orv::cfg::Internet::Timeout), "30");
    EXPECT_EQ(ini.readInteger(orv::cfg::Internet::Timeout_Download), 15);
    EXPECT_EQ(ini.readInteger(orv::cfg::Decl::Manifest), 1);
    EXPECT_EQ(ini.readInteger(orv::cfg::Decl::Manifest_Command), 0);
    EXPECT_TRUE(ini.readBool(orv::cfg::Settings::DoQueries));
    EXPECT_FALSE(ini.readBool(orv::cfg::Settings::Light392));
    EXPECT_EQ(ini.readString("NoSuchSection", "X", "dflt"), "dflt");
    // The reads above stored nothing, neither in memory nor in the file.
    EXPECT_FALSE(ini.valueExists("Internet", "Timeout"));
    EXPECT_FALSE(ini.sectionExists("Decl"));
    EXPECT_FALSE(fileText().contains("Timeout")) << fileText().toStdString();
}

TEST_F(SettingsIniTest, TextValuesComeBackUnchanged) {
    // Quotes, separators, commas, comment marks, padding spaces, backslashes and empty text, which
    // INI text often gives a meaning; each must come back exactly.
    const char* values[] = {"'01','02'",         "  padded  ", "a;b",        "x=y",
                            "C:\\path\\file",    "@at",        "\"quoted\"", "a, b",
                            "строка, с запятой", "#hash",      "",           "1,5"};
    {
        SettingsIni ini(path());
        int i = 0;
        for (const char* v : values)
            ini.writeString("Reports", QStringLiteral("v%1").arg(i++), QString::fromUtf8(v));
    }
    // A fresh object reads the file, so the check covers the text on disk and not only the
    // in-memory state.
    SettingsIni ini(path());
    int i = 0;
    for (const char* v : values)
        EXPECT_EQ(ini.readString("Reports", QStringLiteral("v%1").arg(i++), "default"), QString::fromUtf8(v))
            << v;
}

TEST_F(SettingsIniTest, SectionAndValueNamesIgnoreCase) {
    SettingsIni ini(path());
    ini.writeString("Decl", "ULMEX", "/data/ulmex");
    EXPECT_EQ(ini.readString("DECL", "ulmex", ""), "/data/ulmex");
    // A write with names spelled differently updates the existing value instead of adding a second
    // section or value.
    ini.writeString("decl", "Ulmex", "/data/other");
    EXPECT_EQ(ini.readString("Decl", "ULMEX", ""), "/data/other");
    // One section, one value, spelled as first written.
    QStringList lines;
    // Lists name=value lines, keeping the spelling of the first write.
    ini.readSectionValues("DeCl", lines);
    EXPECT_EQ(lines, QStringList{"ULMEX=/data/other"});
    EXPECT_FALSE(fileText().contains("[decl]")) << fileText().toStdString();
    // Cyrillic names and nested sections follow the same rule.
    ini.writeInteger(QStringLiteral("Окна\\fmSearch"), "Width", 640);
    // Backslash and slash both separate nested sections, and case folding covers Cyrillic letters.
    EXPECT_EQ(ini.readInteger(QStringLiteral("ОКНА/FMSEARCH"), "width", 0), 640);
}

TEST_F(SettingsIniTest, SectionReadAndEraseCoverEveryValue) {
    SettingsIni ini(path());
    ini.writeString("ExcludeFromPril7", "01", "Аренда");
    ini.writeString("ExcludeFromPril7", "02", "Хранение");
    // A name holding slash and backslash, and a value holding =, still list as one line.
    ini.writeString("ExcludeFromPril7", "a/b\\c", "x=y");
    ini.writeString("Reports", "ExportDBF", "/exports");
    // Starts with a stale line to show that the listing replaces the list's contents.
    QStringList lines{"stale line"};
    ini.readSectionValues("excludefrompril7", lines);
    // Compared as sets, since the listing order is not checked.
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()),
              (QSet<QString>{QStringLiteral("01=Аренда"), QStringLiteral("02=Хранение"), "a/b\\c=x=y"}));

    // Erasing matches the section in any case and leaves other sections alone.
    ini.eraseSection("EXCLUDEFROMPRIL7");
    ini.readSectionValues("ExcludeFromPril7", lines);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(ini.sectionExists("ExcludeFromPril7"));
    EXPECT_EQ(ini.readString("Reports", "ExportDBF", ""), "/exports");

    // A reopened object confirms that the erase reached the file; a missing section lists as
    // empty.
    SettingsIni reopened(path());
    EXPECT_FALSE(reopened.valueExists("ExcludeFromPril7", "01"));
    reopened.readSectionValues("NoSuchSection", lines);
    EXPECT_TRUE(lines.isEmpty());

    ini.writeString(QStringLiteral("Окна\\fmSearch\\grid"), "0", "ID:40");
    // Erasing a parent section, named in lower case, also removes its nested subsections.
    ini.eraseSection(QStringLiteral("окна"));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Окна\\fmSearch\\grid"), "0"));
}

TEST_F(SettingsIniTest, BinaryValuesAndDeletedKeys) {
    SettingsIni ini(path());
    // The explicit length keeps the leading zero byte; a literal alone would stop at the first
    // zero.
    const QByteArray period("\x00\x01\xff\x80period", 10);
    ini.writeBinary("UCDate", "Dates", period);
    ini.writeString("Version", "Version", "1.0.0");
    ini.writeString("Version", "Version.ORV.GDB", "42");
    SettingsIni other(path());
    EXPECT_EQ(other.readBinary("ucdate", "DATES"), period);
    EXPECT_TRUE(other.readBinary("UCDate", "Missing").isEmpty());
    // ini did not make this deletion yet no longer finds the value, so a store sees what another
    // object wrote to the file; the similar name Version.ORV.GDB stays.
    other.deleteKey("VERSION", "version");
    EXPECT_FALSE(ini.valueExists("Version", "Version"));
    EXPECT_EQ(ini.readString("Version", "Version.ORV.GDB", ""), "42");
}

// Every program start writes a few values that rarely change (the program's folder, the
// database version): a value the file already holds leaves the file untouched, anything else
// reaches it, also over what another process wrote since this store read the file.
TEST_F(SettingsIniTest, AValueTheFileAlreadyHoldsIsNotWrittenAgain) {
    const QByteArray period("\x00\x01\xff\x80period", 10);
    {
        SettingsIni ini(path());
        ini.writeString("1.0", "RTM_PATH", "/opt/orv/");
        ini.writeInteger("Settings", "Timer", 500);
        ini.writeBool("Settings", "DoQueries", true);
        ini.writeBinary("UCDate", "Dates", period);
    }
    // Three days back, so any write to the file moves its modification time off this stamp.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    // Opens the file because setting a file time needs an open file.
    const auto stamp = [&] {
        QFile f(path());
        if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(old, QFileDevice::FileModificationTime))
            ADD_FAILURE() << "cannot date the file back";
    };
    // True while nothing has written the file since the last stamp; compared in UTC to match old.
    const auto untouched = [&] { return QFileInfo(path()).lastModified().toUTC() == old; };

    struct Case {
        const char* what;
        std::function<void(SettingsIni&)> write;
        bool reachesFile;
    };
    // Cases run in order on the same file, so "other text" leaves /opt/orv2/ and "other integer"
    // leaves 600 for what follows; bytes written where an integer's text is held count as a
    // change.
    const std::vector<Case> cases = {
        {"same text", [](SettingsIni& s) { s.writeString("1.0", "RTM_PATH", "/opt/orv/"); }, false},
        {"same text, names in another case",
         [](SettingsIni& s) { s.writeString("1.0", "rtm_path", "/opt/orv/"); }, false},
        {"same integer", [](SettingsIni& s) { s.writeInteger("SETTINGS", "Timer", 500); }, false},
        {"same flag", [](SettingsIni& s) { s.writeBool("Settings", "DoQueries", true); }, false},
        {"same bytes", [&](SettingsIni& s) { s.writeBinary("UCDate", "Dates", period); }, false},
        {"other text", [](SettingsIni& s) { s.writeString("1.0", "RTM_PATH", "/opt/orv2/"); }, true},
        {"other integer", [](SettingsIni& s) { s.writeInteger("Settings", "Timer", 600); }, true},
        {"integer's text as bytes", [](SettingsIni& s) { s.writeBinary("Settings", "Timer", "600"); }, true},
        {"new value", [](SettingsIni& s) { s.writeString("Settings", "Light", "0"); }, true},
        {"empty text for a missing value", [](SettingsIni& s) { s.writeString("Settings", "Empty", ""); },
         true},
    };
    for (const Case& c : cases) {
        SettingsIni ini(path());
        // Stamped after the object is made, so only the case's write can move the time.
        stamp();
        c.write(ini);
        EXPECT_EQ(!untouched(), c.reachesFile) << c.what;
    }

    // Another process changed the value after this store read the file: writing the value this
    // store saw puts it back.
    SettingsIni first(path());
    // The "other text" case left /opt/orv2/, and this object holds that before the file is edited
    // behind it.
    EXPECT_EQ(first.readString("1.0", "RTM_PATH", ""), "/opt/orv2/");
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        // A direct edit of the file, standing for another process.
        text.replace("RTM_PATH=/opt/orv2/", "RTM_PATH=/somewhere/else/");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // The unchanged-value check goes by the file as it is now, not by this store's copy.
    first.writeString("1.0", "RTM_PATH", "/opt/orv2/");
    EXPECT_TRUE(fileText().contains("RTM_PATH=/opt/orv2/\n")) << fileText().toStdString();
}

TEST(SettingsFolder, FollowsTheEnvironmentVariable) {
    QTemporaryDir dir;
    // Saved and restored at the end, because the environment is shared by every test in this
    // program.
    const QByteArray saved = qgetenv("ORV_CONFIG_DIR");
    qputenv("ORV_CONFIG_DIR", dir.path().toUtf8());
    EXPECT_EQ(SettingsIni::settingsFilePath(), dir.path() + "/ORV.ini");
    // Both the settings file and the layout file sit directly in that folder.
    EXPECT_EQ(SettingsIni::layoutFilePath(), dir.path() + QStringLiteral("/Ливорт.ini"));
    {
        // The layout keys name RTM_PATH in section 1.0, as the reread below finds it under
        // rtm_path.
        SettingsIni layouts(SettingsIni::layoutFilePath());
        layouts.writeString(QString::fromUtf8(orv::layoutkeys::VersionSection),
                            QString::fromUtf8(orv::layoutkeys::ProgramFolderValue), "/opt/orv/");
    }
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/Ливорт.ini")));
    SettingsIni reread(dir.path() + QStringLiteral("/Ливорт.ini"));
    EXPECT_EQ(reread.readString("1.0", "rtm_path", ""), "/opt/orv/");
    if (saved.isEmpty())
        qunsetenv("ORV_CONFIG_DIR");
    else
        qputenv("ORV_CONFIG_DIR", saved);
}

// Checks every catalogue row: a known section, an empty name only for open lists, no repeated key,
// and defaults that parse for flags and integers.
TEST(SettingsCatalog, EveryRowIsConsistent) {
    const QSet<QString> sections{"Settings",         "BF",       "Decl",         "Reports",
                                 "Internet",         "KursView", "PrinterSetup", "FieldsDefaults",
                                 "ExcludeFromPril7", "XML",      "Version",      "Grids",
                                 "Toolbars",         "UCDate"};
    QSet<QString> seen;
    for (const orv::SettingDef* s : orv::settingsCatalog()) {
        const QString section = QString::fromUtf8(s->section);
        const QString name = QString::fromUtf8(s->name);
        EXPECT_TRUE(sections.contains(section)) << s->section;
        EXPECT_EQ(name.isEmpty(), s->kind == orv::SettingKind::OpenList) << s->section << "\\" << s->name;
        // A value listed twice must say whose default each row is.
        const QString key = section.toLower() + "\\" + name.toLower() + "\\" + QString::fromUtf8(s->reader);
        EXPECT_FALSE(seen.contains(key)) << "duplicate row " << key.toStdString();
        seen.insert(key);
        const QByteArray def(s->defaultText);
        bool ok = false;
        switch (s->kind) {
        case orv::SettingKind::Boolean:
            EXPECT_TRUE(def == "1" || def == "0") << s->name;
            break;
        case orv::SettingKind::Integer:
            // Integer defaults must convert with toInt, so text such as 1.5 or an empty string
            // fails the row.
            def.toInt(&ok);
            EXPECT_TRUE(ok) << s->name;
            break;
        default:
            break;
        }
    }
    // Every row produced a distinct key, so the set has one entry per row.
    EXPECT_EQ(seen.size(), static_cast<qsizetype>(orv::settingsCatalog().size()));
}

TEST_F(SettingsIniTest, CatalogueEntriesReadTheirValueOrTheDefault) {
    namespace cfg = orv::cfg;
    // For example, "soon" stored for ConverterTimeout reads as the catalogue's 300, an empty
    // stored XMLPath stays empty instead of taking the run-time default, and SeparateDopplat
    // stored as 2 reads as true.
    struct Case {
        const orv::SettingDef* def;
        const char* storedSection; // as another program may have spelled it; nullptr: not stored
        const char* storedName;
        const char* stored;
        const char* runtimeDefault; // nullptr: the catalogue's default
        const char* expected;       // integers and flags as decimal text
    } cases[] = {
        {&cfg::XML::Converter, nullptr, nullptr, nullptr, nullptr, "vlmrunner_console.exe"},
        {&cfg::XML::Converter, "xml", "CONVERTER", "/opt/conv/run", nullptr, "/opt/conv/run"},
        {&cfg::XML::ConverterScript, nullptr, nullptr, nullptr, nullptr, "plib/_getxml.py"},
        {&cfg::XML::ConverterTimeout, nullptr, nullptr, nullptr, nullptr, "300"},
        {&cfg::XML::ConverterTimeout, "XML", "ConverterTimeout", "45", nullptr, "45"},
        {&cfg::XML::ConverterTimeout, "XML", "ConverterTimeout", "soon", nullptr, "300"},
        // Defaults known only at run time: another value's text, today's date, the loader's code.
        {&cfg::XML::XMLPath, nullptr, nullptr, nullptr, "/data/ulmex", "/data/ulmex"},
        {&cfg::XML::XMLPath, "XML", "XMLPath", "", "/data/ulmex", ""},
        {&cfg::BF::DoverDate, nullptr, nullptr, nullptr, "13.12.2026", "13.12.2026"},
        {&cfg::BF::DoverDate, "BF", "doverdate", "01.02.2026", "13.12.2026", "01.02.2026"},
        {&cfg::Decl::DogG44Num_Loaders, nullptr, nullptr, nullptr, "03011", "03011"},
        {&cfg::Decl::DogG44Num, "DECL", "DogG44Num", "03012", "03011", "03012"},
        {&cfg::BF::SeparateDopplat, nullptr, nullptr, nullptr, nullptr, "0"},
        {&cfg::BF::SeparateDopplat, "BF", "SeparateDopplat", "2", nullptr, "1"},
    };
    for (const Case& c : cases) {
        // Removed first so that no case sees a value stored by an earlier one.
        QFile::remove(path());
        SettingsIni ini(path());
        if (c.stored) ini.writeString(c.storedSection, c.storedName, QString::fromUtf8(c.stored));
        const QString label = QString::fromUtf8(c.def->section) + "\\" + QString::fromUtf8(c.def->name) +
                              " stored " +
                              (c.stored ? QString::fromUtf8(c.stored) : QStringLiteral("nothing"));
        // True only when the case stored something, whatever spelling it used.
        EXPECT_EQ(ini.valueExists(*c.def), c.stored != nullptr) << label.toStdString();
        QString got;
        switch (c.def->kind) {
        case orv::SettingKind::Integer:
            // The run-time default is given as text and converted; without one the catalogue's own
            // default applies.
            got = QString::number(c.runtimeDefault
                                      ? ini.readInteger(*c.def, QByteArray(c.runtimeDefault).toInt())
                                      : ini.readInteger(*c.def));
            break;
        case orv::SettingKind::Boolean:
            got = ini.readBool(*c.def) ? "1" : "0";
            break;
        default:
            got = c.runtimeDefault ? ini.readString(*c.def, QString::fromUtf8(c.runtimeDefault))
                                   : ini.readString(*c.def);
            break;
        }
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << label.toStdString();
        // Checked again after the read: reading a default must not store it.
        EXPECT_EQ(ini.valueExists(*c.def), c.stored != nullptr)
            << "a default was written: " << label.toStdString();
    }
}

TEST_F(SettingsIniTest, CatalogueEntriesWriteUnderTheirSectionAndName) {
    namespace cfg = orv::cfg;
    // Eight bytes with leading zeros, so the length must be given explicitly.
    const QByteArray start("\x00\x00\x00\x00\x80\x1b\xe7\x40", 8);
    {
        SettingsIni ini(path());
        ini.writeString(cfg::XML::XMLPath, "/data/xml");
        ini.writeInteger(cfg::XML::ConverterTimeout, 60);
        ini.writeBool(cfg::Settings::Light392, true);
        ini.writeBinary(cfg::UCDate::Datest, start);
        // sectionOf joins the Layouts entry's section and the grid name with a backslash, giving
        // Grids\grOrganiz.
        ini.writeString(SettingsIni::sectionOf(cfg::Grids::Layouts, "grOrganiz"), "NAME", "120");
    }
    const QString text = fileText();
    EXPECT_TRUE(text.contains("[XML]")) << text.toStdString();
    EXPECT_TRUE(text.contains("XMLPath=/data/xml\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("ConverterTimeout=60\n")) << text.toStdString();
    // Light392 is stored under the value name 392, and a flag written true is stored as 1.
    EXPECT_TRUE(text.contains("392=1\n")) << text.toStdString();
    SettingsIni again(path());
    EXPECT_EQ(again.readBinary("ucdate", "DATEST"), start);
    // The catalogue overload reads the same bytes as plain names in another case; Dateend was
    // never written and reads as empty.
    EXPECT_EQ(again.readBinary(cfg::UCDate::Datest), start);
    EXPECT_TRUE(again.readBinary(cfg::UCDate::Dateend).isEmpty());
    EXPECT_EQ(SettingsIni::sectionOf(cfg::Grids::Layouts, "grOrganiz"), QStringLiteral("Grids\\grOrganiz"));
    // Without a grid name, sectionOf gives only the entry's section.
    EXPECT_EQ(SettingsIni::sectionOf(cfg::Toolbars::MainWindowState), QStringLiteral("Toolbars"));
    EXPECT_EQ(again.readString("Grids\\GRORGANIZ", "name", ""), "120");
}

} // namespace

TEST_F(SettingsIniTest, BatchedChangesReachTheFileTogetherWhenTheOutermostBatchEnds) {
    SettingsIni ini(path());
    ini.writeString("Grids\\grOld", "Width", "10");
    // Outside a batch, a write reaches the file at once.
    ASSERT_TRUE(fileText().contains("Width=10\n"));
    {
        // Batches nest; only the end of the outermost one writes to the file.
        SettingsIni::WriteBatch outer(ini);
        ini.eraseSection("Grids\\grOld");
        ini.writeInteger("Grids\\grNew", "Width", 20);
        {
            SettingsIni::WriteBatch inner(ini);
            ini.writeBool("Settings", "DoQueries", true);
            // Committing the inner batch writes nothing yet, as the file checks below show.
            inner.commit();
        }
        // The store reads its own changes; the file still holds the state before the batch.
        EXPECT_EQ(ini.readInteger("Grids\\grNew", "Width", 0), 20);
        EXPECT_FALSE(ini.valueExists("Grids\\grOld", "Width"));
        const QString before = fileText();
        EXPECT_TRUE(before.contains("Width=10\n")) << before.toStdString();
        EXPECT_FALSE(before.contains("Width=20\n")) << before.toStdString();
        EXPECT_FALSE(before.contains("DoQueries")) << before.toStdString();
        // Writes the erase and both new values to the file together.
        outer.commit();
        const QString after = fileText();
        EXPECT_FALSE(after.contains("Width=10\n")) << after.toStdString();
        EXPECT_TRUE(after.contains("Width=20\n")) << after.toStdString();
        EXPECT_TRUE(after.contains("DoQueries=1\n")) << after.toStdString();
    }
    // After the batch each write goes to the file at once again.
    ini.writeInteger("Settings", "Timer", 500);
    EXPECT_TRUE(fileText().contains("Timer=500\n"));
}

TEST_F(SettingsIniTest, ABatchLeftByAnExceptionStillWritesWhatWasDone) {
    SettingsIni ini(path());
    try {
        // Never committed; its destruction during unwinding still writes the change, as the check
        // after the catch shows.
        SettingsIni::WriteBatch batch(ini);
        ini.writeString("Toolbars", "MainWindowState", "saved");
        throw std::runtime_error("a later step failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(fileText().contains("MainWindowState=saved\n")) << fileText().toStdString();
}
