#pragma once

#include <QString>

namespace orv::app {

// What the Windows program read from its version resource, compiled in here.
QString productVersion();
QString productName();
QString legalCopyright();
// The maker's web page given to the build (ORV_HOMEPAGE_URL); empty when none was.
QString homePage();

} // namespace orv::app
