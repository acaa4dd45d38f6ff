#pragma once
// The Мирдекс commands of the newer layout as the running program uses them: the loader on the
// data module's connection with its customs-card orders and organisation list, the write-off
// choice and the declaration browser in windows, and the main window's handler names.

#include "import/framework/TfDeclData.h"
#include "import/mirdex/MirdexCommands.h"
#include "import/mirdex/MirdexNLoader.h"

#include <QList>
#include <QPair>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
namespace orv::dm {
class TDM;
}
namespace orv::load {
class OldLayoutTables;
class LoadQuestions;
class MessageListSink;
} // namespace orv::load

namespace orv::mirdex {

// The loader's environment on the data module: `dm` must outlive the loader.
MirdexContext programEnvironment(orv::dm::TDM& dm, orv::SettingsIni& settings,
                                 orv::load::LoadQuestions& questions,
                                 orv::load::MessageListSink& messageList);

// The declaration browser on the older connection dbDecl (connected to Decl\Path when it is
// not): the marked numbers on OK, after which dbDecl is disconnected; nothing on Cancel. With
// `dkdMode` it lists the ДКД under `caption` ("Выбор ДКД для загрузки" or "Выбор ДКД для
// обновления") for the ДКД load and update of the older layout.
std::optional<QStringList> ChooseDeclarations(orv::load::OldLayoutTables& tables, bool dkdMode,
                                              const QString& caption = {}, QWidget* owner = nullptr);

class MirdexProgramCommands {
public:
    // `tables` gives the older connection dbDecl that the declaration browser lists from;
    // `writeOffChoice` shows TfDeclData (nothing on Cancel). All must outlive this object.
    MirdexProgramCommands(orv::dm::TDM& dm, orv::SettingsIni& settings, orv::load::OldLayoutTables& tables,
                          orv::load::LoadQuestions& questions, orv::load::MessageListSink& messageList,
                          QWidget* owner,
                          std::function<std::optional<orv::load::WriteOffChoice>()> writeOffChoice);
    ~MirdexProgramCommands();

    // ("mnGTDDeclClick", ...), ("mnGTDDeclPackedClick", ...), ("mnKTSDeclClick", ...).
    QList<QPair<QString, std::function<void()>>> handlers() { return m_commands->handlers(); }
    MirdexNLoader& loader() { return *m_loader; }
    MirdexCommands& commands() { return *m_commands; }

private:
    std::unique_ptr<MirdexNLoader> m_loader;
    std::unique_ptr<MirdexCommands> m_commands;
};

} // namespace orv::mirdex
