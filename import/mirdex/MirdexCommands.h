#pragma once
// The main window's Мирдекс commands of the newer layout: "Считать из Мирдекса" into the current
// declaration after the write-off choice, "Пакетная загрузка из Мирдекса" of the declarations
// marked in the declaration browser, and the КТС of the current declaration. The windows that
// gather their arguments are hooks, so the commands run headless in tests.

#include "import/framework/TfDeclData.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;
namespace orv {
class SettingsIni;
}

namespace orv::mirdex {

class MirdexNLoader;

class MirdexCommands {
public:
    struct Context {
        // The main window's current declaration (empty when the card has none).
        std::function<QString()> currentGtd;
        // TfDeclData over the current declaration: the choice, nothing on Cancel.
        std::function<std::optional<orv::load::WriteOffChoice>()> writeOffChoice;
        // The declaration browser on the folder Decl\Path: the marked numbers, nothing on Cancel.
        std::function<std::optional<QStringList>()> browseDeclarations;
        // Positions the main window on a declaration (LocateGTD).
        std::function<bool(const QString& idGtd)> locateGtd;
    };

    MirdexCommands(orv::SettingsIni& settings, MirdexNLoader& loader, Context hooks);

    void mnGTDDeclClick();       // "Считать из Мирдекса"
    void mnGTDDeclPackedClick(); // "Пакетная загрузка из Мирдекса"
    void mnKTSDeclClick();       // "КТС" > "Из Мирдекса"

    // The handler names of the main window with their commands.
    QList<QPair<QString, std::function<void()>>> handlers();

private:
    orv::SettingsIni& m_settings;
    MirdexNLoader& m_loader;
    Context m_hooks;
};

// Shows the declaration browser modally on the Мирдекс folder `declFolder` (ДКД list with
// `dkdMode`, captioned `caption` when given) and gives the marked numbers on OK, nothing on
// Cancel. An error opening the list goes on to the caller.
std::optional<QStringList> BrowseDeclarations(const QString& declFolder, bool dkdMode,
                                              const QString& caption = {}, QWidget* parent = nullptr);

} // namespace orv::mirdex
