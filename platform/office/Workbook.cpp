/*
 * Creates or loads a LibreOffice Calc document and wraps it in a shared Impl, so every copy of a
 * Workbook, and every Worksheet taken from it, points at the same document. Each accessor reaches
 * the document through d(), which throws OfficeError once the handle is null or close() has
 * cleared the document. Because of that, worksheets still held after close() fail on their next
 * call. Office calls run inside unoCall, each with its own failure message. setVisible hands the
 * office over to the user, and close() ends the document without saving.
 */
#include "platform/office/Workbook.h"

#include "platform/office/CalcInternal.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>

#include <QFileInfo>

namespace orv::office {

// Fails with OfficeError once close() has cleared doc. A document without the spreadsheet
// interface makes UNO_QUERY_THROW raise instead.
Reference<css::sheet::XSpreadsheetDocument> Workbook::Impl::spreadsheetDoc() const {
    if (!doc.is()) throw OfficeError(QStringLiteral("Книга закрыта"));
    return Reference<css::sheet::XSpreadsheetDocument>(doc, UNO_QUERY_THROW);
}

namespace {

// Covers both a default-constructed handle (null impl) and a closed one. The raw pointer stays
// valid only while the caller keeps the shared_ptr alive.
Workbook::Impl* checkOpen(const std::shared_ptr<Workbook::Impl>& impl) {
    if (!impl || !impl->doc.is()) throw OfficeError(QStringLiteral("Книга не открыта"));
    return impl.get();
}

// Every document that create() and open() load passes through here, so only spreadsheet documents
// ever become Workbooks.
std::shared_ptr<Workbook::Impl> makeBook(const std::shared_ptr<OfficeInstance>& office,
                                         Reference<css::lang::XComponent> doc) {
    // A plain UNO_QUERY, not the throwing form, so that a document of another kind is told apart
    // from an office failure and gets its own message.
    const bool isSpreadsheet = unoCall(QStringLiteral("Не удалось открыть книгу"), [&] {
        return Reference<css::sheet::XSpreadsheetDocument>(doc, UNO_QUERY).is();
    });
    if (!isSpreadsheet) {
        // The loaded document is closed before throwing, so a rejected file does not stay open
        // inside the office.
        closeComponent(doc);
        throw OfficeError(QStringLiteral("Документ не является книгой"));
    }
    auto impl = std::make_shared<Workbook::Impl>();
    impl->office = office;
    impl->doc = doc;
    return impl;
}

} // namespace

Workbook Workbook::create(const std::shared_ptr<OfficeInstance>& office, bool hidden) {
    if (!office) throw OfficeError(QStringLiteral("Нет связи с LibreOffice"));
    auto doc =
        loadComponent(*office, QStringLiteral("private:factory/scalc"), {{QStringLiteral("Hidden"), hidden}});
    return Workbook(makeBook(office, doc));
}

Workbook Workbook::open(const std::shared_ptr<OfficeInstance>& office, const QString& path, bool hidden,
                        bool asTemplate) {
    if (!office) throw OfficeError(QStringLiteral("Нет связи с LibreOffice"));
    // Checked before loading, so that a missing path gives a clear message instead of the office's
    // load error. A directory fails this check too.
    if (!QFileInfo(path).isFile()) throw OfficeError(QStringLiteral("Файл %1 не найден.").arg(path));
    PropertyArgs args{{QStringLiteral("Hidden"), hidden}};
    // AsTemplate is sent only when asked for; otherwise the load arguments carry just Hidden.
    if (asTemplate) args.append({QStringLiteral("AsTemplate"), true});
    auto doc = loadComponent(*office, fileUrl(QFileInfo(path).absoluteFilePath()), args);
    return Workbook(makeBook(office, doc));
}

Workbook::Impl& Workbook::d() const {
    return *checkOpen(m_impl);
}

bool Workbook::isOpen() const {
    return m_impl && m_impl->doc.is();
}

// A null handle gives a null office rather than throwing. A closed book still reports the office
// it belonged to.
std::shared_ptr<OfficeInstance> Workbook::office() const {
    return m_impl ? m_impl->office : nullptr;
}

int Workbook::sheetCount() const {
    return unoCall(QStringLiteral("Не удалось прочитать листы книги"), [&] {
        Reference<css::container::XIndexAccess> sheets(d().spreadsheetDoc()->getSheets(), UNO_QUERY_THROW);
        return int(sheets->getCount());
    });
}

QStringList Workbook::sheetNames() const {
    return unoCall(QStringLiteral("Не удалось прочитать листы книги"), [&] {
        QStringList names;
        for (const auto& n : d().spreadsheetDoc()->getSheets()->getElementNames())
            names.append(toQ(n));
        return names;
    });
}

// Numbers start at 1 here and at 0 in the office, so sheet(1) reads index 0. Zero, a negative
// number, or one past the count fails before any sheet is fetched.
Worksheet Workbook::sheet(int number) const {
    return unoCall(QStringLiteral("Не удалось выбрать лист %1").arg(number), [&] {
        Reference<css::container::XIndexAccess> sheets(d().spreadsheetDoc()->getSheets(), UNO_QUERY_THROW);
        if (number < 1 || number > sheets->getCount())
            throw OfficeError(QStringLiteral("В книге нет листа %1").arg(number));
        auto impl = std::make_shared<Worksheet::Impl>();
        // The worksheet shares the book's Impl, so its own checks see the book being closed.
        impl->book = m_impl;
        impl->sheet.set(sheets->getByIndex(number - 1), UNO_QUERY_THROW);
        return Worksheet(impl);
    });
}

Worksheet Workbook::sheet(const QString& name) const {
    return unoCall(QStringLiteral("Не удалось выбрать лист %1").arg(name), [&] {
        auto sheets = d().spreadsheetDoc()->getSheets();
        if (!sheets->hasByName(toOU(name)))
            throw OfficeError(QStringLiteral("В книге нет листа %1").arg(name));
        auto impl = std::make_shared<Worksheet::Impl>();
        impl->book = m_impl;
        impl->sheet.set(sheets->getByName(toOU(name)), UNO_QUERY_THROW);
        return Worksheet(impl);
    });
}

Worksheet Workbook::sheet(const QVariant& numberOrName) const {
    switch (numberOrName.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return sheet(numberOrName.toInt());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = numberOrName.toDouble();
        if (v != int(v)) throw OfficeError(QStringLiteral("В книге нет листа %1").arg(v));
        return sheet(int(v));
    }
    default:
        return sheet(numberOrName.toString());
    }
}

