#pragma once
// What an Excel export of the report window works on: the report's rows (qReport), the
// settings, the texts of the report layout as printed, what it shows the user, and where its
// workbook comes from.

#include "reports/excel/ExcelBook.h"

#include <QString>

namespace orv {
class SettingsIni;
}
namespace orv::data {
class Dataset;
class Field;
} // namespace orv::data

namespace orv::excelexport {

class ExportUi;
class ReportTexts;

struct ExportContext {
    orv::data::Dataset& qReport;
    orv::SettingsIni& settings;
    ReportTexts& texts;
    ExportUi& ui;
    ExcelBookFactory books;
    // The report's period for captions ("за период: 01.01.2024 - 31.03.2024"); may be empty.
    QString periodCaption;
};

// The result column `name`, or the column at `position` when the result has no such name
// (the exports read the report procedures' columns by position); nullptr when neither exists.
orv::data::Field* resultField(const orv::data::Dataset& rows, const QString& name, int position);

// A field's value as a text for the sheet: amounts in their shortest form with a decimal comma
// ("1234,5"), dates "dd.MM.yyyy", empty for null.
QString fieldText(const orv::data::Field& field);
// A floating-point or exact decimal field (the exports' amounts).
bool isAmountField(const orv::data::Field& field);

// The export file: `folder` + "/" + `fileName`, as shown in the messages.
QString exportPath(const QString& folder, const QString& fileName);
// Removes an old export file; false when it is there and cannot be removed.
bool removeOldFile(const QString& path);

// Restores qReport's current row and enables its controls when it goes, also on an error.
class DatasetPositionGuard {
public:
    explicit DatasetPositionGuard(orv::data::Dataset& rows);
    ~DatasetPositionGuard();
    DatasetPositionGuard(const DatasetPositionGuard&) = delete;
    DatasetPositionGuard& operator=(const DatasetPositionGuard&) = delete;
    // Goes back now (the guard then does nothing more).
    void restore();

private:
    orv::data::Dataset& m_rows;
    int m_start;
    bool m_done = false;
};

} // namespace orv::excelexport
