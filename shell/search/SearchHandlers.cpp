/*
 * Pairs each find with the handler name the main window knows it by, and hands the pairs to the
 * window's setCommand as closures. The table is built on the first call and shared after that;
 * each closure calls its member pointer on the one SearchCommands object given, so all bound
 * commands act on that object.
 */
#include "shell/search/SearchHandlers.h"

#include "shell/search/SearchCommands.h"

namespace orv::search {

const QList<SearchHandler>& searchHandlers() {
    // A function-local static, initialised once even when first calls come at the same time.
    static const QList<SearchHandler> handlers = {
        {QStringLiteral("mnOrganizFindClick"), &SearchCommands::mnOrganizFindClick},
        {QStringLiteral("mnDogovorFindNumClick"), &SearchCommands::mnDogovorFindNumClick},
        {QStringLiteral("mnUchCardFindNumUCClick"), &SearchCommands::mnUchCardFindNumUCClick},
        {QStringLiteral("mnUchCardFindNumGTDClick"), &SearchCommands::mnUchCardFindNumGTDClick},
        {QStringLiteral("mnUchCardFindSurnameClick"), &SearchCommands::mnUchCardFindSurnameClick},
        {QStringLiteral("mnUchCardFindWithoutGTDClick"), &SearchCommands::mnUchCardFindWithoutGTDClick},
        {QStringLiteral("mnUchCardFindCodesClick"), &SearchCommands::mnUchCardFindCodesClick},
        {QStringLiteral("mnGTDFindGTDClick"), &SearchCommands::mnGTDFindGTDClick},
        {QStringLiteral("mnGTDFindGTDBFClick"), &SearchCommands::mnGTDFindGTDBFClick},
        {QStringLiteral("mnGTDFindGTDOutClick"), &SearchCommands::mnGTDFindGTDOutClick},
        {QStringLiteral("mnGTDFindCurClientClick"), &SearchCommands::mnGTDFindCurClientClick},
        {QStringLiteral("mnGTDFindAllClick"), &SearchCommands::mnGTDFindAllClick},
        {QStringLiteral("mnGTDFindWithoutTovClick"), &SearchCommands::mnGTDFindWithoutTovClick},
        {QStringLiteral("mnVirtBillFindCandidatClick"), &SearchCommands::mnVirtBillFindCandidatClick},
    };
    return handlers;
}

void BindSearchCommands(
    SearchCommands& commands,
    const std::function<void(const QString& handler, std::function<void()> command)>& setCommand) {
    for (const SearchHandler& h : searchHandlers()) {
        SearchCommands* c = &commands;
        // Copied into the closure by value: the reference h ends with the iteration, while the
        // closure lives on in the window.
        const auto run = h.run;
        setCommand(h.name, [c, run] { (c->*run)(); });
    }
}

} // namespace orv::search
