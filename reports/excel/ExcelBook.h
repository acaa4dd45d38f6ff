#pragma once
// The workbook an export fills (Excel's role is LibreOffice Calc's): the export adds it, fills
// its first sheet, saves it under a path and lets go of the office. CalcExcelBook works in a
// private LibreOffice; MemoryExcelBook in memory for tests. A factory gives the export its book,
// so the same export runs against either.

#include "reports/excel/ExcelSheet.h"

#include <QString>
#include <functional>
#include <memory>

namespace orv::excelexport {

class MemoryExcelSheet;

class ExcelBook {
public:
    virtual ~ExcelBook() = default;
    virtual ExcelSheet& sheet() = 0;
    // Saves in the Excel 97 format; an existing file is replaced.
    virtual void saveAs(const QString& path) = 0;
    // Closes the workbook without saving and lets go of the office (Excel's Quit). A workbook
    // shown to the user stays with the user.
    virtual void quit() = 0;
    // A workbook shown to the user that the office cannot show (it has no windows) is saved in
    // the user's documents folder as `baseName`.xls (or the next free name) and closed; the
    // result is that file's path. Empty when the workbook is on the screen, or is no shown one.
    virtual QString keepUnseen(const QString& baseName) {
        (void)baseName;
        return {};
    }
};

// Gives a new workbook: hidden (the exports that save), or shown to the user and left open.
using ExcelBookFactory = std::function<std::unique_ptr<ExcelBook>(bool visible)>;

// Workbooks in LibreOffice Calc: hidden ones in the program's private headless instance, a
// shown one through the program's spreadsheet routines (app/excel), whose office stays for
// the user.
ExcelBookFactory calcBookFactory();

// Workbooks in memory. The last book made stays reachable through `last` (a test reads its
// sheet after the export); saving writes a small marker file under the path so that the
// export's file handling is seen on disk.
class MemoryExcelBook : public ExcelBook {
public:
    MemoryExcelBook();
    ~MemoryExcelBook() override;
    ExcelSheet& sheet() override;
    void saveAs(const QString& path) override;
    void quit() override { m_quit = true; }

    MemoryExcelSheet& memorySheet() { return *m_sheet; }
    const QString& savedPath() const { return m_savedPath; }
    bool quitCalled() const { return m_quit; }
    bool visible = false;

private:
    std::unique_ptr<MemoryExcelSheet> m_sheet;
    QString m_savedPath;
    bool m_quit = false;
};

// A factory of memory books; `last` (when given) receives each book made.
ExcelBookFactory memoryBookFactory(std::shared_ptr<MemoryExcelBook>* last);

} // namespace orv::excelexport
