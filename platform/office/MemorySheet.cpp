/*
 * Keeps a sheet in three hashes keyed by (row, column): values, formula texts and number formats.
 * Most writes end in setValue, which drops the cell's formula and normalises the value. The
 * exception is setInput's formula branch, which stores the formula text as both value and formula.
 * A read never adds an entry: a cell without one reads as empty with the "General" format.
 */
#include "platform/office/MemorySheet.h"

#include "platform/office/CellAddress.h"
#include "platform/office/OfficeError.h"
#include "platform/office/TypedInput.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>

namespace orv::office {

namespace {

// Bool and Char are not in the list, so setValue stores them as their text.
bool isNumeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

QString numberText(double d) {
    // Fifteen significant digits: 3.0 gives "3" and 12.5 gives "12.5".
    return QString::number(d, 'g', 15);
}

} // namespace

// Only writes check the address; a read of row 0 simply finds no entry.
void MemorySheet::checkCell(int row, int column) {
    if (row < 1 || column < 1)
        throw OfficeError(
            QStringLiteral("Неверный адрес ячейки: строка %1, столбец %2").arg(row).arg(column));
}

QVariant MemorySheet::value(int row, int column) const {
    // A missing key yields a default-constructed, invalid QVariant, which is the empty cell.
    return m_values.value({row, column});
}

QString MemorySheet::text(int row, int column) const {
    const QVariant v = value(row, column);
    if (!v.isValid()) return {};
    if (v.typeId() == QMetaType::Double) return numberText(v.toDouble());
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    return v.toString();
}

void MemorySheet::setValue(int row, int column, const QVariant& value) {
    checkCell(row, column);
    const Key key{row, column};
    // Dropped first, so any plain write replaces a formula the cell held.
    m_formulas.remove(key);
    if (!value.isValid() || value.isNull()) {
        m_values.remove(key);
    } else if (isNumeric(value)) {
        // Every numeric type is stored as double: int 5 is kept as 5.0 and shown as "5".
        m_values.insert(key, value.toDouble());
    } else if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
        m_values.insert(key, value);
    } else {
        const QString s = value.toString();
        // An empty text removes the cell instead of storing it, so usedRowCount never counts it.
        if (s.isEmpty())
            m_values.remove(key);
        else
            m_values.insert(key, s);
    }
}

void MemorySheet::setText(int row, int column, const QString& text) {
    // A QString is never numeric in setValue, so "12" stays a text here.
    setValue(row, column, text);
}

void MemorySheet::setInput(int row, int column, const QString& input) {
    checkCell(row, column);
    // Under the "@" format, "=A1" is kept as a plain text instead of a formula.
    if (input.startsWith(QLatin1Char('=')) && numberFormat(row, column) != QLatin1String("@")) {
        // The value is the formula text itself, since nothing is computed.
        m_values.insert({row, column}, input);
        m_formulas.insert({row, column}, input);
        return;
    }
    if (numberFormat(row, column) == QLatin1String("@")) {
        setValue(row, column, input);
        return;
    }
    // A number is tried before a date; input that parses as neither stays a text.
    if (const auto number = typedNumber(input))
        setValue(row, column, *number);
    else if (const auto date = typedDate(input))
        setValue(row, column, *date);
    else
        setValue(row, column, input);
}

QString MemorySheet::formula(int row, int column) const {
    // A formula wins; any other cell gives its displayed text, so a date comes back as
    // "dd.MM.yyyy".
    const auto it = m_formulas.constFind({row, column});
    if (it != m_formulas.constEnd()) return *it;
    const QVariant v = value(row, column);
    if (v.typeId() == QMetaType::Double) return numberText(v.toDouble());
    return text(row, column);
}

void MemorySheet::writeBlock(int row, int column, const QList<QVariantList>& rows) {
    // The longest row sets the width: for {{1, 2, 3}, {4}} the second row's two missing cells are
    // written as invalid QVariants, which empties them.
    int width = 0;
    for (const auto& r : rows)
        width = std::max(width, int(r.size()));
    for (int i = 0; i < rows.size(); ++i)
        for (int j = 0; j < width; ++j)
            setValue(row + i, column + j, j < rows[i].size() ? rows[i][j] : QVariant());
}

// Bounds are not checked: bottom below top yields an empty list.
QList<QVariantList> MemorySheet::readBlock(int top, int left, int bottom, int right) const {
    QList<QVariantList> result;
    for (int r = top; r <= bottom; ++r) {
        QVariantList line;
        for (int c = left; c <= right; ++c)
            line.append(value(r, c));
        result.append(line);
    }
    return result;
}

void MemorySheet::setNumberFormat(int row, int column, const QString& format) {
    checkCell(row, column);
    m_formats.insert({row, column}, format);
}

QString MemorySheet::numberFormat(int row, int column) const {
    // A cell never given a format reports "General".
    return m_formats.value({row, column}, QStringLiteral("General"));
}

int MemorySheet::usedRowCount() const {
    int last = 0;
    // Only values are scanned; formula cells count because they also hold a value, while a format
    // alone does not.
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
        last = std::max(last, it.key().first);
    return last;
}

void MemorySheet::clear() {
    m_values.clear();
    m_formulas.clear();
    m_formats.clear();
}

} // namespace orv::office
