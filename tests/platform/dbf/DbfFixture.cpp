/*
 * Writes test tables by creating the file with its header, then appending rows through a
 * DbfWriter. It also reads or overwrites a file's raw bytes.
 */
#include "DbfFixture.h"

#include <QFile>

namespace orv::test {

void writeDbf(const QString& path, const QList<DbfFieldSpec>& fields, const std::vector<DbfFixtureRow>& rows,
              unsigned char languageByte, DbfVersion version) {
    DbfWriter::create(path, fields, languageByte, version);
    DbfWriter writer(path);
    for (const auto& row : rows) {
        DbfValues values;
        // Values pair with fields by position. Values past the field count are ignored, and
        // missing trailing ones are not written.
        for (size_t i = 0; i < row.values.size() && i < static_cast<size_t>(fields.size()); ++i)
            values.emplace_back(fields[static_cast<qsizetype>(i)].name, row.values[i]);
        const int record = writer.append(values);
        // A deleted row is appended first and then marked, so it keeps its place among the
        // records.
        if (row.deleted) writer.markDeleted(record);
    }
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives empty bytes rather than an error.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

} // namespace orv::test
