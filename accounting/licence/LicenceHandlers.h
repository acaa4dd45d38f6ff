#pragma once
// The main window's command of the licence record, by handler name, for the window to bind.

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QWidget;

namespace orv {
class SettingsIni;
}
namespace orv::fb {
class Attachment;
}

namespace orv::accounting::licence {

// "Система" > "Сведения для НСИ": the window TfLicense over the main window, shown modally and
// freed. Closing it asks to save unless Settings\DoQueries is off.
void mnLicenseClick(orv::fb::Attachment& dbORV, orv::SettingsIni& settings, QWidget* owner);

// ("mnLicenseClick", its command); dbORV, settings and owner must outlive the commands.
QList<QPair<QString, std::function<void()>>> licenceHandlers(orv::fb::Attachment& dbORV,
                                                             orv::SettingsIni& settings, QWidget* owner);

} // namespace orv::accounting::licence
