#include "reports/documents/MSwOpenOffice.h"

#include "platform/office/OfficeError.h"
#include "platform/office/OfficeWait.h"
#include "platform/office/SharedOffice.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::documents;
using orv::testing::sharedOffice;

namespace {

// Records the progress notices; sets the layer's StopFilling while taking in notice number
// cancelAt (from 1).
struct Receiver : FillTableProgress {
    QList<int> units;
    int cancelAt = 0;
    TMSwOpenOffice* layer = nullptr;
    void fillTableStep(int u) override {
        units.append(u);
        if (units.size() == cancelAt && layer) layer->StopFilling = true;
    }
};

class DocumentLayerTest : public ::testing::Test {
protected:
    void SetUp() override { sharedOffice(); }

    // A template like TamPredst.dot: table 1, a bookmark, the pattern table 2 with headerRows
    // header rows above its data row, then a closing bookmark.
    QString makeTemplate(int headerRows, int columns = 3) {
        office::TextDocument t = office::TextDocument::create(sharedOffice());
        t.appendTable(1, 2);
        t.appendBookmark(QStringLiteral("TamPredstName"), QStringLiteral("[имя]"));
        office::TextTable pattern = t.appendTable(headerRows + 1, columns);
        for (int r = 0; r < headerRows; ++r)
            for (int c = 0; c < columns; ++c)
                pattern.setCellText(r, c, QStringLiteral("Шапка %1.%2").arg(r + 1).arg(c + 1));
        t.appendBookmark(QStringLiteral("Podpis"), QStringLiteral("[подпись]"));
        const QString file = dir.filePath(QStringLiteral("TamPredst%1.dot").arg(headerRows));
        t.saveAs(file, QStringLiteral("MS Word 97 Vorlage"));
        t.close();
        return file;
    }

    static QStringList lines(int n, int columns = 3) {
        QStringList out;
        for (int i = 1; i <= n; ++i) {
            QStringList cells;
            for (int c = 1; c <= columns; ++c)
                cells.append(QStringLiteral("r%1c%2").arg(i).arg(c));
            out.append(cells.join(QLatin1Char('\t')));
        }
        return out;
    }

    void TearDown() override {
        office::TextDocument d = layer.CurrentDocument();
        if (!d.isNull()) d.close();
        layer.Release();
    }

    QTemporaryDir dir;
    TMSwOpenOffice layer;
    Receiver receiver;
};

} // namespace

TEST(DocumentLayerFields, DelimitedFields) {
    struct Case {
        const char* line;
        int j;
        const char* field;
    };
    const Case cases[] = {
        {"a\tb\tc", 1, "a"}, {"a\tb\tc", 2, "b"}, {"a\tb\tc", 3, "c"}, {"a\tb\tc", 4, ""},
        {"a\t\tc", 2, ""},   {"a\t\tc", 3, "c"},  {"a\t", 2, ""},      {"", 1, ""},
        {"abc", 1, "abc"},   {"abc", 2, ""},      {"\tb", 1, ""},      {"\tb", 2, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QString::fromUtf8(c.line)).arg(c.j).toStdString());
        EXPECT_EQ(GetDelimitedField(QString::fromUtf8(c.line), c.j), QString::fromUtf8(c.field));
    }
}

TEST(DocumentLayerModes, NeitherModeDoesNothing) {
    TMSwOpenOffice layer;
    Receiver receiver;
    layer.ProgressWnd = &receiver;
    layer.NewDocument(QStringLiteral("/nonexistent/TamPredst.dot"), true);
    EXPECT_TRUE(layer.AttachDocument());
    EXPECT_FALSE(layer.SetBookmark(QStringLiteral("A"), QStringLiteral("B")));
    EXPECT_EQ(layer.RowCount(2), 0);
    EXPECT_EQ(layer.ColumnCount(2), 0);
    layer.FillTable(2, QStringList{QStringLiteral("a\tb")});
    layer.SetVisible(true);
    layer.Release();
    EXPECT_TRUE(receiver.units.isEmpty());
    EXPECT_TRUE(layer.CurrentDocument().isNull());
}

