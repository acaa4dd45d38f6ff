/*
 * Helpers for a dataset's current row and for a query: testing a field for emptiness, setting a
 * macro and reopening the query, replacing its SQL text, clearing fields, and copying a row
 * between datasets by field name. The row helpers run the dataset's edit and post cycle
 * themselves, but only start an edit or append when the dataset is not already editing.
 */
#include "platform/data/DatasetRoutines.h"

namespace orv::data {

// A null value is always empty. Text and memo fields are empty when their string is empty, doubles
// when they equal 0.0, and integer and decimal types when asDecimal is zero. A non-null value of
// any other type is never empty.
bool FieldIsEmpty(const Field& field) {
    const QVariant v = field.value();
    if (v.isNull()) return true;
    switch (field.type()) {
    case FieldType::Text:
    case FieldType::Memo:
        return v.toString().isEmpty();
    case FieldType::Double:
        return v.toDouble() == 0.0;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
    case FieldType::Decimal:
        return field.asDecimal().isZero();
    default:
        return false;
    }
}

void SetMacroValue(Query& query, const QString& macroName, const QString& value) {
    // It returns early only when the macro exists and its text equals the trimmed value; setMacro
    // is given the value untrimmed.
    if (query.macro(macroName) == value.trimmed() && query.hasMacro(macroName)) return;
    query.setMacro(macroName, value);
    // If close or open throws, the catch turns controls back on before rethrowing, so the query is
    // not left with them off.
    query.disableControls();
    try {
        query.close();
        query.open();
    } catch (...) {
        query.enableControls();
        throw;
    }
    query.enableControls();
}

void SetQuerySQL(Query& query, const QString& sql) {
    query.setSql(sql);
}

void ClearFieldsExcept(Dataset& dataset, const QStringList& keep) {
    // started records whether this call began the edit, so a caller's own edit stays open instead
    // of being posted here.
    const bool started = !dataset.isEditing();
    if (started) dataset.edit();
    for (Field* f : dataset.fields()) {
        if (f->kind() != FieldKind::Data || f->readOnly()) continue;
        if (keep.contains(f->name(), Qt::CaseInsensitive)) continue;
        f->clear();
    }
    if (started) dataset.post();
}

void CopyRecordByName(const Dataset& source, Dataset& target) {
    // A target already in edit is filled in place. The values are read from the source's current
    // row before any are set.
    if (!target.isEditing()) target.append();
    const Record rec = source.currentRecord();
    for (Field* sf : source.fields()) {
        Field* tf = target.findField(sf->name());
        if (!tf || tf->readOnly()) continue;
        tf->setValue(rec.value(sf->index()));
    }
    target.post();
}

} // namespace orv::data
