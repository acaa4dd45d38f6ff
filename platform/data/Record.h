#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

namespace orv::data {

class Dataset;

// Read access to one row (a stored row or the row being edited).
class Record {
public:
    Record(const Dataset* dataset, const QVector<QVariant>* values) : m_dataset(dataset), m_values(values) {}
    // A row the dataset keeps as fetched (decoded when a value is read).
    Record(const Dataset* dataset, qsizetype fetchedRow) : m_dataset(dataset), m_fetchedRow(fetchedRow) {}
    const Dataset* dataset() const { return m_dataset; }
    // Throws DataError(UnknownField) for a name the dataset does not have.
    QVariant value(const QString& fieldName) const;
    QVariant value(int fieldIndex) const;
    bool isNull(const QString& fieldName) const { return value(fieldName).isNull(); }
    QString displayText(const QString& fieldName) const;

private:
    const Dataset* m_dataset;
    const QVector<QVariant>* m_values = nullptr;
    qsizetype m_fetchedRow = -1;
};

} // namespace orv::data
