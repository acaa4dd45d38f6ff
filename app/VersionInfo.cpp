#include "app/VersionInfo.h"

#include "app/helpers/FileHelpers.h"

namespace orv::app {

QString productVersion() { return orv::GetProductVersion(); }

QString productName() { return QStringLiteral("Ливорт"); }

QString legalCopyright() { return QStringLiteral("© Velmaro"); }

} // namespace orv::app
