#pragma once
// The loader of the newer ULMEX layout: the body of the current declaration, every declaration
// of a folder, the final customs value adjustment (КТС) of one declaration or of a folder.
//
// Each declaration is written in one load transaction on the main connection; a declaration
// that fails is rolled back and reported with its lines in the message list, and the batch
// goes on. Each command ends by disconnecting the tables, showing its summary and its message
// list, and having the organisation list reopened.

#include "app/dm/LoadSession.h"
#include "import/framework/BatchRates.h"
#include "import/framework/DamagedSet.h"
#include "import/framework/Declaration.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/GroupedBatch.h"
#include "import/framework/LoadInterfaces.h"
#include "import/framework/MainData.h"
#include "import/ulmex/UlmexDeclaration.h"
#include "import/ulmex/UlmexNDatabase.h"
#include "import/ulmex/UlmexNReader.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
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

namespace orv::ulmex {

using orv::load::WriteOffChoice;

struct UlmexContext {
    orv::fb::Attachment* db = nullptr;
    // The outside-table data module whose DbN and tables are used (the program's DM_F when null).
    TDM_F* module = nullptr;
    orv::SettingsIni* settings = nullptr;
    // The replace question and the summary message.
    orv::load::LoadQuestions* questions = nullptr;
    // Where the message list of a command is shown.
    orv::load::MessageListSink* messageList = nullptr;
    // Creates the customs-card document for the amounts of a payment row in the load
    // transaction: `currency` false for the rouble payment order (PP), true for the transfer
    // application (ZP).
    orv::load::CardDocumentMaker insertCardDocument;
    // Reopens the organisation list of the main window.
    std::function<void()> reopenOrganiz;
    // Today (the date of new accounting cards).
    std::function<QDate()> today;
    // The debug log in debug mode (nothing otherwise).
    std::function<void(const QString&)> debugLog;
};

// The result of a command: what its summary says, and its message list.
struct UlmexSummary {
    int loaded = 0;
    int total = 0;
    QStringList messages;
};

class UlmexNLoader {
public:
    explicit UlmexNLoader(UlmexContext env);
    ~UlmexNLoader();
    UlmexNLoader(const UlmexNLoader&) = delete;
    UlmexNLoader& operator=(const UlmexNLoader&) = delete;

    // The body of the existing declaration `number` from the folder Decl\ULMEX.
    UlmexSummary LoadUlmexNSingle(const QString& number, bool loadKts, const WriteOffChoice& choice);
    // Every declaration of the folder as a new declaration.
    UlmexSummary LoadUlmexNBatch(const QString& folder, bool loadKts);
    // The final adjustment of the declaration `number` from the folder.
    UlmexSummary LoadUlmexNKtsSingle(const QString& number, const QString& folder);
    // The final adjustment of every declaration of the folder that has one.
    UlmexSummary LoadUlmexNKtsBatch(const QString& folder);

    // The connection (kept between calls only within a command).
    void UlmexNConnect(const QString& folder, bool withKts);
    bool UlmexNDisconnect();

    // One declaration; `bodyOnly` for the single load. Requires a connection.
    bool LoadUlmexNDeclaration(const QString& g071, const QString& g073, bool bodyOnly, const QDate& g072,
                               bool loadKts, bool inBatch);
    // Applies the final adjustment the reader gave with the declaration to its goods, in the
    // load transaction. False when the declaration has none, or when that sheet was applied
    // before (the message list says so). Throws LoadError " Ошибка загрузки КТС по ГТД №..."
    // when it could not be read or applied.
    bool LoadUlmexNKts(const UlmexNDeclaration& d);

    const QStringList& messages() const { return m_messages; }
    // How large a group of a batch may grow before it is committed: by its loading time alone
    // unless set.
    void setGroupLimits(orv::load::GroupedBatch::Limits limits) { m_groupLimits = limits; }
    orv::load::LoadSession& session() { return m_session; }

private:
    bool loadDeclaration(const DeclKey& key, int headRow, bool bodyOnly, bool loadKts);
    // The reader of the connected set, with the settings of the command.
    UlmexNReader reader();
    // Writes a declaration as read (whole, or only its body) with its reading lines, once who
    // pays is settled.
    void write(orv::load::Declaration& d, bool bodyOnly);
    // Who pays box B: the client in a batch or when chosen, else the broker from the choice.
    void whoPays(orv::load::Declaration& d);
    // One declaration of a batch in the current group; its lines reach the message list when
    // the group is settled.
    void batchDeclaration(const DeclKey& key, int headRow, bool loadKts, UlmexSummary& summary);
    void finishCommand(UlmexSummary& summary, const QString& text, bool alwaysShowList);
    orv::Decimal rate(const QString& from, const QString& to, const QDate& date);

    UlmexContext m_env;
    orv::load::LoadSession m_session;
    UlmexNDatabase m_dbn;
    QStringList m_messages;
    // The damage of the connected set: of its headers, and of its goods and payment rows.
    orv::load::DamagedSet m_headDamage, m_rowDamage;
    orv::load::ReplaceQuestion m_replace;
    WriteOffChoice m_choice;
    bool m_inBatch = false;
    orv::load::GroupedBatch* m_group = nullptr;
    orv::load::StoredAhead* m_storedAhead = nullptr; // the current batch's numbers found stored
    orv::load::BatchRates m_rates;                   // the rates asked for in the current batch
    orv::load::GroupedBatch::Limits m_groupLimits = orv::load::GroupedBatch::byTime();
    // The settings a batch reads once: where the contract comes from (box 44 and its kind), and
    // the licence its declarations are written under.
    struct ContractSettings {
        bool fromBox44 = false;
        QString box44Kind;
        QString license;
    };
    std::optional<ContractSettings> m_batchSettings;
};

} // namespace orv::ulmex
