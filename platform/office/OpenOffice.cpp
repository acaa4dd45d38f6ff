/*
 * Implements the Writer wrapper over the office layer. TOpenOffice acquires a shared
 * OfficeInstance for the user, and TOpenOfficeWriterDocument takes that instance through
 * SetOpenOffice before it loads anything. Each document operation first checks through
 * documentOrThrow that a document is loaded, then forwards to TextDocument or TextTable. Office
 * failures in loading and bookmark filling become a false result, while a stop by the user
 * (OfficeCancelled) is passed on. Warnings and messages go to the WriterMessages sink when one is
 * set, else to message boxes when a widget application runs.
 */
#include "platform/office/OpenOffice.h"

#include "platform/office/OfficeError.h"
#include "platform/office/OfficeWait.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace orv {

using office::OfficeCancelled;
using office::OfficeError;
using office::OfficeInstance;
using office::OfficeUnavailable;
using office::TextDocument;
using office::TextTable;

// Reconnects when there is no instance or the held one has lost its connection. An
// OfficeUnavailable from acquire is rethrown carrying the message meant for the user.
bool TOpenOffice::Connect() {
    if (!ServiceManager || !IsConnected()) {
        try {
            ServiceManager = OfficeInstance::acquire(OfficeInstance::Mode::ForUser);
        } catch (const OfficeUnavailable&) {
            throw OfficeUnavailable(OpenOfficeMissingMessage);
        }
    }
    return ServiceManager != nullptr;
}

bool TOpenOffice::IsConnected() const {
    return ServiceManager && ServiceManager->isConnected();
}

// Copies the shared instance pointer, so the document and the connection use one office. Call it
// before Open or LoadFromURL, which throw without an instance.
void TOpenOfficeWriterDocument::SetOpenOffice(const TOpenOffice& OpenOffice) {
    ServiceManager = OpenOffice.GetServiceManager();
}

// For "report.dot" Ext becomes "dot", for "archive.tar.gz" it becomes "gz", and a trailing dot
// gives an empty Ext.
void FileExtension(const QString& S, QString& Ext) {
    const qsizetype dot = S.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) Ext = S.mid(dot + 1);
}

// "x.DOT" and "Letter.Dot" count as templates, while "x.dotx" and a name with no dot do not.
bool IsTemplateFile(const QString& S) {
    if (!S.contains(QLatin1Char('.'))) return false;
    QString ext;
    FileExtension(S, ext);
    return ext.toUpper() == QLatin1String("DOT");
}

// Built from the URL alone: a template URL is opened as a new untitled document based on it, not
// as the template itself.
office::TextDocument::LoadArguments TOpenOfficeWriterDocument::LoadArguments(const QString& URL,
                                                                             bool Hidden) {
    office::TextDocument::LoadArguments args;
    if (Hidden) args.append({QStringLiteral("Hidden"), true});
    if (IsTemplateFile(URL)) args.append({QStringLiteral("AsTemplate"), true});
    return args;
}

QString TOpenOfficeWriterDocument::FileNameToURL(const QString& FileName) {
    // A local path becomes a proper file URL (percent-encoded), which the office needs for
    // names with blanks or Cyrillic letters.
    return QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(FileName).absoluteFilePath()).toEncoded());
}

// Document is replaced on each call, and on any failure it is reset to a null document so
// documentOrThrow reports nothing loaded.
bool TOpenOfficeWriterDocument::LoadFromURL(const QString& URL, bool Hidden) {
    if (!ServiceManager) throw OfficeError(QStringLiteral("Нет связи с OpenOffice"));
    try {
        Document = TextDocument::load(ServiceManager, URL, LoadArguments(URL, Hidden));
    } catch (const OfficeCancelled&) {
        Document = TextDocument();
        throw; // the user stopped the command: not a document that failed to load
    } catch (const OfficeError&) {
        Document = TextDocument();
        return false;
    }
    return !Document.isNull();
}

