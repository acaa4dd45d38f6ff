#pragma once
// The loader of the Мирдекс database in its newer layout: the body of the current declaration,
// the declarations chosen in the declaration browser as whole chains (organisation, contract,
// accounting card, header, payments, goods), and the latest customs value correction (КТС) of
// a declaration.
//
// Each declaration is written in one load transaction on the main connection; its КТС, when
// loaded with it, in a second one after the first is committed, so a failed КТС leaves the
// declaration loaded. A batch writes its declarations in groups (GroupedBatch), each under a
// savepoint of its own and its КТС under another. Every command ends by disconnecting the
// Мирдекс tables, showing its summary and its message list, and having the organisation list
// reopened.

#include "app/dm/LoadSession.h"
#include "import/framework/BatchRates.h"
#include "import/framework/DamagedSet.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/GroupedBatch.h"
#include "import/framework/LoadInterfaces.h"
#include "import/framework/MainData.h"
#include "import/mirdex/MirdexNDatabase.h"
#include "import/mirdex/MirdexNReader.h"
#include "import/ulmex/UlmexPayments.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

class TDM_F;
namespace orv {
class SettingsIni;
}
namespace orv::fb {
class Attachment;
class Transaction;
} // namespace orv::fb

namespace orv::mirdex {

using orv::load::WriteOffChoice;

struct MirdexContext {
    orv::fb::Attachment* db = nullptr;
    // The outside-table data module whose DbD and tables are used (the program's DM_F when null).
    TDM_F* module = nullptr;
    orv::SettingsIni* settings = nullptr;
    // The replace question and the summary box.
    orv::load::LoadQuestions* questions = nullptr;
    // The message list ("Процесс загрузки деклараций").
    orv::load::MessageListSink* messageList = nullptr;
    // Makes the customs-card document for the amounts of a payment row in the load transaction:
    // `currency` false for the payment order, true for the transfer application.
    orv::load::CardDocumentMaker insertCardDocument;
    // Reopens the organisation list of the main window.
    std::function<void()> reopenOrganiz;
    // Today (the date of new accounting cards and of the five-digit date pivot).
    std::function<QDate()> today;
};

// What a command's summary says, and its message list.
struct MirdexSummary {
    int loaded = 0;
    int total = 0;
    QStringList messages;
};

class MirdexNLoader {
public:
    explicit MirdexNLoader(MirdexContext env);
    ~MirdexNLoader();
    MirdexNLoader(const MirdexNLoader&) = delete;
    MirdexNLoader& operator=(const MirdexNLoader&) = delete;

    // The payments, goods and (with `loadKts`) КТС of the existing declaration `idGtd` from the
    // folder Decl\Path, paid as `choice` says.
    MirdexSummary LoadDeclNSingle(const QString& idGtd, bool loadKts, const WriteOffChoice& choice);
    // Every number of `list` that Decl.db holds, as a new declaration paid by the client.
    MirdexSummary LoadDeclNBatch(const QStringList& list, const QString& folder, bool loadKts);
    // The latest КТС of the declaration `idGtd` alone. A number whose date cannot be read throws
    // LoadError before anything is opened or shown.
    MirdexSummary LoadDeclNKts(const QString& idGtd, const QString& folder);

    // The Мирдекс tables (with the three КТС tables when `withKts`).
    void DeclNConnect(const QString& folder, bool withKts);
    bool DeclNDisconnect();

    // One declaration read as `options` say and written in its transaction, its КТС (when read)
    // in a second one; false (with its lines in the message list) when it was not loaded. Throws
    // DeclarationNotFound "ГТД №<n> не найдена", with nothing written, when a single load does
    // not find it.
    bool LoadDeclNDeclaration(const QString& idGtd, const MirdexReadOptions& options, const QDate& date,
                              bool fromBatch);

    // Whether the declaration read carries a КТС to apply (or one that could not be read).
    bool FindDeclNKts(const MirdexDeclaration& d) const;
    // Applies the КТС read with the declaration to its goods in the load transaction; false when
    // there is none or when that КТС was applied before (the message list says so). Throws
    // LoadError "Ошибка загрузки КТС по ГТД №<n> (<message>)", also when it could not be read.
    bool LoadDeclNKtsBody(const MirdexDeclaration& d);

    const QStringList& messages() const { return m_messages; }
    orv::load::LoadSession& session() { return m_session; }
    // How large a group of a batch may grow before it is committed: by its loading time alone
    // unless set.
    void setGroupLimits(orv::load::GroupedBatch::Limits limits) { m_groupLimits = limits; }

private:
    // The reader of the connected tables as the settings say.
    MirdexNReader reader();
    // What the store needs of the command: the replace question, the batch's group, today, the
    // licence and the message list.
    orv::load::StoreContext storeContext();
    // One declaration of a batch in the current group, its КТС under a savepoint of its own; its
    // lines reach the message list when the group is settled.
    void batchDeclaration(const MirdexNReader& reader, const QString& idGtd, const MirdexReadOptions& options,
                          const QDate& date, MirdexSummary& summary);
    // A declaration of a batch refused before it is read, for `why`, told in its group's turn.
    void refuseInBatch(const QString& idGtd, const QString& why);
    // Box B paid as the write-off choice says.
    void payAsChosen(orv::load::Declaration& d);
    orv::Decimal rate(const QString& from, const QString& to, const QDate& date);
    orv::ulmex::RateFunction rateFunction();
    void finish(MirdexSummary& summary, const QString& text);

    MirdexContext m_env;
    orv::load::LoadSession m_session;
    MirdexNDatabase m_decl;
    QStringList m_messages;
    // The damage of the connected database's declaration, goods and payment tables.
    orv::load::DamagedSet m_damage;
    // "Заменить?" with its answers for all of a batch.
    orv::load::ReplaceQuestion m_replace;
    // How the single load's payments are written off.
    WriteOffChoice m_choice;
    orv::load::GroupedBatch* m_group = nullptr;
    orv::load::BatchRates m_rates; // the rates asked for in the current batch
    orv::load::GroupedBatch::Limits m_groupLimits = orv::load::GroupedBatch::byTime();
    // The licence a batch's declarations are written under, read once when it starts.
    std::optional<QString> m_batchLicense;
};

} // namespace orv::mirdex
