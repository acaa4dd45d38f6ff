#include "platform/core/OwnFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString S(const char* s) {
    return QString::fromUtf8(s);
}

QByteArray contentOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode)) return "<pipe>";
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

int modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Each way the program writes a file, given the file's name.
struct Writer {
    const char* name;
    bool appends;
    std::function<bool(const QString& path, QString* error)> write;
};

std::vector<Writer> writers(const QString& source) {
    const auto through = [](bool (*open)(QFile&, const QString&, QString*)) {
        return [open](const QString& p, QString* e) {
            QFile f;
            return open(f, p, e) && f.write("new") == 3 && f.flush();
        };
    };
    return {
        {"create", false, through(&orv::createOwnFile)},
        {"append", true, through(&orv::appendOwnFile)},
        {"replace", false, [](const QString& p, QString* e) { return orv::replaceOwnFile(p, "new", e); }},
        {"copy", false, [source](const QString& p, QString* e) { return orv::copyToOwnFile(source, p, e); }},
    };
}

class OwnFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        source = path("source.bin");
        ASSERT_TRUE(put(source, "new"));
    }
    QString path(const char* name) const { return dir.filePath(S(name)); }

    QTemporaryDir dir;
    QString source;
};

} // namespace

// What lies where the file goes and is not the user's own plain file: a link (to his own file or
// to nothing yet), a folder, another account's file. Nothing is written through it or into it,
// and the reason names the file.
TEST_F(OwnFile, ALinkAFolderOrAnotherAccountsFileIsRefusedAndLeftAsItIs) {
    struct Case {
        const char* what;
        std::function<void(const QString& at, const QString& victim)> plant;
        const char* reason;
        bool needsRoot;
    };
    const Case cases[] = {
        {"a link to the user's file",
         [](const QString& at, const QString& victim) { ASSERT_TRUE(QFile::link(victim, at)); },
         "является ссылкой на", false},
        {"a link to no file yet",
         [](const QString& at, const QString& victim) {
             ASSERT_TRUE(QFile::remove(victim));
             ASSERT_TRUE(QFile::link(victim, at));
         },
         "является ссылкой на", false},
        {"a folder", [](const QString& at, const QString&) { ASSERT_TRUE(QDir().mkdir(at)); },
         "не является обычным файлом", false},
        {"a pipe no one reads",
         [](const QString& at, const QString&) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0666), 0);
         },
         "не является обычным файлом", false},
        {"another account's file",
         [](const QString& at, const QString&) {
             ASSERT_TRUE(put(at, "theirs"));
             ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), 0666), 0);
             ASSERT_EQ(::chown(QFile::encodeName(at).constData(), 65534, 65534), 0);
         },
         "принадлежит другому пользователю", true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) continue; // only root gives a file to another account
        for (const Writer& w : writers(source)) {
            SCOPED_TRACE(std::string(c.what) + ", " + w.name);
            QTemporaryDir shared;
            const QString at = shared.filePath(S("Отчет.xls"));
            const QString victim = dir.filePath(S("ORV.fdb"));
            ASSERT_TRUE(put(victim, "database"));
            c.plant(at, victim);
            const QByteArray before = contentOf(at);

            QString error;
            EXPECT_FALSE(w.write(at, &error));
            EXPECT_TRUE(error.contains(at)) << error.toStdString();
            EXPECT_TRUE(error.contains(S(c.reason))) << error.toStdString();
            EXPECT_EQ(contentOf(at), before);
            if (QFile::exists(victim)) {
                EXPECT_EQ(contentOf(victim), "database");
            }
            EXPECT_EQ(QDir(shared.path())
                          .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                      QStringList{QFileInfo(at).fileName()})
                << "nothing left beside it";
        }
    }
}

// A new file is the user's alone. A plain file of his is replaced by a new one, so that a second
// name of it (a hard link planted elsewhere) keeps what it held; appending, which writes in
// place, refuses a file with a second name and otherwise adds to it.
TEST_F(OwnFile, TheUsersOwnFileIsReplacedOrAppendedToWithoutReachingItsSecondName) {
    for (const Writer& w : writers(source)) {
        SCOPED_TRACE(w.name);
        QTemporaryDir folder;
        const QString at = folder.filePath(S("Protocol.txt"));
        QString error;
        ASSERT_TRUE(w.write(at, &error)) << error.toStdString();
        EXPECT_EQ(contentOf(at), "new");
        EXPECT_EQ(modeOf(at), 0600);

        ASSERT_TRUE(put(at, "old;"));
        ASSERT_TRUE(w.write(at, &error)) << error.toStdString();
        EXPECT_EQ(contentOf(at), w.appends ? "old;new" : "new");

        const QString second = folder.filePath(S("second"));
        ASSERT_TRUE(put(at, "old;"));
        ASSERT_EQ(::link(QFile::encodeName(at).constData(), QFile::encodeName(second).constData()), 0);
        error.clear();
        EXPECT_NE(w.write(at, &error), w.appends);
        EXPECT_EQ(contentOf(second), "old;");
        if (w.appends) {
            EXPECT_TRUE(error.contains(S("есть другие имена")) && error.contains(at)) << error.toStdString();
        } else {
            EXPECT_EQ(contentOf(at), "new");
        }
    }
}