// An existing file is loaded. Otherwise, with CreateIfMissing, a blank Writer document is made and
// saved under FileName at once, and a failing save throws from SaveAs. Otherwise the result is
// false, with a warning if asked.
bool TOpenOfficeWriterDocument::Open(const QString& FileName, bool Hidden, bool CreateIfMissing,
                                     bool WarnIfMissing) {
    if (QFileInfo(FileName).isFile()) return LoadFromURL(FileNameToURL(FileName), Hidden);
    if (CreateIfMissing) {
        const bool loaded = LoadFromURL(QStringLiteral("private:factory/swriter"), Hidden);
        if (loaded) SaveAs(FileName);
        return loaded;
    }
    if (WarnIfMissing) warning(QStringLiteral("Файл ") + FileName + QStringLiteral(" не существует"));
    return false;
}

// Backslashes become slashes before TextDocument::saveAs makes the path absolute; the format is
// Word 97 whatever the extension.
void TOpenOfficeWriterDocument::SaveAs(const QString& FileName) {
    QString path = FileName;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    documentOrThrow();
    Document.saveAs(path, QStringLiteral("MS Word 97"));
}

void TOpenOfficeWriterDocument::SetVisible(bool Visible) {
    documentOrThrow();
    Document.setVisible(Visible);
}

void TOpenOfficeWriterDocument::GoDown(int Count) {
    documentOrThrow();
    Document.goDown(Count);
}

// Only a missing bookmark or an office error gives false and the optional message; the stop is
// rethrown first for the same reason as in LoadFromURL.
bool TOpenOfficeWriterDocument::SetBookmarkText(const QString& Text, const QString& Bookmark,
                                                bool ShowError) {
    documentOrThrow(); // no document: the error goes to the caller
    bool done = false;
    try {
        done = Document.setBookmarkText(Bookmark, Text);
    } catch (const OfficeCancelled&) {
        throw;
    } catch (const OfficeError&) {
        done = false;
    }
    if (!done && ShowError) message(QStringLiteral("BookMark ") + Bookmark + QStringLiteral(" not exist."));
    return done;
}

// TableNo counts from 1, and when the document has fewer tables, Table keeps its old value.
void TOpenOfficeWriterDocument::SelectTable(int TableNo, TextTable& Table) {
    documentOrThrow();
    if (Document.tableCount() >= TableNo) Table = Document.selectTable(TableNo);
}

void TOpenOfficeWriterDocument::DeleteTable(int TableNo) {
    documentOrThrow();
    if (Document.tableCount() >= TableNo) Document.removeTable(TableNo);
}

// Inserting at index rowCount adds the row after the last one: a table of 3 rows gets a new row at
// index 3.
void TOpenOfficeWriterDocument::AppendTableRow(TextTable& Table) {
    Table.insertRows(Table.rowCount(), 1);
}

void TOpenOfficeWriterDocument::InsertTableRow(TextTable& Table, int Index) {
    Table.insertRows(Index, 1);
}

void TOpenOfficeWriterDocument::DeleteTableRow(TextTable& Table, int Index) {
    Table.removeRows(Index, 1);
}

// A handle that was never loaded (null) and a closed one both count as not loaded.
void TOpenOfficeWriterDocument::documentOrThrow() const {
    if (Document.isNull() || !Document.isOpen())
        throw OfficeError(QStringLiteral("Документ OpenOffice не загружен"));
}

// Without a sink, a box is shown only in a widget application; in a non-widget application the
// text is dropped.
void TOpenOfficeWriterDocument::warning(const QString& text) {
    if (m_messages)
        m_messages->warning(text);
    else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::warning(nullptr, QString(), text);
}

void TOpenOfficeWriterDocument::message(const QString& text) {
    if (m_messages)
        m_messages->message(text);
    else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::information(nullptr, QString(), text);
}

} // namespace orv
