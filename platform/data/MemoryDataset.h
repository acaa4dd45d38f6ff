#pragma once
// A dataset whose rows live in memory only (lists being imported, search results prepared for
// export). Its fields are declared with addField before it opens; opening starts it empty and
// closing drops its rows.

#include "platform/data/Dataset.h"

namespace orv::data {

class MemoryDataset : public Dataset {
    Q_OBJECT
public:
    using Dataset::Dataset;

    // Drops every row, keeping the dataset open.
    void emptyTable();

protected:
    void doOpen() override;
    void doInsert(const Record&) override {}
    void doUpdate(const Record&, const Record&, const QList<int>&) override {}
    void doDelete(const Record&) override {}
};

} // namespace orv::data
