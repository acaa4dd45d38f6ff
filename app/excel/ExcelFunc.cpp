/*
 * Drives one process-wide spreadsheet application through the free Excel* routines. It holds a
 * shared office instance, a stack of workbooks and a visibility flag. ExcelCreate must run first:
 * the routines that need the office throw inside guarded when it is missing, which turns the
 * failure into false or a null value. Books are pushed as they are added or opened, and sheet and
 * cell calls go to the topmost book still open. ExcelQuit, also registered as a Qt post routine,
 * closes the books not left to the user and drops the office.
 */
#include "app/excel/ExcelFunc.h"

#include "platform/office/CellAddress.h"
#include "platform/office/OfficeError.h"

#include <QCoreApplication>
#include <vector>

namespace orv {

using office::OfficeError;
using office::OfficeInstance;
using office::Workbook;
using office::Worksheet;

namespace {

struct ExcelApplication {
    std::shared_ptr<OfficeInstance> office;
    // Closed books are removed only from the top, when activeWorkbook looks for the active book. A
    // closed book lower down stays in the vector until it reaches the top.
    std::vector<Workbook> workbooks; // in the order opened; the last is the active one
    // New books are created or opened hidden while this is false; ExcelSetVisible changes it for
    // both existing and later books.
    bool visible = false;
};

ExcelApplication& app() {
    static ExcelApplication instance;
    return instance;
}

// A null QVariant of type nullptr_t is valid but null. ExcelGetCell returns it on error, which
// keeps an error apart from an empty cell, whose value is an invalid QVariant.
QVariant nullValue() {
    return QVariant(QMetaType::fromType<std::nullptr_t>());
}

void quitOnExit() {
    // The office must go before the program's UNO runtime does.
    ExcelQuit();
}

Workbook& activeWorkbook() {
    auto& a = app();
    if (!a.office) throw OfficeError(QStringLiteral("Excel не запущен"));
    while (!a.workbooks.empty() && !a.workbooks.back().isOpen())
        a.workbooks.pop_back();
    if (a.workbooks.empty()) throw OfficeError(QStringLiteral("Нет открытой книги"));
    return a.workbooks.back();
}

// Every exception, of whatever type, becomes false. Callers therefore learn only success or
// failure, never the reason.
template <typename F> bool guarded(F&& f) {
    try {
        f();
        return true;
    } catch (const OfficeError&) {
        return false;
    } catch (const std::exception&) {
        return false;
    } catch (...) {
        return false; // the routines report every failure by their result
    }
}

// Text goes through setInput, so the sheet parses it as typed input. Every other type is stored as
// a value.
bool isText(const QVariant& v) {
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray ||
           v.typeId() == QMetaType::QChar;
}

} // namespace

// Each successful call replaces the stored instance, starts an empty workbook list and resets
// visibility to hidden.
bool ExcelCreate() {
    return guarded([] {
        auto office = OfficeInstance::acquire(OfficeInstance::Mode::ForUser);
        auto& a = app();
        a.office = office;
        a.workbooks.clear();
        a.visible = false;
        // The static flag registers the post routine once per process, and only when a
        // QCoreApplication exists to run it.
        static bool cleanupRegistered = false;
        if (!cleanupRegistered && QCoreApplication::instance()) {
            qAddPostRoutine(quitOnExit);
            cleanupRegistered = true;
        }
    });
}

bool ExcelSetVisible(bool visible) {
    return guarded([visible] {
        auto& a = app();
        if (!a.office) throw OfficeError(QStringLiteral("Excel не запущен"));
        a.visible = visible;
        for (auto& book : a.workbooks)
            if (book.isOpen()) book.setVisible(visible);
    });
}

bool ExcelAddWorkbook() {
    return guarded([] {
        auto& a = app();
        if (!a.office) throw OfficeError(QStringLiteral("Excel не запущен"));
        // Passes the inverse of the visibility flag, so books created while the application is
        // hidden stay hidden.
        a.workbooks.push_back(Workbook::create(a.office, !a.visible));
    });
}

bool ExcelOpenWorkbook(const QString& fileName) {
    return guarded([&] {
        auto& a = app();
        if (!a.office) throw OfficeError(QStringLiteral("Excel не запущен"));
        a.workbooks.push_back(Workbook::open(a.office, fileName, !a.visible));
    });
}

bool ExcelSelectSheet(const QVariant& sheet) {
    return guarded([&] {
        Workbook& book = activeWorkbook();
        book.activate(book.sheet(sheet));
    });
}

bool ExcelSetCell(const QVariant& sheet, const QString& cell, const QVariant& value) {
    return guarded([&] {
        Worksheet s = activeWorkbook().sheet(sheet);
        // Every cell of the range is written. "A1:B3" gives rows 1 to 3 by columns A to B, six
        // writes of the same value; a single address gives a one-cell range.
        const office::CellRange r = office::rangeOf(cell);
        for (int row = r.top; row <= r.bottom; ++row)
            for (int column = r.left; column <= r.right; ++column) {
                if (isText(value))
                    s.setInput(row, column, value.toString());
                else
                    s.setValue(row, column, value);
            }
    });
}

QVariant ExcelGetCell(const QVariant& sheet, const QString& cell) {
    // Starts as the null error value, so an exception inside guarded leaves it null. Only the
    // top-left cell of a range is read.
    QVariant result = nullValue();
    guarded([&] {
        const office::CellRange r = office::rangeOf(cell);
        result = activeWorkbook().sheet(sheet).value(r.top, r.left);
    });
    return result;
}

bool ExcelSetCellFormat(const QVariant& sheet, const QString& cell, const QString& format) {
    return guarded([&] { activeWorkbook().sheet(sheet).setNumberFormat(office::rangeOf(cell), format); });
}

bool ExcelCloseWorkbook() {
    return guarded([] {
        Workbook& book = activeWorkbook();
        // The handle is copied before pop_back, because pop_back destroys the element that book
        // refers to; close then runs on the copy.
        Workbook closing = book;
        app().workbooks.pop_back();
        closing.close();
    });
}

// Not wrapped in guarded: it returns false only when no office exists, and OfficeError from a
// close is ignored.
bool ExcelQuit() {
    auto& a = app();
    if (!a.office) return false;
    // Workbooks the user was shown stay with the user's office; hidden ones go with it.
    if (!a.office->isLeftForUser()) {
        for (auto& book : a.workbooks) {
            try {
                book.close();
            } catch (const OfficeError&) {
                // the office is going anyway
            }
        }
    }
    a.workbooks.clear();
    a.visible = false;
    a.office.reset();
    return true;
}

// Returns a default-constructed Workbook when there is no office or no open book.
office::Workbook ExcelActiveWorkbook() {
    try {
        return activeWorkbook();
    } catch (const OfficeError&) {
        return {};
    }
}

std::shared_ptr<office::OfficeInstance> ExcelOffice() {
    return app().office;
}

} // namespace orv
