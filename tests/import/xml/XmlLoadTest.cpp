// From XML files to declarations in the database: the conversion through the converter
// stand-in with the number list, then the ULMEX batch on the converted set.

#include "XmlTestSupport.h"

#include "import/ulmex/UlmexCommands.h"
#include "import/ulmex/UlmexDbFixture.h"
#include "import/xml/XmlCommands.h"
#include "import/xml/XmlConversion.h"

using namespace ulmextest;
using xmltest::declarationXml;
using xmltest::fakeConverter;
using xmltest::writeText;

namespace {

// Builds a DBRHEAD row with every header attribute filled. Only the consignee varies, so the two
// declarations differ in content.
QString head(const char* consignee) {
    return S("<DBRHEAD G011=\"ИМ\" G0121=\"40\" G081=\"7701234567\" G082=\"") + S(consignee) +
           S("\" G083POST=\"101000\" G083CITY=\"Москва\" G083STREET=\"ул. Лесная, 5\" G022=\"ACME GmbH\" "
             "G23=\"30.0000\""
             " G5411=\"Д-17/2004\" G5411D=\"2004-01-05\" G5441=\"Петров\" G5441NM=\"Пётр\" "
             "G5441MDNM=\"Ильич\""
             " G54521=\"45 03\" G54522=\"123456\"/>");
}

// The fixture comes from UlmexLoadTest, which supplies dir, settings, loader, ui and count.
class XmlLoadTest : public UlmexLoadTest {};

} // namespace

TEST_F(XmlLoadTest, ConvertedDeclarationsLoadByTheUlmexBatch) {
    const QString in = dir.filePath(S("xml"));
    const QString out = dir.filePath(S("XMLtoDBF"));
    writeText(QDir(in).filePath(S("1.xml")), declarationXml(S("ID-1"), head("ООО Ромашка")));
    writeText(QDir(in).filePath(S("2.xml")), declarationXml(S("ID-2"), head("ООО Лютик")));
    // The number list sits beside the XML files and is matched by GUID. ID-1 with 10130010,
    // 15.03.2004 and 11 becomes 10130010/150304/0000011.
    orv::DbfWriter::create(
        QDir(in).filePath(S("g07esad.dbf")),
        {{S("GUID"), 'C', 36, 0}, {S("G071"), 'C', 8, 0}, {S("G072"), 'D', 8, 0}, {S("G073"), 'C', 7, 0}});
    orv::DbfWriter list(QDir(in).filePath(S("g07esad.dbf")));
    list.append({{S("GUID"), S("ID-1")},
                 {S("G071"), S("10130010")},
                 {S("G072"), QDate(2004, 3, 15)},
                 {S("G073"), S("11")}});
    list.append({{S("GUID"), S("ID-2")},
                 {S("G071"), S("10130010")},
                 {S("G072"), QDate(2004, 3, 16)},
                 {S("G073"), S("12")}});

    UlmexCommands ulmex(settings, loader, {});
    orv::xmlimport::XmlCommands::Context hooks;
    // The dialog hook runs the conversion itself and checks that every converted declaration got
    // its number from the list. It returns the folders with no clear folder.
    hooks.showDialog = [&](const orv::xmlimport::XmlFolders&) -> std::optional<orv::xmlimport::XmlFolders> {
        QDir().mkpath(dir.filePath(S("prog")));
        orv::xmlimport::XmlConversion conversion(dir.filePath(S("prog")));
        conversion.setConverter(fakeConverter(), S("plib/_getxml.py"));
        conversion.XMLPath = in;
        conversion.DBFPath = out;
        conversion.ConvertAll();
        EXPECT_FALSE(orv::xmlimport::XmlConversion::HasMissingCustomsNumber(out));
        return orv::xmlimport::XmlFolders{in, out, {}};
    };
    // The batch hook loads the converted folder through the ULMEX command, so the test covers the
    // whole path from XML to database.
    hooks.batchLoad = [&](const QString& folder) { ulmex.LoadUlmexFolder(folder); };
    orv::xmlimport::XmlCommands commands(settings, hooks);
    commands.mnXMLDeclPackedClick();

    // The command moved Decl\ULMEX to the converted folder before loading.
    EXPECT_EQ(settings.readString(S("Decl"), S("ULMEX"), {}), out);
    EXPECT_EQ(ui.shownMessages, QStringList{S("Загружено 2 из 2 деклараций")});
    // Numbered from the list: the serial numbers padded to seven digits.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD IN (:A, :B)"),
                    {{S("A"), S("10130010/150304/0000011")}, {S("B"), S("10130010/160304/0000012")}}),
              2);
}
