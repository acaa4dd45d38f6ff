#pragma once

#include <QString>

namespace orv::app {

// What the Windows program read from its version resource, compiled in here.
QString productVersion();
QString productName();
QString legalCopyright();

} // namespace orv::app
