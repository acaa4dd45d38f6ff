// The conversion of a folder of XML declarations through the converter stand-in: the empty set,
// the identifiers and customs numbers stamped into the converter's rows, the removal of empty
// duplicates, the count warning, the converter's arguments and the failures that stop it.

#include "XmlTestSupport.h"

#include "import/framework/LoadErrors.h"
#include "import/ulmex/UlmexTables.h"
#include "import/xml/RunHiddenAndWait.h"
#include "import/xml/XmlConfig.h"
#include "import/xml/XmlConversion.h"
#include "platform/dbf/DbfWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace orv::xmlimport;
using namespace xmltest;
using orv::load::LoadError;

namespace {

class RecordingUi : public XmlConversionUi {
public:
    QStringList warnings;
    int range = -1;
    int steps = 0;
    void warning(const QString& text) override { warnings << text; }
    void progressRange(int maximum) override { range = maximum; }
    void progressStep() override { ++steps; }
};

// A header and goods as the converter writes them: no GUID, the customs number only when given.
QString headRow(const char* g011, const char* g0121, const char* extra = "") {
    return S("<DBRHEAD G011=\"") + S(g011) + S("\" G0121=\"") + S(g0121) + S("\" G022=\"ACME GmbH\" ") +
           S(extra) + S("/>");
}
QString goodsRow(const char* g32, const char* g33) {
    QString row = S("<DBRTOVAR G31_1=\"станки\"");
    if (*g32) row += S(" G32=\"") + S(g32) + S("\"");
    if (*g33) row += S(" G33=\"") + S(g33) + S("\"");
    return row + S("/>");
}

class XmlConversionTest : public ::testing::Test {
protected:
    XmlConversionTest() : conversion(dir.filePath(S("prog")), &ui) {
        QDir().mkpath(dir.filePath(S("prog")));
        QDir().mkpath(in());
        conversion.XMLPath = in();
        conversion.DBFPath = out();
        conversion.setConverter(fakeConverter(), S("plib/_getxml.py"));
    }
    QString in() const { return dir.filePath(S("in")); }
    QString out() const { return dir.filePath(S("out")); }
    void xml(const char* name, const QString& text) { writeText(QDir(in()).filePath(S(name)), text); }
    QStringList converterRuns() const {
        QFile log(QDir(out()).filePath(S("converter.log")));
        if (!log.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void numberList(const QString& guid, const QString& g071, const QDate& g072, const QString& g073) {
        orv::DbfWriter::create(QDir(in()).filePath(S("G07ESAD.DBF")), {{S("GUID"), 'C', 36, 0},
                                                                       {S("G071"), 'C', 8, 0},
                                                                       {S("G072"), 'D', 8, 0},
                                                                       {S("G073"), 'C', 10, 0}});
        orv::DbfWriter(QDir(in()).filePath(S("G07ESAD.DBF")))
            .append({{S("GUID"), guid}, {S("G071"), g071}, {S("G072"), g072}, {S("G073"), g073}});
    }

    QTemporaryDir dir;
    RecordingUi ui;
    XmlConversion conversion;
};

} // namespace

TEST_F(XmlConversionTest, EmptyInputFolderGivesTheEmptySet) {
    writeText(QDir(out()).filePath(S("keep.txt")), QByteArray("text"));
    const ConversionResult r = conversion.ConvertAll();
    EXPECT_EQ(r.files, 0);
    EXPECT_EQ(r.declarations, 0);
    EXPECT_EQ(ui.range, 0);
    EXPECT_TRUE(ui.warnings.isEmpty());
    EXPECT_TRUE(converterRuns().isEmpty());
    QStringList expected;
    for (const auto& spec : orv::ulmex::ulmexNTableSpecs()) {
        expected << spec.fileName;
        EXPECT_EQ(table(out(), spec.fileName).rowCount(), 0);
    }
    expected.sort();
    EXPECT_EQ(XmlConversion::filesOf(out(), S("*.dbf")), expected);
    EXPECT_TRUE(QFile::exists(QDir(out()).filePath(S("keep.txt"))));
    EXPECT_FALSE(conversion.HaveNumberList);
    EXPECT_FALSE(XmlConversion::HasMissingCustomsNumber(out()));
}

TEST_F(XmlConversionTest, RowsOfEachFileTakeItsIdentifier) {
    xml("a.xml", declarationXml(S("ID-A"), headRow("ИМ", "40") + goodsRow("1", "8458110000") +
                                               goodsRow("2", "8458120000") +
                                               S("<DBRPLATR G32=\"1\" G471=\"1010\"/>")));
    // Files without an identifier: the rows of each keep an identity of their own.
    xml("b.xml", declarationXml({}, headRow("ЭК", "10") + goodsRow("1", "8471300000")));
    xml("c.XML", declarationXml(S("ID-C"), headRow("ИМ", "40")));
    xml("d.xml", declarationXml(S(" "), headRow("ИМ", "40") + goodsRow("1", "8471300000")));
    const ConversionResult r = conversion.ConvertAll();
    EXPECT_EQ(r.files, 4);
    EXPECT_EQ(r.declarations, 4);
    EXPECT_EQ(ui.range, 4);
    EXPECT_EQ(ui.steps, 4);
    EXPECT_TRUE(ui.warnings.isEmpty());
    const QStringList heads = column(table(out(), S("dbrhead.dbf")), S("GUID"));
    ASSERT_EQ(heads.size(), 4);
    EXPECT_EQ(heads[0], S("ID-A"));
    EXPECT_EQ(heads[2], S("ID-C"));
    for (const QString& own : {heads[1], heads[3]})
        EXPECT_EQ(own.size(), 36) << own.toStdString(); // a UUID: the width of the field
    EXPECT_EQ(QSet<QString>(heads.begin(), heads.end()).size(), 4);
    EXPECT_EQ(column(table(out(), S("dbrtovar.dbf")), S("GUID")),
              (QStringList{S("ID-A"), S("ID-A"), heads[1], heads[3]}));
    EXPECT_EQ(column(table(out(), S("dbrplatr.dbf")), S("GUID")), QStringList{S("ID-A")});
    // No number list: the customs numbers stay empty and the editor is due.
    EXPECT_EQ(column(table(out(), S("dbrhead.dbf")), S("G073")), (QStringList{S(""), S(""), S(""), S("")}));
    EXPECT_TRUE(XmlConversion::HasMissingCustomsNumber(out()));
}

// A file without an identifier before one the number list names: it does not take that
// declaration's identifier and number, and its own missing number calls for the editor.
TEST_F(XmlConversionTest, AFileWithoutAnIdentifierKeepsOutOfTheNextDeclaration) {
    numberList(S("ID-B"), S("10130010"), QDate(2024, 3, 15), S("123"));
    xml("a.xml", declarationXml({}, headRow("ИМ", "40") + goodsRow("1", "8458110000")));
    xml("b.xml", declarationXml(S("ID-B"), headRow("ЭК", "10") + goodsRow("1", "8471300000")));
    const ConversionResult r = conversion.ConvertAll();
    EXPECT_EQ(r.declarations, 2);
    EXPECT_TRUE(ui.warnings.isEmpty());
    const auto head = table(out(), S("DBRHEAD.DBF"));
    const QStringList guids = column(head, S("GUID"));
    ASSERT_EQ(guids.size(), 2);
    EXPECT_NE(guids[0], S("ID-B"));
    EXPECT_FALSE(guids[0].trimmed().isEmpty());
    EXPECT_EQ(guids[1], S("ID-B"));
    EXPECT_EQ(column(head, S("G073")), (QStringList{S(""), S("0000123")}));
    EXPECT_EQ(column(head, S("G071")), (QStringList{S(""), S("10130010")}));
    const auto goods = table(out(), S("DBRTOVAR.DBF"));
    EXPECT_EQ(column(goods, S("GUID")), guids);
    EXPECT_EQ(column(goods, S("G073")), (QStringList{S(""), S("0000123")}));
    EXPECT_TRUE(XmlConversion::HasMissingCustomsNumber(out()));
}

TEST_F(XmlConversionTest, EmptyDuplicatesAreRemovedAndTheCountWarns) {
    xml("1.xml", declarationXml(S("ID-1"), headRow("ИМ", "40") + goodsRow("1", "8458110000")));
    // The same declaration again, converted without its data: empty header and goods rows.
    xml("2.xml", declarationXml(S("ID-1"), headRow("", "") + goodsRow("", "")));
    const ConversionResult r = conversion.ConvertAll();
    EXPECT_EQ(r.files, 2);
    EXPECT_EQ(r.declarations, 1);
    const auto head = table(out(), S("DBRHEAD.DBF"));
    EXPECT_EQ(column(head, S("G011")), QStringList{S("ИМ")});
    EXPECT_EQ(column(table(out(), S("DBRTOVAR.DBF")), S("G33")), QStringList{S("8458110000")});
    EXPECT_EQ(ui.warnings, QStringList{S("Из 2 исходных файлов *.xml получено 1 деклараций.\n"
                                         "Возможно не все файлы содержат декларации, либо для загрузки\n"
                                         "отдельных деклараций необходимо задать соотв.схему загрузки.")});
}

TEST_F(XmlConversionTest, DuplicateWithDataStays) {
    xml("1.xml", declarationXml(S("ID-1"), headRow("ИМ", "40") + goodsRow("1", "8458110000")));
    xml("2.xml", declarationXml(S("ID-1"), headRow("ИМ", "") + goodsRow("", "8458110000")));
    xml("3.xml", declarationXml(S("ID-3"), headRow("ИМ", "40") + goodsRow("", "")));
    const ConversionResult r = conversion.ConvertAll();
    EXPECT_EQ(r.declarations, 3);
    // Goods rows with empty G32 and G33 go for every identifier seen; the others stay.
    EXPECT_EQ(column(table(out(), S("DBRTOVAR.DBF")), S("GUID")), (QStringList{S("ID-1"), S("ID-1")}));
}

TEST_F(XmlConversionTest, NumberListFillsMissingCustomsNumbers) {
    numberList(S("ID-A"), S("10130010"), QDate(2024, 3, 15), S(" 123 "));
    xml("a.xml", declarationXml(S("ID-A"), headRow("ИМ", "40") + goodsRow("1", "8458110000") +
                                               S("<DBRPLATR G32=\"1\" G471=\"1010\" G071=\"10000000\"/>")));
    xml("b.xml",
        declarationXml(S("ID-B"),
                       headRow("ИМ", "40", "G071=\"10216100\" G072=\"2024-04-01\" G073=\"0000777\"")));
    conversion.ConvertAll();
    EXPECT_TRUE(conversion.HaveNumberList);
    const auto head = table(out(), S("DBRHEAD.DBF"));
    EXPECT_EQ(column(head, S("G071")), (QStringList{S("10130010"), S("10216100")}));
    EXPECT_EQ(column(head, S("G072")), (QStringList{S("15.03.2024"), S("01.04.2024")}));
    EXPECT_EQ(column(head, S("G073")), (QStringList{S("0000123"), S("0000777")}));
    const auto goods = table(out(), S("DBRTOVAR.DBF"));
    EXPECT_EQ(column(goods, S("G073")), QStringList{S("0000123")});
    // A number the converter gave is kept.
    EXPECT_EQ(column(table(out(), S("DBRPLATR.DBF")), S("G071")), QStringList{S("10000000")});
    EXPECT_EQ(column(table(out(), S("DBRPLATR.DBF")), S("G073")), QStringList{S("0000123")});
    EXPECT_FALSE(XmlConversion::HasMissingCustomsNumber(out()));
}

TEST_F(XmlConversionTest, ConverterArgumentsAndFolder) {
    conversion.SchemaList = {S("Версия 4= 'v4'"), S("Версия 5= 'v5 x'"), S("версия 5= 'second'")};
    xml("a.xml", declarationXml(S("ID-A"), headRow("ИМ", "40")));
    conversion.ConvertAll();
    conversion.setSchemaChoice(true, 1);
    conversion.ConvertAll();
    const QString prog = QDir::cleanPath(dir.filePath(S("prog")));
    const QStringList runs = converterRuns();
    // The working folder, the script, the file, the output folder and the schema's value as
    // one argument.
    const QString common =
        prog + S("|") + prog + S("/plib/_getxml.py|") + QDir(in()).filePath(S("a.xml")) + S("|") + out();
    EXPECT_EQ(runs, (QStringList{common, common + S("|'v5 x'")}));

    conversion.setSchemaChoice(false, 1);
    EXPECT_EQ(conversion.converterArguments(S("f.xml"), S("o")),
              (QStringList{prog + S("/plib/_getxml.py"), S("f.xml"), S("o")}));
}

TEST_F(XmlConversionTest, SchemaTickedWithoutChoiceStops) {
    xml("a.xml", declarationXml(S("ID-A"), headRow("ИМ", "40")));
    conversion.setSchemaChoice(true, -1);
    try {
        conversion.ConvertAll();
        FAIL() << "no error";
    } catch (const LoadError& e) {
        EXPECT_EQ(e.message(), S("Не выбрана схема XML для загрузки"));
    }
    EXPECT_TRUE(converterRuns().isEmpty());
}

TEST_F(XmlConversionTest, FailuresStopTheConversion) {
    const auto message = [this] {
        try {
            conversion.ConvertAll();
        } catch (const LoadError& e) {
            return e.message();
        }
        return QString();
    };
    // A converter that cannot be started: the empty set stays.
    xml("a.xml", declarationXml(S("ID-A"), headRow("ИМ", "40")));
    conversion.setConverter(S("no-such-converter"), S("plib/_getxml.py"));
    EXPECT_TRUE(message().startsWith(S("Файл ") + QDir(in()).filePath(S("a.xml")) +
                                     S(" не преобразован: Не удается запустить ") +
                                     QDir::cleanPath(dir.filePath(S("prog/no-such-converter")))));
    EXPECT_EQ(table(out(), S("DBRHEAD.DBF")).rowCount(), 0);

    // A file that is not XML, after one converted.
    conversion.setConverter(fakeConverter(), S("plib/_getxml.py"));
    xml("b.xml", S("<ContainerDoc>"));
    EXPECT_TRUE(message().startsWith(S("Ошибка в XML-файле ")));
    EXPECT_EQ(column(table(out(), S("DBRHEAD.DBF")), S("GUID")), QStringList{S("ID-A")});

    // An output folder that cannot be made.
    writeText(dir.filePath(S("file")), QByteArray("x"));
    conversion.DBFPath = dir.filePath(S("file/out"));
    EXPECT_EQ(message(), S("Невозможно создать каталог: ") + dir.filePath(S("file/out")));
    conversion.DBFPath.clear();
    EXPECT_EQ(message(), S("Невозможно создать каталог: "));
}

// An identifier longer than the GUID field is refused before the converter runs: cut to the
// field, two files alike in their first 36 characters would share one declaration.
TEST_F(XmlConversionTest, AnIdentifierLongerThanItsFieldIsRefused) {
    const QString fits(36, QLatin1Char('7'));
    xml("a.xml", declarationXml(fits, headRow("ИМ", "40")));
    xml("b.xml", declarationXml(fits + S("8"), headRow("ЭК", "10")));
    try {
        conversion.ConvertAll();
        ADD_FAILURE() << "the long identifier was taken";
    } catch (const LoadError& e) {
        EXPECT_EQ(e.message(),
                  S("Файл ") + QDir(in()).filePath(S("b.xml")) +
                      S(" не преобразован: идентификатор документа (DocumentID) длиннее 36 знаков: ") + fits +
                      S("8"));
    }
    EXPECT_EQ(column(table(out(), S("DBRHEAD.DBF")), S("GUID")), QStringList{fits});
    EXPECT_EQ(converterRuns().size(), 1);
}

// The blanks that lay an identifier out on lines of its own are no part of it: one that fits is
// taken as it is.
TEST_F(XmlConversionTest, AnIndentedIdentifierIsTakenWithoutItsBlanks) {
    const QString fits(36, QLatin1Char('7'));
    xml("a.xml", declarationXml(S("\n            ") + fits + S("\n        "), headRow("ИМ", "40")));
    conversion.ConvertAll();
    EXPECT_EQ(column(table(out(), S("DBRHEAD.DBF")), S("GUID")), QStringList{fits});
}

TEST_F(XmlConversionTest, OutputFolderMustNotBeTheInputFolder) {
    numberList(S("ID-A"), S("10130010"), QDate(2024, 3, 15), S("123"));
    conversion.DBFPath = in() + S("/");
    EXPECT_THROW(conversion.ConvertAll(), LoadError);
    EXPECT_TRUE(QFile::exists(QDir(in()).filePath(S("G07ESAD.DBF"))));
}

TEST_F(XmlConversionTest, MissingOutputFolderIsCreated) {
    conversion.DBFPath = dir.filePath(S("x/y/z"));
    xml("a.xml", declarationXml(S("ID-A"), headRow("ИМ", "40")));
    EXPECT_EQ(conversion.ConvertAll().declarations, 1);
    EXPECT_EQ(XmlConversion::CountDeclarations(conversion.DBFPath), 1);
    EXPECT_EQ(XmlConversion::CountDeclarations(dir.filePath(S("nowhere"))), 0);
    EXPECT_FALSE(XmlConversion::HasMissingCustomsNumber(dir.filePath(S("nowhere"))));
}

TEST_F(XmlConversionTest, RelativeFoldersMeanTheSameFoldersToTheConverter) {
    // The converter works in the program folder; folders typed relative to the current folder
    // must still name the folders this program cleaned and reads back.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    conversion.XMLPath = S("in");
    conversion.DBFPath = S("out");
    xml("a.xml", declarationXml(S("ID-A"), headRow("ИМ", "40")));
    ConversionResult result;
    EXPECT_NO_THROW(result = conversion.ConvertAll());
    QDir::setCurrent(before);
    EXPECT_EQ(result.declarations, 1);
    EXPECT_EQ(column(table(out(), S("DBRHEAD.DBF")), S("GUID")), QStringList{S("ID-A")});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(S("prog/out"))));
}

