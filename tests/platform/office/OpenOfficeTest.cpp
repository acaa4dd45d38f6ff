/*
 * Tests the TOpenOffice and TOpenOfficeWriterDocument wrapper over the office layer. The name
 * helpers run without an office. The fixture connects the wrapper to the test program's shared
 * office, attaches the document to it and records the warnings and messages the document reports.
 * Each test then builds or opens files in its own temporary folder. The fixture covers opening
 * templates, filling bookmarks, editing tables and rows, saving, opening missing files and reusing
 * an existing connection.
 */
#include "platform/office/OpenOffice.h"
#include "platform/office/OfficeError.h"
#include "platform/office/SharedOffice.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;
using orv::testing::sharedOffice;

namespace {

// Keeps every text reported through WriterMessages, so tests can compare exactly what was said.
struct RecordedMessages : WriterMessages {
    QStringList warnings;
    QStringList messages;
    void warning(const QString& text) override { warnings.append(text); }
    void message(const QString& text) override { messages.append(text); }
};

class OpenOfficeTest : public ::testing::Test {
protected:
    // The shared office must be running before Connect, so the wrapper attaches to it instead of
    // starting another.
    void SetUp() override {
        sharedOffice(); // the wrapper connects to the test program's instance
        ASSERT_TRUE(office.Connect());
        doc.SetOpenOffice(office);
        doc.SetMessages(&messages);
    }
    // Leaves no document open in the shared office for the next test.
    void TearDown() override {
        if (!doc.Document.isNull()) doc.Document.close();
    }
    QString makeTemplate(const QString& name) {
        office::TextDocument t = office::TextDocument::create(sharedOffice());
        t.appendTable(1, 2);
        t.appendBookmark(QStringLiteral("TamPredstName"), QStringLiteral("[имя]")); // keeps the tables apart
        office::TextTable pattern = t.appendTable(2, 2);
        pattern.setCellText(0, 0, QStringLiteral("Шапка"));
        EXPECT_EQ(t.tableCount(), 2);
        const QString file = dir.filePath(name);
        // Saving under a ".dot" name makes Open later treat the file as a template.
        t.saveAs(file, QStringLiteral("MS Word 97 Vorlage"));
        t.close();
        return file;
    }
    QTemporaryDir dir;
    TOpenOffice office;
    TOpenOfficeWriterDocument doc;
    RecordedMessages messages;
};

// Compares the first eight bytes with a fixed signature. It gives false if the file cannot be
// opened or is shorter.
bool isWord97(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(8) == QByteArray::fromHex("D0CF11E0A1B11AE1");
}

} // namespace

TEST(OpenOfficeNames, TemplateFilesAndExtensions) {
    // Only a final extension of "dot" counts, in any letter case. A trailing dot, a dot in a
    // folder name or ".dot" followed by another extension do not.
    const std::pair<const char*, bool> cases[] = {
        {"/prog/DOTS/TamPredst.dot", true},
        {"a.DOT", true},
        {"a.Dot", true},
        {"a.dot.bak", false},
        {"noextension", false},
        {"/home/u/my.folder/file", false},
        {"a.doc", false},
        {"a.", false},
        {"private:factory/swriter", false},
    };
    for (const auto& [name, templ] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(IsTemplateFile(QString::fromUtf8(name)), templ);
    }
    // FileExtension leaves the variable alone when there is no dot. Otherwise it takes everything
    // after the path's last dot, even across a '/', so "/a.b/report" gives "b/report".
    QString ext = QStringLiteral("keep");
    FileExtension(QStringLiteral("noextension"), ext);
    EXPECT_EQ(ext, QStringLiteral("keep"));
    FileExtension(QStringLiteral("/a.b/report.xls"), ext);
    EXPECT_EQ(ext, QStringLiteral("xls"));
    FileExtension(QStringLiteral("/a.b/report"), ext);
    EXPECT_EQ(ext, QStringLiteral("b/report"));
}

// Hidden comes from the flag and AsTemplate from a .dot URL, in that order when both apply. A
// factory URL is never a template.
TEST(OpenOfficeNames, LoadArgumentsFollowHiddenAndTemplate) {
    using Args = office::TextDocument::LoadArguments;
    const Args hidden{{QStringLiteral("Hidden"), true}};
    const Args templ{{QStringLiteral("AsTemplate"), true}};
    const Args both{{QStringLiteral("Hidden"), true}, {QStringLiteral("AsTemplate"), true}};
    EXPECT_EQ(
        TOpenOfficeWriterDocument::LoadArguments(QStringLiteral("file:///prog/DOTS/TamPredst.dot"), true),
        both);
    EXPECT_EQ(
        TOpenOfficeWriterDocument::LoadArguments(QStringLiteral("file:///prog/DOTS/TamPredst.dot"), false),
        templ);
    EXPECT_EQ(TOpenOfficeWriterDocument::LoadArguments(QStringLiteral("file:///out/a.doc"), true), hidden);
    EXPECT_EQ(TOpenOfficeWriterDocument::LoadArguments(QStringLiteral("file:///out/a.doc"), false), Args{});
    EXPECT_EQ(TOpenOfficeWriterDocument::LoadArguments(QStringLiteral("private:factory/swriter"), true),
              hidden);
    // Spaces and non-ASCII characters in the path are percent-encoded into a file URL.
    EXPECT_EQ(TOpenOfficeWriterDocument::FileNameToURL(QStringLiteral("/tmp/Шаблон 1.dot")),
              QStringLiteral("file:///tmp/%D0%A8%D0%B0%D0%B1%D0%BB%D0%BE%D0%BD%201.dot"));
}

