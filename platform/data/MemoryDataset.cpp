/*
 * Opening builds one column per data field and starts with no rows. emptyTable drops the rows by
 * closing and reopening the dataset, with controls disabled in between.
 */
#include "platform/data/MemoryDataset.h"

namespace orv::data {

void MemoryDataset::doOpen() {
    beginColumns();
    for (Field* f : fields())
        if (f->kind() == FieldKind::Data) addColumn(f->name(), f->type(), f->size(), f->scale(), true);
    endColumns();
    setRows({});
}

void MemoryDataset::emptyTable() {
    if (!isActive()) return;
    disableControls();
    try {
        close();
        open();
    } catch (...) {
        enableControls();
        throw;
    }
    enableControls();
}

} // namespace orv::data