TEST_F(XmlConversionTest, OnlyTheSetsOwnFilesAreReplaced) {
    // A conversion before left its tables (names in another case, a memo file); the user keeps
    // other DBF files in the same folder, one of them with a GUID column.
    xml("a.xml", declarationXml(S("ID-A"), headRow("ИМ", "40")));
    conversion.ConvertAll();
    ASSERT_TRUE(
        QFile::rename(QDir(out()).filePath(S("DBRHEAD.DBF")), QDir(out()).filePath(S("dbrhead.dbf"))));
    writeText(QDir(out()).filePath(S("DBRTOVAR.DBT")), QByteArray("memo"));
    const QString mine = QDir(out()).filePath(S("CLIENTS.DBF"));
    orv::DbfWriter::create(mine, {{S("GUID"), 'C', 36, 0}, {S("NAME"), 'C', 20, 0}});
    orv::DbfWriter(mine).append({{S("NAME"), S("ООО Ромашка")}});
    writeText(QDir(out()).filePath(S("notes.dbf")), QByteArray("not a table"));

    xml("a.xml", declarationXml(S("ID-B"), headRow("ЭК", "10")));
    EXPECT_EQ(conversion.ConvertAll().declarations, 1);
    EXPECT_EQ(column(table(out(), S("DBRHEAD.DBF")), S("GUID")), QStringList{S("ID-B")});
    EXPECT_FALSE(QFile::exists(QDir(out()).filePath(S("DBRTOVAR.DBT"))));
    // The user's files are untouched: no GUID stamped into theirs.
    EXPECT_EQ(column(table(out(), S("CLIENTS.DBF")), S("GUID")), QStringList{S("")});
    QFile notes(QDir(out()).filePath(S("notes.dbf")));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), QByteArray("not a table"));
}

