/*
 * Tests TextDocument and TextTable against the shared headless office. A template is built and
 * saved, a new document is made from it, filled through bookmarks and table cells, saved, and then
 * opened again and checked along with the untouched template. Tables are numbered from 1 and cells
 * from 0. OfficeError is expected from calls on a closed document's table or on a default
 * TextTable, from tables that are not there, and from opening a file that does not exist.
 */
#include "platform/office/TextDocument.h"
#include "platform/office/OfficeError.h"
#include "platform/office/SharedOffice.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv::office;
using orv::testing::sharedOffice;

namespace {

// A template like the ones the exports fill: bookmarks and a pattern table of a header row and
// one data row.
QString makeTemplate(const QString& file) {
    // Only the header row (row 0) is filled; row 1 stays empty so the test below can see that the
    // template's data row is still blank after the filled copy is saved.
    TextDocument doc = TextDocument::create(sharedOffice());
    doc.appendBookmark(QStringLiteral("TamPredstName"), QStringLiteral("[имя]"));
    doc.appendBookmark(QStringLiteral("DateBeg"), QStringLiteral("[с]"));
    TextTable t = doc.appendTable(2, 3);
    t.setCellText(0, 0, QStringLiteral("№"));
    t.setCellText(0, 1, QStringLiteral("Декларация"));
    t.setCellText(0, 2, QStringLiteral("Сумма"));
    doc.saveAs(file, QStringLiteral("MS Word 97 Vorlage"));
    doc.close();
    return file;
}

} // namespace

TEST(TextDocument, TemplateFilledAndSavedAsDoc) {
    QTemporaryDir dir;
    const QString templ = makeTemplate(dir.filePath(QStringLiteral("Шаблон.dot")));
    const QString out = dir.filePath(QStringLiteral("result.doc"));
    {
        TextDocument doc = TextDocument::fromTemplate(sharedOffice(), templ);
        EXPECT_TRUE(doc.isUntitled()) << "a template gives a new untitled document";
        EXPECT_TRUE(doc.hasBookmark(QStringLiteral("DateBeg")));
        EXPECT_TRUE(doc.setBookmarkText(QStringLiteral("TamPredstName"), QStringLiteral("ООО \"Брокер\"")));
        EXPECT_TRUE(doc.setBookmarkText(QStringLiteral("DateBeg"), QStringLiteral("01.01.2024")));
        const QString before = doc.text();
        // setBookmarkText returns false for a bookmark the document lacks, and comparing the text
        // before and after shows it wrote nothing elsewhere.
        EXPECT_FALSE(doc.setBookmarkText(QStringLiteral("DateEnd"), QStringLiteral("31.01.2024")));
        EXPECT_EQ(doc.text(), before) << "a missing bookmark changes nothing";
        EXPECT_EQ(doc.bookmarkText(QStringLiteral("DateEnd")), std::nullopt);

        ASSERT_EQ(doc.tableCount(), 1);
        // Table numbers start at 1, row and column indexes at 0. The table starts with 2 rows;
        // after two appendRow calls it has 4 (0 header, 1, 2 "удалить", 3), and removeRows(2, 1)
        // drops row 2, so the third entry moves up to row 2 and rowCount is 3.
        TextTable t = doc.selectTable(1);
        EXPECT_EQ(t.columnCount(), 3);
        t.setCellText(1, 0, QStringLiteral("1"));
        t.setCellText(1, 1, QStringLiteral("10702030/010124/0000001"));
        t.appendRow();
        t.setCellText(2, 0, QStringLiteral("2"));
        t.setCellText(2, 1, QStringLiteral("удалить"));
        t.appendRow();
        t.setCellText(3, 0, QStringLiteral("3"));
        t.setCellText(3, 1, QStringLiteral("10702030/020124/0000002"));
        t.removeRows(2, 1);
        EXPECT_EQ(t.rowCount(), 3);
        // No filter name is given, so the signature check below is what shows which format a .doc
        // name gets.
        doc.saveAs(out);
        doc.close();
        // The table handle outlives its document's close and must then throw rather than reach the
        // closed document.
        EXPECT_THROW(t.rowCount(), OfficeError) << "a closed document's tables refuse calls";
    }
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(8), QByteArray::fromHex("D0CF11E0A1B11AE1")) << "saved in the Word 97 format";
    f.close();

    TextDocument back = TextDocument::open(sharedOffice(), out);
    EXPECT_EQ(back.bookmarkText(QStringLiteral("TamPredstName")), QStringLiteral("ООО \"Брокер\""));
    EXPECT_EQ(back.bookmarkText(QStringLiteral("DateBeg")), QStringLiteral("01.01.2024"));
    ASSERT_EQ(back.tableCount(), 1);
    TextTable t = back.table(1);
    ASSERT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.cellText(0, 1), QStringLiteral("Декларация"));
    EXPECT_EQ(t.cellText(1, 1), QStringLiteral("10702030/010124/0000001"));
    EXPECT_EQ(t.cellText(2, 0), QStringLiteral("3"));
    EXPECT_EQ(t.cellText(2, 1), QStringLiteral("10702030/020124/0000002"));
    EXPECT_FALSE(back.text().contains(QStringLiteral("удалить")));
    back.close();

    // The template itself is untouched.
    TextDocument templAgain = TextDocument::open(sharedOffice(), templ);
    EXPECT_EQ(templAgain.bookmarkText(QStringLiteral("TamPredstName")), QStringLiteral("[имя]"));
    EXPECT_EQ(templAgain.table(1).cellText(1, 1), QString());
    templAgain.close();
}

TEST(TextDocument, TablesRemovedAndMissingOnesRefused) {
    TextDocument doc = TextDocument::create(sharedOffice());
    doc.appendTable(1, 2).setCellText(0, 0, QStringLiteral("первая"));
    doc.appendTable(1, 2).setCellText(0, 0, QStringLiteral("вторая"));
    EXPECT_EQ(doc.tableCount(), 2);
    // Both 0 and one past the count are out of range, since tables run from 1 to tableCount.
    EXPECT_THROW(doc.table(3), OfficeError);
    EXPECT_THROW(doc.table(0), OfficeError);
    doc.removeTable(1);
    ASSERT_EQ(doc.tableCount(), 1);
    // After removeTable(1) the second table is renumbered 1.
    EXPECT_EQ(doc.table(1).cellText(0, 0), QStringLiteral("вторая"));
    EXPECT_THROW(TextTable().rowCount(), OfficeError);
    doc.close();
    EXPECT_THROW(TextDocument::open(sharedOffice(), QStringLiteral("/nonexistent/a.doc")), OfficeError);
}
