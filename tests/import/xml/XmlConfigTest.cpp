// The converter's schema list, the document identifier of an XML declaration, and the small
// helpers of the conversion.

#include "XmlTestSupport.h"

#include "import/framework/LoadErrors.h"
#include "import/xml/XmlConfig.h"
#include "platform/dbf/CodePage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv::xmlimport;
using namespace xmltest;

// ParseSchemaLine takes the first quoted field as the name and the fourth field as the value. A
// line with fewer than four fields is no entry, though the name is still set. A fifth field is
// ignored. In the last case the closing parenthesis stays in the name.
TEST(XmlSchemaLine, SplitIntoNameAndValue) {
    struct Case {
        const char* line;
        bool entry;
        const char* name;
        const char* value;
    } cases[] = {
        // The value keeps its leading blank and its apostrophes.
        {"('Версия 5', 'a', 'b', 'c'),", true, "Версия 5", " 'c'"},
        {"('Версия 5.3.0', 'ESADout_CU', 'x', 'gtd530'),", true, "Версия 5.3.0", " 'gtd530'"},
        {"('Версия 4', 'a', 'b', 'c', 'd'),", true, "Версия 4", " 'c'"},
        {"('Версия 3', 'a', 'b'),", false, "Версия 3", ""},
        {"('Версия 2')", false, "Версия 2)", ""},
    };
    for (const auto& c : cases) {
        QString name, value, entry;
        // The name is checked in every case, including lines that are not entries; the value and
        // entry are checked only when the line is an entry.
        EXPECT_EQ(ParseSchemaLine(S(c.line), name, value, entry), c.entry) << c.line;
        EXPECT_EQ(name, S(c.name)) << c.line;
        if (c.entry) {
            EXPECT_EQ(value, S(c.value)) << c.line;
            // The entry joins name and value with "=", so the first case gives "Версия 5= 'c'".
            EXPECT_EQ(entry, S(c.name) + S("=") + S(c.value)) << c.line;
        }
    }
}

TEST(XmlSchemaList, ReadFromTheScriptPackage) {
    QTemporaryDir dir;
    // The list reader skips the coding line, lines commented out with "#", and the entry with only
    // two fields. It accepts tab indentation and a CRLF ending. It stops at the ")" that closes
    // the tuple, so 'Версия 6' after it is never listed.
    const QByteArray file = S("# -*- coding: utf-8 -*-\n"
                              "SCHEMAS = (\n"
                              "    ('Версия 4', 'a', 'b', 'v4'),\n"
                              "  ('Версия 3', 'short'),\n"
                              "    # ('Версия 2', 'a', 'b', 'v2'),\n"
                              "\t('Версия 5', 'a', 'b', 'v5')\r\n"
                              ")\n"
                              "    ('Версия 6', 'a', 'b', 'after the end'),\n")
                                .toUtf8();
    writeText(schemaListFile(dir.path()), file);
    QStringList list;
    QStringList warnings;
    EXPECT_TRUE(ReadXmlSchemaList(dir.path(), list, [&](const QString& w) { warnings << w; }));
    EXPECT_EQ(list, (QStringList{S("Версия 4= 'v4'"), S("Версия 5= 'v5'")}));
    // Skipped lines and commented-out lines raise no warning.
    EXPECT_TRUE(warnings.isEmpty());

    // An older package in Windows Cyrillic.
    writeText(schemaListFile(dir.path()),
              orv::encodeText(orv::CodePage::Cp1251, S("('Версия 1', 'a', 'b', 'v1'),\n")));
    list.clear();
    // The Windows Cyrillic file is decoded as well. This call passes no warning callback.
    EXPECT_TRUE(ReadXmlSchemaList(dir.path(), list));
    EXPECT_EQ(list, QStringList{S("Версия 1= 'v1'")});
}

// A folder that does not exist returns false with one warning naming it. An existing folder
// without the list file also returns false, but silently, and the list stays empty.
TEST(XmlSchemaList, MissingFolderWarnsMissingFileIsSilent) {
    QTemporaryDir dir;
    QStringList list;
    QStringList warnings;
    const auto warn = [&](const QString& w) { warnings << w; };
    const QString missing = dir.filePath(S("нет"));
    EXPECT_FALSE(ReadXmlSchemaList(missing, list, warn));
    EXPECT_EQ(warnings, QStringList{S("Не найден каталог ") + missing});
    warnings.clear();
    EXPECT_FALSE(ReadXmlSchemaList(dir.path(), list, warn));
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_TRUE(list.isEmpty());
}

