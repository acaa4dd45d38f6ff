#pragma once
// Writing Paradox tables through pxlib, for test fixtures and the program's own reference
// tables. The header then gets the code page of its texts.

#include "platform/paradox/ParadoxTable.h"

namespace orv {

class ParadoxWriter {
public:
    // See ParadoxTable::write. A table that cannot be written whole is removed.
    static void write(const QString& path, const QList<ParadoxFieldSpec>& fields,
                      const std::vector<std::vector<OutsideValue>>& rows, const ParadoxWriteOptions& options);
};

} // namespace orv