TEST_F(OpenOfficeTest, TemplateOpenedFilledAndTablesWorked) {
    const QString templ = makeTemplate(QStringLiteral("TamPredst.dot"));
    ASSERT_TRUE(doc.Open(templ, true, true, true));
    EXPECT_TRUE(doc.Document.isUntitled()) << "a .dot file opens as a template";
    EXPECT_TRUE(doc.SetBookmarkText(QStringLiteral("Брокер"), QStringLiteral("TamPredstName"), true));
    // When the last argument is false, a missing bookmark fails silently; when true, it is
    // reported once as a message.
    EXPECT_FALSE(doc.SetBookmarkText(QStringLiteral("x"), QStringLiteral("DateEnd"), false));
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_FALSE(doc.SetBookmarkText(QStringLiteral("x"), QStringLiteral("DateEnd"), true));
    EXPECT_EQ(messages.messages, QStringList{QStringLiteral("BookMark DateEnd not exist.")});

    ASSERT_EQ(doc.Document.tableCount(), 2);
    office::TextTable table;
    // Tables are numbered from 1. Number 3 is past the two tables, so the variable stays null.
    doc.SelectTable(3, table);
    EXPECT_TRUE(table.isNull()) << "a table number past the last leaves the variable as it was";
    doc.SelectTable(2, table);
    ASSERT_FALSE(table.isNull());
    EXPECT_EQ(table.cellText(0, 0), QStringLiteral("Шапка"));
    // The table grows from 2 rows to 4, with the last text in row 3. Inserting at 1 makes 5 rows
    // and pushes that text to row 4. Deleting row 2, the old row 1, brings it back to row 3 of 4.
    doc.AppendTableRow(table);
    doc.AppendTableRow(table);
    table.setCellText(3, 0, QStringLiteral("последняя"));
    doc.InsertTableRow(table, 1);
    table.setCellText(1, 0, QStringLiteral("вставленная"));
    doc.DeleteTableRow(table, 2);
    ASSERT_EQ(table.rowCount(), 4);
    EXPECT_EQ(table.cellText(1, 0), QStringLiteral("вставленная"));
    EXPECT_EQ(table.cellText(3, 0), QStringLiteral("последняя"));
    doc.GoDown(1);
    doc.SetVisible(true); // headless here: nothing shown, the document still answers
    EXPECT_EQ(table.rowCount(), 4);

    // Table numbers past the end are ignored; DeleteTable(1) removes the first table.
    doc.DeleteTable(5); // no such table: nothing happens
    EXPECT_EQ(doc.Document.tableCount(), 2);
    doc.DeleteTable(1);
    EXPECT_EQ(doc.Document.tableCount(), 1);

    // Backslashes in the name are read as folder separators.
    QString name = dir.filePath(QStringLiteral("A.doc"));
    // The name is passed with backslashes, yet the file appears at the slash path.
    doc.SaveAs(QString(name).replace(QLatin1Char('/'), QLatin1Char('\\')));
    EXPECT_TRUE(isWord97(name));
    EXPECT_TRUE(messages.warnings.isEmpty());
}

TEST_F(OpenOfficeTest, MissingFiles) {
    const QString missing = dir.filePath(QStringLiteral("нет.dot"));
    // The last argument controls the warning: without it, a missing file fails quietly and no
    // document is set.
    EXPECT_FALSE(doc.Open(missing, true, false, false));
    EXPECT_TRUE(doc.Document.isNull());
    EXPECT_TRUE(messages.warnings.isEmpty());

    EXPECT_FALSE(doc.Open(missing, true, false, true));
    EXPECT_EQ(messages.warnings,
              QStringList{QStringLiteral("Файл ") + missing + QStringLiteral(" не существует")});
    // Once Open has failed there is no document, so any later call raises.
    EXPECT_THROW(doc.SetBookmarkText(QStringLiteral("a"), QStringLiteral("b"), false), office::OfficeError)
        << "without a document every call raises";

    messages.warnings.clear();
    // With the third argument set, a missing file becomes a new empty document saved at once under
    // that name.
    ASSERT_TRUE(doc.Open(missing, true, true, true));
    EXPECT_TRUE(messages.warnings.isEmpty());
    EXPECT_TRUE(isWord97(missing)) << "the new empty document is saved at once under the name";
    EXPECT_FALSE(doc.Document.isUntitled());
}

// A second Connect on a live connection keeps the same service manager, and the document holds
// that same manager.
TEST_F(OpenOfficeTest, ConnectReusesALiveConnection) {
    auto first = office.GetServiceManager();
    EXPECT_TRUE(office.IsConnected());
    EXPECT_TRUE(office.Connect());
    EXPECT_EQ(office.GetServiceManager(), first);
    EXPECT_EQ(doc.ServiceManager, first);
}