TEST_F(OwnFile, FoldersOfTheUsersOwnAndClosedToOthers) {
    const QString own = path("own");
    ASSERT_TRUE(QDir().mkdir(own));
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0700), 0);
    EXPECT_TRUE(orv::ownFolderRefusal(own).isEmpty());
    EXPECT_TRUE(orv::folderClosedToOthers(own));
    for (const mode_t open : {mode_t(0770), mode_t(0777), mode_t(01777)}) {
        ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), open), 0);
        EXPECT_FALSE(orv::folderClosedToOthers(own)) << std::oct << open;
    }
    EXPECT_TRUE(orv::ownFolderRefusal(path("missing")).contains(S("не найдена")));
    if (::geteuid() == 0) {
        const QString others = path("others");
        ASSERT_TRUE(QDir().mkdir(others));
        ASSERT_EQ(::chmod(QFile::encodeName(others).constData(), 0755), 0);
        ASSERT_EQ(::chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
        const QString refusal = orv::ownFolderRefusal(others);
        EXPECT_TRUE(refusal.startsWith(S("Папка ") + others + S(" принадлежит другому пользователю")))
            << refusal.toStdString();
        EXPECT_FALSE(orv::folderClosedToOthers(others));
    }
}

// A table edited in place is written where it lies only when it is the user's own plain file of
// one name; anything else is refused at once (a pipe is never waited on) and left as it is.
TEST_F(OwnFile, InPlaceOnlyTheUsersOwnPlainFileOfOneName) {
    struct Case {
        const char* what;
        std::function<void(const QString& at, const QString& victim)> plant;
        const char* reason; // empty: opened and written in place
        bool needsRoot;
    };
    const Case cases[] = {
        {"the user's own file", [](const QString& at, const QString&) { ASSERT_TRUE(put(at, "old;")); }, "",
         false},
        {"a link to the user's file",
         [](const QString& at, const QString& victim) { ASSERT_TRUE(QFile::link(victim, at)); },
         "является ссылкой на", false},
        {"a second name of the user's file",
         [](const QString& at, const QString& victim) {
             ASSERT_EQ(::link(QFile::encodeName(victim).constData(), QFile::encodeName(at).constData()), 0);
         },
         "есть другие имена", false},
        {"a folder", [](const QString& at, const QString&) { ASSERT_TRUE(QDir().mkdir(at)); },
         "не является обычным файлом", false},
        {"a pipe no one writes",
         [](const QString& at, const QString&) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0666), 0);
         },
         "не является обычным файлом", false},
        {"no file", [](const QString&, const QString&) {}, "Не удается открыть файл", false},
        {"another account's file",
         [](const QString& at, const QString&) {
             ASSERT_TRUE(put(at, "theirs"));
             ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), 0666), 0);
             ASSERT_EQ(::chown(QFile::encodeName(at).constData(), 65534, 65534), 0);
         },
         "принадлежит другому пользователю", true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) continue; // only root gives a file to another account
        SCOPED_TRACE(c.what);
        QTemporaryDir shared;
        const QString at = shared.filePath(S("DBRHEAD.DBF"));
        const QString victim = dir.filePath(S("ORV.fdb"));
        ASSERT_TRUE(put(victim, "database"));
        c.plant(at, victim);
        const QByteArray before = contentOf(at);

        QFile file;
        QString error;
        const bool opened = orv::openOwnFileInPlace(file, at, &error);
        if (*c.reason == '\0') {
            ASSERT_TRUE(opened) << error.toStdString();
            ASSERT_TRUE(file.seek(3));
            EXPECT_EQ(file.write("!"), 1);
            file.close();
            EXPECT_EQ(contentOf(at), "old!");
            continue;
        }
        EXPECT_FALSE(opened);
        EXPECT_FALSE(file.isOpen());
        EXPECT_TRUE(error.contains(at)) << error.toStdString();
        EXPECT_TRUE(error.contains(S(c.reason))) << error.toStdString();
        EXPECT_EQ(contentOf(at), before);
        EXPECT_EQ(contentOf(victim), "database");
    }
}

// A copy kept open receives what is written next even when another file takes its name.
TEST_F(OwnFile, ACopyKeptOpenIsWrittenWhateverTakesItsName) {
    const QString at = path("INN.dbf");
    QFile copy;
    QString error;
    ASSERT_TRUE(orv::copyIntoOwnFile(source, copy, at, &error)) << error.toStdString();
    const QString moved = path("moved.dbf");
    ASSERT_TRUE(QFile::rename(at, moved));
    ASSERT_TRUE(put(at, "planted"));
    EXPECT_EQ(copy.write(";rows"), 5);
    copy.close();
    EXPECT_EQ(contentOf(moved), "new;rows");
    EXPECT_EQ(contentOf(at), "planted");
    EXPECT_EQ(modeOf(moved), 0600);
}
