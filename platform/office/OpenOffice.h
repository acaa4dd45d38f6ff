#pragma once
// The Writer wrapper used by the document layer: the connection to the office (TOpenOffice) and
// one Writer document (TOpenOfficeWriterDocument) with what filling a template needs.

#include "platform/office/OfficeInstance.h"
#include "platform/office/TextDocument.h"
#include "platform/office/TextTable.h"

#include <QString>
#include <memory>

namespace orv {

// Shown (by the export that asks for Writer) when no office can be started.
inline const QString OpenOfficeMissingMessage =
    QStringLiteral("На компьютере не установлен MSWord либо OOWriter\r\nВыгрузка невозможна.");

// Where the wrapper's boxes go; by default they are shown as message boxes.
class WriterMessages {
public:
    virtual ~WriterMessages() = default;
    virtual void warning(const QString& text) = 0;
    virtual void message(const QString& text) = 0;
};

class TOpenOffice {
public:
    // Makes sure there is a live connection; throws office::OfficeUnavailable (with
    // OpenOfficeMissingMessage) when no office can be started.
    bool Connect();
    bool IsConnected() const;
    std::shared_ptr<office::OfficeInstance> GetServiceManager() const { return ServiceManager; }

    std::shared_ptr<office::OfficeInstance> ServiceManager;
};

class TOpenOfficeWriterDocument {
public:
    void SetOpenOffice(const TOpenOffice& OpenOffice);
    bool Open(const QString& FileName, bool Hidden, bool CreateIfMissing, bool WarnIfMissing);
    bool LoadFromURL(const QString& URL, bool Hidden);
    void SaveAs(const QString& FileName);
    void SetVisible(bool Visible);
    void GoDown(int Count);
    bool SetBookmarkText(const QString& Text, const QString& Bookmark, bool ShowError);
    // Table is left as it was when the document has fewer tables.
    void SelectTable(int TableNo, office::TextTable& Table);
    void DeleteTable(int TableNo);
    void AppendTableRow(office::TextTable& Table);
    void InsertTableRow(office::TextTable& Table, int Index);
    void DeleteTableRow(office::TextTable& Table, int Index);

    // What LoadFromURL passes to the office: "Hidden" when hidden, "AsTemplate" for a template.
    static office::TextDocument::LoadArguments LoadArguments(const QString& URL, bool Hidden);
    // The URL Open loads for a file name.
    static QString FileNameToURL(const QString& FileName);

    void SetMessages(WriterMessages* messages) { m_messages = messages; }

    std::shared_ptr<office::OfficeInstance> ServiceManager;
    office::TextDocument Document;

private:
    void warning(const QString& text);
    void message(const QString& text);
    void documentOrThrow() const;
    WriterMessages* m_messages = nullptr;
};

// Ext := the text after the last '.' of S; Ext is left as it was when S has no '.'.
void FileExtension(const QString& S, QString& Ext);
// True when the text after the last '.' of S is "DOT" in any letter case.
bool IsTemplateFile(const QString& S);

} // namespace orv
