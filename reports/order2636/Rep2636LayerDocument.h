#pragma once
// The report's document export over the program's document layer (TMSwOpenOffice).

#include "reports/order2636/Rep2636Document.h"

namespace orv::order2636 {

// A document of the layer in the given mode.
std::unique_ptr<Rep2636Document> makeLayerDocument(DocumentMode mode);

} // namespace orv::order2636
