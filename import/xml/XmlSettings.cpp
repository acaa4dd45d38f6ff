#include "import/xml/XmlSettings.h"

#include "app/ProgramPaths.h"
#include "platform/settings/SettingsIni.h"

#include <QDir>

namespace orv::xmlimport {

namespace {

// A value of the section; a missing one is the catalogue's default in the writable program folder.
QString folderSetting(const orv::SettingsIni& settings, const orv::SettingDef& def) {
    const QString section = QString::fromUtf8(def.section);
    const QString name = QString::fromUtf8(def.name);
    if (settings.valueExists(section, name)) return settings.readString(section, name, QString());
    return QDir(orv::app::ProgramPaths::writableDir()).filePath(QString::fromUtf8(def.defaultText));
}

} // namespace

XmlFolders readXmlFolders(const orv::SettingsIni& settings) {
    XmlFolders f;
    f.XMLPath = settings.readString(QStringLiteral("XML"), QStringLiteral("XMLPath"),
                                    settings.readString(orv::cfg::Decl::ULMEX));
    f.DBFPath = folderSetting(settings, orv::cfg::XML::DBFPath);
    f.ClearDBFPath = folderSetting(settings, orv::cfg::XML::clearDBF);
    return f;
}

void writeXmlFolders(orv::SettingsIni& settings, const XmlFolders& folders) {
    settings.writeString(QStringLiteral("XML"), QStringLiteral("XMLPath"), folders.XMLPath);
    settings.writeString(QStringLiteral("XML"), QStringLiteral("DBFPath"), folders.DBFPath);
    settings.writeString(QStringLiteral("XML"), QStringLiteral("clearDBF"), folders.ClearDBFPath);
    settings.writeString(QStringLiteral("Decl"), QStringLiteral("ULMEX"), folders.DBFPath);
}

QString xmlDbfPath(const orv::SettingsIni& settings) { return folderSetting(settings, orv::cfg::XML::DBFPath); }

// The converter's two values are kept beside the folders of section XML.
QString converterProgramSetting(const orv::SettingsIni& settings) {
    return settings.readString(QStringLiteral("XML"), QStringLiteral("Converter"), QStringLiteral("vlmrunner_console.exe"));
}

QString converterScriptSetting(const orv::SettingsIni& settings) {
    return settings.readString(QStringLiteral("XML"), QStringLiteral("ConverterScript"), QStringLiteral("plib/_getxml.py"));
}

int converterTimeoutSetting(const orv::SettingsIni& settings) {
    return settings.readInteger(QStringLiteral("XML"), QStringLiteral("ConverterTimeout"), 300);
}

} // namespace orv::xmlimport
