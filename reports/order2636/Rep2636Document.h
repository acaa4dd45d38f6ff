#pragma once
// The Word / Writer export of the Order 2636 report: the report table as tab-separated lines,
// and the calls on the document layer that fill the template "TamPredst.dot" (its bookmarks
// and the pattern table 2).

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace orv::data {
class Dataset;
}

namespace orv::order2636 {

// What the export needs of the document layer (Word or Writer, chosen before it is made).
class Rep2636Document {
public:
    virtual ~Rep2636Document() = default;
    virtual void NewDocument(const QString& templatePath, bool hidden) = 0;
    // Takes the document NewDocument made; the result is not used by the report.
    virtual bool AttachDocument() = 0;
    // False, without a message, when the template has no such bookmark.
    virtual bool SetBookmark(const QString& name, const QString& value) = 0;
    // Fills the pattern table with the lines; `progressStep(units)` is called while it works
    // (0 counts as one unit).
    virtual void FillTable(int patternTable, const QStringList& lines,
                           const std::function<void(int)>& progressStep) = 0;
    virtual void SetVisible(bool visible) = 0;
    // Whether the office can show the document (an office without windows cannot).
    virtual bool CanShow() = 0;
    // Saves the document as a Word 97 file; an existing file is replaced. A stop of the
    // command's OfficeWait ends the save (OfficeCancelled) and nothing is written at `path`.
    virtual void SaveAs(const QString& path) = 0;
    // Lets go of the document, which stays open for the user.
    virtual void Release() = 0;
    // Closes the unfinished document unsaved and unshown, and lets go of it (the user stopped
    // the export before the fill).
    virtual void Discard() = 0;
    // The cancel request of a running FillTable.
    virtual void RequestStop() = 0;
};

enum class DocumentMode { Word, Writer };
using Rep2636DocumentFactory = std::function<std::unique_ptr<Rep2636Document>(DocumentMode mode)>;

// Whether an office application is there: "MSWord", "MSExcel" or "OpenOffice"; LibreOffice plays
// all three parts, so each is there exactly when LibreOffice is installed. Other names: false.
bool IsOfficeAppRegistered(const QString& name);

// "DOTS\TamPredst.dot" under the program folder.
QString documentTemplatePath(const QString& programDir);

// One line per record of the report table, from its first: the fields in table order except
// "CustCode", separated by a TAB; an empty value is one space, TABs inside a value become
// spaces. `afterRow` is called after each record; false stops the collection (the lines so
// far are kept).
QStringList documentLines(const orv::data::Dataset& table, const std::function<bool()>& afterRow = {});

// The name the report is saved under in the user's documents folder when the office cannot show
// it (the Word document and the Excel export).
inline const QString kUnseenReportName = QStringLiteral("Отчет таможенного представителя");

struct DocumentHeader {
    QString brokerName;
    QString licenceNumber;
    QDate begDate;
    QDate endDate;
};

// Opens a new hidden document from the template and fills its four bookmarks (missing ones are
// passed over).
void openDocument(Rep2636Document& doc, const QString& templatePath, const DocumentHeader& header);
// Fills table 2 from the lines, shows the document and lets go of it (it stays open for the
// user); the result is empty. An office that cannot show the document has it saved in the user's
// documents folder as "Отчет таможенного представителя.doc" (or the next free name) and closed:
// the result is that file's path; `saving` is told that path as the save starts. The document
// object is the caller's.
QString fillDocument(Rep2636Document& doc, const QStringList& lines,
                     const std::function<void(int)>& progressStep,
                     const std::function<void(const QString&)>& saving = {});

} // namespace orv::order2636
