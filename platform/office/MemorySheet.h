#pragma once
// A sheet kept in memory: the cell interface without an office, for logic that fills or reads
// sheets. Formulas are kept as texts and not computed (their value is the formula text).

#include "platform/office/CellSheet.h"

#include <QHash>
#include <QPair>

namespace orv::office {

class MemorySheet : public CellSheet {
public:
    QVariant value(int row, int column) const override;
    QString text(int row, int column) const override;
    void setValue(int row, int column, const QVariant& value) override;
    void setText(int row, int column, const QString& text) override;
    void setInput(int row, int column, const QString& input) override;
    QString formula(int row, int column) const override;
    void writeBlock(int row, int column, const QList<QVariantList>& rows) override;
    QList<QVariantList> readBlock(int top, int left, int bottom, int right) const override;

    // The number format the cell was given ("@" keeps typed numbers as texts).
    void setNumberFormat(int row, int column, const QString& format);
    QString numberFormat(int row, int column) const;
    // The last row that holds anything; 0 for an empty sheet.
    int usedRowCount() const;
    void clear();

private:
    using Key = QPair<int, int>;
    static void checkCell(int row, int column);
    QHash<Key, QVariant> m_values;
    QHash<Key, QString> m_formulas;
    QHash<Key, QString> m_formats;
};

} // namespace orv::office
