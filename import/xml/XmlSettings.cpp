#include "import/xml/XmlSettings.h"

#include "app/ProgramPaths.h"
#include "platform/settings/SettingsIni.h"

#include <QDir>

namespace orv::xmlimport {

namespace {

// A value of the section; a missing one is the catalogue's default in the writable program folder.
QString folderSetting(const orv::SettingsIni& settings, const orv::SettingDef& def) {
    return settings.readString(
        def, QDir(orv::app::ProgramPaths::writableDir()).filePath(QString::fromUtf8(def.defaultText)));
}

} // namespace

XmlFolders readXmlFolders(const orv::SettingsIni& settings) {
    XmlFolders f;
    f.XMLPath = settings.readString(orv::cfg::XML::XMLPath, settings.readString(orv::cfg::Decl::ULMEX));
    f.DBFPath = folderSetting(settings, orv::cfg::XML::DBFPath);
    f.ClearDBFPath = folderSetting(settings, orv::cfg::XML::clearDBF);
    return f;
}

void writeXmlFolders(orv::SettingsIni& settings, const XmlFolders& folders) {
    settings.writeString(orv::cfg::XML::XMLPath, folders.XMLPath);
    settings.writeString(orv::cfg::XML::DBFPath, folders.DBFPath);
    settings.writeString(orv::cfg::XML::clearDBF, folders.ClearDBFPath);
    settings.writeString(orv::cfg::Decl::ULMEX, folders.DBFPath);
}

QString xmlDbfPath(const orv::SettingsIni& settings) {
    return folderSetting(settings, orv::cfg::XML::DBFPath);
}

// The converter's two values are kept beside the folders of section XML.
QString converterProgramSetting(const orv::SettingsIni& settings) {
    return settings.readString(orv::cfg::XML::Converter);
}

QString converterScriptSetting(const orv::SettingsIni& settings) {
    return settings.readString(orv::cfg::XML::ConverterScript);
}

int converterTimeoutSetting(const orv::SettingsIni& settings) {
    return settings.readInteger(orv::cfg::XML::ConverterTimeout);
}

} // namespace orv::xmlimport
