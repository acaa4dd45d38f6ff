// The debug log, the error log, the log folder and the command-line switches.
#include "app/ErrorLog.h"
#include "app/LogProtocol.h"
#include "app/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace orv::app;

namespace {

// Reads the file as UTF-8 and splits it on newlines, dropping the one empty entry a final newline
// leaves, so "a\nb\n" gives {"a", "b"}. A file that cannot be opened gives an empty list, so a log
// that was never written reads as zero lines.
QStringList readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Each test gets a fresh temporary folder as the log folder, and TearDown puts the earlier folder
// back. This keeps one test's log lines out of another test and out of the real log folder.
class LogFolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Saved before the folder is switched so that TearDown can restore it; if the temporary
        // folder is invalid, the ASSERT above stops setup before anything is changed.
        previous = logFolder();
        setLogFolder(dir.path());
    }
    void TearDown() override { setLogFolder(previous); }

    QTemporaryDir dir;
    QString previous;
};

} // namespace

using DebugLog = LogFolderFixture;

TEST_F(DebugLog, LinesAreDateTimeMessageAppendedToOneFile) {
    // The debug log is Protocol.txt inside the log folder. Because the file must not exist yet,
    // three lines afterwards prove that each call appended exactly one line to that one file.
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Protocol.txt"));
    EXPECT_EQ(protocolPath(), path);
    ASSERT_FALSE(QFile::exists(path));

    EXPECT_TRUE(LogProtocol(QStringLiteral("first")));
    EXPECT_TRUE(LogProtocol(QStringLiteral("After TfSheets.FormCreate...write registry key ")));
    EXPECT_TRUE(LogProtocol(QStringLiteral("Курс сохранен")));

    const QStringList lines = readLines(path);
    ASSERT_EQ(lines.size(), 3);
    // Matches a day.month.year date, an hour of one or two digits with two-digit minutes and
    // seconds, then a single space. Everything after that space is captured, so the second
    // message's trailing space must survive the write.
    const QRegularExpression shape(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d{1,2}:\\d\\d:\\d\\d (.*)$"));
    const QStringList messages = {QStringLiteral("first"),
                                  QStringLiteral("After TfSheets.FormCreate...write registry key "),
                                  QStringLiteral("Курс сохранен")};
    for (int i = 0; i < lines.size(); ++i) {
        const auto m = shape.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(m.captured(1), messages[i]);
    }
}

TEST_F(DebugLog, AFailingWriteReturnsFalseAndDoesNotThrow) {
    // The log folder is a plain file: nothing can be created in it.
    const QString notAFolder = QDir(dir.path()).filePath(QStringLiteral("file"));
    // A regular file is created where the log folder should be, so no log file can be created
    // beneath it.
    QFile f(notAFolder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    setLogFolder(notAFolder);
    bool result = true;
    // result starts true, so a false here shows that the call ran and returned false rather than
    // throwing.
    EXPECT_NO_THROW(result = LogProtocol(QStringLiteral("lost")));
    EXPECT_FALSE(result);
}

TEST_F(DebugLog, TraceOnlyInDebugMode) {
    // Outside debug mode traceStartup must write nothing, not even an empty file.
    setDebugMode(false);
    traceStartup(QStringLiteral("hidden"));
    EXPECT_FALSE(QFile::exists(protocolPath()));
    setDebugMode(true);
    traceStartup(QStringLiteral("shown"));
    // Debug mode is switched off again before the checks run, so the tests that follow start
    // outside debug mode.
    setDebugMode(false);
    const QStringList lines = readLines(protocolPath());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" shown")));
}

// Only the second argument is examined. "DEBUG" matches in any letter case but must be the whole
// word, so "DEBUG2" fails. "-expert" matches only in lower case. A switch in third position is
// ignored, so "-expert DEBUG" turns on expert mode only.
TEST(CommandLine, OnlyTheFirstParameterCounts) {
    struct Case {
        QStringList args;
        bool debug;
        bool expert;
    };
    const QString prog = QStringLiteral("orv");
    const Case cases[] = {
        {{prog}, false, false},
        {{prog, QStringLiteral("DEBUG")}, true, false},
        {{prog, QStringLiteral("debug")}, true, false},
        {{prog, QStringLiteral("DeBuG")}, true, false},
        {{prog, QStringLiteral("DEBUG2")}, false, false},
        {{prog, QStringLiteral("-expert")}, false, true},
        {{prog, QStringLiteral("-Expert")}, false, false},
        {{prog, QStringLiteral("-EXPERT")}, false, false},
        {{prog, QStringLiteral("x"), QStringLiteral("DEBUG")}, false, false},
        {{prog, QStringLiteral("x"), QStringLiteral("-expert")}, false, false},
        {{prog, QStringLiteral("-expert"), QStringLiteral("DEBUG")}, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDebugSwitch(c.args), c.debug) << c.args.join(' ').toStdString();
        EXPECT_EQ(isExpertSwitch(c.args), c.expert) << c.args.join(' ').toStdString();
    }
}