TEST_F(DocumentLayerTest, BothFlagsMeanWordMode) {
    layer.UseWord = true;
    layer.UseWriter = true;
    layer.NewDocument(makeTemplate(1), true);
    EXPECT_FALSE(layer.WordDoc.isNull());
    EXPECT_EQ(layer.WriterDoc, nullptr);
    EXPECT_EQ(layer.Office, nullptr);
}

TEST_F(DocumentLayerTest, WordModeBookmarksAndAttach) {
    layer.UseWord = true;
    layer.NewDocument(makeTemplate(1), true);
    office::TextDocument doc = layer.WordDoc;
    EXPECT_TRUE(doc.isUntitled()); // a new document from the template, not the template itself
    EXPECT_TRUE(layer.AttachDocument());
    EXPECT_FALSE(layer.WordDoc.isNull());

    EXPECT_TRUE(layer.SetBookmark(QStringLiteral("TamPredstName"), QStringLiteral("ООО \"Брокер\"")));
    EXPECT_EQ(doc.bookmarkText(QStringLiteral("TamPredstName")), QStringLiteral("ООО \"Брокер\""));
    const QString before = doc.text();
    EXPECT_FALSE(layer.SetBookmark(QStringLiteral("NoSuchMark"), QStringLiteral("x")));
    EXPECT_EQ(doc.text(), before);
}

TEST_F(DocumentLayerTest, WordModeBuildsTableFromPatternWithHeaders) {
    layer.UseWord = true;
    layer.ProgressWnd = &receiver;
    layer.NewDocument(makeTemplate(2), true);
    QStringList input = lines(12);
    input.append(QStringLiteral("\tпусто в первой ячейке\t")); // a trailing row with an empty first cell goes
    layer.FillTable(2, input);

    // C + 8 = 11 notices, each worth 13 / 11 = 1 unit: 8 of the shaping before the one for the
    // block of 13 lines, 3 after it.
    EXPECT_EQ(receiver.units, QList<int>(8, 1) + QList<int>{13} + QList<int>(3, 1));
    office::TextDocument doc = layer.WordDoc;
    ASSERT_EQ(doc.tableCount(), 2);
    office::TextTable t = doc.table(2);
    ASSERT_EQ(t.rowCount(), 2 + 12);
    EXPECT_EQ(t.cellText(0, 0), QStringLiteral("Шапка 1.1"));
    EXPECT_EQ(t.cellText(1, 2), QStringLiteral("Шапка 2.3"));
    EXPECT_EQ(t.cellText(2, 0), QStringLiteral("r1c1"));
    EXPECT_EQ(t.cellText(13, 2), QStringLiteral("r12c3"));
    EXPECT_EQ(t.headerRows(), 2);
    EXPECT_FALSE(t.rowsSplitAllowed());
    // Table 1 and the text after the table are untouched.
    EXPECT_EQ(doc.table(1).rowCount(), 1);
    EXPECT_EQ(doc.bookmarkText(QStringLiteral("Podpis")), QStringLiteral("[подпись]"));
    EXPECT_FALSE(layer.StopFilling);
}

TEST_F(DocumentLayerTest, WordModeSingleRowPatternFewLines) {
    layer.UseWord = true;
    layer.ProgressWnd = &receiver;
    layer.NewDocument(makeTemplate(0), true);
    // Fewer lines than C + 8: Step 0; the first cell " " is not empty, so that row stays.
    layer.FillTable(
        2, QStringList{QStringLiteral("a\tb\tc\tlishnee"), QStringLiteral("x"), QStringLiteral(" \t\t")});

    EXPECT_EQ(receiver.units, QList<int>(4, 0) + QList<int>{3} + QList<int>(3, 0));
    office::TextTable t = layer.WordDoc.table(2);
    ASSERT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.cellText(0, 2), QStringLiteral("c")); // the fourth field is dropped
    EXPECT_EQ(t.cellText(1, 0), QStringLiteral("x"));
    EXPECT_EQ(t.cellText(1, 1), QString());
    EXPECT_EQ(t.cellText(2, 0), QStringLiteral(" "));
    EXPECT_EQ(t.headerRows(), 0);
}

