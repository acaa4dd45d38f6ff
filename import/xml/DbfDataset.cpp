/*
 * Presents a DBF file as an editable dataset. Opening reads the whole file into memory and maps
 * each outside field kind to a dataset field type. It then adds a hidden, read-only column holding
 * each row's record number. Inserting and deleting rows always throw. An update writes only the
 * changed, updatable fields back into the file, addressed by record number, once the file is
 * confirmed to be the one read at open. Values are converted between the outside variant and
 * QVariant in both directions.
 */
#include "import/xml/DbfDataset.h"

#include "platform/data/DataError.h"
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/DbfWriter.h"

#include <QFile>

#include <sys/stat.h>

namespace orv::xmlimport {

using orv::data::DataError;
using orv::data::FieldType;

namespace {

// Text kind falls through to the final return, so it maps to Text like any kind not named in the
// cases.
FieldType typeOf(const OutsideField& f) {
    switch (f.kind) {
    case OutsideFieldKind::Number:
        return FieldType::Decimal;
    case OutsideFieldKind::Integer:
        return FieldType::BigInt;
    case OutsideFieldKind::Float:
        return FieldType::Double;
    case OutsideFieldKind::Date:
        return FieldType::Date;
    case OutsideFieldKind::Time:
        return FieldType::Time;
    case OutsideFieldKind::Timestamp:
        return FieldType::Timestamp;
    case OutsideFieldKind::Logical:
        return FieldType::Boolean;
    case OutsideFieldKind::Memo:
        return FieldType::Memo;
    case OutsideFieldKind::Binary:
        return FieldType::Blob;
    case OutsideFieldKind::Text:
        break;
    }
    return FieldType::Text;
}

// A value holding none of these alternatives (an empty one) gives an invalid QVariant, which
// outsideOf turns back into monostate.
QVariant variantOf(const OutsideValue& v) {
    if (const auto* s = std::get_if<QString>(&v)) return *s;
    if (const auto* d = std::get_if<Decimal>(&v)) return orv::data::toVariant(*d);
    if (const auto* i = std::get_if<qint64>(&v)) return QVariant::fromValue<qlonglong>(*i);
    if (const auto* x = std::get_if<double>(&v)) return *x;
    if (const auto* d = std::get_if<QDate>(&v)) return *d;
    if (const auto* t = std::get_if<QTime>(&v)) return *t;
    if (const auto* dt = std::get_if<QDateTime>(&v)) return *dt;
    if (const auto* b = std::get_if<bool>(&v)) return *b;
    return {};
}

// Null and invalid values become monostate. Field types without a case here, Memo and Blob among
// them, are written as strings.
OutsideValue outsideOf(const orv::data::Field& field, const QVariant& v) {
    if (v.isNull() || !v.isValid()) return std::monostate{};
    switch (field.type()) {
    case FieldType::Decimal:
        return orv::data::decimalOf(v);
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
        return qint64(v.toLongLong());
    case FieldType::Double:
        return v.toDouble();
    case FieldType::Date:
        return v.toDate();
    case FieldType::Timestamp:
        return v.toDateTime();
    case FieldType::Time:
        return v.toTime();
    case FieldType::Boolean:
        return v.toBool();
    default:
        return v.toString();
    }
}

} // namespace

// Names the hidden column holding each row's record number in the file, by which doUpdate finds
// the record to write.
QString DbfDataset::recordField() {
    return QStringLiteral("__RECORD__");
}

void DbfDataset::doOpen() {
    const OutsideTable table = DbfReader::read(m_path);
    // The reader made sure the name led to the file read until it was done.
    struct stat st {};
    // The device and inode pair identifies the file read; when stat fails the pair stays zero, and
    // doUpdate later compares against it.
    m_fileId = ::stat(QFile::encodeName(m_path).constData(), &st) == 0
                   ? std::pair<quint64, quint64>(quint64(st.st_dev), quint64(st.st_ino))
                   : std::pair<quint64, quint64>();
    beginColumns();
    for (const OutsideField& f : table.fields())
        addColumn(f.name, typeOf(f), f.width, f.decimals, true);
    // Added after all file fields, so it lines up with the record number appended last to each row
    // below.
    addColumn(recordField(), FieldType::Integer, 0, 0, false);
    endColumns();
    // Kept out of updates so the record number is never written back into the file.
    if (orv::data::Field* rec = findField(recordField()))
        rec->setVisible(false).setReadOnly(true).setInUpdate(false);
    for (const OutsideField& f : table.fields()) {
        if (orv::data::Field* field = findField(f.name); field && typeOf(f) == FieldType::Text)
            field->setSize(f.width);
    }
    QVector<QVector<QVariant>> rows;
    rows.reserve(table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        QVector<QVariant> row;
        row.reserve(table.fieldCount() + 1);
        for (int c = 0; c < table.fieldCount(); ++c)
            row << variantOf(table.value(r, c));
        // The last value of each row fills the record-number column added last.
        row << table.recordNumber(r);
        rows << row;
    }
    setRows(rows);
}

void DbfDataset::doInsert(const orv::data::Record&) {
    throw DataError(DataError::Kind::NotEditable,
                    QStringLiteral("Добавление записей в %1 не предусмотрено").arg(m_path));
}

void DbfDataset::doDelete(const orv::data::Record&) {
    throw DataError(DataError::Kind::NotEditable,
                    QStringLiteral("Удаление записей из %1 не предусмотрено").arg(m_path));
}

void DbfDataset::doUpdate(const orv::data::Record& original, const orv::data::Record& row,
                          const QList<int>& changed) {
    DbfValues values;
    for (int index : changed) {
        const orv::data::Field* f = field(index);
        // Fields marked out of update, such as the record-number column, are skipped even when
        // changed.
        if (!f->inUpdate()) continue;
        values.emplace_back(f->name(), outsideOf(*f, row.value(index)));
    }
    // When nothing writable changed, the file is not opened at all.
    if (values.empty()) return;
    DbfWriter writer(m_path);
    // A file replaced since open has another device or inode; writing by record number would then
    // hit the wrong row, so the update is refused.
    if (writer.fileId() != m_fileId)
        throw DataError(DataError::Kind::RecordChanged,
                        QStringLiteral("Файл %1 заменён другим после того, как был прочитан. Откройте "
                                       "таблицу снова.")
                            .arg(m_path));
    // The record number comes from the original row as read at open.
    writer.update(original.value(recordField()).toInt(), values);
}

} // namespace orv::xmlimport