using ErrorLogFile = LogFolderFixture;

TEST_F(ErrorLogFile, SectionIsTheMomentKeyTheSenderValueTheMessage) {
    // The default error log lies in the log folder and has the .err suffix.
    ErrorLog log(ErrorLog::defaultPath());
    EXPECT_TRUE(log.path().startsWith(dir.path()));
    EXPECT_TRUE(log.path().endsWith(QStringLiteral(".err")));

    // A fixed moment makes the expected text exact. addSecs(1) and addSecs(2) give 9:05:08 and
    // 9:05:09, so each write opens its own section.
    const QDateTime moment(QDate(2012, 3, 30), QTime(9, 5, 7));
    ASSERT_TRUE(log.write(QStringLiteral("TDM/DM"), QStringLiteral("connection rejected"), moment));
    ASSERT_TRUE(
        log.write(QStringLiteral("TfOrganiz/fOrganiz"), QStringLiteral("Key violation."), moment.addSecs(1)));
    ASSERT_TRUE(
        log.write(QStringLiteral("TLoader"), QStringLiteral("строка 1\nстрока 2"), moment.addSecs(2)));

    // Each section header is [d.m.yyyy h:mm:ss] with an unpadded hour, followed by a
    // sender=message line. A newline inside a message is written as a backslash and n, so each
    // entry stays on one line.
    EXPECT_EQ(readLines(log.path()), (QStringList{
                                         QStringLiteral("[30.03.2012 9:05:07]"),
                                         QStringLiteral("TDM/DM=connection rejected"),
                                         QStringLiteral("[30.03.2012 9:05:08]"),
                                         QStringLiteral("TfOrganiz/fOrganiz=Key violation."),
                                         QStringLiteral("[30.03.2012 9:05:09]"),
                                         QStringLiteral("TLoader=строка 1\\nстрока 2"),
                                     }));
}

// Writes within the same second share one section. A sender repeated in that section gets " (2)",
// " (3)" added to its key, so no entry replaces an earlier one. Another sender in between does not
// reset the count. The next second opens a new section, where the sender appears again without a
// number.
TEST_F(ErrorLogFile, EveryErrorOfOneSenderInOneSecondIsKept) {
    ErrorLog log(QDir(dir.path()).filePath(QStringLiteral("orv.err")));
    const QDateTime moment(QDate(2026, 12, 12), QTime(13, 45, 0));
    ASSERT_TRUE(log.write(QStringLiteral("TfSheets/fSheets"), QStringLiteral("first"), moment));
    ASSERT_TRUE(log.write(QStringLiteral("TDM/DM"), QStringLiteral("other sender"), moment));
    ASSERT_TRUE(log.write(QStringLiteral("TfSheets/fSheets"), QStringLiteral("second"), moment));
    ASSERT_TRUE(log.write(QStringLiteral("TfSheets/fSheets"), QStringLiteral("third"), moment));
    ASSERT_TRUE(
        log.write(QStringLiteral("TfSheets/fSheets"), QStringLiteral("next second"), moment.addSecs(1)));

    EXPECT_EQ(readLines(log.path()), (QStringList{
                                         QStringLiteral("[12.12.2026 13:45:00]"),
                                         QStringLiteral("TfSheets/fSheets=first"),
                                         QStringLiteral("TDM/DM=other sender"),
                                         QStringLiteral("TfSheets/fSheets (2)=second"),
                                         QStringLiteral("TfSheets/fSheets (3)=third"),
                                         QStringLiteral("[12.12.2026 13:45:01]"),
                                         QStringLiteral("TfSheets/fSheets=next second"),
                                     }));
}

