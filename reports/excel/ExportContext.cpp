/*
 * Helpers the Excel exports share: finding result columns by name or position, turning field
 * values into sheet texts, building and clearing the export path, and a guard on qReport's
 * position. DatasetPositionGuard turns off the dataset's controls when it is built. restore,
 * called directly or by the destructor, moves back to the first record number and turns the
 * controls on again.
 */
#include "reports/excel/ExportContext.h"

#include "reports/excel/Thousands.h"

#include "platform/data/Dataset.h"
#include "platform/data/Field.h"

#include <QDir>
#include <QFileInfo>

namespace orv::excelexport {

orv::data::Field* resultField(const orv::data::Dataset& rows, const QString& name, int position) {
    if (orv::data::Field* f = rows.findField(name)) return f;
    // A missing name falls back to the position; a position out of range gives nullptr.
    if (position >= 0 && position < rows.fieldCount()) return rows.field(position);
    return nullptr;
}

bool isAmountField(const orv::data::Field& field) {
    return field.type() == orv::data::FieldType::Decimal || field.type() == orv::data::FieldType::Double;
}

QString fieldText(const orv::data::Field& field) {
    if (field.isNull()) return {};
    if (field.type() == orv::data::FieldType::Decimal) return amountText(field.asDecimal());
    if (field.type() == orv::data::FieldType::Double)
        return QString::number(field.asDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    if (field.type() == orv::data::FieldType::Date || field.type() == orv::data::FieldType::Timestamp) {
        const QDate d = field.asDate();
        // A timestamp at midnight is shown as a date only; one with another time goes on to
        // field.text().
        if (field.type() == orv::data::FieldType::Date || field.asDateTime().time() == QTime(0, 0))
            return d.toString(QStringLiteral("dd.MM.yyyy"));
    }
    return field.text();
}

QString exportPath(const QString& folder, const QString& fileName) {
    QString f = folder;
    // Trailing separators are stripped, but one character is always kept, so "/" stays a root:
    // "C:\out\" with "a.xls" gives "C:\out/a.xls".
    while (f.size() > 1 && (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\'))))
        f.chop(1);
    return f + QLatin1Char('/') + fileName;
}

bool removeOldFile(const QString& path) {
    const QFileInfo info(path);
    // A broken symlink does not exist for exists() but is still a symlink, so it gets removed
    // instead of being taken as absent.
    if (!info.exists() && !info.isSymLink()) return true;
    if (info.isDir()) return false;
    return QFile::remove(path);
}

DatasetPositionGuard::DatasetPositionGuard(orv::data::Dataset& rows) : m_rows(rows), m_start(rows.recNo()) {
    m_rows.disableControls();
}

DatasetPositionGuard::~DatasetPositionGuard() {
    try {
        restore();
    } catch (...) {
        // leaving on an error already: the dataset stays where it is
    }
}

void DatasetPositionGuard::restore() {
    if (m_done) return;
    // m_done is set before the work, so a restore that throws is not tried again by the
    // destructor.
    m_done = true;
    // Enable turns the controls on again even when moveTo throws.
    struct Enable {
        orv::data::Dataset& rows;
        ~Enable() { rows.enableControls(); }
    } enable{m_rows};
    // It only moves back when the dataset is still active and had a valid first record number.
    if (m_rows.isActive() && m_start >= 0) m_rows.moveTo(m_start);
}

} // namespace orv::excelexport
