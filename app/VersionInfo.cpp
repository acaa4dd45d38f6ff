#include "app/VersionInfo.h"

#include "app/helpers/FileHelpers.h"

namespace orv::app {

QString productVersion() {
    return orv::GetProductVersion();
}

QString productName() {
    return QStringLiteral("Ливорт");
}

QString legalCopyright() {
    return QStringLiteral("© Velmaro");
}

// Trimmed so that surrounding whitespace in the build's value is dropped.
QString homePage() {
    return QStringLiteral(ORV_HOMEPAGE_URL).trimmed();
}

} // namespace orv::app