TEST_F(DocumentLayerTest, WordModeCancelOnlyStopsColumnWidths) {
    struct Case {
        int headerRows;
        int notices;
        bool stopLeftSet;
    };
    // Cancel taken in during the first notice: with header rows the fill stops at the first
    // column width (4 + 1 + 1, then 1 for the only block of lines and 3) and clears the request;
    // without header rows it never looks at the request (a single block leaves no lines to
    // stop), which stays set.
    const Case cases[] = {{1, 10, false}, {0, 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headerRows);
        TMSwOpenOffice word;
        Receiver r;
        r.cancelAt = 1;
        r.layer = &word;
        word.UseWord = true;
        word.ProgressWnd = &r;
        word.NewDocument(makeTemplate(c.headerRows), true);
        word.FillTable(2, lines(4));
        EXPECT_EQ(r.units.size(), c.notices);
        EXPECT_EQ(word.StopFilling, c.stopLeftSet);
        office::TextTable t = word.WordDoc.table(2);
        EXPECT_EQ(t.rowCount(), c.headerRows + 4); // everything else still done
        EXPECT_FALSE(t.rowsSplitAllowed());
        word.WordDoc.close();
        word.Release();
    }
    // The next fill clears a request left over.
    layer.UseWord = true;
    layer.NewDocument(makeTemplate(1), true);
    layer.StopFilling = true;
    layer.FillTable(2, lines(2));
    EXPECT_FALSE(layer.StopFilling);
    EXPECT_EQ(layer.RowCount(2), 3);
}

// Word mode writes its lines a block at a time, with a notice worth the block's lines after each
// (after the 4 + 1 + 3 notices of the table's shaping); a cancel taken in after a block that is
// not the last ends the lines: the table keeps the lines so far, gets the pattern's shape all the
// same and the request is cleared. One taken in during the column widths stops them, and every
// line is written; one after the last block is left set.
TEST_F(DocumentLayerTest, WordModeFillsInBlocksAndStopsBetweenThem) {
    struct Case {
        int cancelAt;      // notice number; 0: none
        QList<int> blocks; // the notices of the blocks written: their lines
        int widthNotices;  // of the 3 column widths
        bool stopLeftSet;
    };
    const Case cases[] = {{0, {4, 4, 2}, 3, false},
                          {9, {4}, 3, false},
                          {10, {4, 4}, 3, false},
                          {11, {4, 4, 2}, 3, true},
                          {6, {4, 4, 2}, 1, false}};
    const QString templ = makeTemplate(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelAt);
        TMSwOpenOffice word;
        Receiver r;
        r.cancelAt = c.cancelAt;
        r.layer = &word;
        word.UseWord = true;
        word.ProgressWnd = &r;
        word.FillBlockRows = 4;
        word.NewDocument(templ, true);
        word.FillTable(2, lines(10));

        // 10 lines are fewer than C + 8: the shaping's notices are worth 0.
        EXPECT_EQ(r.units, QList<int>(5 + c.widthNotices, 0) + c.blocks + QList<int>(3, 0));
        EXPECT_EQ(word.StopFilling, c.stopLeftSet);
        int kept = 0;
        for (int n : c.blocks)
            kept += n;
        office::TextTable t = word.WordDoc.table(2);
        ASSERT_EQ(t.rowCount(), 1 + kept);
        EXPECT_EQ(t.cellText(0, 0), QStringLiteral("Шапка 1.1"));
        EXPECT_EQ(t.headerRows(), 1);
        for (int i = 1; i <= kept; ++i)
            EXPECT_EQ(t.cellText(i, 2), QStringLiteral("r%1c3").arg(i));
        EXPECT_FALSE(t.rowsSplitAllowed());
        EXPECT_EQ(word.WordDoc.tableCount(), 2) << "the pattern is gone";
        word.WordDoc.close();
        word.Release();
    }
}

