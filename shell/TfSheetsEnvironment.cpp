/*
 * Keeps the main window's environment in the settings store: each browsing grid's column layout in
 * its own section below Grids, and the user toolbars plus the Qt window state below Toolbars.
 * Saving writes grids, then every user toolbar, then the window state, inside one write batch.
 * Restoring deletes the current user toolbars, recreates one per "tbU" subsection found in the ini
 * file, loads each, and only then applies the stored window state. That way the stored positions
 * land on toolbars that already exist.
 */
#include "shell/TfSheets.h"

#include "app/TfmCore.h"
#include "platform/settings/SettingsIni.h"
#include "shell/TCustomizeDialog.h"
#include "shell/TFileToolbar.h"

#include <QMenu>
#include <QSettings>
#include <QTableView>

using namespace orv::app;

// The environment: the browsing grids' column layouts (section Grids) and the user toolbars
// with the positions of every toolbar (section Toolbars) in the settings store.

namespace {
const QString kToolbarsSection = orv::SettingsIni::sectionOf(orv::cfg::Toolbars::Layouts);
} // namespace

QList<TFileToolbar*> TfSheets::userToolbars() const {
    QList<TFileToolbar*> list;
    // Only direct children of the window are looked at, and only those that report themselves as
    // user toolbars.
    for (TFileToolbar* tb : findChildren<TFileToolbar*>(QString(), Qt::FindDirectChildrenOnly))
        if (tb->isUserToolbar()) list << tb;
    return list;
}

void TfSheets::SaveGrids() {
    for (QTableView* g : environmentGrids()) {
        // A grid without a layout keeps whatever section was stored for it earlier.
        if (!gridHasLayout(g)) continue;
        const QString section = orv::SettingsIni::sectionOf(orv::cfg::Grids::Layouts, g->objectName());
        // Erasing first means columns dropped since the last save leave no stale keys behind.
        settings_.eraseSection(section);
        for (const QString& line : gridLayoutLines(g)) {
            // Each line is "key=value", split at the first '=': for example "Col1.Width=80" gives
            // key "Col1.Width" and value "80".
            const int eq = line.indexOf(QLatin1Char('='));
            settings_.writeString(section, line.left(eq), line.mid(eq + 1));
        }
    }
}

void TfSheets::RestoreGrids() {
    for (QTableView* g : environmentGrids()) {
        QStringList lines;
        settings_.readSectionValues(orv::SettingsIni::sectionOf(orv::cfg::Grids::Layouts, g->objectName()),
                                    lines);
        // An empty or absent section leaves the grid's current layout as it is.
        if (!lines.isEmpty()) setGridLayout(g, lines);
    }
}

void TfSheets::mnEnvirSaveClick() {
    // The whole layout goes to the file in one write, not one per value.
    orv::SettingsIni::WriteBatch batch(settings_);
    SaveGrids();
    // Clearing the section keeps toolbars the user deleted from coming back on the next restore.
    settings_.eraseSection(kToolbarsSection);
    for (TFileToolbar* tb : userToolbars()) {
        tb->Registry = &settings_;
        tb->UseRegistry = true;
        tb->SaveToFile(kToolbarsSection);
    }
    settings_.writeBinary(orv::cfg::Toolbars::MainWindowState, saveState());
    batch.commit();
}

void TfSheets::RestoreToolbars() {
    for (TFileToolbar* tb : userToolbars()) {
        // Existing user toolbars go first, so repeated restores do not stack duplicates.
        removeToolBar(tb);
        delete tb;
    }
    // The user toolbars are the sections "tbU..." below Toolbars.
    QStringList names;
    {
        // The file is read directly because the toolbar names are the subgroup names; the Toolbars
        // group is matched case-insensitively.
        QSettings ini(settings_.filePath(), QSettings::IniFormat);
        for (const QString& top : ini.childGroups()) {
            if (top.compare(kToolbarsSection, Qt::CaseInsensitive) != 0) continue;
            ini.beginGroup(top);
            for (const QString& g : ini.childGroups())
                if (g.startsWith(QLatin1String("tbU"))) names << g;
            ini.endGroup();
        }
    }
    for (const QString& name : names) {
        TFileToolbar* tb = nullptr;
        // The dialog makes the toolbar when one is kept; otherwise a hidden toolbar with the
        // window's action list is built here.
        if (customize_)
            tb = customize_->CreateToolbar(name, false, this);
        else {
            tb = new TFileToolbar(this);
            tb->setObjectName(name);
            tb->setWindowTitle(QStringLiteral("<По умолчанию>"));
            tb->UseRegistry = true;
            tb->Actions = actionList_;
            addToolBar(Qt::TopToolBarArea, tb);
            tb->hide();
        }
        tb->Registry = &settings_;
        tb->LoadFromfile(kToolbarsSection, true);
    }
    const QByteArray state = settings_.readBinary(orv::cfg::Toolbars::MainWindowState);
    // restoreState matches toolbars by object name, so it must follow their creation above.
    if (!state.isEmpty()) restoreState(state);
    // The pages toolbar belongs to the light mode, whatever the stored positions say.
    ftb392_->setVisible(lightMode_);
}

void TfSheets::mnEnvirRestoreClick() {
    RestoreGrids();
    RestoreToolbars();
}

TCustomizeDialog* TfSheets::createCustomizeDialog() {
    auto* dialog = new TCustomizeDialog(
        this, [this] { return actionList_; }, this);
    dialog->setObjectName(QStringLiteral("CustomizeDialog"));
    setCustomizeDialog(dialog);
    ::CustomizeDialog = dialog;
    return dialog;
}

void TfSheets::setCustomizeDialog(TCustomizeDialog* dialog) {
    customize_ = dialog;
    if (dialog) dialog->onToolbarCreated = [this](TFileToolbar* tb) { tb->Registry = &settings_; };
}

void TfSheets::CallCustomizeDialog() {
    if (!customize_) createCustomizeDialog();
    customize_->show();
    customize_->raise();
}

QMenu* TfSheets::createPopupMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmCustomizeMenu"));
    for (TFileToolbar* tb : findChildren<TFileToolbar*>(QString(), Qt::FindDirectChildrenOnly)) {
        QAction* a = menu->addAction(tb->windowTitle());
        a->setObjectName(QStringLiteral("pm") + tb->objectName());
        a->setCheckable(true);
        a->setChecked(!tb->isHidden());
        QPointer<TFileToolbar> guard(tb);
        // The guard covers a toolbar deleted by RestoreToolbars while this menu still exists; a
        // click toggles its visibility.
        connect(a, &QAction::triggered, this, [guard] {
            if (guard) guard->setVisible(guard->isHidden());
        });
    }
    menu->addSeparator();
    QAction* customize = menu->addAction(QStringLiteral("Настроить"));
    customize->setObjectName(QStringLiteral("pmCustomize"));
    connect(customize, &QAction::triggered, this,
            [this] { runCommand(QStringLiteral("CallCustomizeDialog")); });
    return menu;
}
