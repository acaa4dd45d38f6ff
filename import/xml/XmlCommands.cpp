/*
 * Both XML menu commands run the same sequence: show the dialog with the folders stored in the
 * settings, store the folders chosen on OK, then load. mnXMLDeclPackedClick loads the whole output
 * folder through the ULMEX loader, and pmGTDXMLClick calls the caller's single-load hook. The
 * dialog and loaders come as hooks, so each can be replaced.
 */
#include "import/xml/XmlCommands.h"

#include "import/ulmex/UlmexCommands.h"
#include "import/xml/TXMLLoad.h"

namespace orv::xmlimport {

XmlCommands::XmlCommands(orv::SettingsIni& settings, Context hooks)
    : m_settings(settings), m_hooks(std::move(hooks)) {}

bool XmlCommands::convert() {
    // Without a dialog hook nothing is converted or stored.
    if (!m_hooks.showDialog) return false;
    const std::optional<XmlFolders> chosen = m_hooks.showDialog(readXmlFolders(m_settings));
    if (!chosen) return false;
    // Folders are stored only when the dialog was accepted.
    writeXmlFolders(m_settings, *chosen);
    return true;
}

void XmlCommands::mnXMLDeclPackedClick() {
    if (!convert()) return;
    // The output folder is read back from the settings just written.
    if (m_hooks.batchLoad) m_hooks.batchLoad(readXmlFolders(m_settings).DBFPath);
}

void XmlCommands::pmGTDXMLClick() {
    if (!convert()) return;
    if (m_hooks.singleLoad) m_hooks.singleLoad();
}

std::optional<XmlFolders> showXmlLoadDialog(orv::SettingsIni& settings, const XmlFolders& folders,
                                            QWidget* owner) {
    // An empty program folder makes the dialog use the running program's own folder.
    TXMLLoad dialog(settings, QString(), owner);
    dialog.XMLPath = folders.XMLPath;
    dialog.DBFPath = folders.DBFPath;
    dialog.ClearDBFPath = folders.ClearDBFPath;
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return XmlFolders{dialog.XMLPath, dialog.DBFPath, dialog.ClearDBFPath};
}

std::unique_ptr<XmlCommands> registerXmlCommands(orv::SettingsIni& settings, orv::ulmex::UlmexCommands& ulmex,
                                                 std::function<void()> singleLoad, QWidget* owner) {
    XmlCommands::Context hooks;
    // settings, ulmex and owner are captured by reference or pointer and must outlive the returned
    // commands.
    hooks.showDialog = [&settings, owner](const XmlFolders& f) {
        return showXmlLoadDialog(settings, f, owner);
    };
    hooks.batchLoad = [&ulmex](const QString& folder) { ulmex.LoadUlmexFolder(folder); };
    hooks.singleLoad = std::move(singleLoad);
    return std::make_unique<XmlCommands>(settings, std::move(hooks));
}

QList<QPair<QString, std::function<void()>>> xmlHandlers(XmlCommands& commands) {
    // Each handler holds commands by reference, so commands must outlive the returned list.
    return {
        {QStringLiteral("mnXMLDeclPackedClick"), [&commands] { commands.mnXMLDeclPackedClick(); }},
        {QStringLiteral("pmGTDXMLClick"), [&commands] { commands.pmGTDXMLClick(); }},
    };
}

} // namespace orv::xmlimport