TEST_F(DocumentLayerTest, EmptyListLeavesOneEmptyDataRow) {
    for (const bool word : {true, false}) {
        SCOPED_TRACE(word ? "Word" : "Writer");
        TMSwOpenOffice l;
        Receiver r;
        l.UseWord = word;
        l.UseWriter = !word;
        l.ProgressWnd = &r;
        l.NewDocument(makeTemplate(1), true);
        l.SetCellText(2, 2, 1, QStringLiteral("образец"));
        l.FillTable(2, QStringList());
        EXPECT_EQ(l.RowCount(2), 2);
        // Word mode empties the model row and still reports its steps; Writer mode has no line
        // to write and leaves the pattern as it is.
        EXPECT_EQ(l.GetCellText(2, 2, 1), word ? QString() : QStringLiteral("образец"));
        EXPECT_EQ(r.units.size(), word ? 11 : 0); // C + 8 with a header row
        l.CurrentDocument().close();
        l.Release();
    }
}

// Word mode gives the filled table the pattern's look: the saved document's table has the
// pattern's column widths (to the whole point), its header texts and their cell format, the model
// row's alignment in every data row, and the pattern's distances between borders and text.
TEST_F(DocumentLayerTest, WordModeTakesOverWidthsPaddingAndAlignment) {
    using Align = office::TextTable::Alignment;
    const QList<double> widths = {60, 150.4, 90};
    QString templ;
    const office::TextTable::Padding padding{150, 120, 300, 250};
    {
        office::TextDocument t = office::TextDocument::create(sharedOffice());
        t.appendTable(1, 2);
        t.appendBookmark(QStringLiteral("TamPredstName"), QStringLiteral("[имя]"));
        office::TextTable pattern = t.appendTable(2, 3);
        for (int c = 0; c < 3; ++c)
            pattern.setColumnWidth(c, widths[c]);
        for (int c = 0; c < 3; ++c) {
            pattern.setCellText(0, c, QStringLiteral("Графа %1").arg(c + 1));
            pattern.setCellAlignment(0, c, Align::Center);
        }
        pattern.setCellAlignment(1, 2, Align::Right);
        pattern.setCellAlignment(1, 1, Align::Justify);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                pattern.setCellPadding(r, c, padding);
        t.appendBookmark(QStringLiteral("Podpis"), QStringLiteral("[подпись]"));
        templ = dir.filePath(QStringLiteral("Widths.dot"));
        t.saveAs(templ, QStringLiteral("MS Word 97 Vorlage"));
        t.close();
    }
    // The office here cannot show the document: its lines go into tables of at most
    // SavedTableRows rows, which the saved file holds as one table all the same.
    for (const int partRows : {500, 2}) {
        SCOPED_TRACE(partRows);
        TMSwOpenOffice layer;
        layer.UseWord = true;
        layer.SavedTableRows = partRows;
        layer.NewDocument(templ, true);
        const QList<double> patternWidths = layer.WordDoc.table(2).columnWidths();
        layer.FillTable(2, lines(5));
        EXPECT_EQ(layer.WordDoc.tableCount(), partRows == 2 ? 4 : 2);
        const QList<double> filledWidths = layer.WordDoc.table(2).columnWidths();
        const QString saved = dir.filePath(QStringLiteral("filled%1.doc").arg(partRows));
        layer.SaveAs(saved);
        layer.Discard();

        office::TextDocument doc = office::TextDocument::open(sharedOffice(), saved);
        ASSERT_EQ(doc.tableCount(), 2);
        office::TextTable t = doc.table(2);
        ASSERT_EQ(t.rowCount(), 6);
        const QList<double> got = t.columnWidths();
        ASSERT_EQ(got.size(), 3);
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(c + 1);
            EXPECT_NEAR(patternWidths[c], widths[c], 1.5);
            EXPECT_NEAR(filledWidths[c], std::round(patternWidths[c]), 0.25);
            EXPECT_NEAR(got[c], std::round(patternWidths[c]), 0.6);
        }
        EXPECT_EQ(t.cellText(0, 1), QStringLiteral("Графа 2"));
        EXPECT_EQ(t.headerRows(), 1);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(t.cellAlignment(0, c), Align::Center);
        for (int r = 1; r < 6; ++r) {
            EXPECT_EQ(t.cellAlignment(r, 0), Align::Left) << r;
            EXPECT_EQ(t.cellAlignment(r, 1), Align::Justify) << r;
            EXPECT_EQ(t.cellAlignment(r, 2), Align::Right) << r;
        }
        EXPECT_EQ(t.cellText(5, 2), QStringLiteral("r5c3"));
        for (int r : {0, 1, 5})
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(t.cellPadding(r, c), padding) << r << "," << c;
        EXPECT_EQ(doc.bookmarkText(QStringLiteral("Podpis")), QStringLiteral("[подпись]"));
        for (int r = 1; r < 6; ++r)
            EXPECT_EQ(t.cellText(r, 0), QStringLiteral("r%1c1").arg(r)) << "the lines in their order";
        doc.close();
    }
}

