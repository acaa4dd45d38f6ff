/*
 * Wires the main window's ТПО commands to the loader and the order chooser. The constructor makes
 * the ТПО tables from the settings and hands them to the loader, so the chooser and both loads
 * work on one open set. The single load asks the write-off choice first. The batch asks for a
 * folder when needed, lets the chooser open and list the tables, then passes the marked numbers to
 * the batch load.
 */
#include "import/tpo/TpoCommands.h"

#include "import/tpo/TfmSelectTPO.h"

#include <QApplication>
#include <QFileDialog>

namespace orv::tpo {

TpoCommands::TpoCommands(TpoContext env, TpoCommandContext hooks) : m_hooks(std::move(hooks)) {
    m_tables = std::make_unique<TpoTables>(*env.settings);
    // Overwrites any caller's tables so the loader reads the tables the chooser opens; this must
    // come before env moves into the loader.
    env.tables = m_tables.get();
    m_loader = std::make_unique<TpoLoader>(std::move(env));
    if (!m_hooks.chooseTpoTFolder)
        m_hooks.chooseTpoTFolder = []() -> std::optional<QString> {
            const QString folder =
                QFileDialog::getExistingDirectory(nullptr, QStringLiteral("ТПО в формате ТПО-Т:"));
            if (folder.isEmpty()) return std::nullopt;
            return folder;
        };
    if (!m_hooks.execChooser)
        m_hooks.execChooser = [](TfmSelectTPO& chooser) { return chooser.exec() == QDialog::Accepted; };
}

TpoCommands::~TpoCommands() = default;

void TpoCommands::N31Click() {
    if (!m_hooks.writeOffChoice) return;
    const std::optional<orv::load::WriteOffChoice> choice = m_hooks.writeOffChoice();
    if (!choice) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor even when the load throws.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    m_loader->LoadTpoSingle(m_hooks.currentGtd ? m_hooks.currentGtd() : QString(), *choice);
}

void TpoCommands::N23Click(TpoForm form) {
    const bool tpoT = form == TpoForm::TpoT;
    QString folder;
    if (tpoT) {
        const std::optional<QString> chosen = m_hooks.chooseTpoTFolder();
        if (!chosen) return;
        folder = *chosen;
    }
    QStringList numbers;
    TfmSelectTPO chooser(*m_tables);
    chooser.FillTpoList(tpoT, folder);
    // On cancel nothing loads, so both table sets are closed here; on OK the batch load closes
    // them itself.
    if (!m_hooks.execChooser(chooser)) {
        m_tables->CloseTpoTables();
        m_tables->CloseTpoTTables();
        return;
    }
    chooser.GetSelected(numbers);
    m_loader->LoadTpoBatch(numbers, tpoT, folder);
}

std::vector<std::pair<QString, std::function<void()>>> tpoHandlers(TpoCommands& commands) {
    // The handlers keep a raw pointer, so `commands` must outlive them.
    TpoCommands* c = &commands;
    return {{QStringLiteral("N31Click"), [c] { c->N31Click(); }},
            {QStringLiteral("N23Click"), [c] { c->N23Click(TpoForm::Paradox); }},
            {QStringLiteral("N32Click"), [c] { c->N23Click(TpoForm::TpoT); }}};
}

} // namespace orv::tpo
