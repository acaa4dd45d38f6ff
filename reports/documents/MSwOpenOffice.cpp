#include "reports/documents/MSwOpenOffice.h"

#include "platform/office/OfficeError.h"
#include "platform/office/OfficeWait.h"
#include "platform/office/TextTable.h"

#include <cmath>

namespace orv::documents {

using office::OfficeError;
using office::OfficeInstance;
using office::TextDocument;
using office::TextTable;

QString GetDelimitedField(const QString& line, int j, QChar separator) {
    QString rest = line;
    QString field;
    for (int k = 0; k < j; ++k) {
        qsizetype p = rest.indexOf(separator);
        if (p < 0) p = rest.size();
        field = rest.left(p);
        rest = rest.size() > p ? rest.mid(p + 1) : QString();
    }
    return field;
}

TMSwOpenOffice::~TMSwOpenOffice() {
    // The document stays open in the office; only the references go.
    WordDoc = TextDocument();
    WordApp.reset();
    WriterDoc.reset();
    Office.reset();
}

void TMSwOpenOffice::NewDocument(const QString& Template, bool Hidden) {
    if (UseWord) {
        WordApp = OfficeInstance::acquire(OfficeInstance::Mode::ForUser);
        WordDoc = TextDocument::fromTemplate(WordApp, Template, Hidden);
        if (!Hidden) WordDoc.setVisible(true);
    } else if (UseWriter) {
        Office = std::make_unique<TOpenOffice>();
        if (Office->Connect()) {
            WriterDoc = std::make_unique<TOpenOfficeWriterDocument>();
            WriterDoc->SetOpenOffice(*Office);
            // A document that fails to load shows itself in the operations that follow.
            WriterDoc->Open(Template, Hidden, true, true);
        }
    }
}

bool TMSwOpenOffice::AttachDocument(const TextDocument& Doc) {
    if (UseWord) {
        if (Doc.isNull()) return !WordDoc.isNull();
        WordDoc = Doc;
        return WordApp != nullptr && !WordDoc.isNull();
    }
    if (UseWriter) {
        if (!WriterDoc) return false;
        if (!Doc.isNull()) WriterDoc->Document = Doc;
        return !WriterDoc->Document.isNull();
    }
    return true;
}

bool TMSwOpenOffice::SetBookmark(const QString& Name, const QString& Value) {
    if (UseWord) {
        if (!WordDoc.hasBookmark(Name)) return false;
        return WordDoc.setBookmarkText(Name, Value);
    }
    if (UseWriter) {
        if (!WriterDoc) throw OfficeError(QStringLiteral("Документ OpenOffice не загружен"));
        return WriterDoc->SetBookmarkText(Value, Name, false);
    }
    return false;
}

void TMSwOpenOffice::SetVisible(bool Visible) {
    if (UseWord) {
        if (WordDoc.isNull()) throw OfficeError(QStringLiteral("Документ не открыт"));
        WordDoc.setVisible(Visible);
    } else if (UseWriter) {
        if (!WriterDoc) throw OfficeError(QStringLiteral("Документ OpenOffice не загружен"));
        WriterDoc->SetVisible(Visible);
    }
}

bool TMSwOpenOffice::CanShowWindows() const {
    if (UseWord) return WordApp && WordApp->canShowWindows();
    if (UseWriter) return Office && Office->ServiceManager && Office->ServiceManager->canShowWindows();
    return false;
}

void TMSwOpenOffice::SaveAs(const QString& Path) {
    TextDocument doc = CurrentDocument();
    if (doc.isNull()) throw OfficeError(QStringLiteral("Документ не открыт"));
    doc.saveAsStoppable(Path, QStringLiteral("MS Word 97"));
}

void TMSwOpenOffice::Release() {
    if (UseWord) {
        WordDoc = TextDocument();
        WordApp.reset();
    } else if (UseWriter) {
        WriterDoc.reset();
        Office.reset();
    }
}

void TMSwOpenOffice::Discard() {
    struct ReleaseAtEnd {
        TMSwOpenOffice& layer;
        ~ReleaseAtEnd() { layer.Release(); }
    } release{*this};
    CurrentDocument().close();
}

TextDocument TMSwOpenOffice::CurrentDocument() const {
    if (UseWord) return WordDoc;
    if (UseWriter && WriterDoc) return WriterDoc->Document;
    return TextDocument();
}

TextTable TMSwOpenOffice::wordTable(int TableNo) const {
    if (WordDoc.isNull()) throw OfficeError(QStringLiteral("Документ не открыт"));
    return WordDoc.table(TableNo);
}

TextTable TMSwOpenOffice::writerTable(int TableNo) {
    if (!WriterDoc) throw OfficeError(QStringLiteral("Документ OpenOffice не загружен"));
    TextTable table;
    WriterDoc->SelectTable(TableNo, table);
    if (table.isNull()) throw OfficeError(QStringLiteral("В документе нет таблицы %1").arg(TableNo));
    return table;
}

void TMSwOpenOffice::NextLine() {
    if (UseWord) {
        if (WordDoc.isNull()) throw OfficeError(QStringLiteral("Документ не открыт"));
        WordDoc.goDown(1);
    } else if (UseWriter) {
        if (!WriterDoc) throw OfficeError(QStringLiteral("Документ OpenOffice не загружен"));
        WriterDoc->GoDown(1);
    }
}

int TMSwOpenOffice::RowCount(int TableNo) {
    if (UseWord) return wordTable(TableNo).rowCount();
    if (UseWriter) return writerTable(TableNo).rowCount();
    return 0;
}

int TMSwOpenOffice::ColumnCount(int TableNo) {
    if (UseWord) return wordTable(TableNo).columnCount();
    if (UseWriter) return writerTable(TableNo).columnCount();
    return 0;
}

void TMSwOpenOffice::DeleteRow(int TableNo, int RowNo) {
    if (UseWord)
        wordTable(TableNo).removeRows(RowNo - 1, 1);
    else if (UseWriter) {
        TextTable t = writerTable(TableNo);
        WriterDoc->DeleteTableRow(t, RowNo - 1);
    }
}

void TMSwOpenOffice::AppendRow(int TableNo) {
    if (UseWord)
        wordTable(TableNo).appendRow();
    else if (UseWriter) {
        TextTable t = writerTable(TableNo);
        WriterDoc->AppendTableRow(t);
    }
}

void TMSwOpenOffice::InsertRow(int TableNo, int RowNo) {
    if (UseWord)
        wordTable(TableNo).insertRows(RowNo - 1, 1);
    else if (UseWriter) {
        TextTable t = writerTable(TableNo);
        WriterDoc->InsertTableRow(t, RowNo - 1);
    }
}

void TMSwOpenOffice::SetCellText(int TableNo, int RowNo, int ColNo, const QString& Text) {
    if (UseWord)
        wordTable(TableNo).setCellText(RowNo - 1, ColNo - 1, Text);
    else if (UseWriter)
        writerTable(TableNo).setCellText(RowNo - 1, ColNo - 1, Text);
}

QString TMSwOpenOffice::GetCellText(int TableNo, int RowNo, int ColNo) {
    if (UseWord) return wordTable(TableNo).cellText(RowNo - 1, ColNo - 1);
    if (UseWriter) return writerTable(TableNo).cellText(RowNo - 1, ColNo - 1);
    return QString();
}

void TMSwOpenOffice::SetColumnWidth(int TableNo, int ColNo, int Width) {
    // Writer mode has no use for it: its fill writes into the pattern table itself.
    if (UseWord) wordTable(TableNo).setColumnWidth(ColNo - 1, Width);
}

void TMSwOpenOffice::DeleteTable(int TableNo) {
    if (UseWord) {
        if (WordDoc.isNull()) throw OfficeError(QStringLiteral("Документ не открыт"));
        WordDoc.removeTable(TableNo);
    } else if (UseWriter) {
        if (!WriterDoc) throw OfficeError(QStringLiteral("Документ OpenOffice не загружен"));
        WriterDoc->DeleteTable(TableNo);
    }
}

void TMSwOpenOffice::progress(int units) {
    if (ProgressWnd) ProgressWnd->fillTableStep(units);
}

void TMSwOpenOffice::FillTable(int PatternTable, const QStringList& Lines) {
    if (UseWord)
        fillWord(PatternTable, Lines);
    else if (UseWriter)
        fillWriter(PatternTable, Lines);
}

// Word mode. The pattern's last row is the model of a data row and the rows above it are
// header rows. A new table with the pattern's columns is made right after the pattern (Word
// typed the lines there and converted them to a table; a table made directly gives the same rows
// and cells) with one row per line; it takes over the pattern's borders and paddings, the header
// rows with their texts and cell formats (repeated on every page), the column widths and the
// alignment of each column of the model row; its rows do not break across pages, trailing rows
// with an empty first cell go, and the pattern is deleted, so the filled table carries the
// pattern's number.
//
// The office lays a large table out anew for each change of its borders or widths, and keeps a
// mark per cell of a range written at once: the table is therefore shaped while it has its one
// data row, and the lines go in a block of FillBlockRows rows at a time, each block's rows added
// at the end just before it is written (each takes the format of the row above). Progress: the
// shaping's notices (4 for the borders and paddings, then with header rows 1 and one per column
// width), a notice worth its lines after each block, then 3 more: C + 8 notices worth N / (C + 8)
// units each with header rows, 7 without, besides the blocks' own. A cancel taken in during the shaping stops
// the remaining column widths; one taken in after a block that is not the last ends the lines there: no
// further rows are added and the table is finished with the lines so far.
void TMSwOpenOffice::fillWord(int P, const QStringList& Lines) {
    StopFilling = false;
    const int N = int(Lines.size());
    const int C = ColumnCount(P);
    const int Step = N >= C + 8 ? N / (C + 8) : 0;
    TextTable pattern = wordTable(P);
    const int L = pattern.rowCount();
    TextDocument::LayoutHold hold(WordDoc);

    // The table with its first data row; its rows do not break across pages.
    TextTable fresh = WordDoc.insertTableAfter(pattern, 1, C);
    fresh.setRowsSplitAllowed(false);

    // Borders, then the distances to the text, as the pattern has them.
    fresh.copyTableBorders(pattern);
    for (int i = 0; i < 4; ++i)
        progress(Step);

    // Header rows, from the bottom one up, each a new first row.
    for (int k = L - 1; k >= 1; --k) {
        fresh.insertRows(0, 1);
        fresh.setHeaderRows(L - k);
        for (int i = 1; i <= C; ++i) {
            // A cell the pattern does not have (merged cells) stays as far as it got.
            try {
                QString text = pattern.cellText(k - 1, i - 1);
                while (!text.isEmpty() &&
                       (text.back() == QChar(7) || text.back() == QChar(10) || text.back() == QChar(13)))
                    text.chop(1);
                fresh.setCellText(0, i - 1, text);
                fresh.copyCellFormat(0, i - 1, pattern, k - 1, i - 1);
            } catch (const office::OfficeCancelled&) {
                throw;
            } catch (const OfficeError&) {
            }
        }
        if (k == 1) {
            progress(Step);
            const QList<double> widths = pattern.columnWidths();
            // A table made through the office's API has no width of its own until it is laid
            // out; it first takes the pattern's width and place, then each column its width.
            fresh.copyTableWidth(pattern);
            for (int i = 1; i <= C && i <= widths.size(); ++i) {
                fresh.setColumnWidth(i - 1, std::round(widths[i - 1]));
                progress(Step);
                if (StopFilling) {
                    StopFilling = false;
                    break;
                }
            }
        }
    }

    // The lines, a block at a time (an empty list keeps the one empty row). Each block's rows are
    // added at the end just before it is written: a new row takes the formats of the row above,
    // and the office, writing a cell, looks through every box sharing the cell's format. Rows
    // copied from the last written row share its formats only within their block, so the cost
    // grows with the lines rather than with their square.
    //
    // A document the office cannot show is only saved, and the office lays out and saves a table
    // at a cost that grows with the square of its rows (12 000 rows: most of an hour). Its lines
    // go into parts of at most SavedTableRows rows instead: tables after the first, shaped like
    // it without its header rows, each right after the one before with nothing between them,
    // which a Word file holds as one table.
    const int first = L - 1; // the first data row
    const int block = qMax(FillBlockRows, 1);
    const int partRows = CanShowWindows() ? 0 : qMax(SavedTableRows, 1);
    TextTable part = fresh; // the table the lines go into
    int partFirst = first;  // its first data row
    int inPart = 0;         // lines written into it
    QList<TextTable> parts{fresh};
    int filled = 0;
    while (filled < N) {
        if (partRows > 0 && inPart == partRows) {
            // The last part as the document's tables give it (the pattern is still table P).
            part = WordDoc.insertTableAfter(wordTable(P + int(parts.size())), 1, C);
            part.setRowsSplitAllowed(false);
            part.copyTableBorders(pattern);
            part.copyTableWidth(fresh);
            parts << part;
            partFirst = 0;
            inPart = 0;
        }
        int count = qMin(block, N - filled);
        if (partRows > 0) count = qMin(count, partRows - inPart);
        const int have = qMax(inPart, 1); // data rows in the part
        if (inPart + count > have) part.insertRows(partFirst + have, inPart + count - have);
        QList<QStringList> cells;
        cells.reserve(count);
        for (int i = filled; i < filled + count; ++i) {
            QStringList fields;
            fields.reserve(C);
            for (int j = 1; j <= C; ++j)
                fields << GetDelimitedField(Lines.at(i), j);
            cells << fields;
        }
        part.setTexts(partFirst + inPart, 0, cells);
        filled += count;
        inPart += count;
        progress(count);
        if (filled < N && StopFilling) {
            StopFilling = false;
            break;
        }
    }

    // Paragraph alignment of each column's data rows as in the model row.
    for (int i = 0; i < C; ++i) {
        const TextTable::Alignment a = pattern.cellAlignment(L - 1, i);
        for (int k = 0; k < parts.size(); ++k) {
            const int row = k == 0 ? first : 0;
            if (parts[k].cellAlignment(row, i) != a) parts[k].setColumnAlignment(i, a, row);
        }
    }
    progress(Step);
    progress(Step);
    progress(Step);

    // Trailing rows whose first cell is empty go; the first data row always stays.
    const int keep = parts.size() == 1 ? L : 1;
    while (part.rowCount() > keep) {
        QString text = part.cellText(part.rowCount() - 1, 0);
        text.remove(QChar(13));
        text.remove(QChar(7));
        if (!text.isEmpty()) break;
        part.removeRows(part.rowCount() - 1, 1);
    }

    DeleteTable(P);
}

// Writer mode: the pattern table itself is filled. The first line overwrites its last row,
// each further line goes into a row appended at the end; fields beyond the table's columns are
// dropped. One progress notice per line, and a cancel stops after the line it came in on.
void TMSwOpenOffice::fillWriter(int P, const QStringList& Lines) {
    const int L = RowCount(P);
    const int C = ColumnCount(P);
    TextTable pattern;
    WriterDoc->SelectTable(P, pattern);
    WriterDoc->GoDown(L - 1);
    StopFilling = false;
    for (int i = 0; i < Lines.size(); ++i) {
        const int R = RowCount(P);
        for (int j = 1; j <= C; ++j)
            SetCellText(P, R, j, GetDelimitedField(Lines.at(i), j));
        if (i != Lines.size() - 1) AppendRow(P);
        progress(0);
        if (StopFilling) {
            StopFilling = false;
            break;
        }
    }
}

} // namespace orv::documents
