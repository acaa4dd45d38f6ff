// Real dBASE and FoxPro tables written by other programs, compared with what the reference
// reader dbfread gives for them (where it is right; where it is not, the bytes decide).
#include "DbfFixture.h"
#include "OutsideFiles.h"
#include "platform/dbf/DbfReader.h"

#include <QDirIterator>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace orv;
using orv::test::outsideFile;

namespace {

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Sums over every row of one field, the way the reference's values were summed.
struct Column {
    Decimal sum;           // numbers
    qint64 textLength = 0; // texts and memos
    int nonNull = 0;
};

Column column(const OutsideTable& t, const QString& name) {
    const int f = t.requireField(name);
    Column c;
    for (int r = 0; r < t.rowCount(); ++r) {
        if (t.isNull(r, f)) continue;
        ++c.nonNull;
        const OutsideValue& v = t.value(r, f);
        if (std::holds_alternative<QString>(v))
            c.textLength += std::get<QString>(v).size();
        else if (!std::holds_alternative<QDateTime>(v) && !std::holds_alternative<QDate>(v))
            c.sum += *t.decimal(r, f);
    }
    return c;
}

TEST(DbfOutsideFiles, ColumnsSumAsTheReferenceReaderReadsThem) {
    ORV_REQUIRE_OUTSIDE_FILES();
    struct Case {
        const char* file;
        std::optional<CodePage> expected;
        int rows;
        const char* field;
        const char* sum; // null: not a number column
        qint64 textLength;
        int nonNull;
    };
    const Case cases[] = {
        // Visual FoxPro with autoincrement: integers, currency, nullable fields
        {"infused/dbase_31.dbf", {}, 77, "PRODUCTID", "3003", 0, 77},
        {"infused/dbase_31.dbf", {}, 77, "SUPPLIERID", "1051", 0, 77},
        {"infused/dbase_31.dbf", {}, 77, "UNITPRICE", "2222.71", 0, 77},
        {"infused/dbase_31.dbf", {}, 77, "REORDERLEV", "960", 0, 77},
        {"infused/dbase_31.dbf", {}, 77, "PRODUCTNAM", nullptr, 1261, 77},
        {"infused/dbase_31.dbf", {}, 77, "QUANTITYPE", nullptr, 1130, 77},
        // Visual FoxPro with .fpt memos and date-times
        {"infused/foxprodb/calls.dbf", {}, 16, "CALL_ID", "136", 0, 16},
        {"infused/foxprodb/calls.dbf", {}, 16, "NOTES", nullptr, 627, 16},
        {"infused/foxprodb/contacts.dbf", {}, 5, "NOTES", nullptr, 402, 2},
        {"infused/foxprodb/contacts.dbf", {}, 5, "LAST_MEETI", nullptr, 0, 0},
        {"infused/foxprodb/contacts.dbf", {}, 5, "ADDRESS", nullptr, 98, 5},
        {"infused/dbase_30.dbf", {}, 34, "CLASSES", nullptr, 571, 31},
        {"infused/dbase_30.dbf", {}, 34, "DESCRIP", nullptr, 8272, 34},
        {"infused/dbase_30.dbf", {}, 34, "TITLE", nullptr, 3259, 34},
        {"infused/dbase_30.dbf", {}, 34, "UPDATED", nullptr, 0, 34},
        // dBASE IV with memo
        {"infused/dbase_8b.dbf", {}, 10, "NUMERICAL", "55", 0, 10},
        // dbfread takes a dBASE IV memo's length as the text's (it counts the 8-byte block
        // header too) and so reads 10 bytes of old text past some memos ("Fifth memoo\n"): 108
        {"infused/dbase_8b.dbf", {}, 10, "MEMO", nullptr, 98, 9},
        {"infused/dbase_8b.dbf", {}, 10, "CHARACTER", nullptr, 71, 10},
        // dBASE III with memo (cp1252 texts without a language byte)
        {"infused/dbase_83.dbf", CodePage::Cp1252, 67, "DESC", nullptr, 24754, 67},
        // FoxPro 2 with memo (cp850 texts without a language byte)
        {"infused/dbase_f5.dbf", CodePage::Cp850, 975, "OBSE", nullptr, 27470, 211},
        {"infused/dbase_f5.dbf", CodePage::Cp850, 975, "COMN", nullptr, 1483, 131},
        {"dbfread/tests/cases/memotest.dbf", {}, 2, "MEMO", nullptr, 18, 2},
        {"infused/cp1251.dbf", {}, 4, "RN", "10", 0, 4},
        {"infused/cp1251.dbf", {}, 4, "NAME", nullptr, 78, 4},
    };
    for (const Case& c : cases) {
        DbfReadOptions options;
        if (c.expected) options.expectedCodePage = *c.expected;
        const OutsideTable t = DbfReader::read(outsideFile(QString::fromLatin1(c.file)), options);
        const QString field = QString::fromLatin1(c.field);
        EXPECT_EQ(t.rowCount(), c.rows) << c.file;
        const Column col = column(t, field);
        if (c.sum) {
            EXPECT_EQ(col.sum, Decimal::parse(QString::fromLatin1(c.sum))) << c.file << " " << c.field;
        }
        EXPECT_EQ(col.textLength, c.textLength) << c.file << " " << c.field;
        EXPECT_EQ(col.nonNull, c.nonNull) << c.file << " " << c.field;
    }
}

TEST(DbfOutsideFiles, BinaryFieldsReadIntoTheirKinds) {
    ORV_REQUIRE_OUTSIDE_FILES();
    const OutsideTable products = DbfReader::read(outsideFile(QStringLiteral("infused/dbase_31.dbf")));
    EXPECT_FALSE(products.hasField(QStringLiteral("_NullFlags"))) << "the system field stays hidden";
    const OutsideRow chai = products.row(0);
    EXPECT_EQ(chai.value(QStringLiteral("PRODUCTID")), OutsideValue(qint64(1)));
    EXPECT_EQ(chai.value(QStringLiteral("UNITPRICE")), OutsideValue(Decimal(180000, 4)));
    EXPECT_EQ(chai.value(QStringLiteral("DISCONTINU")), OutsideValue(false));
    EXPECT_EQ(products.fields()[products.requireField(QStringLiteral("UNITPRICE"))].kind,
              OutsideFieldKind::Number);
    EXPECT_EQ(products.fields()[products.requireField(QStringLiteral("PRODUCTID"))].kind,
              OutsideFieldKind::Integer);

    const OutsideTable calls = DbfReader::read(outsideFile(QStringLiteral("infused/foxprodb/calls.dbf")));
    EXPECT_EQ(calls.row(0).value(QStringLiteral("CALL_DATE")),
              OutsideValue(QDateTime(QDate(1994, 11, 21), QTime(13, 35, 39))));
    EXPECT_EQ(calls.row(0).value(QStringLiteral("CALL_TIME")),
              OutsideValue(QDateTime(QDate(1899, 12, 30), QTime(13, 35, 38, 999))));
    EXPECT_EQ(calls.row(1).text(QStringLiteral("NOTES")), QStringLiteral("Usual monthly order."));

    const OutsideTable museum = DbfReader::read(outsideFile(QStringLiteral("infused/dbase_30.dbf")));
    EXPECT_EQ(museum.row(0).value(QStringLiteral("UPDATED")),
              OutsideValue(QDateTime(QDate(2006, 4, 20), QTime(17, 13, 4, 999))));
    EXPECT_TRUE(museum.row(0).isNull(QStringLiteral("FLAGDATE")));
    EXPECT_EQ(museum.row(0).text(QStringLiteral("CLASSES")), QStringLiteral("Domestic Life\r\nWeddings\r\n"));

    // A varchar shorter than its field keeps its length in the last byte (dbfread shows the
    // whole field with that byte; the _NullFlags bit says it is a length).
    const OutsideTable names = DbfReader::read(outsideFile(QStringLiteral("infused/dbase_32.dbf")));
    ASSERT_EQ(names.rowCount(), 1);
    EXPECT_EQ(names.row(0).value(QStringLiteral("NAME")), OutsideValue(QStringLiteral("Bad Meets Evil")));
}

TEST(DbfOutsideFiles, CodePageComesFromTheLanguageByteElseFromTheCaller) {
    ORV_REQUIRE_OUTSIDE_FILES();
    // 0xC9 names cp1251, whatever the caller expects
    DbfReadOptions dos;
    dos.expectedCodePage = CodePage::Cp866;
    EXPECT_EQ(DbfReader::read(outsideFile(QStringLiteral("infused/cp1251.dbf")), dos)
                  .row(0)
                  .text(QStringLiteral("NAME")),
              S("амбулаторно-поликлиническое"));
    // no language byte: the caller's code page
    DbfReadOptions western;
    western.expectedCodePage = CodePage::Cp850;
    EXPECT_EQ(DbfReader::read(outsideFile(QStringLiteral("infused/dbase_f5.dbf")), western)
                  .row(0)
                  .text(QStringLiteral("COMN")),
              S("baix penedès"));
    // 0x03 names cp1252
    const OutsideTable museum = DbfReader::read(outsideFile(QStringLiteral("infused/dbase_30.dbf")), dos);
    EXPECT_EQ(museum.row(0).text(QStringLiteral("CAPTION")), S("Ear & Ernie Wedding 1942"));
    // a forced code page wins over the language byte
    DbfReadOptions forced;
    forced.codePage = CodePage::Cp866;
    EXPECT_NE(DbfReader::read(outsideFile(QStringLiteral("infused/cp1251.dbf")), forced)
                  .row(0)
                  .text(QStringLiteral("NAME")),
              S("амбулаторно-поликлиническое"));
    // Mazovia (0x69) has no code page here: the caller's; the table still reads whole
    const OutsideTable mazovia = DbfReader::read(outsideFile(QStringLiteral("infused/mazovia.dbf")), western);
    ASSERT_EQ(mazovia.rowCount(), 2);
    EXPECT_EQ(mazovia.row(0).text(QStringLiteral("A2")), QStringLiteral("English"));
    EXPECT_EQ(mazovia.row(1).text(QStringLiteral("A1")), QStringLiteral("2020-01-04"));
}

TEST(DbfOutsideFiles, TablesThatCannotBeReadAreRefusedNamingFileAndReason) {
    ORV_REQUIRE_OUTSIDE_FILES();
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"infused/dbase_02.dbf", "dBASE II"},
        {"infused/dbase_83_missing_memo.dbf", "нет файла memo (.dbt)"},
        {"infused/dbase_8c.dbf", "нет файла memo (.dbt)"}, // the file's memo file is not published
        {"dbfread/tests/cases/no_memofile.dbf", "нет файла memo (.fpt)"},
        {"infused/polygon.dbf", "неверная длина записи"},
    };
    for (const Case& c : cases) {
        const QString path = outsideFile(QString::fromLatin1(c.file));
        try {
            DbfReader::read(path);
            ADD_FAILURE() << c.file << ": no error";
        } catch (const OutsideTableError& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.what();
            EXPECT_TRUE(e.message().contains(S(c.reason))) << e.what();
        }
    }
}

