#pragma once
// Item-model roles shared by the layers that show and export a dataset's columns.

#include <Qt>

namespace orv {

// A horizontal header's field name (the column's name in the dataset, whatever its title).
inline constexpr int FieldNameRole = Qt::UserRole + 0x4F52;

} // namespace orv
