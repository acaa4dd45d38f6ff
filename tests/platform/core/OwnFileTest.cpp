#include "platform/core/OwnFile.h"
#include "support/OtherAccount.h"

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

namespace {

// Writes "content" as a document at `path` the way the program saves one.
QString saveDocument(const QString& path, const QByteArray& content) {
    QFile f;
    QString error;
    if (!orv::createOwnFile(f, path, &error, orv::FileUse::Document)) return S("refused: ") + error;
    return f.write(content) == content.size() && f.flush() ? QString() : S("not written");
}

} // namespace

// Two clerks of one office share the export or acts folder: the second opens the first one's
// document and saves his own under its name, as the folder allows (a group folder, one open to
// all); a sticky folder keeps the first one's file, and says so. Nothing is written through a
// link either clerk planted, and the program's own files still refuse a colleague's file.
TEST_F(OwnFile, AColleaguesDocumentIsOpenedAndReplacedWhereTheFolderAllows) {
    if (!orv::test::canSwitchAccounts()) GTEST_SKIP() << "only the system's administrator switches accounts";
    const uid_t first = 64101, second = 64102;
    const gid_t office = 64100;
    const struct {
        const char* what;
        mode_t folder;
        bool replaced;
    } cases[] = {
        {"a group folder", 02775, true},
        {"a folder open to all", 0777, true},
        {"a sticky folder", 01777, false},
    };
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shared = path("shared");
        QDir(shared).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(shared));
        ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 0, office), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), c.folder), 0);
        const QString act = shared + S("/AKT_15_1.doc");
        const QString link = shared + S("/Отчет.xls");
        const QString victim = shared + S("/victim");

        EXPECT_EQ(orv::test::runAs(first, office, 002,
                                   [&] {
                                       if (const QString e = saveDocument(act, "first"); !e.isEmpty())
                                           return e;
                                       if (const QString e = saveDocument(victim, "victim"); !e.isEmpty())
                                           return e;
                                       return QFile::link(victim, link) ? QString() : S("no link");
                                   }),
                  QString());
        EXPECT_EQ(modeOf(act), 0664);

        EXPECT_EQ(orv::test::runAs(second, office, 002,
                                   [&] {
                                       // Opened: the office reads the colleague's act to print it again.
                                       if (contentOf(act) != "first")
                                           return S("cannot read the colleague's act");
                                       QFile own;
                                       QString error;
                                       if (orv::createOwnFile(own, act, &error))
                                           return S("the program's own file took a colleague's name");
                                       if (!error.contains(S("принадлежит другому пользователю")))
                                           return S("own file: ") + error;
                                       if (orv::copyToOwnFile(act, link, &error, orv::FileUse::Document))
                                           return S("written through a link");
                                       if (!error.contains(S("является ссылкой"))) return S("link: ") + error;
                                       return saveDocument(act, "second");
                                   })
                      .isEmpty(),
                  c.replaced);
        EXPECT_EQ(contentOf(victim), "victim");
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(act).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, c.replaced ? second : first);
        EXPECT_EQ(contentOf(act), c.replaced ? "second" : "first");
        EXPECT_EQ(int(st.st_mode & 07777), 0664);
        if (!c.replaced) {
            const QString refusal =
                orv::test::runAs(second, office, 002, [&] { return saveDocument(act, "second"); });
            EXPECT_TRUE(refusal.contains(act + S(" принадлежит другому пользователю (64101), и папка не "
                                                 "позволяет его заменить")))
                << refusal.toStdString();
        }
    }
}

// A document has the rights the user's file-creation mask gives, as any office program's, but
// stays his alone in a folder no one else may enter (his data folder); the program's own files
// are his alone wherever they lie.
TEST_F(OwnFile, ADocumentFollowsTheUsersMaskWhereOthersMayEnter) {
    const struct {
        mode_t folder;
        mode_t mask;
        orv::FileUse use;
        int mode;
    } cases[] = {
        {0755, 022, orv::FileUse::Document, 0644}, {0775, 002, orv::FileUse::Document, 0664},
        {0711, 077, orv::FileUse::Document, 0600}, {0700, 022, orv::FileUse::Document, 0600},
        {0755, 022, orv::FileUse::Own, 0600},
    };
    const mode_t kept = orv::userFileMask();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.folder) + " " + std::to_string(c.mask));
        QTemporaryDir folder;
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), c.folder), 0);
        orv::setUserFileMask(c.mask);
        const QString at = folder.filePath(S("Отчет.dbf"));
        QFile f;
        QString error;
        ASSERT_TRUE(orv::createOwnFile(f, at, &error, c.use)) << error.toStdString();
        f.close();
        EXPECT_EQ(modeOf(at), c.mode);
        const QString copy = folder.filePath(S("copy.dbf"));
        ASSERT_TRUE(orv::copyToOwnFile(source, copy, &error, c.use)) << error.toStdString();
        EXPECT_EQ(modeOf(copy), c.mode);
        // What the office wrote itself gets them too.
        ASSERT_EQ(::chmod(QFile::encodeName(copy).constData(), 0600), 0);
        if (c.use == orv::FileUse::Document) orv::setDocumentRights(copy);
        EXPECT_EQ(modeOf(copy), c.mode);
    }
    // A folder made for documents: the rights the mask gives, to each folder it makes.
    orv::setUserFileMask(002);
    const QString acts = path("BF/Акты");
    ASSERT_TRUE(orv::makeDocumentFolder(acts));
    EXPECT_EQ(modeOf(path("BF")), 0775);
    EXPECT_EQ(modeOf(acts), 0775);
    EXPECT_TRUE(orv::makeDocumentFolder(acts));
    orv::setUserFileMask(kept);
}