// Every other real table reads, its rows as many as its header counts less those deleted: the
// checks of the header and the record count refuse no table its program wrote soundly.
TEST(DbfOutsideFiles, EveryOtherRealTableReadsWhole) {
    ORV_REQUIRE_OUTSIDE_FILES();
    const QStringList refused = {
        QStringLiteral("infused/dbase_02.dbf"), QStringLiteral("infused/dbase_83_missing_memo.dbf"),
        QStringLiteral("infused/dbase_8c.dbf"), QStringLiteral("dbfread/tests/cases/no_memofile.dbf"),
        QStringLiteral("infused/polygon.dbf")};
    const QDir root(orv::test::outsideFilesFolder());
    QDirIterator it(root.path(), {QStringLiteral("*.dbf"), QStringLiteral("*.DBF")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int read = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = root.relativeFilePath(path);
        if (refused.contains(name)) continue;
        const QByteArray raw = orv::test::fileBytes(path);
        const quint32 count = qFromLittleEndian<quint32>(raw.constData() + 4);
        const int headerLength = qFromLittleEndian<quint16>(raw.constData() + 8);
        const int recordLength = qFromLittleEndian<quint16>(raw.constData() + 10);
        int deleted = 0;
        for (quint32 r = 0; r < count; ++r)
            deleted += raw.at(headerLength + qsizetype(r) * recordLength) == '*';
        try {
            EXPECT_EQ(DbfReader::read(path).rowCount(), int(count) - deleted) << name.toStdString();
            ++read;
        } catch (const OutsideTableError& e) {
            ADD_FAILURE() << name.toStdString() << ": " << e.what();
        }
    }
    EXPECT_GE(read, 15);
}

TEST(DbfOutsideFiles, Dbase7FieldsAndMemoReferences) {
    ORV_REQUIRE_OUTSIDE_FILES();
    // dBASE 7 with its long descriptors; its memo file is missing, so the memo references are
    // dropped here and the rest of the table is checked against the bytes.
    QByteArray table = [] {
        QFile f(outsideFile(QStringLiteral("infused/dbase_8c.dbf")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(table.isEmpty());
    const int headerLength = qFromLittleEndian<quint16>(table.constData() + 8);
    const int recordLength = qFromLittleEndian<quint16>(table.constData() + 10);
    for (int r = 0; r < 10; ++r)
        table.replace(headerLength + r * recordLength + 1 + 4 + 30 + 40 + 20, 20, QByteArray(20, ' '));
    const OutsideTable fish = DbfReader::readBytes(table, nullptr, QStringLiteral("dbase_8c.dbf"));
    ASSERT_EQ(fish.rowCount(), 10);
    const QStringList names{QStringLiteral("ID"),          QStringLiteral("Name"),
                            QStringLiteral("Species"),     QStringLiteral("Length CM"),
                            QStringLiteral("Description"), QStringLiteral("OLE Graphic")};
    ASSERT_EQ(fish.fieldCount(), names.size());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(fish.fields()[i].name, names[i]);
    EXPECT_EQ(fish.row(0).value(QStringLiteral("ID")), OutsideValue(qint64(1)));
    EXPECT_EQ(fish.row(9).value(QStringLiteral("ID")), OutsideValue(qint64(10)));
    EXPECT_EQ(fish.row(0).text(QStringLiteral("Name")), QStringLiteral("Clown Triggerfish"));
    EXPECT_EQ(fish.row(0).decimal(QStringLiteral("Length CM")), Decimal(1000000, 4));
    EXPECT_EQ(fish.row(1).text(QStringLiteral("Species")), QStringLiteral("Cheilinus undulatus"));
}

} // namespace
