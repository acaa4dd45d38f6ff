#pragma once
// The document layer: fills a text template (bookmarks and a table shaped like a pattern table)
// through one set of operations, in Word's role or in OpenOffice Writer's role.
//
// Both roles are played by LibreOffice Writer. Word mode drives a document of its own office
// instance directly; Writer mode goes through the Writer wrapper (TOpenOffice,
// TOpenOfficeWriterDocument). The two fills differ as their word processors did: Writer mode
// writes the lines into the pattern table row by row and may be cancelled after any line; Word
// mode builds a new table after the pattern with one row per line, written a block of rows at a
// time, gives it the pattern's borders, paddings, alignment, header rows (repeated on every page)
// and column widths, keeps its rows whole, and then deletes the pattern; it reports its progress
// in C + 8 steps and after each block of lines, and can be cancelled while column widths are
// taken over and between blocks of lines (the table is then finished with the lines so far). For a document
// its office cannot show (it is only saved) the lines go into parts of at most SavedTableRows rows, tables
// that follow one another with nothing between them and that a Word file holds as one table. The layer never
// saves, prints or closes the filled document: it is left open for the user. Only a document whose export the
// user stopped before it was filled is closed (Discard), unsaved and never shown.

#include "platform/office/OfficeInstance.h"
#include "platform/office/OpenOffice.h"
#include "platform/office/TextDocument.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace orv::documents {

// Message number of the progress notice that FillTable sends to its receiver.
constexpr int WM_FILLTABLE_STEP = 0x8001;

// Receives FillTable's progress notices synchronously. units is the number of progress units
// the step is worth, 0 counting as one. The receiver advances its bar and lets pending window
// events run, which is when a cancel click reaches the layer's StopFilling.
class FillTableProgress {
public:
    virtual ~FillTableProgress() = default;
    virtual void fillTableStep(int units) = 0;
};

// Field j (from 1) of a tab-separated line; empty beyond the last separator.
QString GetDelimitedField(const QString& line, int j, QChar separator = QLatin1Char('\t'));

class TMSwOpenOffice {
public:
    TMSwOpenOffice() = default;
    ~TMSwOpenOffice();
    TMSwOpenOffice(const TMSwOpenOffice&) = delete;
    TMSwOpenOffice& operator=(const TMSwOpenOffice&) = delete;

    // A new document from the template file. Word mode starts its own office instance and
    // refuses a missing template; Writer mode connects through the wrapper, which creates and
    // saves an empty document in place of a missing template.
    void NewDocument(const QString& Template, bool Hidden);
    // Word mode: an empty Doc keeps the document of NewDocument (true when there is one);
    // another Doc becomes the document. Writer mode likewise on the wrapper's document.
    bool AttachDocument(const office::TextDocument& Doc = office::TextDocument());
    // False, and nothing changed, when the document has no such bookmark.
    bool SetBookmark(const QString& Name, const QString& Value);
    void SetVisible(bool Visible);
    // Whether the office of the document can show it (false without a document).
    bool CanShowWindows() const;
    // Saves the document as a Word 97 file; an existing file is replaced. For a document whose
    // office cannot show it: a stop of the command's OfficeWait ends the save at once, with the
    // office and the document (OfficeCancelled); nothing is written at Path then.
    void SaveAs(const QString& Path);
    // Lets go of the document (it stays open in the office); a second call does nothing.
    void Release();
    // Closes the document unsaved and lets go of it, for an export stopped before the document
    // was shown; an office started for it ends when nothing else holds it.
    void Discard();
    // Fills table PatternTable (from 1) with the lines, one row per line, cells separated by tabs.
    void FillTable(int PatternTable, const QStringList& Lines);

    // The table operations FillTable is made of; tables, rows and columns count from 1.
    void NextLine();
    int RowCount(int TableNo);
    int ColumnCount(int TableNo);
    void DeleteRow(int TableNo, int RowNo);
    void AppendRow(int TableNo);
    void InsertRow(int TableNo, int RowNo); // a new row before RowNo
    void SetCellText(int TableNo, int RowNo, int ColNo, const QString& Text);
    QString GetCellText(int TableNo, int RowNo, int ColNo);
    // Width in points; Word mode only (Writer mode does nothing).
    void SetColumnWidth(int TableNo, int ColNo, int Width);
    void DeleteTable(int TableNo);

    // The document being filled, in either mode (empty when none).
    office::TextDocument CurrentDocument() const;

    bool UseWord = false;
    bool UseWriter = false;
    FillTableProgress* ProgressWnd = nullptr;
    // The cancel request for FillTable: the caller's cancel button sets it, FillTable clears it
    // when it starts and when it stops because of it.
    bool StopFilling = false;
    // Word mode writes the lines into its table this many rows at a time.
    int FillBlockRows = 500;
    // Word mode, a document the office cannot show (it is only saved): the lines go into tables
    // of at most this many rows that follow one another with nothing between them (a Word file
    // holds them as one table); the office's save of a table costs the square of its rows.
    int SavedTableRows = 500;

    // Word mode
    std::shared_ptr<office::OfficeInstance> WordApp;
    office::TextDocument WordDoc;
    // Writer mode (owned; freed by Release)
    std::unique_ptr<TOpenOffice> Office;
    std::unique_ptr<TOpenOfficeWriterDocument> WriterDoc;

private:
    office::TextTable wordTable(int TableNo) const;
    office::TextTable writerTable(int TableNo);
    void progress(int units);
    void fillWord(int P, const QStringList& Lines);
    void fillWriter(int P, const QStringList& Lines);
};

} // namespace orv::documents