TEST_F(ErrorLogFile, AFailingWriteReturnsFalse) {
    // The log path is placed inside a regular file, so the folder the log needs cannot exist.
    const QString notAFolder = QDir(dir.path()).filePath(QStringLiteral("file"));
    QFile f(notAFolder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ErrorLog log(QDir(notAFolder).filePath(QStringLiteral("orv.err")));
    bool result = true;
    EXPECT_NO_THROW(result = log.write(QStringLiteral("TDM/DM"), QStringLiteral("lost")));
    EXPECT_FALSE(result);
}

namespace {

// The warnings the logs give instead of failing the operation.
QStringList* g_warnings = nullptr;
// Records the text of every Qt message, whatever its type, while g_warnings points at a list; when
// it is null, the text is dropped.
void collectWarning(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (g_warnings) *g_warnings << text;
}

} // namespace

// A link planted in place of a log (by another account, where the logs lie in a folder it may
// write to) leads nowhere: the file it points at (here the user's shell profile) is untouched, the
// link stays a link, and the warning names the log.
TEST_F(ErrorLogFile, LinksPlantedInPlaceOfTheLogsAreNotFollowed) {
    // The file that each planted link points at, standing in for the user's shell profile.
    const QString profile = QDir(dir.path()).filePath(QStringLiteral(".bashrc"));
    struct Case {
        const char* what;
        QString log;
        std::function<bool()> write;
    };
    // Computed once and captured by value, so the lambda writes to the same path the link is
    // planted at.
    const QString err = ErrorLog::defaultPath();
    const Case cases[] = {
        {"Protocol.txt", protocolPath(),
         [] { return LogProtocol(QStringLiteral("After Application.Initialize")); }},
        {"the error log", err,
         [err] {
             return ErrorLog(err).write(QStringLiteral("TDM/DM"), QStringLiteral("connection rejected"));
         }},
    };
    QStringList warnings;
    g_warnings = &warnings;
    // The previous handler is kept so that it can be reinstalled once the cases are done.
    const QtMessageHandler previousHandler = qInstallMessageHandler(collectWarning);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The profile is rewritten to one known line for every case, so the comparison after the
        // write shows that nothing was appended to it or truncated.
        QFile rc(profile);
        ASSERT_TRUE(rc.open(QIODevice::WriteOnly | QIODevice::Truncate));
        rc.write("export PATH\n");
        rc.close();
        // Creates a symbolic link at the log's path pointing at the profile, before the log has
        // ever been written.
        ASSERT_TRUE(QFile::link(profile, c.log));
        warnings.clear();
        EXPECT_FALSE(c.write());
        EXPECT_EQ(readLines(profile), QStringList{QStringLiteral("export PATH")});
        EXPECT_TRUE(QFileInfo(c.log).isSymLink());
        // Each refused write gives exactly one warning, and it names the log path followed by the
        // phrase that says it is a link.
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].contains(c.log + QStringLiteral(" является ссылкой")))
            << warnings[0].toStdString();
    }
    qInstallMessageHandler(previousHandler);
    g_warnings = nullptr;
}

// The logs lie beside the program only where no other account may write; an installed program's
// and one in a folder open to others go to the user's data folder.
TEST(ProgramFolder, TheLogsLieBesideTheProgramOnlyInAFolderClosedToOthers) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray previousData = qgetenv("XDG_DATA_HOME");
    // XDG_DATA_HOME is pointed into the temporary folder so that userDataDir() lands there; the
    // old value is put back at the end.
    qputenv("XDG_DATA_HOME", QDir(dir.path()).filePath(QStringLiteral("data")).toUtf8());
    const QString program = QDir(dir.path()).filePath(QStringLiteral("orv"));
    ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/help")));
    const QString installed = QDir(dir.path()).filePath(QStringLiteral("usr/bin"));
    ASSERT_TRUE(QDir().mkpath(installed));
    ASSERT_TRUE(QDir().mkpath(QDir(dir.path()).filePath(QStringLiteral("usr/share/orv/db"))));
    struct Case {
        QString exeDir;
        QFile::Permissions rights;
        bool beside;
    };
    // owner and everyone are the two ends of the permission range. The cases show that group and
    // other read or execute rights still keep the logs beside the program, while group write
    // rights, or everyone's rights, move them to the user data folder. An installed bin folder
    // sends them there even when only its owner has rights.
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions everyone = owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const Case cases[] = {
        {program, owner, true},
        {program, owner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther, true},
        {program, owner | QFile::WriteGroup | QFile::ReadGroup | QFile::ExeGroup, false},
        {program, everyone, false},
        {installed, owner, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exeDir.toStdString() + " " + std::to_string(int(c.rights)));
        // The cases change the mode of the same folder one after another, so each case sets its
        // full permissions rather than adding to the last ones.
        ASSERT_TRUE(QFile::setPermissions(c.exeDir, c.rights));
        EXPECT_EQ(ProgramPaths::logDirFor(c.exeDir), c.beside ? c.exeDir : ProgramPaths::userDataDir());
    }
    qputenv("XDG_DATA_HOME", previousData);
}

