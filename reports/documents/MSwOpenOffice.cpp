#include "reports/documents/MSwOpenOffice.h"

#include "platform/office/OfficeError.h"
#include "platform/office/TextTable.h"

namespace orv::documents {

using office::OfficeError;
using office::OfficeInstance;
using office::TextDocument;
using office::TextTable;

bool StopFilling = false;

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

void TMSwOpenOffice::Release() {
    if (UseWord) {
        WordDoc = TextDocument();
        WordApp.reset();
    } else if (UseWriter) {
        WriterDoc.reset();
        Office.reset();
    }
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
    if (UseWord) wordTable(TableNo).removeRows(RowNo - 1, 1);
    else if (UseWriter) {
        TextTable t = writerTable(TableNo);
        WriterDoc->DeleteTableRow(t, RowNo - 1);
    }
}

void TMSwOpenOffice::AppendRow(int TableNo) {
    if (UseWord) wordTable(TableNo).appendRow();
    else if (UseWriter) {
        TextTable t = writerTable(TableNo);
        WriterDoc->AppendTableRow(t);
    }
}

void TMSwOpenOffice::InsertRow(int TableNo, int RowNo) {
    if (UseWord) wordTable(TableNo).insertRows(RowNo - 1, 1);
    else if (UseWriter) {
        TextTable t = writerTable(TableNo);
        WriterDoc->InsertTableRow(t, RowNo - 1);
    }
}

void TMSwOpenOffice::SetCellText(int TableNo, int RowNo, int ColNo, const QString& Text) {
    if (UseWord) wordTable(TableNo).setCellText(RowNo - 1, ColNo - 1, Text);
    else if (UseWriter) writerTable(TableNo).setCellText(RowNo - 1, ColNo - 1, Text);
}

QString TMSwOpenOffice::GetCellText(int TableNo, int RowNo, int ColNo) {
    if (UseWord) return wordTable(TableNo).cellText(RowNo - 1, ColNo - 1);
    if (UseWriter) return writerTable(TableNo).cellText(RowNo - 1, ColNo - 1);
    return QString();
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
    if (UseWord) fillWord(PatternTable, Lines);
    else if (UseWriter) fillWriter(PatternTable, Lines);
}

// Word mode. The pattern's last row is the model of a data row and the rows above it are
// header rows. Every line becomes a copy of the model row (its borders, paddings, alignment and
// widths), the header rows repeat on every page and no row breaks across a page. Progress: C + 8
// notices each worth N / (C + 8) units with header rows, 7 without; a cancel is honoured only
// while the column widths are taken over, and the fill still ends whole.
void TMSwOpenOffice::fillWord(int P, const QStringList& Lines) {
    StopFilling = false;
    const int N = int(Lines.size());
    const int C = ColumnCount(P);
    const int Step = N >= C + 8 ? N / (C + 8) : 0;
    TextTable table = wordTable(P);
    const int L = table.rowCount();

    // The lines go below the header rows, starting in the model row itself; rows appended after
    // the last row take over its format.
    if (N > 1) table.insertRows(L, N - 1);
    progress(Step);
    for (int i = 0; i < qMax(N, 1); ++i) {
        const QString line = i < N ? Lines.at(i) : QString();
        for (int j = 1; j <= C; ++j) table.setCellText(L - 1 + i, j - 1, GetDelimitedField(line, j));
    }
    progress(Step);
    // Borders and the four cell paddings: the rows are copies of the model row.
    for (int i = 0; i < 4; ++i) progress(Step);
    // Paragraph alignment of each column: likewise carried by the copies.
    progress(Step);

    if (L > 1) {
        table.setHeaderRows(L - 1);
        progress(Step);
        // Column widths: the rows share the pattern's columns; only the cancel point remains.
        for (int i = 1; i <= C; ++i) {
            progress(Step);
            if (StopFilling) {
                StopFilling = false;
                break;
            }
        }
    }

    table.setRowsSplitAllowed(false);

    // Trailing rows whose first cell is empty go; the first data row always stays.
    while (table.rowCount() > L) {
        QString s = table.cellText(table.rowCount() - 1, 0);
        s.remove(QChar(13));
        s.remove(QChar(7));
        if (!s.isEmpty()) break;
        table.removeRows(table.rowCount() - 1, 1);
    }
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
        for (int j = 1; j <= C; ++j) SetCellText(P, R, j, GetDelimitedField(Lines.at(i), j));
        if (i != Lines.size() - 1) AppendRow(P);
        progress(0);
        if (StopFilling) {
            StopFilling = false;
            break;
        }
    }
}

} // namespace orv::documents
