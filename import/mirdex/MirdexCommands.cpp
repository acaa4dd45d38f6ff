/*
 * Runs the main window's three Мирдекс commands. Each asks its hook for what it needs and does
 * nothing when the hook gives no value. It then reads the Decl settings, calls the loader, and
 * moves the main window to the declaration where one is known. BrowseDeclarations is the modal
 * dialog that a browseDeclarations hook can show.
 */
#include "import/mirdex/MirdexCommands.h"

#include "import/framework/LoadRoutines.h"
#include "import/framework/PaymentClass.h"
#include "import/mirdex/MirdexNLoader.h"
#include "import/mirdex/TfDeclBrowse.h"
#include "platform/settings/SettingsIni.h"

#include <QApplication>
#include <QCursor>

namespace orv::mirdex {

namespace {
// The hourglass while a load runs.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

MirdexCommands::MirdexCommands(orv::SettingsIni& settings, MirdexNLoader& loader, Context hooks)
    : m_settings(settings), m_loader(loader), m_hooks(std::move(hooks)) {}

// writeOffChoice is called unchecked and must be set; currentGtd and locateGtd may be left empty.
void MirdexCommands::mnGTDDeclClick() {
    const std::optional<orv::load::WriteOffChoice> choice = m_hooks.writeOffChoice();
    if (!choice) return;
    const QString idGtd = m_hooks.currentGtd ? m_hooks.currentGtd() : QString();
    // The wait cursor is restored when the scope ends, even if the load throws.
    WaitCursor wait;
    m_loader.LoadDeclNSingle(idGtd, m_settings.readBool(orv::cfg::Decl::LoadKTS), *choice);
    // With no current declaration there is nothing to locate.
    if (m_hooks.locateGtd && !idGtd.isEmpty()) m_hooks.locateGtd(idGtd);
}

void MirdexCommands::mnGTDDeclPackedClick() {
    const std::optional<QStringList> list = m_hooks.browseDeclarations();
    if (!list) return;
    m_loader.LoadDeclNBatch(*list, m_settings.readString(orv::cfg::Decl::Path),
                            m_settings.readBool(orv::cfg::Decl::LoadKTS));
}

void MirdexCommands::mnKTSDeclClick() {
    const QString idGtd = m_hooks.currentGtd ? m_hooks.currentGtd() : QString();
    // No wait cursor here. The window is located only when the КТС actually loaded.
    const MirdexSummary summary = m_loader.LoadDeclNKts(idGtd, m_settings.readString(orv::cfg::Decl::Path));
    // The corrected goods are shown: the main window moves to the declaration.
    if (summary.loaded > 0 && m_hooks.locateGtd) m_hooks.locateGtd(idGtd);
}

QList<QPair<QString, std::function<void()>>> MirdexCommands::handlers() {
    return {{QStringLiteral("mnGTDDeclClick"), [this] { mnGTDDeclClick(); }},
            {QStringLiteral("mnGTDDeclPackedClick"), [this] { mnGTDDeclPackedClick(); }},
            {QStringLiteral("mnKTSDeclClick"), [this] { mnKTSDeclClick(); }}};
}

std::optional<QStringList> BrowseDeclarations(const QString& declFolder, bool dkdMode, const QString& caption,
                                              QWidget* parent) {
    TfDeclBrowse browser(declFolder, orv::load::nsiFolder(), parent);
    if (!caption.isEmpty()) browser.setWindowTitle(caption);
    browser.DKDMode = dkdMode;
    browser.FormShow();
    // On OK, GetSelected fills the list with the marked numbers.
    if (browser.exec() != QDialog::Accepted) return std::nullopt;
    QStringList list;
    browser.GetSelected(list);
    return list;
}

} // namespace orv::mirdex