TEST_F(XmlConversionTest, AFailedConverterRunStopsTheConversion) {
    const auto message = [this] {
        try {
            conversion.ConvertAll();
        } catch (const LoadError& e) {
            return e.message();
        }
        return QString();
    };
    const QString file = QDir(in()).filePath(S("a.xml"));
    struct Case {
        const char* what;
        QString xml;
        QString expected;
    };
    const QString good = declarationXml(S("ID-A"), headRow("ИМ", "40"));
    QString failing = good;
    failing.replace(S("<ContainerDoc "), S("<ContainerDoc fakeExit=\"3\" "));
    const Case cases[] = {
        {"exit code", failing,
         S("Файл ") + file + S(" не преобразован: Конвертер завершился с ошибкой, код 3")},
        {"no rows", declarationXml(S("ID-A"), S("<Nothing/>")),
         S("Файл ") + file + S(" не преобразован: конвертер не записал ни одной строки")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xml("a.xml", c.xml);
        EXPECT_EQ(message(), c.expected);
    }
}

// A converter past its time ends with what it started.
TEST_F(XmlConversionTest, AConverterPastItsTimeIsEnded) {
    QString slow = declarationXml(S("ID-A"), headRow("ИМ", "40"));
    slow.replace(S("<ContainerDoc "), S("<ContainerDoc fakeSleep=\"30\" fakeChild=\"30\" "));
    xml("a.xml", slow);
    conversion.setConverterTimeout(1);
    QElapsedTimer clock;
    clock.start();
    try {
        conversion.ConvertAll();
        FAIL() << "no error";
    } catch (const LoadError& e) {
        EXPECT_EQ(e.message(),
                  S("Файл ") + QDir(in()).filePath(S("a.xml")) +
                      S(" не преобразован: Конвертер не завершил работу за 1 с и был остановлен"));
    }
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_EQ(table(out(), S("DBRHEAD.DBF")).rowCount(), 0);
    EXPECT_TRUE(converterChildEnded(out()));
    EXPECT_FALSE(QFile::exists(QDir(out()).filePath(S("child.done"))));
}

// A cancel asked for between two files: the next file is not converted.
TEST_F(XmlConversionTest, ACancelBetweenFilesStopsTheConversion) {
    struct CancellingUi : RecordingUi {
        // Asked for as the bar moves to the second file, after the first run.
        bool cancelRequested() override { return steps >= 2; }
    } cancelling;
    XmlConversion c(dir.filePath(S("prog")), &cancelling);
    c.XMLPath = in();
    c.DBFPath = out();
    c.setConverter(fakeConverter(), S("plib/_getxml.py"));
    xml("a.xml", declarationXml(S("ID-A"), headRow("ИМ", "40")));
    xml("b.xml", declarationXml(S("ID-B"), headRow("ИМ", "40")));
    EXPECT_THROW(c.ConvertAll(), ConversionCancelled);
    EXPECT_EQ(converterRuns().size(), 1);
    EXPECT_EQ(column(table(out(), S("DBRHEAD.DBF")), S("GUID")), QStringList{S("ID-A")});
}

// A table of the converted set that is not the user's own when the identifiers are stamped (a
// link to a table elsewhere, another account's table, in a folder others write to) is refused,
// naming it, and left as it is; a pipe under a table's name is passed over at once.
TEST_F(XmlConversionTest, StampingWritesOnlyTheSetsOwnTables) {
    struct Case {
        const char* what;
        const char* reason; // empty: the stamping goes on
        bool needsRoot;
    };
    const Case cases[] = {
        {"a link to a table elsewhere", "является ссылкой", false},
        {"another account's table", "принадлежит другому пользователю", true},
        {"a pipe", "", false},
    };
    const QList<orv::DbfFieldSpec> fields = orv::ulmex::ulmexNTableSpec(S("DBRTOVAR")).fields;
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const Case& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) continue; // only root gives a file to another account
        SCOPED_TRACE(c.what);
        QTemporaryDir set, elsewhere;
        orv::ulmex::CreateUlmexNTables(set.path());
        const QString head = orv::findFileNoCase(set.path(), S("DBRHEAD.DBF"));
        orv::DbfWriter(head).append({{S("G011"), S("ИМ")}});
        const QString goods = orv::findFileNoCase(set.path(), S("DBRTOVAR.DBF"));
        ASSERT_TRUE(QFile::remove(goods));
        const QString victim = elsewhere.filePath(S("goods.dbf"));
        orv::DbfWriter(victim, fields).append({{S("G33"), S("8458110000")}});
        if (QString::fromUtf8(c.what) == S("a link to a table elsewhere")) {
            ASSERT_TRUE(QFile::link(victim, goods));
        } else if (QString::fromUtf8(c.what) == S("a pipe")) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(goods).constData(), 0666), 0);
        } else {
            ASSERT_TRUE(QFile::copy(victim, goods));
            ASSERT_EQ(::chmod(QFile::encodeName(goods).constData(), 0666), 0);
            ASSERT_EQ(::chown(QFile::encodeName(goods).constData(), 65534, 65534), 0);
        }
        const QByteArray victimBefore = bytesOf(victim);
        const QByteArray goodsBefore = QFileInfo(goods).isFile() ? bytesOf(goods) : QByteArray();
        try {
            conversion.StampDocumentID(set.path(), S("ID-1"));
            EXPECT_EQ(*c.reason, '\0') << "stamped";
        } catch (const orv::OutsideTableError& e) {
            EXPECT_TRUE(e.message().contains(goods) && e.message().contains(S(c.reason))) << e.what();
        }
        EXPECT_EQ(bytesOf(victim), victimBefore);
        if (QFileInfo(goods).isFile()) {
            EXPECT_EQ(bytesOf(goods), goodsBefore);
        }
        if (*c.reason == '\0') {
            EXPECT_EQ(column(table(set.path(), S("DBRHEAD.DBF")), S("GUID")), QStringList{S("ID-1")});
        }
    }
}
