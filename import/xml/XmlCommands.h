#pragma once
// The main window's XML commands: "Пакетная загрузка из XML" (mnXMLDeclPackedClick) and
// "Считать из XML" (pmGTDXMLClick). Each shows the dialog TXMLLoad over the folders kept in
// the settings; after OK the folders are stored (Decl\ULMEX := the output folder) and the
// converted set is loaded: by the ULMEX batch for the first, by the single load into the
// current declaration (with its write-off choice) for the second. Cancel stores and loads
// nothing.

#include "import/xml/XmlSettings.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
namespace orv {
class SettingsIni;
}
namespace orv::ulmex {
class UlmexCommands;
}

namespace orv::xmlimport {

class XmlCommands {
public:
    struct Context {
        // Shows TXMLLoad over the folders; the folders confirmed, nothing on Cancel.
        std::function<std::optional<XmlFolders>(const XmlFolders&)> showDialog;
        // The ULMEX batch load of a folder (UlmexCommands::LoadUlmexFolder).
        std::function<void(const QString& folder)> batchLoad;
        // The single ULMEX load into the current declaration: it asks for the write-off
        // choice and reads its folder from Decl\ULMEX (the main window's "Считать из УЛМЕКС").
        std::function<void()> singleLoad;
    };

    XmlCommands(orv::SettingsIni& settings, Context hooks);

    void mnXMLDeclPackedClick(); // "Пакетная загрузка из XML"
    void pmGTDXMLClick();        // "Считать из XML"

private:
    // The dialog over the stored folders; on OK the folders are stored. True on OK.
    bool convert();

    orv::SettingsIni& m_settings;
    Context m_hooks;
};

// TXMLLoad shown modally over `owner`.
std::optional<XmlFolders> showXmlLoadDialog(orv::SettingsIni& settings, const XmlFolders& folders,
                                            QWidget* owner);

// The commands as the running program has them: the dialog over `owner`, the batch through
// `ulmex`, the single load through `singleLoad` (the main window's "Считать из УЛМЕКС"
// handler). `settings` and `ulmex` must outlive the result.
std::unique_ptr<XmlCommands> registerXmlCommands(orv::SettingsIni& settings, orv::ulmex::UlmexCommands& ulmex,
                                                 std::function<void()> singleLoad, QWidget* owner);

// The main window's handler names with their commands on `commands` (which must outlive them):
// "mnXMLDeclPackedClick" and "pmGTDXMLClick".
QList<QPair<QString, std::function<void()>>> xmlHandlers(XmlCommands& commands);

} // namespace orv::xmlimport
