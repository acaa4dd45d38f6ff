// Documents the office saves into a folder other accounts may write to (a shared export or acts
// folder): a link planted in place of the file is not followed, another account's file is not
// written into but replaced by a new one, and a new file lands as the user's own with the rights
// his file-creation mask gives.
#include "platform/core/OwnFile.h"
#include "platform/office/OfficeError.h"
#include "platform/office/SharedOffice.h"
#include "platform/office/TextDocument.h"
#include "platform/office/Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace orv::office;
using orv::testing::sharedOffice;

namespace {

QString S(const char* s) {
    return QString::fromUtf8(s);
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool isOleFile(const QString& file) {
    return contentOf(file).left(8) == QByteArray::fromHex("D0CF11E0A1B11AE1");
}

int modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A workbook (a register or grouped export) and a text document (an act), each saved as `path`.
struct Saver {
    const char* what;
    const char* name;
    std::function<void(const QString& path)> save;
};

const Saver kSavers[] = {
    {"a workbook", "Реестр.xls",
     [](const QString& path) {
         Workbook book = Workbook::create(sharedOffice(), true);
         book.sheet(1).setText(1, 1, S("Реестр"));
         try {
             book.saveAs(path);
         } catch (...) {
             book.close();
             throw;
         }
         book.close();
     }},
    {"a text document", "AKT_15.doc",
     [](const QString& path) {
         TextDocument doc = TextDocument::create(sharedOffice());
         doc.setText(S("Акт приемки"));
         try {
             doc.saveAs(path);
         } catch (...) {
             doc.close();
             throw;
         }
         doc.close();
     }},
};

} // namespace

TEST(SharedFolderSave, APlantedLinkIsRefusedAnotherAccountsFileReplacedANewFileIsTheUsers) {
    const mode_t kept = orv::userFileMask();
    orv::setUserFileMask(022);
    QTemporaryDir home;
    QTemporaryDir shared;
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    const QString database = home.filePath(S("ORV.fdb"));
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.what);
        const QString target = shared.filePath(S(s.name));
        {
            QFile db(database);
            ASSERT_TRUE(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
            db.write("the user's database");
        }
        ASSERT_TRUE(QFile::link(database, target));
        try {
            s.save(target);
            ADD_FAILURE() << "saved through the link";
        } catch (const OfficeError& e) {
            const QString message = S(e.what());
            EXPECT_TRUE(message.contains(target + S(" является ссылкой на ") + database)) << e.what();
        }
        EXPECT_EQ(contentOf(database), "the user's database");
        EXPECT_TRUE(QFileInfo(target).isSymLink());

        // Taken away, the name takes the document as a new file of the user's own.
        ASSERT_TRUE(QFile::remove(target));
        s.save(target);
        EXPECT_TRUE(isOleFile(target));
        EXPECT_FALSE(QFileInfo(target).isSymLink());
        EXPECT_EQ(modeOf(target), 0644);
        EXPECT_EQ(QDir(shared.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
            << "no copy left beside it";
        ASSERT_TRUE(QFile::remove(target));

        if (::geteuid() == 0) {
            // Another account's file open to all (root may give one away), with a second name
            // elsewhere that shows whether it was written into.
            const QString second = home.filePath(S("theirs"));
            {
                QFile theirs(second);
                ASSERT_TRUE(theirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
                theirs.write("theirs");
            }
            ASSERT_EQ(::chmod(QFile::encodeName(second).constData(), 0666), 0);
            ASSERT_EQ(::chown(QFile::encodeName(second).constData(), 65534, 65534), 0);
            ASSERT_EQ(::link(QFile::encodeName(second).constData(), QFile::encodeName(target).constData()),
                      0);
            s.save(target);
            EXPECT_TRUE(isOleFile(target));
            EXPECT_EQ(QFileInfo(target).ownerId(), ::geteuid());
            EXPECT_EQ(modeOf(target), 0644);
            EXPECT_EQ(contentOf(second), "theirs");
            ASSERT_TRUE(QFile::remove(target));
            ASSERT_TRUE(QFile::remove(second));
        }
    }
    orv::setUserFileMask(kept);
}

// A lock file an office of the program left beside a document (a save that failed, an office
// that ended) would fail every later save at that name: it is cleared. A lock of another
// office, the user's own, is left as it is.
TEST(SharedFolderSave, ALockTheProgramsOfficeLeftIsClearedAnotherOfficesIsLeft) {
    // The profile folders of an office of the program that ended and of one another program runs
    // (a process that names its folder as an office does).
    QTemporaryDir ended(QDir::tempPath() + S("/orv-office-XXXXXX"));
    QTemporaryDir running(QDir::tempPath() + S("/orv-office-XXXXXX"));
    QProcess other;
    other.start(S("sh"), {S("-c"), S("sleep 60"),
                          S("-env:UserInstallation=") + QUrl::fromLocalFile(running.path()).toString()});
    ASSERT_TRUE(other.waitForStarted());
    const struct {
        const char* what;
        QString profile; // the office's profile folder the lock names
        bool cleared;
    } cases[] = {
        {"an office of the program that is gone with its folder", QDir::tempPath() + S("/orv-office-Gone01"),
         true},
        {"an office of the program that ended", ended.path(), true},
        {"this program's office, without the document open", sharedOffice()->profileFolder(), true},
        {"an office another program runs", running.path(), false},
        {"the user's own office", QDir::homePath() + S("/.config/libreoffice/4"), false},
    };
    for (const Saver& s : kSavers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(s.what) + ", " + c.what);
            QTemporaryDir own;
            const QString target = own.filePath(S(s.name));
            const QString lock = own.filePath(S(".~lock.") + S(s.name) + S("#"));
            const QByteArray text =
                ",clerk,workstation,15.12.2026 10:00," + QUrl::fromLocalFile(c.profile).toEncoded() + ";";
            {
                QFile f(lock);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(text);
            }
            bool saved = true;
            try {
                s.save(target);
            } catch (const OfficeError&) {
                saved = false;
            }
            if (c.cleared) {
                EXPECT_TRUE(saved);
                EXPECT_TRUE(isOleFile(target));
                EXPECT_FALSE(QFileInfo::exists(lock));
            } else {
                EXPECT_EQ(contentOf(lock), text);
            }
        }
    }
    other.kill();
    other.waitForFinished();
}
