#pragma once
// The main window's commands over the older-layout Мирдекс database: the automatic load
// ("Автоматическая загрузка"), the goods of the current declaration ("Считать из Мирдекса",
// "Считать только товары") and the ДКД load and update of the "ДКД" submenu.

#include "import/mirdexold/DkdLoader.h"
#include "import/mirdexold/MirdexOldLoader.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orv::mirdexold {

struct MirdexOldCommandContext {
    // The main window's confirmation ("Вы уверены?" after the sentence given); true to go on.
    std::function<bool(const QString& what)> confirm;
    // The declaration browser listing ДКД, with the caption given; the marked numbers on OK,
    // nullopt on Cancel.
    std::function<std::optional<QStringList>(const QString& caption)> chooseDkd;
};

class MirdexOldCommands {
public:
    MirdexOldCommands(MirdexOldContext env, MirdexOldCommandContext hooks);

    void mnGTDAutoDeclClick(); // "Автоматическая загрузка"
    void mnGTDTovLoadClick(); // "Считать из Мирдекса", "Считать только товары"
    void mnDKDDeclClick(); // "ДКД" > "Пакетная загрузка из Мирдекса"
    void N35Click();       // "ДКД" > "Пакетное обновление из Мирдекса"

    // The handler names of the main window with their commands on this object, which must
    // outlive the window's use of them.
    QList<QPair<QString, std::function<void()>>> handlers();

    MirdexOldLoader& loader() { return m_loader; }
    DkdLoader& dkdLoader() { return m_dkd; }

private:
    std::optional<QStringList> chooseDkd(const QString& caption);

    MirdexOldContext m_env;
    MirdexOldCommandContext m_hooks;
    MirdexOldLoader m_loader;
    DkdLoader m_dkd;
};

} // namespace orv::mirdexold