TEST_F(DocumentLayerTest, WriterModeFillsPatternInPlace) {
    layer.UseWriter = true;
    layer.ProgressWnd = &receiver;
    layer.NewDocument(makeTemplate(1), true);
    ASSERT_NE(layer.WriterDoc, nullptr);
    EXPECT_TRUE(layer.AttachDocument());
    EXPECT_TRUE(layer.SetBookmark(QStringLiteral("Podpis"), QStringLiteral("Иванов")));
    EXPECT_FALSE(layer.SetBookmark(QStringLiteral("NoSuchMark"), QStringLiteral("x")));

    layer.FillTable(2,
                    QStringList{QStringLiteral("a\tb\tc\td"), QStringLiteral("e"), QStringLiteral("f\t\tg")});
    EXPECT_EQ(receiver.units, QList<int>(3, 0));
    office::TextDocument doc = layer.CurrentDocument();
    EXPECT_EQ(doc.bookmarkText(QStringLiteral("Podpis")), QStringLiteral("Иванов"));
    office::TextTable t = doc.table(2);
    ASSERT_EQ(t.rowCount(), 4);
    EXPECT_EQ(t.cellText(0, 0), QStringLiteral("Шапка 1.1"));
    EXPECT_EQ(t.cellText(1, 2), QStringLiteral("c"));
    EXPECT_EQ(t.cellText(2, 0), QStringLiteral("e"));
    EXPECT_EQ(t.cellText(2, 1), QString());
    EXPECT_EQ(t.cellText(3, 1), QString());
    EXPECT_EQ(t.cellText(3, 2), QStringLiteral("g"));
    EXPECT_EQ(layer.RowCount(2), 4);
    EXPECT_EQ(layer.ColumnCount(2), 3);
}

TEST_F(DocumentLayerTest, WriterModeOneLineAndCancel) {
    layer.UseWriter = true;
    layer.ProgressWnd = &receiver;
    layer.NewDocument(makeTemplate(1), true);
    layer.FillTable(2, lines(1));
    EXPECT_EQ(layer.RowCount(2), 2); // only the pattern's last row is filled
    EXPECT_EQ(layer.GetCellText(2, 2, 3), QStringLiteral("r1c3"));

    TMSwOpenOffice writer;
    Receiver r;
    r.cancelAt = 3;
    r.layer = &writer;
    writer.UseWriter = true;
    writer.ProgressWnd = &r;
    writer.NewDocument(makeTemplate(0), true);
    writer.FillTable(2, lines(6));
    EXPECT_EQ(r.units.size(), 3);
    EXPECT_FALSE(writer.StopFilling);
    // Three lines filled, then the empty row appended for the fourth.
    ASSERT_EQ(writer.RowCount(2), 4);
    EXPECT_EQ(writer.GetCellText(2, 3, 1), QStringLiteral("r3c1"));
    EXPECT_EQ(writer.GetCellText(2, 4, 1), QString());
    writer.CurrentDocument().close();
    writer.Release();
    writer.Release(); // a second call frees nothing
    EXPECT_EQ(writer.WriterDoc, nullptr);
}

