/*
 * Reads one field of a row by name or index, taking it from the row's own value vector or, for a
 * row kept as fetched, from the dataset, which also computes every lookup field.
 */
#include "platform/data/Record.h"

#include "platform/data/DataError.h"
#include "platform/data/Dataset.h"

namespace orv::data {

QVariant Record::value(const QString& fieldName) const {
    int idx = m_dataset->fieldIndex(fieldName);
    if (idx < 0)
        throw DataError(DataError::Kind::UnknownField, QStringLiteral("Поле '%1' не найдено").arg(fieldName));
    return value(idx);
}

QVariant Record::value(int fieldIndex) const {
    // A record with neither values nor a fetched row reads null for every field, lookups included.
    if (!m_values && m_fetchedRow < 0) return QVariant();
    const Field* f = m_dataset->field(fieldIndex);
    if (f->kind() == FieldKind::Lookup) return m_dataset->lookupValue(*f, *this);
    if (!m_values) return m_dataset->fetchedValue(m_fetchedRow, fieldIndex);
    // An index past the end of the vector reads as null.
    return fieldIndex < m_values->size() ? m_values->at(fieldIndex) : QVariant();
}

QString Record::displayText(const QString& fieldName) const {
    return m_dataset->fieldByName(fieldName).formatDisplay(value(fieldName));
}
} // namespace orv::data
