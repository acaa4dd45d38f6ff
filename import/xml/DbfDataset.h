#pragma once
// A dataset over one dBASE file: its rows read whole on open, its fields as the file declares
// them, and edits of existing rows written back into the file at once, field by field. Rows are
// neither added nor deleted through it.

#include "platform/data/Dataset.h"

#include <QString>
#include <utility>

namespace orv::xmlimport {

class DbfDataset : public orv::data::Dataset {
    Q_OBJECT
public:
    using Dataset::Dataset;

    // The file; takes effect on the next open.
    void setFileName(const QString& path) { m_path = path; }
    QString fileName() const { return m_path; }

    // The hidden field with the row's record number in the file.
    static QString recordField();

protected:
    void doOpen() override;
    void doInsert(const orv::data::Record& row) override;
    void doUpdate(const orv::data::Record& original, const orv::data::Record& row,
                  const QList<int>& changed) override;
    void doDelete(const orv::data::Record& original) override;

private:
    QString m_path;
    // The file the rows were read from: edits go into it alone.
    std::pair<quint64, quint64> m_fileId;
};

} // namespace orv::xmlimport
