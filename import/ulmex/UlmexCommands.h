#pragma once
// The main window's ULMEX commands: the single load into the current declaration, the batch
// load of a folder (also after the XML conversion), the КТС of the current declaration and of
// the folder. They choose the layout by Decl\ULMEXNEW (the newer one by default) and pass
// Decl\LoadKTS on; the windows that gather their arguments (the write-off choice, the folder
// dialog) stay with the main window.

#include "import/framework/TfDeclData.h"

#include <QDate>
#include <QString>
#include <functional>

namespace orv {
class SettingsIni;
}

namespace orv::ulmex {

class UlmexNLoader;

class UlmexCommands {
public:
    // The loads of the older layout, used while Decl\ULMEXNEW is off.
    struct OlderLayout {
        // The body of the current declaration, paid as the write-off choice says.
        std::function<void(const QString& idGtd, const QDate& date, const orv::load::WriteOffChoice& choice)>
            LoadUlmexOldBody;
        std::function<void()> LoadUlmexOldBatch;
        std::function<void(const QString& idGtd, const QDate& date)> LoadKtsOld;
        std::function<void()> LoadKtsOldBatch;
    };
    struct Context {
        // Positions the main window on a declaration (LocateGTD).
        std::function<bool(const QString& idGtd)> locateGtd;
        // A plain message box; an error box with OK.
        std::function<void(const QString&)> showMessage;
        std::function<void(const QString&)> showError;
        // Closes the older layout's ULMEX connection (after every single load).
        std::function<void()> closeDbUlmex;
    };

    UlmexCommands(orv::SettingsIni& settings, UlmexNLoader& loader, Context hooks, OlderLayout older = {});

    // "Считать из УЛМЕКС" after the write-off choice returned OK: `idGtd` is the current
    // declaration (empty when the card has none). The older connection is closed in any case.
    void LoadCurrentGTDFromUlmex(const QString& idGtd, const orv::load::WriteOffChoice& choice);
    // The batch of every declaration in a table set.
    void LoadUlmexFolder(const QString& folder);
    // "Пакетная загрузка из УЛМЕКС", before its folder dialog: false (with the error shown)
    // when the broker's licence number is missing.
    bool UlmexBatchAllowed();
    // The folder chosen in the dialog: a missing folder is refused, otherwise it is stored in
    // Decl\ULMEX and loaded.
    void UlmexBatchFolderChosen(const QString& folder);
    // "КТС" > "Из УЛМЕКС" and "Пакетная загрузка из УЛМЕКС".
    void KtsFromUlmex(const QString& idGtd);
    void KtsBatchFromUlmex();

private:
    bool newLayout() const;
    bool loadKts() const;
    static QDate dateOf(const QString& idGtd);

    orv::SettingsIni& m_settings;
    UlmexNLoader& m_loader;
    Context m_hooks;
    OlderLayout m_older;
};

} // namespace orv::ulmex
