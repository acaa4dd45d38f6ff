#include "platform/dbf/FileLookup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;

namespace {

void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(FileLookup, NamesFromWindowsProgramsAreFoundWhateverTheirCase) {
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("DECL.DB")));
    touch(dir.filePath(QStringLiteral("dbrhead.dbf")));
    touch(dir.filePath(QStringLiteral("KTS_47.DB")));
    touch(dir.filePath(QStringLiteral("Tamplat.db")));
    touch(dir.filePath(QStringLiteral("tamplat.DB")));  // an exact match wins over another case
    QDir(dir.path()).mkdir(QStringLiteral("Types.db")); // a folder is not a table

    struct Case {
        const char* name;
        const char* extension;
        const char* expected; // empty: not found
    };
    const Case cases[] = {
        {"Decl.Db", "", "DECL.DB"},
        {"decl.db", "", "DECL.DB"},
        {"DBRHEAD.DBF", "", "dbrhead.dbf"},
        {"dbrhead.dbf", "", "dbrhead.dbf"},
        {"Kts_47", "db", "KTS_47.DB"},
        {"Kts_47", "", ""},
        {"Decl", "dbf", ""},
        {"Tamplat.db", "", "Tamplat.db"},
        {"tamplat.DB", "", "tamplat.DB"},
        {"Types.db", "", ""},
        {"Broker.Db", "", ""},
        {"../DECL.DB", "", ""},
        {"", "db", ""},
    };
    for (const Case& c : cases) {
        const QString found =
            findFileNoCase(dir.path(), QString::fromUtf8(c.name), QString::fromUtf8(c.extension));
        if (*c.expected)
            EXPECT_EQ(found, dir.filePath(QString::fromUtf8(c.expected))) << c.name;
        else
            EXPECT_TRUE(found.isEmpty()) << c.name << " found " << found.toStdString();
    }
    EXPECT_TRUE(findFileNoCase(dir.filePath(QStringLiteral("nowhere")), QStringLiteral("Decl.Db")).isEmpty());
}

} // namespace