// The identifier is taken only from ContainerDoc, then DocBody, then ESADout_CU or ESADout, then
// cat_ru:DocumentID. Of the two document kinds, the first in document order wins. Another kind, an
// unprefixed DocumentID, a missing DocBody or another root each give an empty identifier. A
// ContainerDoc inside an envelope is still found.
TEST(XmlDocumentId, FollowsTheContainerPath) {
    struct Case {
        const char* what;
        QString xml;
        const char* id;
    } cases[] = {
        {"ESADout_CU", declarationXml(S("ID-CU-1"), {}), "ID-CU-1"},
        {"ESADout", declarationXml(S("ID-OLD-1"), {}, S("ESADout")), "ID-OLD-1"},
        {"ESADout before ESADout_CU",
         S("<ContainerDoc xmlns:cat_ru=\"urn:x\"><DocBody>"
           "<ESADout_CU><cat_ru:DocumentID>CU</cat_ru:DocumentID></ESADout_CU>"
           "<ESADout><cat_ru:DocumentID>OLD</cat_ru:DocumentID></ESADout></DocBody></ContainerDoc>"),
         "OLD"},
        {"no identifier", declarationXml({}, S("<DBRHEAD/>")), ""},
        {"another document", declarationXml(S("X"), {}, S("ESADout_RU")), ""},
        {"identifier without its prefix",
         S("<ContainerDoc><DocBody><ESADout_CU><DocumentID>X</DocumentID></ESADout_CU></DocBody></"
           "ContainerDoc>"),
         ""},
        {"no DocBody", S("<ContainerDoc><ESADout_CU/></ContainerDoc>"), ""},
        {"container wrapped by an envelope",
         S("<Envelope><ContainerDoc xmlns:cat_ru=\"urn:x\"><DocBody><ESADout_CU>"
           "<cat_ru:DocumentID>WRAPPED</cat_ru:DocumentID></ESADout_CU></DocBody></ContainerDoc></Envelope>"),
         "WRAPPED"},
        {"other root", S("<Declaration><DocBody/></Declaration>"), ""},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        // Every case overwrites the same file.
        const QString path = dir.filePath(S("decl.xml"));
        writeText(path, c.xml);
        EXPECT_EQ(GetXmlDocumentID(path), S(c.id)) << c.what;
    }
}

