#pragma once
// The acceptance act (акт приемки выполненных работ): the act's values, and the document made
// from the template "DOTS/BF_Act.dot" with its bookmarks filled, saved as "AKT_<number>.doc" in
// the act folder (BF\BFActDir, or the DOCS folder of the program), and left open for the user.

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orv::accounting {
class UserQuestions;
}

namespace orv::accounting::invoices {

// The act's values while the act is made (TfmBFAct).
struct TfmBFAct {
    bool reprint = false;
    QString actFolder;
    QString customerOrg; // LegalFormFirst of the buyer's name
    QString customerGen; // "В лице заказчика"
    QString customer;    // "Заказчик": job title and name
    QString executorOrg; // LegalFormFirst of the seller's name
    QString executorGen; // "В лице исполнителя"
    QString executor;    // "Исполнитель"
    QString workMonth;
    QString dogNum;
    QDate dogDate;
    QString doverNum;
    QDate doverDate;
    QString number; // the act number
    QDate invoiceDate;
    QDate actDate;
    QString totalText, totalWords, vatText, vatWords;
};

// The bookmarks of the template with their texts, in the order they are filled.
QList<QPair<QString, QString>> ActBookmarks(const TfmBFAct& act);

// The document the act is written into: the office suite's text document, or a test's own.
class ActDocument {
public:
    virtual ~ActDocument() = default;
    // A new document based on the file (a template, or an earlier act).
    virtual void createFrom(const QString& path) = 0;
    // Puts the text at the bookmark; false when the document has no such bookmark.
    virtual bool fillBookmark(const QString& name, const QString& text) = 0;
    // Saves the document as the file ("MS Word 97"); throws on failure.
    virtual void saveAs(const QString& path) = 0;
};
// The act in LibreOffice Writer, shown to the user and left open.
std::unique_ptr<ActDocument> OfficeActDocument();

class ActError : public std::runtime_error {
public:
    explicit ActError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The two names an act of `number` may have: the act folder (with a separator added;
// `defaultFolder`, the DOCS folder of the program, when empty) + "AKT_" + SafeFileName(number),
// then ".doc" for the plain name, or "_" and the first 8 hex digits of the number's SHA-1 and
// ".doc" for the digest name. Either is one file right in that folder, its name within the file
// system's limit.
struct ActFileNames {
    QString plain;
    QString digest;
};
ActFileNames ActFileNamesOf(const QString& actFolder, const QString& defaultFolder, const QString& number);

// Numbers that read alike ("15/1", "15\1" and "15_1") share one plain name. It belongs to one of
// them, told by the name alone on every file system: the number in which nothing but "/" was
// replaced and nothing cut, and which has no "_" of its own ("15/1", "145"); every other number's
// act has its digest name. Each act file also records the number it was written for (a user
// attribute of the file) where the file system keeps one; earlier builds gave the plain name to
// whichever number came first, recorded or not.
// The file an act of `number` is written to: the plain name when the number owns it, else its
// digest name. When it is issued, an earlier build's act of another number recorded under the
// plain name moves to that number's digest name, and the number's own act under its other name
// (an earlier issue) goes.
QString ActFileName(const QString& actFolder, const QString& defaultFolder, const QString& number);
// The file a reprint opens: the name ActFileName() gives when that file exists (under the plain
// name, one that records this number or none); else the other name where an earlier build may
// have put it, on the same terms; else empty.
QString ExistingActFile(const QString& actFolder, const QString& defaultFolder, const QString& number);
// The number recorded on an act file; none when the file records none.
std::optional<QString> ActFileNumber(const QString& path);
// Records `number` on the act file; false where the file system keeps no such record.
bool RecordActFileNumber(const QString& path, const QString& number);

// Makes the act. Throws ActError "Не найден шаблон Акта приемки : <template>" when the template
// is missing and "Невозможно создать папку : <folder>" when the folder cannot be made. In
// reprint mode an act file that is gone is only reported to the user. A save that fails is
// asked about: Yes tries again, No leaves the document unsaved.
// `templatePath` is the program's "DOTS/BF_Act.dot".
void MakeAcceptanceAct(const TfmBFAct& act, ActDocument& document, orv::accounting::UserQuestions& questions,
                       const QString& templatePath, const QString& defaultFolder);

} // namespace orv::accounting::invoices