Worksheet Workbook::addSheet(const QString& name) {
    unoCall(QStringLiteral("Не удалось добавить лист %1").arg(name), [&] {
        auto sheets = d().spreadsheetDoc()->getSheets();
        Reference<css::container::XIndexAccess> index(sheets, UNO_QUERY_THROW);
        // Inserting at the current count appends the sheet after the last one. The sheet is then
        // fetched by name, so a name the office rejected fails in sheet(name).
        sheets->insertNewByName(toOU(name), sal_Int16(index->getCount()));
    });
    return sheet(name);
}

void Workbook::activate(const Worksheet& sheet) {
    unoCall(QStringLiteral("Не удалось выбрать лист"), [&] {
        Reference<css::frame::XModel> model(d().doc, UNO_QUERY_THROW);
        Reference<css::sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY);
        // The sheet is looked up by name in this book, so a Worksheet from another book selects
        // this book's sheet of the same name. When the document has no spreadsheet view, nothing
        // happens.
        if (view.is()) view->setActiveSheet(this->sheet(sheet.name()).m_impl->sheet);
    });
}

void Workbook::saveAs(const QString& path, const QString& filter) {
    storeComponent(d().doc, QFileInfo(path).absoluteFilePath(), filter);
}

void Workbook::setVisible(bool visible) {
    // Called only for its check, so that a closed book throws even where the office cannot show
    // windows.
    d();
    // A headless office has no windows to show (and does not survive being asked to).
    if (!m_impl->office || !m_impl->office->canShowWindows()) return;
    setComponentVisible(d().doc, visible);
    // Only showing the window hands the office to the user. Hiding it again does not take it back.
    if (visible && m_impl->office) m_impl->office->leaveOpenForUser();
}

void Workbook::close() {
    if (!m_impl || !m_impl->doc.is()) return;
    // The document is taken out of the shared Impl before closing, so the handle and its sheets
    // read as closed even if closeComponent throws. A second close() returns at once.
    auto doc = m_impl->doc;
    m_impl->doc.clear();
    closeComponent(doc);
}

} // namespace orv::office