TEST_F(DocumentLayerTest, RowOperationsCountFromOne) {
    for (const bool word : {true, false}) {
        SCOPED_TRACE(word ? "Word" : "Writer");
        TMSwOpenOffice l;
        l.UseWord = word;
        l.UseWriter = !word;
        l.NewDocument(makeTemplate(1), true);
        l.SetCellText(2, 2, 1, QStringLiteral("данные"));
        l.InsertRow(2, 2); // before the data row
        EXPECT_EQ(l.RowCount(2), 3);
        EXPECT_EQ(l.GetCellText(2, 3, 1), QStringLiteral("данные"));
        l.AppendRow(2);
        l.DeleteRow(2, 1);
        EXPECT_EQ(l.RowCount(2), 3);
        EXPECT_EQ(l.GetCellText(2, 2, 1), QStringLiteral("данные"));
        l.DeleteTable(1);
        EXPECT_EQ(l.CurrentDocument().tableCount(), 1);
        EXPECT_THROW(l.RowCount(5), office::OfficeError);
        l.CurrentDocument().close();
        l.Release();
    }
}

TEST_F(DocumentLayerTest, MissingTemplate) {
    const QString missing = dir.filePath(QStringLiteral("DOTS/Нет.dot"));
    QDir().mkpath(QFileInfo(missing).absolutePath());
    {
        TMSwOpenOffice word;
        word.UseWord = true;
        EXPECT_THROW(word.NewDocument(missing, true), office::OfficeError);
    }
    // Writer mode: the wrapper creates an empty document and saves it under the template's path;
    // the fill then fails for want of the table.
    layer.UseWriter = true;
    layer.NewDocument(missing, true);
    EXPECT_TRUE(QFileInfo(missing).isFile());
    EXPECT_THROW(layer.FillTable(2, lines(1)), office::OfficeError);
}

// A stop asked for while the office loads the template or takes the bookmarks (the wait answers
// "stop" at its N-th ask) ends the request in hand with OfficeCancelled and leaves no document
// behind: one the office loaded meanwhile is closed at once, one already held by the layer is
// closed by Discard. Whether a later ask falls in the load or in the bookmarks depends on the
// office's pace; the outcome must not.
TEST_F(DocumentLayerTest, StopWhileOpeningLeavesNoDocument) {
    const QString file = makeTemplate(1);
    const int open = sharedOffice()->documentCount();
    for (const bool word : {true, false})
        for (const int stopAt : {1, 2, 3, 6, 12}) {
            SCOPED_TRACE(
                QStringLiteral("%1 at ask %2").arg(word ? "Word" : "Writer").arg(stopAt).toStdString());
            TMSwOpenOffice l;
            l.UseWord = word;
            l.UseWriter = !word;
            int asked = 0;
            bool cancelled = false;
            try {
                office::OfficeWait wait([&] { return ++asked == stopAt; });
                l.NewDocument(file, true);
                EXPECT_GT(stopAt, 1) << "the first ask comes before the template loads";
                EXPECT_TRUE(l.AttachDocument());
                for (const char* name : {"TamPredstName", "Podpis", "TamPredstName", "Podpis"})
                    l.SetBookmark(QString::fromLatin1(name), QStringLiteral("x"));
            } catch (const office::OfficeCancelled&) {
                cancelled = true;
            }
            EXPECT_EQ(cancelled, asked >= stopAt);
            l.Discard();
            EXPECT_TRUE(l.CurrentDocument().isNull());
            EXPECT_EQ(sharedOffice()->documentCount(), open);
        }
}
