#pragma once
// A spreadsheet document in LibreOffice Calc (the workbook of Excel's role).
// A Workbook is a handle: copies refer to the same document. The document stays open until
// close() or until its office instance ends.

#include "platform/office/OfficeInstance.h"
#include "platform/office/Worksheet.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace orv::office {

class Workbook {
public:
    // A new empty workbook.
    static Workbook create(const std::shared_ptr<OfficeInstance>& office, bool hidden = true);
    // An existing file (.xls, .xlsx, .ods, ...). asTemplate gives a new untitled workbook based on
    // the file, as a template (.xlt, .ots) is used. Throws OfficeError when the file does not load.
    static Workbook open(const std::shared_ptr<OfficeInstance>& office, const QString& path,
                         bool hidden = true, bool asTemplate = false);

    Workbook() = default;
    bool isNull() const { return !m_impl; }
    bool isOpen() const;
    std::shared_ptr<OfficeInstance> office() const;

    int sheetCount() const;
    QStringList sheetNames() const;
    // By number from 1, or by name; OfficeError when there is no such sheet.
    Worksheet sheet(int number) const;
    Worksheet sheet(const QString& name) const;
    // Number (an integer QVariant) or name (a text); OfficeError when there is no such sheet.
    Worksheet sheet(const QVariant& numberOrName) const;
    Worksheet addSheet(const QString& name);
    // Makes the sheet the active one of the document's window.
    void activate(const Worksheet& sheet);

    // Saves under path with the office's filter name ("MS Excel 97" for .xls, "Calc MS Excel 2007
    // XML" for .xlsx, "calc8" for .ods); an existing file is replaced.
    void saveAs(const QString& path, const QString& filter = QStringLiteral("MS Excel 97"));
    // Shows or hides the document's window; a headless office has none, and the call does
    // nothing there. Shown, the office is the user's and stays after the program lets go.
    void setVisible(bool visible);
    // Closes without saving. Further calls on the workbook or its sheets raise OfficeError.
    void close();

    struct Impl;

private:
    explicit Workbook(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}
    Impl& d() const;
    std::shared_ptr<Impl> m_impl;
};

} // namespace orv::office
