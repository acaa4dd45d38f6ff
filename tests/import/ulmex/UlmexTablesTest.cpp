// The empty table set made for the XML conversion: nine dBASE tables with exactly their field
// lists, read back by the dBASE reader.

#include "import/ulmex/UlmexTables.h"
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/DbfWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orv;

namespace {

// Every table opens with these four key fields. The trailing blank lets the string be followed
// directly by a table's own list, so the two together form one blank-separated text.
const char* const kKeys = "GUID;C;36;0 G071;C;8;0 G072;D;8;0 G073;C;7;0 ";

// Each field is written as name;type;width;decimals, the same form describe() produces.
struct Expected {
    const char* file;
    const char* fields; // name;type;width;decimals, blank-separated, after the four keys
};

// Each entry is looked up by its file name, so the order of the entries plays no part in the
// checks.
const Expected kExpected[] = {
    {"DBRHEAD.DBF",
     "G011;C;2;0 G0121;C;2;0 G07;C;3;0 G081;C;12;0 G082;C;150;0 G083POST;C;9;0 G083SUBD;C;50;0 "
     "G083CITY;C;35;0 "
     "G083STREET;C;50;0 G021;C;12;0 G022;C;150;0 G023POST;C;9;0 G023SUBD;C;50;0 G023CITY;C;35;0 "
     "G023STREET;C;50;0 "
     "G23;N;11;4 G5411;C;50;0 G5411D;D;8;0 G5441;C;150;0 G5441NM;C;150;0 G5441MDNM;C;150;0 G54521;C;12;0 "
     "G54522;C;25;0 VID_KTC;C;1;0"},
    {"DBRTOVAR.DBF", "G32;N;5;0 G31_1;C;250;0 G33;C;10;0 G37;C;7;0 G38;N;19;6 G45;N;19;2 G46;N;19;2"},
    {"DBRTECHD.DBF", "G32;N;5;0 G441;C;5;0 G442;C;50;0 G443;D;8;0"},
    {"DBRPLATR.DBF", "G32;N;5;0 G471;C;4;0 G473;N;12;5 G4731;C;1;0 G474;N;17;2 G4741;C;3;0 G475;C;2;0"},
    {"DBRPLATV.DBF", "IRET;N;2;0 GB1;C;4;0 GB2;N;19;2 GB3;C;3;0"},
    {"DBRTRANS.DBF", "NGR;C;2;0 VIDTRANS;C;2;0"},
    {"KBRHEAD.DBF", "NBLKTC1;C;8;0 NBLKTC1P;C;8;0"},
    {"KBRTOVIZ.DBF",
     "K013;C;1;0 K32;N;5;0 K38;N;19;6 K451;N;17;2 K452;N;17;2 K46;N;17;2 NBLKTC1;C;8;0 NBLKTC1P;C;8;0"},
    {"KBRPLTIZ.DBF", "K32;N;5;0 K471;C;4;0 K473;N;12;5 K4731;C;1;0 K474;N;17;2 K4741;C;3;0 K475;C;2;0 "
                     "NBLKTC1;C;8;0 NBLKTC1P;C;8;0"},
};

// Renders the fields in file order with their type letter, width and decimals, one blank between
// fields. The whole field list can then be checked with a single string comparison, and a failure
// shows the full difference.
QString describe(const OutsideTable& t) {
    QStringList parts;
    for (const auto& f : t.fields())
        parts << QStringLiteral("%1;%2;%3;%4")
                     .arg(f.name)
                     .arg(QChar(char(f.nativeType)))
                     .arg(f.width)
                     .arg(f.decimals);
    return parts.join(QLatin1Char(' '));
}

} // namespace

TEST(UlmexTables, CreateWritesTheNineTablesWithTheirFieldLists) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ulmex::CreateUlmexNTables(dir.path());

    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.DBF")}, QDir::Files, QDir::Name);
    // Counting the files also catches an extra table that the per-file loop below would never look
    // at.
    EXPECT_EQ(files.size(), 9);
    for (const auto& e : kExpected) {
        // Each failure inside the loop is labelled with the file it concerns.
        SCOPED_TRACE(e.file);
        const QString path = QDir(dir.path()).filePath(QString::fromLatin1(e.file));
        ASSERT_TRUE(QFile::exists(path));
        const OutsideTable t = DbfReader::read(path);
        // The fields must match both in content and in order, keys first.
        EXPECT_EQ(describe(t), QString::fromLatin1(kKeys) + QString::fromLatin1(e.fields));
        EXPECT_EQ(t.rowCount(), 0);
    }
}

TEST(UlmexTables, CreatedTablesTakeCyrillicRowsInCp866) {
    QTemporaryDir dir;
    ulmex::CreateUlmexNTables(dir.path());
    const QString path = QDir(dir.path()).filePath(QStringLiteral("DBRTOVAR.DBF"));
    {
        DbfWriter w(path);
        w.append({{QStringLiteral("G31_1"), QStringLiteral("Станок токарный")},
                  {QStringLiteral("G32"), qint64(1)}});
    }
    const QByteArray bytes = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Searching the raw bytes checks the encoding on disk independently of how the reader decodes
    // it. The read below then asks for cp866 explicitly.
    EXPECT_TRUE(bytes.contains(encodeText(CodePage::Cp866, u"Станок")));
    const OutsideTable t = DbfReader::read(path, {CodePage::Cp866});
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.row(0).text(QStringLiteral("G31_1")), QStringLiteral("Станок токарный"));
}

// A row is written into one table, and the set is created again over it; that table must come out
// empty afterwards.
TEST(UlmexTables, CreatingOverAnExistingSetLeavesItEmpty) {
    QTemporaryDir dir;
    ulmex::CreateUlmexNTables(dir.path());
    const QString path = QDir(dir.path()).filePath(QStringLiteral("KBRHEAD.DBF"));
    {
        DbfWriter w(path);
        w.append({{QStringLiteral("NBLKTC1"), QStringLiteral("00000001")}});
    }
    ulmex::CreateUlmexNTables(dir.path());
    EXPECT_EQ(DbfReader::read(path).rowCount(), 0);
}
