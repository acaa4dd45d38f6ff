// What reading an outside table costs and whose bytes it gives: the records its header declares
// and the memo blocks its values point to, whatever the files hold besides; a file another program
// rewrites or cuts short while it is read is refused by its name, never read as two versions.

#include "DbfFixture.h"
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/OneState.h"
#include "platform/dbf/OutsideFile.h"
#include "platform/paradox/ParadoxTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using namespace orv;
using orv::test::DbfFixtureRow;
using orv::test::fileBytes;
using orv::test::writeBytes;
using orv::test::writeDbf;

namespace {

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A file grown to 2,2 GiB with zeros after what it holds: a hole, costing no disk.
constexpr qint64 kHuge = qint64(2253) << 20;

void growSparse(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.resize(kHuge)) << file.errorString().toStdString();
}

qint64 statusKb(const char* key) {
    QFile status(S("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The resident memory `read` takes at its peak beyond what the process held before, in MiB; -1
// where the kernel cannot reset the process's peak.
double peakMibOf(const std::function<void()>& read) {
    QFile clear(S("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) return -1;
    clear.close();
    const qint64 before = statusKb("VmRSS:");
    read();
    return double(statusKb("VmHWM:") - before) / 1024.0;
}

constexpr double kPeakLimitMib = 256;

QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const OutsideTableError& e) {
        return e.message();
    }
    return {};
}

TEST(HeaderBoundReads, TablesAndMemosGrownWithZerosReadAsTheirHeadersDeclare) {
    QTemporaryDir dir;
    const QList<DbfFieldSpec> dbfFields{
        {S("ND"), 'C', 30, 0}, {S("G45"), 'N', 15, 2}, {S("NOTE"), 'M', 10, 0}};
    const std::vector<DbfFixtureRow> dbfRows{
        {{S("10130010/150304/0000001"), Decimal(100000, 2), S("памятка")}},
        {{S("10130010/150304/0000002"), Decimal(150, 0), OutsideValue()}}};
    const QList<ParadoxFieldSpec> pxFields{{S("ND"), ParadoxFieldType::Alpha, 30},
                                           {S("G45"), ParadoxFieldType::Number, 0}};
    const QList<ParadoxFieldSpec> pxMemoFields{{S("ND"), ParadoxFieldType::Alpha, 30},
                                               {S("TXT"), ParadoxFieldType::Memo, 10}};
    const std::vector<std::vector<OutsideValue>> pxRows{{S("10130010/150304/0000001"), 1000.5},
                                                        {S("10130010/150304/0000002"), 150.0}};
    const std::vector<std::vector<OutsideValue>> pxMemoRows{
        {S("10130010/150304/0000001"), QString(3000, 'z')}, {S("10130010/150304/0000002"), S("коротко")}};

    const auto dbf = [&](const QString& name) {
        const QString path = dir.filePath(name);
        writeDbf(path, dbfFields, dbfRows);
        return path;
    };
    const auto checkDbf = [](const OutsideTable& t) {
        ASSERT_EQ(t.rowCount(), 2);
        EXPECT_EQ(t.row(0).decimal(S("G45")), Decimal(100000, 2));
        EXPECT_EQ(t.row(0).text(S("NOTE")), S("памятка"));
        EXPECT_EQ(t.row(1).text(S("ND")), S("10130010/150304/0000002"));
    };
    // The memo of record `record` is named as damaged when it is read: the table, the record and
    // the field; the table itself reads.
    const auto checkDamagedMemo = [](const QString& path, int record) {
        const OutsideTable t = DbfReader::read(path);
        ASSERT_EQ(t.rowCount(), 2);
        EXPECT_EQ(t.row(0).decimal(S("G45")), Decimal(100000, 2));
        const QString error = errorOf([&] { t.row(record - 1).text(S("NOTE")); });
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(error.contains(S("запись %1, поле NOTE: memo").arg(record))) << error.toStdString();
    };
    const struct {
        const char* title;
        std::function<QString()> make; // the table's path, its file or memo grown
        std::function<void(const QString&)> read;
    } cases[] = {
        {"dBASE table, zeros after its end-of-file mark",
         [&] {
             const QString path = dbf(S("mark.dbf"));
             growSparse(path);
             return path;
         },
         [&](const QString& path) { checkDbf(DbfReader::read(path)); }},
        {"dBASE table, zeros right after its records",
         [&] {
             const QString path = dbf(S("nomark.dbf"));
             const QByteArray bytes = fileBytes(path);
             EXPECT_EQ(bytes.back(), '\x1A');
             writeBytes(path, bytes.left(bytes.size() - 1));
             growSparse(path);
             return path;
         },
         [&](const QString& path) { checkDbf(DbfReader::read(path)); }},
        {"dBASE memo file grown",
         [&] {
             const QString path = dbf(S("memo.dbf"));
             growSparse(DbfReader::memoPath(path));
             return path;
         },
         [&](const QString& path) { checkDbf(DbfReader::read(path)); }},
        // A memo is read no further than a memo can need, whatever its memo file says: a longer
        // one is a damaged cell, named.
        {"dBASE III memo without its end mark, its memo file grown",
         [&] {
             const QString path = dbf(S("nomemoend.dbf"));
             QByteArray memo = fileBytes(DbfReader::memoPath(path));
             for (qsizetype i = 512; i < memo.size(); ++i)
                 if (memo[i] == '\x1A') memo[i] = ' ';
             writeBytes(DbfReader::memoPath(path), memo);
             growSparse(DbfReader::memoPath(path));
             return path;
         },
         [&](const QString& path) { checkDamagedMemo(path, 1); }},
        {"dBASE III memo pointer to block 4 000 000 of a grown memo file",
         [&] {
             const QString path = dbf(S("farmemo.dbf"));
             QByteArray table = fileBytes(path);
             const int headerLength = qFromLittleEndian<quint16>(table.constData() + 8);
             const int recordLength = qFromLittleEndian<quint16>(table.constData() + 10);
             // The second record's memo cell, after the deletion mark, ND (30) and G45 (15).
             table.replace(headerLength + recordLength + 1 + 30 + 15, 10, "   4000000");
             writeBytes(path, table);
             growSparse(DbfReader::memoPath(path));
             return path;
         },
         [&](const QString& path) { checkDamagedMemo(path, 2); }},
        {"dBASE IV memo block length 0x7FFFFF00 in a grown memo file",
         [&] {
             const QString path = dir.filePath(S("longmemo.dbf"));
             writeDbf(path, dbfFields, dbfRows, 0x65, DbfVersion::DBase4);
             QByteArray memo = fileBytes(DbfReader::memoPath(path));
             const qsizetype block = memo.indexOf(QByteArray("\xFF\xFF\x08\x00", 4), 1);
             EXPECT_GT(block, 0);
             qToLittleEndian<quint32>(0x7FFFFF00u, memo.data() + block + 4);
             writeBytes(DbfReader::memoPath(path), memo);
             growSparse(DbfReader::memoPath(path));
             return path;
         },
         [&](const QString& path) { checkDamagedMemo(path, 1); }},
        {"Paradox memo file beside a table of no memo field",
         [&] {
             const QString path = dir.filePath(S("Decl.db"));
             ParadoxTable::write(path, pxFields, pxRows);
             writeBytes(dir.filePath(S("Decl.MB")), QByteArray(4096, '\0'));
             growSparse(dir.filePath(S("Decl.MB")));
             return path;
         },
         [&](const QString& path) {
             const OutsideTable t = ParadoxTable::read(path);
             ASSERT_EQ(t.rowCount(), 2);
             EXPECT_EQ(t.row(1).decimal(S("G45")), Decimal(150, 0));
             ParadoxTableParts parts(path);
             EXPECT_EQ(parts.rows({0, 1}).row(0).text(S("ND")), S("10130010/150304/0000001"));
         }},
        {"Paradox memo file grown beside a memo field",
         [&] {
             const QString path = dir.filePath(S("Doblist.db"));
             ParadoxTable::write(path, pxMemoFields, pxMemoRows);
             growSparse(ParadoxTable::memoPath(path));
             return path;
         },
         [&](const QString& path) {
             const OutsideTable t = ParadoxTable::read(path);
             ASSERT_EQ(t.rowCount(), 2);
             EXPECT_EQ(t.row(0).text(S("TXT")), QString(3000, 'z'));
             EXPECT_EQ(t.row(1).text(S("TXT")), S("коротко"));
             ParadoxTableParts parts(path);
             EXPECT_EQ(parts.rows({0}).row(0).text(S("TXT")), QString(3000, 'z'));
         }},
    };
    for (const auto& c : cases) {
        const QString path = c.make();
        const double peak = peakMibOf([&] { c.read(path); });
        if (peak < 0) GTEST_SKIP() << "the kernel does not reset a process's peak memory";
        EXPECT_LT(peak, kPeakLimitMib) << c.title;
        for (const QString& file : {DbfReader::memoPath(path), ParadoxTable::memoPath(path), path})
            if (!file.isEmpty()) QFile::remove(file);
    }
}

// A file whose time is set apart from the one it had, so that a change is seen whatever the
// clock's step.
void touchLater(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime was = QFileInfo(path).lastModified();
    ASSERT_TRUE(file.setFileTime(was.addSecs(5), QFileDevice::FileModificationTime));
}

TEST(OutsideFile, ChangesSinceTheFileWasOpenedAreNamed) {
    QTemporaryDir dir;
    const QString path = dir.filePath(S("Doblist.db"));
    const QByteArray bytes(10000, 'a');
    const struct {
        const char* title;
        std::function<void()> change; // none: the file as it was
        const char* said;
    } cases[] = {
        {"left alone", {}, nullptr},
        {"rewritten in place at the same size",
         [&] {
             QByteArray other = bytes;
             other[5000] = 'b';
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.seek(0));
             ASSERT_EQ(file.write(other), other.size());
             file.close();
             touchLater(path);
         },
         "изменился во время загрузки"},
        {"grown", [&] { writeBytes(path, bytes + "more"); }, "изменился во время загрузки"},
        {"cut short", [&] { writeBytes(path, bytes.left(100)); }, "обрезан во время загрузки"},
        {"replaced by another file of its name",
         [&] {
             const QString other = dir.filePath(S("other.db"));
             writeBytes(other, bytes);
             QFile::remove(path);
             ASSERT_TRUE(QFile::rename(other, path));
         },
         "изменился во время загрузки"},
    };
    for (const auto& c : cases) {
        writeBytes(path, bytes);
        OutsideFile file(path);
        EXPECT_EQ(file.read(0, 10), QByteArray(10, 'a')) << c.title;
        if (c.change) c.change();
        const QString error = errorOf([&] {
            file.checkUnchanged();
            file.read(9000, 1000);
        });
        if (!c.said) {
            EXPECT_EQ(error, QString()) << c.title;
            continue;
        }
        EXPECT_TRUE(error.contains(path)) << c.title << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(S(c.said))) << c.title << ": " << error.toStdString();
    }
}

// A set's file copied to be read as one state of the set: the copy holds its bytes, and a file
// grown with zeros costs its copy no more disk than it costs itself.
TEST(CopyOutsideFile, CopiesTheBytesAndLeavesHolesHoles) {
    QTemporaryDir dir;
    const QString path = dir.filePath(S("Doblist.db"));
    const QByteArray head(70000, 'a');
    writeBytes(path, head);
    growSparse(path);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(kHuge - 3));
        ASSERT_EQ(file.write("end"), 3);
    }
    const auto diskBytes = [](const QString& p) {
        struct stat st {};
        return stat(QFile::encodeName(p).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
    };
    if (diskBytes(path) > (qint64(64) << 20)) GTEST_SKIP() << "the file system keeps no holes";
    const QString copy = dir.filePath(S("copy.db"));
    // A file of the copy's name is replaced.
    writeBytes(copy, QByteArray(10, 'x'));
    CopyOutsideFile(path, copy);
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.size(), kHuge);
    EXPECT_EQ(copied.read(head.size()), head);
    ASSERT_TRUE(copied.seek(kHuge / 2));
    EXPECT_EQ(copied.read(4), QByteArray(4, '\0'));
    ASSERT_TRUE(copied.seek(kHuge - 3));
    EXPECT_EQ(copied.read(3), QByteArray("end"));
    EXPECT_LT(diskBytes(copy), qint64(64) << 20);
    EXPECT_EQ(QFileInfo(copy).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

// A table read a part at a time and rewritten by another program between its reads: what would be
// read from the changed file is refused naming it, whether or not its size and time tell; what was
// read before the change is not read again.
TEST(ParadoxTableParts, TableRewrittenBetweenReadsIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(S("Doblist.db"));
    const QList<ParadoxFieldSpec> fields{{S("ND"), ParadoxFieldType::Alpha, 30},
                                         {S("G32"), ParadoxFieldType::Long, 0},
                                         {S("G31"), ParadoxFieldType::Alpha, 200}};
    std::vector<std::vector<OutsideValue>> rows, moved;
    // More records than one read of the file takes, so that the rows asked for are read again.
    constexpr int kRows = 1500;
    for (int i = 1; i <= kRows; ++i)
        rows.push_back(
            {S("10130010/150304/%1").arg(i, 7, 10, QLatin1Char('0')), qint64(i), S("Товар №%1").arg(i)});
    moved = rows;
    std::rotate(moved.begin(), moved.begin() + 1, moved.end());
    const QString otherDir = dir.filePath(S("other"));
    QDir().mkpath(otherDir);
    ParadoxTable::write(QDir(otherDir).filePath(S("Doblist.db")), fields, moved);
    const QByteArray rewritten = fileBytes(QDir(otherDir).filePath(S("Doblist.db")));
    ParadoxTable::write(path, fields, rows);
    const QByteArray original = fileBytes(path);

    const struct {
        const char* title;
        bool keepTime; // the file's time put back as it was, so that only its bytes tell
        qint64 cutTo;  // 0: rewritten whole
        const char* said;
    } cases[] = {
        {"rewritten, its time moved on", false, 0, "изменился во время загрузки"},
        {"rewritten, its time as it was", true, 0, "изменился во время загрузки"},
        {"cut short", false, 8192, "обрезан во время загрузки"},
    };
    for (const auto& c : cases) {
        writeBytes(path, original);
        ParadoxTableParts parts(path);
        ASSERT_EQ(parts.rows({0}).row(0).integer(S("G32")), 1) << c.title;
        const QDateTime was = QFileInfo(path).lastModified();
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const QByteArray bytes = c.cutTo ? fileBytes(path).left(c.cutTo) : rewritten;
            ASSERT_EQ(file.write(bytes), bytes.size());
            if (c.cutTo) {
                ASSERT_TRUE(file.resize(c.cutTo));
            }
            if (c.keepTime) {
                ASSERT_TRUE(file.setFileTime(was, QFileDevice::FileModificationTime));
            }
        }
        // The rows read before the change are given as they were read; one read from the file now
        // is refused.
        EXPECT_EQ(errorOf([&] { EXPECT_EQ(parts.rows({0}).row(0).integer(S("G32")), 1) << c.title; }),
                  QString())
            << c.title;
        const QString error = errorOf([&] { parts.rows({kRows - 1}); });
        EXPECT_TRUE(error.contains(path)) << c.title << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(S(c.said))) << c.title << ": " << error.toStdString();
        // Asked of the open file alone, the change is told too.
        if (c.cutTo) {
            EXPECT_TRUE(errorOf([&] { parts.changed(); }).contains(S(c.said))) << c.title;
        } else if (!c.keepTime) {
            EXPECT_TRUE(parts.changed()) << c.title;
        }
    }
}

