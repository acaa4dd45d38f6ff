/*
 * Builds the newer-layout Мирдекс loader and its commands for the running program.
 * programEnvironment ties the loader's context to the data module's connection, its customs-card
 * orders and its organisation query. The constructor gives the commands hooks to read the current
 * declaration, show the browser and locate a declaration. The loader is made first because the
 * commands take a reference to it. The members are destroyed in reverse order, so the commands go
 * before the loader.
 */
#include "import/mirdex/MirdexProgramCommands.h"

#include "app/dm/LoadSession.h"
#include "app/dm/TDM.h"
#include "import/framework/DmLinks.h"
#include "import/framework/OldLayoutTables.h"
#include "platform/data/Query.h"

namespace orv::mirdex {

MirdexContext programEnvironment(orv::dm::TDM& dm, orv::SettingsIni& settings,
                                 orv::load::LoadQuestions& questions,
                                 orv::load::MessageListSink& messageList) {
    MirdexContext env;
    env.db = &dm.dbORV();
    env.settings = &settings;
    env.questions = &questions;
    env.messageList = &messageList;
    env.insertCardDocument = orv::load::CardDocumentsOf(dm);
    // The lambda keeps dm by reference, so the data module must outlive the loader.
    env.reopenOrganiz = [&dm] { orv::dm::TDM::ReopenQuery(*dm.qOrganiz); };
    // The date is read at each call, not fixed when the context is built.
    env.today = [] { return QDate::currentDate(); };
    return env;
}

std::optional<QStringList> ChooseDeclarations(orv::load::OldLayoutTables& tables, bool dkdMode,
                                              const QString& caption, QWidget* owner) {
    tables.OpenDbDecl();
    const std::optional<QStringList> list = BrowseDeclarations(tables.dbDecl.path(), dkdMode, caption, owner);
    // dbDecl is closed only after a confirmed choice; on Cancel the connection stays open.
    if (list) tables.CloseDbDecl();
    return list;
}

MirdexProgramCommands::MirdexProgramCommands(
    orv::dm::TDM& dm, orv::SettingsIni& settings, orv::load::OldLayoutTables& tables,
    orv::load::LoadQuestions& questions, orv::load::MessageListSink& messageList, QWidget* owner,
    std::function<std::optional<orv::load::WriteOffChoice>()> writeOffChoice) {
    m_loader = std::make_unique<MirdexNLoader>(programEnvironment(dm, settings, questions, messageList));
    MirdexCommands::Context hooks;
    hooks.currentGtd = [&dm]() -> QString {
        orv::data::Query* q = dm.qGetGTD;
        // With no query, a closed query or an empty one, the hook yields an empty number instead
        // of reading a record that is not there.
        if (!q || !q->isActive() || q->isEmpty()) return {};
        const QVariant v = q->currentRecord().value(QStringLiteral("ID_GTD"));
        return v.isNull() ? QString() : v.toString();
    };
    hooks.writeOffChoice = std::move(writeOffChoice);
    hooks.browseDeclarations = [&tables, owner]() { return ChooseDeclarations(tables, false, {}, owner); };
    hooks.locateGtd = [&dm](const QString& idGtd) {
        // Each locate opens its own session on the data module's connection.
        orv::load::LoadSession session(dm.dbORV());
        return orv::load::LocateGTD(session, dm, idGtd);
    };
    m_commands = std::make_unique<MirdexCommands>(settings, *m_loader, std::move(hooks));
}

MirdexProgramCommands::~MirdexProgramCommands() = default;

} // namespace orv::mirdex
