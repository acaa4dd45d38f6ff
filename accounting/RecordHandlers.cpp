/*
 * Builds once, and binds to a RecordCommands object, the table of handler names for the main
 * window's record commands. Each row of kLists gives one list and four handler names, which become
 * its add, edit, delete and refresh commands. Four fixed names for the peni and split variants
 * follow. recordHandlers caches the table in a function-local static. BindRecordCommands wraps
 * each entry into a parameterless command for the window's setCommand.
 */
#include "accounting/RecordHandlers.h"

#include "accounting/RecordCommands.h"

namespace orv::accounting {

namespace {

// One row per list: the list and its four handler names as Latin-1 literals, turned into QString
// when the table is built.
struct ListHandlers {
    RecordList list;
    const char* add;
    const char* edit;
    const char* del;
    const char* refresh;
};

// The names do not follow one pattern; some refresh handlers begin with pm and others with mn.
// Each name is therefore spelled out rather than derived from the list.
const ListHandlers kLists[] = {
    {RecordList::Organiz, "mnOrganizAddClick", "mnOrganizEditClick", "mnOrganizDelClick",
     "pmOrganizRefClick"},
    {RecordList::Dogovor, "mnDogovorAddClick", "mnDogovorEditClick", "mnDogovorDelClick",
     "pmDogovorRefClick"},
    {RecordList::UchCard, "mnUchCardAddClick", "mnUchCardEditClick", "mnUchCardDelClick",
     "pmUchCardRefClick"},
    {RecordList::TovUchCard, "mnTovUchCardAddClick", "mnTovUchCardEditClick", "mnTovUchCardDelClick",
     "pmTovUchCardRefClick"},
    {RecordList::DocUchCard, "mnDocUchCardAddClick", "mnDocUchCardEditClick", "mnDocUchCardDelClick",
     "mnDocUchCardRefClick"},
    {RecordList::GTD, "mnGTDAddClick", "mnGTDEditClick", "mnGTDDelClick", "mnGTDRefClick"},
    {RecordList::PayRub, "mnPayRubAddClick", "mnPayRubEditClick", "mnPayRubDelClick", "pmPayRubRefClick"},
    {RecordList::PayVal, "mnPayValAddClick", "mnPayValEditClick", "mnPayValDelClick", "pmPayValRefClick"},
    {RecordList::GTDTov, "mnGTDTovAddClick", "mnGTDTovEditClick", "mnGTDTovDelClick", "mnGTDTovRefClick"},
    {RecordList::Comiss, "mnComissAddClick", "mnComissEditClick", "mnComissDelClick", "mnComissRefClick"},
    {RecordList::StorOrg, "mnStorOrgAddClick", "mnStorOrgEditClick", "mnStorOrgDelClick",
     "mnStorOrgRefClick"},
    {RecordList::PP, "mnPPAddClick", "mnPPEditClick", "mnPPDelClick", "pmPPRefClick"},
    {RecordList::ZP, "mnZPAddClick", "mnZPEditClick", "mnZPDelClick", "pmZPRefClick"},
    {RecordList::VirtBillDebit, "mnVirtBillDebitAddClick", "mnVirtBillDebitEditClick",
     "mnVirtBillDebitDelClick", "mnVirtBillDebitRefClick"},
    {RecordList::VirtBillCredit, "mnVirtBillCreditAddClick", "mnVirtBillCreditEditClick",
     "mnVirtBillCreditDelClick", "mnVirtBillCreditRefClick"},
};

QList<RecordHandler> makeHandlers() {
    QList<RecordHandler> out;
    for (const ListHandlers& h : kLists) {
        // The list is captured by value, so each lambda keeps its own list apart from the loop
        // row.
        const RecordList l = h.list;
        // Each row yields four entries in the fixed order add, edit, delete, refresh. With the 15
        // rows above that makes 60 entries, and the four extra ones bring the total to 64.
        out << RecordHandler{QString::fromLatin1(h.add), [l](RecordCommands& c) { c.add(l); }}
            << RecordHandler{QString::fromLatin1(h.edit), [l](RecordCommands& c) { c.edit(l); }}
            << RecordHandler{QString::fromLatin1(h.del), [l](RecordCommands& c) { c.del(l); }}
            << RecordHandler{QString::fromLatin1(h.refresh), [l](RecordCommands& c) { c.refresh(l); }};
    }
    // The bool argument tells the two variants of each command apart: N33 passes true and N34
    // passes false.
    out << RecordHandler{QStringLiteral("mnPayRubPeniClick"), [](RecordCommands& c) { c.peni(true); }}
        << RecordHandler{QStringLiteral("mnPayValPeniClick"), [](RecordCommands& c) { c.peni(false); }}
        << RecordHandler{QStringLiteral("N33Click"), [](RecordCommands& c) { c.split(true); }}
        << RecordHandler{QStringLiteral("N34Click"), [](RecordCommands& c) { c.split(false); }};
    return out;
}

} // namespace

const QList<RecordHandler>& recordHandlers() {
    // Built on the first call and shared afterwards; a function-local static is initialised once,
    // even if threads race for it.
    static const QList<RecordHandler> handlers = makeHandlers();
    return handlers;
}

void BindRecordCommands(
    RecordCommands& commands,
    const std::function<void(const QString& handler, std::function<void()> command)>& setCommand) {
    for (const RecordHandler& h : recordHandlers()) {
        RecordCommands* c = &commands;
        // run is copied out of the static entry, so the command holds its own function and a raw
        // pointer to commands.
        const auto run = h.run;
        setCommand(h.name, [c, run] { run(*c); });
    }
}

} // namespace orv::accounting