// The same rows make the same file whoever writes them, wherever and whenever: the header keeps
// neither the writing process's memory addresses, nor the folder it wrote in, nor the time.
TEST(ParadoxWriter, TheSameTableWrittenTwiceIsTheSameFile) {
    QTemporaryDir dir;
    const QList<ParadoxFieldSpec> fields{{S("ND"), ParadoxFieldType::Alpha, 30},
                                         {S("G45"), ParadoxFieldType::Number, 0},
                                         {S("TXT"), ParadoxFieldType::Memo, 10}};
    const std::vector<std::vector<OutsideValue>> rows{
        {S("10130010/150304/0000001"), 1000.5, QString(700, 'z')},
        {S("10130010/150304/0000002"), 150.0, S("коротко")}};
    const QStringList folders{dir.filePath(S("a")), dir.filePath(S("другая папка/глубже"))};
    QByteArray first, firstMemo;
    // Memory held between the writes, so that the second is given other addresses.
    std::vector<std::unique_ptr<char[]>> held;
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(S("Decl.db"));
        ParadoxTable::write(path, fields, rows, {CodePage::Cp1251, 1});
        for (int i = 1; i <= 64; ++i)
            held.push_back(std::make_unique<char[]>(size_t(i) * 40));
        const QByteArray table = fileBytes(path);
        const QByteArray memo = fileBytes(ParadoxTable::memoPath(path));
        EXPECT_FALSE(table.contains(QFile::encodeName(dir.path())));
        EXPECT_EQ(table.mid(0x60, 4), QByteArray(4, '\0')) << "the time of the write";
        const OutsideTable read = ParadoxTable::read(path);
        ASSERT_EQ(read.rowCount(), 2);
        EXPECT_EQ(read.row(0).text(S("TXT")), QString(700, 'z'));
        if (first.isEmpty()) {
            first = table;
            firstMemo = memo;
            continue;
        }
        ASSERT_EQ(table.size(), first.size());
        for (qsizetype i = 0; i < first.size(); ++i)
            ASSERT_EQ(table[i], first[i]) << "table byte 0x" << std::hex << i;
        EXPECT_EQ(memo, firstMemo);
    }
}

} // namespace
