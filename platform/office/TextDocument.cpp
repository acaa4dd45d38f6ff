/*
 * Implements TextDocument over the office's UNO interfaces: each method queries the loaded
 * component for the interface it needs and runs inside unoCall with a message for its failure.
 * Every constructor ends in load, which loads a component, keeps it only if it is a text document,
 * and wraps it with its office in a shared Impl that all copies of the handle use. Tables handed
 * out hold a pointer to that same Impl. So close(), which clears the component reference in it,
 * makes the document and its tables report that nothing is open. Saving goes through
 * storeComponent, and showing a window hands the office over to the user.
 */
#include "platform/office/TextDocument.h"

#include "platform/office/WriterInternal.h"

#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <com/sun/star/view/XViewCursor.hpp>

#include <QFileInfo>

namespace orv::office {

namespace {

// UNO_QUERY_THROW makes a component that lacks the interface throw inside unoCall, instead of
// yielding a null reference.
Reference<css::text::XText> bodyText(const TextDocument::Impl& d) {
    return Reference<css::text::XTextDocument>(d.doc, UNO_QUERY_THROW)->getText();
}

Reference<css::container::XNameAccess> bookmarks(const TextDocument::Impl& d) {
    return Reference<css::text::XBookmarksSupplier>(d.doc, UNO_QUERY_THROW)->getBookmarks();
}

// The tables container is queried for index access so that tables can be counted and fetched by
// position in document order.
Reference<css::container::XIndexAccess> tables(const TextDocument::Impl& d) {
    return Reference<css::container::XIndexAccess>(
        Reference<css::text::XTextTablesSupplier>(d.doc, UNO_QUERY_THROW)->getTextTables(), UNO_QUERY_THROW);
}

// A document can lack a current controller. View operations (selection, view cursor) then fail
// with this error instead of calling through a null reference.
Reference<css::frame::XController> controller(const TextDocument::Impl& d) {
    Reference<css::frame::XController> c =
        Reference<css::frame::XModel>(d.doc, UNO_QUERY_THROW)->getCurrentController();
    if (!c.is()) throw OfficeError(QStringLiteral("У документа нет окна"));
    return c;
}

} // namespace

// Loading happens before the type check. A URL that loads as another kind of document is closed
// again and reported as not textual, so nothing stays open in the office on failure.
TextDocument TextDocument::load(const std::shared_ptr<OfficeInstance>& office, const QString& url,
                                const LoadArguments& arguments) {
    if (!office) throw OfficeError(QStringLiteral("Нет связи с LibreOffice"));
    auto doc = loadComponent(*office, url, arguments);
    bool isText = false;
    try {
        // Whatever this query throws, the loaded component is closed first; a failure to close is
        // ignored, and the original error is rethrown.
        isText = unoCall(QStringLiteral("Не удалось открыть документ"),
                         [&] { return Reference<css::text::XTextDocument>(doc, UNO_QUERY).is(); });
    } catch (const OfficeError&) {
        // Also a stop by the user: the loaded document is closed, not left hidden in the office.
        try {
            closeComponent(doc);
        } catch (const OfficeError&) {
        }
        throw;
    }
    if (!isText) {
        closeComponent(doc);
        throw OfficeError(QStringLiteral("Документ %1 не является текстовым").arg(url));
    }
    // The Impl holds the office alongside the component, so the handle keeps its office alive even
    // after the caller drops its own pointer.
    auto impl = std::make_shared<Impl>();
    impl->office = office;
    impl->doc = doc;
    return TextDocument(impl);
}

// A blank document from the Writer factory URL, hidden by default.
TextDocument TextDocument::create(const std::shared_ptr<OfficeInstance>& office, bool hidden) {
    return load(office, QStringLiteral("private:factory/swriter"), {{QStringLiteral("Hidden"), hidden}});
}

// The file is checked before the office is touched, so a missing file gives a clear message. The
// path is made absolute because a file URL needs one.
TextDocument TextDocument::fromTemplate(const std::shared_ptr<OfficeInstance>& office, const QString& path,
                                        bool hidden) {
    if (!QFileInfo(path).isFile()) throw OfficeError(QStringLiteral("Файл %1 не найден.").arg(path));
    return load(office, fileUrl(QFileInfo(path).absoluteFilePath()),
                {{QStringLiteral("Hidden"), hidden}, {QStringLiteral("AsTemplate"), true}});
}

TextDocument TextDocument::open(const std::shared_ptr<OfficeInstance>& office, const QString& path,
                                bool hidden) {
    if (!QFileInfo(path).isFile()) throw OfficeError(QStringLiteral("Файл %1 не найден.").arg(path));
    return load(office, fileUrl(QFileInfo(path).absoluteFilePath()), {{QStringLiteral("Hidden"), hidden}});
}

// Every operation reaches the component through d(). A null handle or a closed document therefore
// throws OfficeError before any office call.
TextDocument::Impl& TextDocument::d() const {
    if (!m_impl || !m_impl->doc.is()) throw OfficeError(QStringLiteral("Документ не открыт"));
    return *m_impl;
}

bool TextDocument::isOpen() const {
    return m_impl && m_impl->doc.is();
}

// Any document without a storage location counts as untitled, including one from create as well as
// one from fromTemplate.
bool TextDocument::isUntitled() const {
    return unoCall(QStringLiteral("Не удалось прочитать документ"), [&] {
        return !Reference<css::frame::XStorable>(d().doc, UNO_QUERY_THROW)->hasLocation();
    });
}

QString TextDocument::text() const {
    return unoCall(QStringLiteral("Не удалось прочитать документ"),
                   [&] { return toQ(bodyText(d())->getString()); });
}

void TextDocument::setText(const QString& text) {
    unoCall(QStringLiteral("Не удалось записать документ"), [&] { bodyText(d())->setString(toOU(text)); });
}

// Names come in the order the office's bookmark container gives them.
QStringList TextDocument::bookmarkNames() const {
    return unoCall(QStringLiteral("Не удалось прочитать закладки"), [&] {
        QStringList names;
        for (const auto& n : bookmarks(d())->getElementNames())
            names.append(toQ(n));
        return names;
    });
}

bool TextDocument::hasBookmark(const QString& name) const {
    return unoCall(QStringLiteral("Не удалось прочитать закладки"),
                   [&] { return bool(bookmarks(d())->hasByName(toOU(name))); });
}

// nullopt marks a missing bookmark, which is distinct from a bookmark holding empty text.
std::optional<QString> TextDocument::bookmarkText(const QString& name) const {
    return unoCall(QStringLiteral("Не удалось прочитать закладку %1").arg(name),
                   [&]() -> std::optional<QString> {
                       auto b = bookmarks(d());
                       if (!b->hasByName(toOU(name))) return std::nullopt;
                       Reference<css::text::XTextContent> content(b->getByName(toOU(name)), UNO_QUERY_THROW);
                       return toQ(content->getAnchor()->getString());
                   });
}

// The whole anchor range is replaced, so text of any length takes the place of the old text.
bool TextDocument::setBookmarkText(const QString& name, const QString& text) {
    return unoCall(QStringLiteral("Не удалось заполнить закладку %1").arg(name), [&] {
        auto b = bookmarks(d());
        if (!b->hasByName(toOU(name))) return false;
        Reference<css::text::XTextContent> content(b->getByName(toOU(name)), UNO_QUERY_THROW);
        content->getAnchor()->setString(toOU(text));
        return true;
    });
}

// The string is inserted at the end with absorb set, so the cursor range then spans exactly that
// text. Inserting the bookmark over the same range with absorb makes it enclose the text instead
// of marking a point.
void TextDocument::appendBookmark(const QString& name, const QString& text) {
    unoCall(QStringLiteral("Не удалось добавить закладку %1").arg(name), [&] {
        Reference<css::lang::XMultiServiceFactory> factory(d().doc, UNO_QUERY_THROW);
        Reference<css::text::XTextContent> bookmark(
            factory->createInstance(toOU(QStringLiteral("com.sun.star.text.Bookmark"))), UNO_QUERY_THROW);
        Reference<css::container::XNamed>(bookmark, UNO_QUERY_THROW)->setName(toOU(name));
        auto body = bodyText(d());
        Reference<css::text::XTextCursor> cursor = body->createTextCursor();
        cursor->gotoEnd(false);
        Reference<css::text::XTextRange> range(cursor, UNO_QUERY_THROW);
        body->insertString(range, toOU(text), true);
        body->insertTextContent(range, bookmark, true);
    });
}

int TextDocument::tableCount() const {
    return unoCall(QStringLiteral("Не удалось прочитать таблицы"),
                   [&] { return int(tables(d())->getCount()); });
}

// The number counts from 1, so number 1 reads index 0. The TextTable shares m_impl and thus
// notices when the document is closed.
TextTable TextDocument::table(int number) const {
    return unoCall(QStringLiteral("Не удалось выбрать таблицу %1").arg(number), [&] {
        auto all = tables(d());
        if (number < 1 || number > all->getCount())
            throw OfficeError(QStringLiteral("В документе нет таблицы %1").arg(number));
        auto impl = std::make_shared<TextTable::Impl>();
        impl->doc = m_impl;
        impl->table.set(all->getByIndex(number - 1), UNO_QUERY_THROW);
        return TextTable(impl);
    });
}

// The table is looked up first, so a bad number fails with its own message before the view is
// touched. Selecting needs a controller.
TextTable TextDocument::selectTable(int number) {
    TextTable t = table(number);
    unoCall(QStringLiteral("Не удалось выделить таблицу %1").arg(number), [&] {
        Reference<css::view::XSelectionSupplier> selection(controller(d()), UNO_QUERY_THROW);
        selection->select(css::uno::Any(t.m_impl->table));
    });
    return t;
}

// The body text holds the table as text content, so it is removed through the body.
void TextDocument::removeTable(int number) {
    TextTable t = table(number);
    unoCall(QStringLiteral("Не удалось удалить таблицу %1").arg(number), [&] {
        bodyText(d())->removeTextContent(
            Reference<css::text::XTextContent>(t.m_impl->table, UNO_QUERY_THROW));
    });
}

// Inserted at the end of the body without absorbing, so nothing already there is replaced.
TextTable TextDocument::appendTable(int rows, int columns) {
    return unoCall(QStringLiteral("Не удалось добавить таблицу"), [&] {
        Reference<css::lang::XMultiServiceFactory> factory(d().doc, UNO_QUERY_THROW);
        Reference<css::text::XTextTable> table(
            factory->createInstance(toOU(QStringLiteral("com.sun.star.text.TextTable"))), UNO_QUERY_THROW);
        table->initialize(rows, columns);
        auto body = bodyText(d());
        body->insertTextContent(body->getEnd(), Reference<css::text::XTextContent>(table, UNO_QUERY_THROW),
                                false);
        auto impl = std::make_shared<TextTable::Impl>();
        impl->doc = m_impl;
        impl->table = table;
        return TextTable(impl);
    });
}

// Walks the body's paragraphs and tables in order, comparing each part with the anchor as
// XInterface references, on which UNO judges object identity.
TextTable TextDocument::insertTableAfter(const TextTable& anchor, int rows, int columns) {
    if (anchor.isNull()) throw OfficeError(QStringLiteral("Таблица не выбрана"));
    return unoCall(QStringLiteral("Не удалось добавить таблицу"), [&] {
        Reference<css::lang::XMultiServiceFactory> factory(d().doc, UNO_QUERY_THROW);
        Reference<css::text::XTextTable> table(
            factory->createInstance(toOU(QStringLiteral("com.sun.star.text.TextTable"))), UNO_QUERY_THROW);
        table->initialize(rows, columns);
        // The paragraph that follows the anchor table (a text always has one after a table): a
        // table inserted at its start stands between the two.
        auto body = bodyText(d());
        Reference<css::uno::XInterface> wanted(anchor.m_impl->table, UNO_QUERY_THROW);
        Reference<css::container::XEnumeration> parts =
            Reference<css::container::XEnumerationAccess>(body, UNO_QUERY_THROW)->createEnumeration();
        Reference<css::text::XTextRange> next;
        while (parts->hasMoreElements()) {
            Reference<css::uno::XInterface> part(parts->nextElement(), UNO_QUERY);
            if (part != wanted) continue;
            // The part just after the anchor is taken. If the anchor is last or is not a part of
            // the body text, next stays empty and the error below follows.
            if (parts->hasMoreElements()) next.set(parts->nextElement(), UNO_QUERY);
            break;
        }
        if (!next.is()) throw OfficeError(QStringLiteral("Таблица не найдена в тексте документа"));
        // Inserting at the start of the following part places the new table between the anchor and
        // that part.
        body->insertTextContent(next->getStart(), Reference<css::text::XTextContent>(table, UNO_QUERY_THROW),
                                false);
        auto impl = std::make_shared<TextTable::Impl>();
        impl->doc = m_impl;
        impl->table = table;
        return TextTable(impl);
    });
}

void TextDocument::goDown(int count) {
    unoCall(QStringLiteral("Не удалось переместить курсор"), [&] {
        Reference<css::text::XTextViewCursorSupplier> supplier(controller(d()), UNO_QUERY_THROW);
        Reference<css::view::XViewCursor> cursor(supplier->getViewCursor(), UNO_QUERY_THROW);
        // count goes to the office as a 16-bit value; with 3 the view cursor moves three lines
        // down, and no selection is kept.
        cursor->goDown(sal_Int16(count), false);
    });
}

void TextDocument::saveAs(const QString& path, const QString& filter) {
    // Relative paths are resolved against the program's current directory before the office sees
    // them.
    storeComponent(d().doc, QFileInfo(path).absoluteFilePath(), filter);
}

void TextDocument::saveAsStoppable(const QString& path, const QString& filter) {
    const std::shared_ptr<OfficeInstance> office = d().office;
    // The office pointer is captured by value, so the callback given to storeComponent can still
    // end the instance while the save is under way.
    storeComponent(d().doc, QFileInfo(path).absoluteFilePath(), filter, [office] {
        if (office) office->endNow();
    });
}

// Locking controllers stops view updates, and locking the undo manager keeps changes from being
// recorded one by one; the office counts both locks, which is why holds nest.
void TextDocument::holdLayout() {
    unoCall(QStringLiteral("Не удалось приостановить разметку документа"), [&] {
        Reference<css::frame::XModel>(d().doc, UNO_QUERY_THROW)->lockControllers();
        Reference<css::document::XUndoManagerSupplier>(d().doc, UNO_QUERY_THROW)->getUndoManager()->lock();
    });
}

// Released in the reverse order of holdLayout.
void TextDocument::releaseLayout() {
    unoCall(QStringLiteral("Не удалось возобновить разметку документа"), [&] {
        Reference<css::document::XUndoManagerSupplier>(d().doc, UNO_QUERY_THROW)->getUndoManager()->unlock();
        Reference<css::frame::XModel>(d().doc, UNO_QUERY_THROW)->unlockControllers();
    });
}

TextDocument::LayoutHold::~LayoutHold() {
    // A destructor must not throw, so a failed release is dropped here.
    try {
        m_doc.releaseLayout();
    } catch (const OfficeError&) {
        // the document is gone, or its office
    }
}

void TextDocument::setVisible(bool visible) {
    // d() is called only for its check, so a closed handle throws even when the office is
    // headless.
    d();
    // A headless office has no windows to show (and does not survive being asked to).
    if (!m_impl->office || !m_impl->office->canShowWindows()) return;
    setComponentVisible(d().doc, visible);
    // Hiding later does not undo this hand-over.
    if (visible && m_impl->office) m_impl->office->leaveOpenForUser();
}

void TextDocument::close() {
    if (!m_impl || !m_impl->doc.is()) return;
    // The reference is cleared before closing, so even if closeComponent throws, this handle and
    // its tables already count as closed; a second close does nothing.
    auto doc = m_impl->doc;
    m_impl->doc.clear();
    closeComponent(doc);
}

} // namespace orv::office