TEST(ProgramFolder, AFolderThatCannotBeWrittenGivesTheUserDataFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray previousData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QDir(dir.path()).filePath(QStringLiteral("data")).toUtf8());
    EXPECT_TRUE(ProgramPaths::userDataDir().startsWith(dir.path()));
    // A folder that exists and can be written is returned in cleaned form. A regular file or a
    // missing path falls back to userDataDir().
    EXPECT_EQ(ProgramPaths::writableDir(dir.path()), QDir::cleanPath(dir.path()));

    const QString notAFolder = QDir(dir.path()).filePath(QStringLiteral("file"));
    QFile f(notAFolder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(ProgramPaths::writableDir(notAFolder), ProgramPaths::userDataDir());
    EXPECT_EQ(ProgramPaths::writableDir(QDir(dir.path()).filePath(QStringLiteral("missing"))),
              ProgramPaths::userDataDir());
    qputenv("XDG_DATA_HOME", previousData);
}

// Where the shipped files are found around an executable: the program's own folder, an installed
// tree (<prefix>/bin beside <prefix>/share/orv) and a build folder that names its source folder.
TEST(ProgramFolder, TheLayoutAroundTheExecutable) {
    // In each marker, '@' is replaced by the root path, so "@/src" becomes an absolute source
    // folder while "src" stays relative.
    struct Case {
        const char* name;
        QStringList dirs;    // folders made under the root
        QStringList markers; // "folder=text": a build folder's marker and its first line
        QString exeDir;
        ProgramPaths::Kind kind;
        QString resources;
        QString dbScripts;
    };
    using K = ProgramPaths::Kind;
    // A bin folder beside share/orv gives Installed, even inside a build folder that has a marker.
    // A marker in the executable's folder, or in a folder above it, whose line names an existing
    // absolute folder gives BuildTree, with src/resources and src/db under it. A marker naming a
    // missing folder or a relative one falls back to ProgramFolder, with the executable's folder
    // and its db subfolder.
    const QList<Case> cases = {
        {"installed",
         {"usr/bin", "usr/share/orv/db", "usr/share/orv/help"},
         {},
         "usr/bin",
         K::Installed,
         "usr/share/orv",
         "usr/share/orv/db"},
        {"the build folder's top",
         {"src/db", "src/resources/help", "build"},
         {"build=@/src"},
         "build",
         K::BuildTree,
         "src/resources",
         "src/db"},
        {"a test program below the build folder",
         {"src/db", "src/resources/help", "build/tests/app"},
         {"build=@/src"},
         "build/tests/app",
         K::BuildTree,
         "src/resources",
         "src/db"},
        {"a marker naming a source folder that is gone",
         {"build"},
         {"build=@/gone"},
         "build",
         K::ProgramFolder,
         "build",
         "build/db"},
        {"a marker with a relative folder",
         {"src/db", "build"},
         {"build=src"},
         "build",
         K::ProgramFolder,
         "build",
         "build/db"},
        {"a program folder as on Windows",
         {"prog/help", "prog/db", "prog/NSI"},
         {},
         "prog",
         K::ProgramFolder,
         "prog",
         "prog/db"},
        {"an installed tree inside a build folder",
         {"src/db", "build/stage/bin", "build/stage/share/orv/db"},
         {"build=@/src"},
         "build/stage/bin",
         K::Installed,
         "build/stage/share/orv",
         "build/stage/share/orv/db"},
        {"nothing around it", {"lone"}, {}, "lone", K::ProgramFolder, "lone", "lone/db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QDir r(root.path());
        for (const QString& d : c.dirs)
            ASSERT_TRUE(r.mkpath(d));
        for (const QString& m : c.markers) {
            // Splits at the first '='; everything after it is the marker's text.
            const QString folder = m.section(QLatin1Char('='), 0, 0);
            QString text = m.section(QLatin1Char('='), 1);
            text.replace(QLatin1Char('@'), root.path());
            // The marker file sits in the named folder under buildTreeMarker(). It is closed when
            // f goes out of scope, before layoutFor reads it.
            QFile f(r.filePath(folder + QLatin1Char('/') + QLatin1String(ProgramPaths::buildTreeMarker())));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8() + "\n");
        }
        const ProgramPaths::Layout l = ProgramPaths::layoutFor(r.filePath(c.exeDir));
        EXPECT_EQ(l.kind, c.kind);
        // Expected paths are cleaned so that they compare equal to the cleaned paths layoutFor
        // returns.
        EXPECT_EQ(l.resources, QDir::cleanPath(r.filePath(c.resources)));
        EXPECT_EQ(l.dbScripts, QDir::cleanPath(r.filePath(c.dbScripts)));
    }
}
