/*
 * Supplies the startup sequence with the program's module factories as callbacks, creates the data
 * module with hooks that bind the main window's commands, and frees the windows and modules it
 * made. Each callback in modules() is a lambda; the ones that capture `this` (createDM,
 * releaseModules) need the Program to outlive the startup that calls them. The commands object is
 * made inside the data module's first creation step and is released before any module is deleted.
 */
#include "app/program/Program.h"

#include "app/AppGlobals.h"
#include "app/AppDatabase.h"
#include "app/SheetsDataModule.h"
#include "app/TfSheets.h"
#include "app/dm/TDM.h"
#include "app/program/ProgramCommands.h"
#include "import/framework/DmLinks.h"
#include "import/framework/TDM_F.h"
#include "import/framework/TfPPGrid.h"

#include <QCoreApplication>

namespace orv::program {

Program::Program(orv::SettingsIni& settings, CommandWindows windows)
    : m_settings(settings), m_windows(std::move(windows)) {}

// Frees whatever is still alive, so the modules are released even if the startup never called
// releaseModules.
Program::~Program() { release(); }

orv::app::StartupModules Program::modules() {
    orv::app::StartupModules m;
    m.createDM_F = [] { orv::load::CreateDM_F(); };
    m.applyLightMode = [](TfSheets& sheets) { sheets.applyLightMode(); };
    m.createCustomizeDialog = [] {
        if (orv::app::fSheets) orv::app::fSheets->createCustomizeDialog();
    };
    m.createDM = [this](orv::app::AppDatabase& database, orv::app::StartupProgress& progress) {
        createDM(database, progress);
    };
    m.createPPGrid = [] {
        // Made only once and only when the data module exists, since the grid reads its lookup
        // query.
        if (orv::dm::DM && !fPPGrid) fPPGrid = new TfPPGrid(orv::dm::DM->qPPLookup);
    };
    m.createZPGrid = [] {
        if (orv::dm::DM && !fZPGrid) fZPGrid = new TfZPGrid(orv::dm::DM->qZPLookup);
    };
    m.releaseModules = [this] { release(); };
    return m;
}

void Program::createDM(orv::app::AppDatabase& database, orv::app::StartupProgress& progress) {
    // Connects only when not yet connected, so a second creation reuses the open connection.
    if (!database.isConnected()) database.connect();
    orv::dm::TDM::Hooks hooks;
    // The creation's first step: the commands are set on the main window, which then binds its
    // grids, labels and combos to the module and rebuilds the user toolbars.
    hooks.bindDataSources = [this](orv::dm::TDM& dm) {
        TfSheets* sheets = orv::app::fSheets.data();
        // Without a main window no commands are made, so rateMissingForToday then does nothing.
        if (!sheets) return;
        m_commands = std::make_unique<ProgramCommands>(*sheets, dm, m_settings, m_windows);
        m_commands->bind();
        orv::app::BindSheetsToDataModule(*sheets, dm);
    };
    hooks.rateMissingForToday = [this] {
        if (m_commands) m_commands->missingRate();
    };
    hooks.repaintSplash = [] { QCoreApplication::processEvents(); };
    // The module lives until the program ends (release() frees it before the connection closes).
    auto* module = new orv::dm::TDM(database.attachment(), m_settings, std::move(hooks), QCoreApplication::instance());
    module->DMCreate(progress);
}

void Program::release() {
    // The commands go first because they hold a reference to the data module deleted below.
    m_commands.reset();
    delete fPPGrid.data();
    delete fZPGrid.data();
    delete orv::dm::DM.data();
    delete DM_F.data();
}

} // namespace orv::program
