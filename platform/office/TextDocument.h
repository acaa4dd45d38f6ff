#pragma once
// A text document in LibreOffice Writer (Word's and Writer's role). A handle: copies refer to
// the same document, which stays open until close() or until its office instance ends.

#include "platform/office/OfficeInstance.h"
#include "platform/office/TextTable.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace orv::office {

class TextDocument {
public:
    // Property name and value passed to the office when a document is loaded ("Hidden", true).
    using LoadArguments = QList<QPair<QString, QVariant>>;

    static TextDocument create(const std::shared_ptr<OfficeInstance>& office, bool hidden = true);
    // A new untitled document based on the template file (.dot, .ott, or any text document).
    static TextDocument fromTemplate(const std::shared_ptr<OfficeInstance>& office, const QString& path,
                                     bool hidden = true);
    static TextDocument open(const std::shared_ptr<OfficeInstance>& office, const QString& path,
                             bool hidden = true);
    // Loads an office URL ("file:///...", "private:factory/swriter") with the given arguments.
    static TextDocument load(const std::shared_ptr<OfficeInstance>& office, const QString& url,
                             const LoadArguments& arguments);

    TextDocument() = default;
    bool isNull() const { return !m_impl; }
    bool isOpen() const;
    // True when the document was made from a template and has no file yet.
    bool isUntitled() const;

    QString text() const;
    void setText(const QString& text);

    QStringList bookmarkNames() const;
    bool hasBookmark(const QString& name) const;
    std::optional<QString> bookmarkText(const QString& name) const;
    // Replaces the bookmark's text; false, and nothing changed, when there is no such bookmark.
    bool setBookmarkText(const QString& name, const QString& text);
    // Inserts a bookmark holding text at the end of the document.
    void appendBookmark(const QString& name, const QString& text);

    int tableCount() const;
    // Tables by number from 1 in document order; OfficeError when there is no such table.
    TextTable table(int number) const;
    // Selects the table in the document's view and gives it back.
    TextTable selectTable(int number);
    void removeTable(int number);
    // A new table of rows x columns at the end of the document.
    TextTable appendTable(int rows, int columns);
    // A new table of rows x columns right after the table `anchor`, in its text.
    TextTable insertTableAfter(const TextTable& anchor, int rows, int columns);

    // While the layout is held the office does not lay the document out after each change (in a
    // table of thousands of rows each change would cost seconds); it does so once the last hold
    // is let go. Holds nest.
    void holdLayout();
    void releaseLayout();
    class LayoutHold {
    public:
        explicit LayoutHold(TextDocument& doc) : m_doc(doc) { m_doc.holdLayout(); }
        ~LayoutHold();
        LayoutHold(const LayoutHold&) = delete;
        LayoutHold& operator=(const LayoutHold&) = delete;

    private:
        TextDocument& m_doc;
    };

    // Moves the view cursor down count lines without extending the selection.
    void goDown(int count);

    // Saves under path with the office's filter name ("MS Word 97" for .doc, "MS Word 97 Vorlage"
    // for .dot, "writer8" for .odt); an existing file is replaced.
    void saveAs(const QString& path, const QString& filter = QStringLiteral("MS Word 97"));
    // As saveAs, for a document saved because its office cannot show it: when the command's
    // OfficeWait stops the save, a headless office is ended at once (the document goes with it)
    // and OfficeCancelled follows; nothing is written at `path` then. The office writes into a
    // private folder first, so no unfinished file of it is left beside `path`.
    void saveAsStoppable(const QString& path, const QString& filter = QStringLiteral("MS Word 97"));
    // Shows or hides the document's window; a headless office has none, and the call does
    // nothing there. Shown, the office is the user's and stays after the program lets go.
    void setVisible(bool visible);
    void close();

    struct Impl;

private:
    explicit TextDocument(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}
    Impl& d() const;
    std::shared_ptr<Impl> m_impl;
};

} // namespace orv::office
