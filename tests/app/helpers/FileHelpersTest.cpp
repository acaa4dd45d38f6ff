/*
 * Checks the file helpers against real files in a temporary directory: zeroing single bytes of a
 * 32-byte header in place, making empty temporary files from a prefix, and reading the build's
 * product version. The header tests start from a file that SetUp fills with 0xff, so any byte that
 * turns to zero was written by the call under test.
 */
#include "app/helpers/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class DbfHeaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path;
    // Runs before each test and again on each pass of the flag loop, so every case starts from 32
    // bytes of 0xff.
    void SetUp() override {
        path = dir.filePath("table.dbf");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(32, '\xff'));
    }
    QByteArray bytes() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(DbfHeaderTest, ClearsOnlyTheRequestedBytes) {
    struct Case {
        std::uint8_t flags;
        bool byte28Cleared;
        bool byte29Cleared;
    } cases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, true}};
    for (const Case& c : cases) {
        // Resets the file, or a later case would still see the zeros of an earlier one. From the
        // cases, bit 0 of the flags clears byte 29 and bit 1 clears byte 28.
        SetUp();
        EXPECT_TRUE(orv::ClearDbfHeaderBytes(path, c.flags)) << int(c.flags);
        const QByteArray b = bytes();
        ASSERT_EQ(b.size(), 32);
        EXPECT_EQ(b[28] == '\0', c.byte28Cleared) << int(c.flags);
        EXPECT_EQ(b[29] == '\0', c.byte29Cleared) << int(c.flags);
        // Counting all zeros proves that no byte besides the requested ones was touched.
        EXPECT_EQ(b.count('\0'), int(c.byte28Cleared) + int(c.byte29Cleared)) << int(c.flags);
    }
}

TEST_F(DbfHeaderTest, FailuresReturnFalseAndLeaveFilesAlone) {
    // Offset 32 is one past the end of the 32-byte file and -1 lies before its start; both fail
    // and leave the content as it was, while 31, the last byte, succeeds.
    EXPECT_FALSE(orv::WriteZeroByteAt(path, 32));
    EXPECT_FALSE(orv::WriteZeroByteAt(path, -1));
    EXPECT_EQ(bytes(), QByteArray(32, '\xff'));
    EXPECT_TRUE(orv::WriteZeroByteAt(path, 31));
    EXPECT_EQ(bytes().at(31), '\0');

    const QString missing = dir.filePath("missing.dbf");
    EXPECT_FALSE(orv::WriteZeroByteAt(missing, 0));
    EXPECT_FALSE(QFile::exists(missing));
    // With flags 0 nothing is requested, so success is reported even for a missing file; any
    // requested byte on a missing file or on a directory fails.
    EXPECT_TRUE(orv::ClearDbfHeaderBytes(missing, 0));
    EXPECT_FALSE(orv::ClearDbfHeaderBytes(missing, 1));
    EXPECT_FALSE(orv::ClearDbfHeaderBytes(dir.path(), 3));

    const QString tiny = dir.filePath("tiny.dbf");
    {
        QFile f(tiny);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
    }
    // The 3-byte file is shorter than the header, so the call fails and the file is not extended.
    EXPECT_FALSE(orv::ClearDbfHeaderBytes(tiny, 3));
    EXPECT_EQ(QFileInfo(tiny).size(), 3);

    if (geteuid() != 0) { // root writes read-only files anyway
        QFile::setPermissions(path, QFile::ReadOwner);
        EXPECT_FALSE(orv::ClearDbfHeaderBytes(path, 1));
    }
}

TEST(TempFile, MakesNewEmptyFilesFromThePrefix) {
    const QString a = orv::GetTempFile("ORVxyz");
    const QString b = orv::GetTempFile("ORVxyz");
    const QString odd = orv::GetTempFile("../x");
    // Even a prefix holding "../" yields a file directly in the system temp directory.
    for (const QString& name : {a, b, odd}) {
        const QFileInfo info(name);
        EXPECT_TRUE(info.exists()) << name.toStdString();
        EXPECT_EQ(info.size(), 0);
        EXPECT_EQ(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        QFile::remove(name);
    }
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith("ORV"));
    // Only the first three usable characters of the prefix are kept: "ORV", six random ones, ".tmp".
    EXPECT_EQ(QFileInfo(a).fileName().size(), 13) << a.toStdString();
    EXPECT_TRUE(QFileInfo(odd).fileName().startsWith("x"));
}

TEST(ProductVersion, ComesFromTheBuild) {
    EXPECT_FALSE(orv::GetProductVersion().isEmpty());
}

} // namespace
