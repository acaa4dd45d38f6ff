#include "reports/excel/ExcelBook.h"

#include "reports/excel/CalcExcelSheet.h"
#include "reports/excel/MemoryExcelSheet.h"

#include "app/excel/ExcelFunc.h"
#include "platform/core/OwnFile.h"
#include "platform/office/OfficeError.h"
#include "platform/office/OfficeInstance.h"
#include "platform/office/UnseenDocuments.h"
#include "platform/office/Workbook.h"

#include <QFile>

namespace orv::excelexport {

namespace {

class CalcExcelBook : public ExcelBook {
public:
    CalcExcelBook(office::Workbook book, std::shared_ptr<office::OfficeInstance> office, bool visible)
        : m_office(std::move(office)), m_book(std::move(book)), m_sheet(m_book.sheet(1)), m_visible(visible) {
    }
    ~CalcExcelBook() override {
        try {
            quit();
        } catch (const office::OfficeError&) {
            // the office is gone already
        }
    }

    ExcelSheet& sheet() override { return m_sheet; }
    void saveAs(const QString& path) override { m_book.saveAs(path, QStringLiteral("MS Excel 97")); }
    void quit() override {
        if (!m_visible) m_book.close();
        m_office.reset();
    }
    QString keepUnseen(const QString& baseName) override {
        if (!m_visible) return {};
        const QString path = office::unseenWorkbookPath(m_book, baseName);
        if (path.isEmpty()) return {};
        m_book.saveAs(path, QStringLiteral("MS Excel 97"));
        m_book.close();
        return path;
    }

private:
    std::shared_ptr<office::OfficeInstance> m_office;
    office::Workbook m_book;
    CalcExcelSheet m_sheet;
    bool m_visible;
};

} // namespace

ExcelBookFactory calcBookFactory() {
    return [](bool visible) -> std::unique_ptr<ExcelBook> {
        if (visible) {
            // The workbook left open for the user: the program's spreadsheet routines, whose
            // office stays when the program lets go of it.
            if (!ExcelCreate()) throw office::OfficeUnavailable(QStringLiteral("Не удалось запустить Excel"));
            // An office without windows (no display, or no user interface) cannot show the
            // workbook, and asking it to would end it: the export saves it for the user at its
            // end (keepUnseen).
            const auto office = ExcelOffice();
            if (office && office->canShowWindows() && !ExcelSetVisible(true))
                throw office::OfficeError(QStringLiteral("Не удалось показать Excel"));
            if (!ExcelAddWorkbook()) throw office::OfficeError(QStringLiteral("Не удалось добавить книгу"));
            office::Workbook book = ExcelActiveWorkbook();
            if (book.isNull()) throw office::OfficeError(QStringLiteral("Нет открытой книги"));
            return std::make_unique<CalcExcelBook>(book, nullptr, true);
        }
        auto office = office::OfficeInstance::acquire(office::OfficeInstance::Mode::Hidden);
        office::Workbook book = office::Workbook::create(office, true);
        return std::make_unique<CalcExcelBook>(book, office, false);
    };
}

MemoryExcelBook::MemoryExcelBook() : m_sheet(std::make_unique<MemoryExcelSheet>()) {}
MemoryExcelBook::~MemoryExcelBook() = default;

ExcelSheet& MemoryExcelBook::sheet() {
    return *m_sheet;
}

void MemoryExcelBook::saveAs(const QString& path) {
    // Put in place as the office's copy is.
    QFile f;
    QString error;
    if (!orv::createOwnFile(f, path, &error, orv::FileUse::Document)) throw office::OfficeError(error);
    f.write("memory workbook\n");
    m_savedPath = path;
}

ExcelBookFactory memoryBookFactory(std::shared_ptr<MemoryExcelBook>* last) {
    return [last](bool visible) -> std::unique_ptr<ExcelBook> {
        auto shared = std::make_shared<MemoryExcelBook>();
        shared->visible = visible;
        if (last) *last = shared;
        // The export owns a handle; the book itself lives as long as the test keeps `last`.
        struct Handle : ExcelBook {
            std::shared_ptr<MemoryExcelBook> book;
            ExcelSheet& sheet() override { return book->sheet(); }
            void saveAs(const QString& path) override { book->saveAs(path); }
            void quit() override { book->quit(); }
        };
        auto h = std::make_unique<Handle>();
        h->book = shared;
        return h;
    };
}

} // namespace orv::excelexport