// A declaration nested 200 000 elements deep (1,4 MB) is read in one pass: the identifier after
// the deep branch, the identifier's text deep inside it, and a deep file cut short.
TEST(XmlDocumentId, ADeeplyNestedDeclarationIsReadAsAStream) {
    // 200 000 openings of three bytes and 200 000 closings of four bytes make 600 000 + 800 000 =
    // 1.4 MB of nesting.
    constexpr int depth = 200000;
    const QByteArray open = QByteArray("<g>").repeated(depth);
    const QByteArray close = QByteArray("</g>").repeated(depth);
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<ContainerDoc xmlns:cat_ru=\"urn:x\"><DocBody><ESADout_CU>";
    const QByteArray tail = "</ESADout_CU></DocBody></ContainerDoc>\n";
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* id; // nullptr: the file is refused
    };
    const Case cases[] = {
        {"after a deep branch",
         head + "<Goods>" + open + close + "</Goods><cat_ru:DocumentID>DEEP-1</cat_ru:DocumentID>" + tail,
         "DEEP-1"},
        {"text deep inside the identifier",
         head + "<cat_ru:DocumentID>DE" + open + "EP-2" + close + "</cat_ru:DocumentID>" + tail, "DEEP-2"},
        {"a deep branch in place of the path", "<ContainerDoc>" + open + close + "</ContainerDoc>", ""},
        {"cut short deep down", head + open, nullptr},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(S("deep.xml"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(path, c.bytes);
        // A null id expects a LoadError. An empty id expects a successful read that finds nothing,
        // as in the deep branch that replaces DocBody.
        if (c.id)
            EXPECT_EQ(GetXmlDocumentID(path), S(c.id));
        else
            EXPECT_THROW(GetXmlDocumentID(path), orv::load::LoadError);
    }
}

// Read against the width of its field: blanks around the identifier do not count; past the
// width reading stops, with the first characters kept, also inside a text of megabytes.
TEST(XmlDocumentId, ReadAgainstALimitWithoutTheBlanksAround) {
    // Thirty-six characters is exactly the limit passed to ReadXmlDocumentID below.
    const QString fits(36, QLatin1Char('7'));
    struct Case {
        const char* what;
        QByteArray text; // the identifier element's content
        QString id;
        bool tooLong;
    };
    // Blanks before and after the text are dropped, but a blank inside is kept. A 37th character
    // sets tooLong. Trailing blanks do not count, even 4 MB of them. Text split by a child element
    // is joined, so "DE", then "EP", then "-3" gives "DEEP-3".
    const Case cases[] = {
        {"indented", "\n      " + fits.toLatin1() + "\n    ", fits, false},
        {"tabs and a blank inside", "\t7 7\t", S("7 7"), false},
        {"one character too many", fits.toLatin1() + "8", fits + S("8"), true},
        {"a blank and one more", " " + fits.toLatin1() + " 8 ", fits + S(" "), true},
        {"text of 4 MB", QByteArray(4 << 20, 'x'), QString(), true},
        {"blanks of 4 MB after it", "ID-1" + QByteArray(4 << 20, ' '), S("ID-1"), false},
        {"in pieces", "DE<g>EP</g>-3", S("DEEP-3"), false},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(S("decl.xml"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(path, "<ContainerDoc xmlns:cat_ru=\"urn:x\"><DocBody><ESADout_CU><cat_ru:DocumentID>" +
                            c.text + "</cat_ru:DocumentID></ESADout_CU></DocBody></ContainerDoc>");
        const XmlDocumentID read = ReadXmlDocumentID(path, 36);
        EXPECT_EQ(read.tooLong, c.tooLong);
        if (c.tooLong) {
            // A text that is too long is kept to at most 37 characters, one past the width. The
            // kept text is a prefix of the expected one, or the reverse. For the 4 MB case the
            // expected id is empty, so any kept prefix passes.
            EXPECT_LE(read.id.size(), 37);
            EXPECT_TRUE(c.id.startsWith(read.id) || read.id.startsWith(c.id)) << read.id.toStdString();
        } else {
            EXPECT_EQ(read.id, c.id);
            // Within the limit, GetXmlDocumentID agrees with ReadXmlDocumentID.
            EXPECT_EQ(GetXmlDocumentID(path), c.id);
        }
    }
}

// Both a tag that is never closed and a missing file are refused with LoadError, not with an empty
// identifier.
TEST(XmlDocumentId, UnreadableXmlStops) {
    QTemporaryDir dir;
    const QString path = dir.filePath(S("broken.xml"));
    writeText(path, S("<ContainerDoc><DocBody></ContainerDoc>"));
    EXPECT_THROW(GetXmlDocumentID(path), orv::load::LoadError);
    EXPECT_THROW(GetXmlDocumentID(dir.filePath(S("missing.xml"))), orv::load::LoadError);
}

// A broken file is refused with the reader's reason in Russian, its line and its column.
TEST(XmlDocumentId, BrokenXmlIsExplainedInRussianWithLineAndColumn) {
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message; // after "Ошибка в XML-файле <path> "
    };
    const QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY a \"aaaaaaaaaa\">\n"
                            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                            "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
                            "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n]>\n<r>&e;</r>\n";
    // The zero-byte array is given its length, 35, so that the embedded zero byte is written
    // rather than ending the string.
    const Case cases[] = {
        {"entity expansion", bomb,
         "(строка 9, позиция 6): Сущность раскрывается в текст длиннее допустимого."},
        {"a zero byte", QByteArray("<ContainerDoc>\n<DocBody>\0</DocBody>", 35),
         "(строка 2, позиция 10): Неожиданный фрагмент."},
        {"tags that do not match", "<ContainerDoc>\n  <DocBody></ContainerDoc>",
         "(строка 2, позиция 26): Открывающий и закрывающий теги не совпадают."},
        {"cut short", "<ContainerDoc><DocBody>", "(строка 1, позиция 23): Документ неожиданно закончился."},
        {"text after the root", "<a/>x", "(строка 1, позиция 5): Лишнее содержимое после конца документа."},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(S("broken.xml"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(path, c.bytes);
        try {
            GetXmlDocumentID(path);
            ADD_FAILURE() << "read";
        } catch (const orv::load::LoadError& e) {
            // The message is the fixed prefix, the path, a blank, and then the line, column and
            // reason from the case.
            EXPECT_EQ(std::string(e.what()),
                      (S("Ошибка в XML-файле ") + path + S(" ") + S(c.message)).toStdString());
        }
    }
}

// LeftPad trims blanks and then puts the pad string before the text until the text is at least the
// width long. So "1" with "ab" goes to "ab1" and then "abab1". Text already at or past the width
// is only trimmed, and empty text becomes all padding.
TEST(XmlHelpers, LeftPad) {
    EXPECT_EQ(LeftPad(S("123"), S("0"), 7), S("0000123"));
    EXPECT_EQ(LeftPad(S(" 45 "), S("0"), 7), S("0000045"));
    EXPECT_EQ(LeftPad(S("1234567"), S("0"), 7), S("1234567"));
    EXPECT_EQ(LeftPad(S(" 123456789 "), S("0"), 7), S("123456789"));
    EXPECT_EQ(LeftPad(QString(), S("0"), 3), S("000"));
    EXPECT_EQ(LeftPad(S("1"), S("ab"), 4), S("abab1"));
}

// A trailing slash is accepted, and a chain that already exists counts as success. A file standing
// where a folder is needed returns false, and so does an empty path.
TEST(XmlHelpers, CreateFolderChain) {
    QTemporaryDir dir;
    const QString deep = dir.filePath(S("a/b/c"));
    EXPECT_TRUE(CreateFolderChain(deep + S("/")));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(CreateFolderChain(deep)); // already there
    writeText(dir.filePath(S("file")), QByteArray("x"));
    EXPECT_FALSE(CreateFolderChain(dir.filePath(S("file/sub"))));
    EXPECT_FALSE(CreateFolderChain(QString()));
}
