/*
 * Builds the main window's licence command: one handler named "mnLicenseClick" whose closure shows
 * TfLicense modally, giving it a callback that returns the negation of Settings DoQueries, read
 * when the callback runs.
 */
#include "accounting/licence/LicenceHandlers.h"

#include "accounting/licence/TfLicense.h"
#include "platform/settings/SettingsIni.h"

namespace orv::accounting::licence {

void mnLicenseClick(orv::fb::Attachment& dbORV, orv::SettingsIni& settings, QWidget* owner) {
    TfLicense window(
        dbORV, [&settings] { return !settings.readBool(orv::cfg::Settings::DoQueries); }, owner);
    window.exec();
}

QList<QPair<QString, std::function<void()>>> licenceHandlers(orv::fb::Attachment& dbORV,
                                                             orv::SettingsIni& settings, QWidget* owner) {
    return {{QStringLiteral("mnLicenseClick"),
             [&dbORV, &settings, owner] { mnLicenseClick(dbORV, settings, owner); }}};
}

} // namespace orv::accounting::licence
