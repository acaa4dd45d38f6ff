#pragma once
// The settings of the XML conversion (section XML) and their defaults.

#include <QString>

namespace orv {
class SettingsIni;
}

namespace orv::xmlimport {

struct XmlFolders {
    QString XMLPath;      // input folder of the *.xml files
    QString DBFPath;      // output folder of the converted set
    QString ClearDBFPath; // folder of empty templates
};

// XML\XMLPath (default: Decl\ULMEX), XML\DBFPath (default: "XMLtoDBF" in the program's
// folder), XML\clearDBF (default: "xml/clearDBF" there). The program's folder is the writable
// one: the user's data folder when the program's own cannot be written to.
XmlFolders readXmlFolders(const orv::SettingsIni& settings);
// Writes the three values and Decl\ULMEX := the output folder.
void writeXmlFolders(orv::SettingsIni& settings, const XmlFolders& folders);
QString xmlDbfPath(const orv::SettingsIni& settings);

// The converter and its script: XML\Converter (default "vlmrunner_console.exe") and
// XML\ConverterScript (default "plib/_getxml.py"), relative to the program's folder unless
// absolute.
QString converterProgramSetting(const orv::SettingsIni& settings);
QString converterScriptSetting(const orv::SettingsIni& settings);
// XML\ConverterTimeout: the longest one converter run may take, in seconds (default 300).
int converterTimeoutSetting(const orv::SettingsIni& settings);

} // namespace orv::xmlimport
