/*
 * Checks findFileNoCase, which looks for a table file in a folder regardless of spelling case,
 * optionally adding an extension to the name, and returns the full path of the entry on disk or an
 * empty string. The first test covers names that should be found or missed. The second covers
 * entries that make the lookup throw OutsideTableError rather than return: two names differing
 * only in case, and an entry that is not a regular file.
 */
#include "platform/dbf/FileLookup.h"
#include "platform/dbf/OutsideTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orv;

namespace {

// Opening with WriteOnly creates an empty file; the QFile closes it when it goes out of scope.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(FileLookup, NamesFromWindowsProgramsAreFoundWhateverTheirCase) {
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("DECL.DB")));
    touch(dir.filePath(QStringLiteral("dbrhead.dbf")));
    touch(dir.filePath(QStringLiteral("KTS_47.DB")));

    struct Case {
        const char* name;
        const char* extension;
        const char* expected; // empty: not found
    };
    // The result is always the name as spelled on disk. "Kts_47" is found only when "db" is passed
    // as the extension, since no entry is named Kts_47 alone, and "Decl" with "dbf" misses because
    // only DECL.DB exists. A name with a path part ("../DECL.DB") and an empty name with an
    // extension both yield nothing.
    const Case cases[] = {
        {"Decl.Db", "", "DECL.DB"},
        {"decl.db", "", "DECL.DB"},
        {"DBRHEAD.DBF", "", "dbrhead.dbf"},
        {"dbrhead.dbf", "", "dbrhead.dbf"},
        {"Kts_47", "db", "KTS_47.DB"},
        {"Kts_47", "", ""},
        {"Decl", "dbf", ""},
        {"Broker.Db", "", ""},
        {"../DECL.DB", "", ""},
        {"", "db", ""},
    };
    for (const Case& c : cases) {
        const QString found =
            findFileNoCase(dir.path(), QString::fromUtf8(c.name), QString::fromUtf8(c.extension));
        // Tests only the first character, so an empty expected string means the lookup must return
        // an empty path.
        if (*c.expected)
            EXPECT_EQ(found, dir.filePath(QString::fromUtf8(c.expected))) << c.name;
        else
            EXPECT_TRUE(found.isEmpty()) << c.name << " found " << found.toStdString();
    }
    // A folder that does not exist gives an empty result rather than an exception; the extension
    // argument is left to its default here.
    EXPECT_TRUE(findFileNoCase(dir.filePath(QStringLiteral("nowhere")), QStringLiteral("Decl.Db")).isEmpty());
}

// What a Windows program cannot have left in its folder is refused naming what is there, not
// taken for a missing table nor guessed at: two names of one spelling case aside (the exact one
// among them too), and a folder, a named pipe, a device or a link to nothing under a table's name.
TEST(FileLookup, EntriesNoWindowsProgramLeavesAreNamedNotGuessed) {
    QTemporaryDir dir;
    const auto at = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    touch(at("Tamplat.db"));
    touch(at("tamplat.DB"));
    touch(at("Decl.db"));
    touch(at("DECL.DB"));
    // A folder under a table's name, to be refused as a folder.
    QDir(dir.path()).mkdir(QStringLiteral("Types.db"));
    // mkfifo makes a named pipe; 0600 keeps it to the owner.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("Doblist.db")).constData(), 0600), 0);
    // A link to /dev/zero resolves to a device, not a regular file.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), at("DBRHEAD.DBF")));
    // gone.db is never created, so this link points at nothing.
    ASSERT_TRUE(QFile::link(at("gone.db"), at("Kts_47.db")));

    // In both ambiguous pairs the message lists the names in byte order (uppercase before
    // lowercase), so a change in how the names are ordered breaks these expectations. The last
    // case checks that the refusal names the entry as spelled on disk (Kts_47.db), not as asked
    // for.
    const struct {
        const char* name;
        const char* extension;
        QStringList named; // what the refusal names
    } cases[] = {
        {"Tamplat.db", "", {QStringLiteral("Tamplat.db и tamplat.DB"), QStringLiteral("регистром")}},
        {"TAMPLAT.DB", "", {QStringLiteral("Tamplat.db и tamplat.DB")}},
        {"decl", "db", {QStringLiteral("DECL.DB и Decl.db")}},
        {"Types.db", "", {QStringLiteral("Types.db не является файлом: это папка")}},
        {"Doblist.db", "", {QStringLiteral("Doblist.db не является файлом: это именованный канал (FIFO)")}},
        {"dbrhead", "dbf", {QStringLiteral("DBRHEAD.DBF не является файлом: это устройство")}},
        {"KTS_47.DB",
         "",
         {QStringLiteral("Kts_47.db не является файлом: это ссылка на несуществующий файл")}},
    };
    for (const auto& c : cases) {
        try {
            const QString found =
                findFileNoCase(dir.path(), QString::fromUtf8(c.name), QString::fromUtf8(c.extension));
            // Any return, even an empty path, counts as a failure, because every one of these
            // entries must throw.
            ADD_FAILURE() << c.name << " found " << found.toStdString();
        } catch (const OutsideTableError& e) {
            // Each listed fragment must appear somewhere in the message; the fragments need not be
            // the whole text.
            for (const QString& part : c.named)
                EXPECT_TRUE(e.message().contains(part)) << c.name << ": " << e.message().toStdString();
        }
    }
}

} // namespace
