#pragma once
// The loader of the older ULMEX layout (Dclhead.dbf and its siblings, read through the
// data module's dbULMEX connection): the body of the current declaration, and every
// declaration of the folder as a new one, with coded load errors gathered in the error table
// and shown in the protocol. UlmexOldReader reads each declaration, the declaration store
// writes it; the loader writes off the blanks of its goods.

#include "app/ErrorWithHelp.h"
#include "import/framework/Declaration.h"
#include "import/framework/GroupedBatch.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/MainData.h"
#include "import/ulmexold/UlmexOldReader.h"

#include <QDate>
#include <QString>
#include <functional>

namespace orv {
class SettingsIni;
class OutsideRow;
} // namespace orv
namespace orv::load {
class OldLayoutTables;
class LoadSession;
class LoadProgress;
class LoadQuestions;
class ProtocolViewer;
class GroupedDeclarationBatch;
class DeclarationStore;
class LoadPhase;
} // namespace orv::load

namespace orv::ulmexold {

// "ГТД не найдена в базе УЛМЕКС": the declaration is not in the ULMEX folder; the error box
// offers its help topic.
class UlmexDeclarationNotFound : public orv::load::LoadError, public orv::app::ErrorWithHelp {
public:
    UlmexDeclarationNotFound();
    int helpContext() const override { return 59; }
};

struct UlmexOldContext {
    // The main connection, and the lists read again afterwards.
    orv::load::MainData dm;
    // The dbULMEX connection and its tables (folder Decl\ULMEX).
    orv::load::OldLayoutTables* tables = nullptr;
    orv::SettingsIni* settings = nullptr;
    // The batch's progress window, its summary message and the protocol of both loads.
    orv::load::LoadProgress* progress = nullptr;
    orv::load::LoadQuestions* questions = nullptr;
    orv::load::ProtocolViewer* protocol = nullptr;
    // Today (the date of new accounting cards).
    std::function<QDate()> today;
};

class UlmexOldLoader {
public:
    explicit UlmexOldLoader(UlmexOldContext env);

    // The sums, payments, goods and blanks of the existing declaration `number` dated `date`,
    // in a transaction of its own; the payments are the broker's from the orders of `choice`
    // unless the client pays. "ГТД не найдена в базе УЛМЕКС" when the folder does not hold it.
    // The protocol is shown at the end whatever happened; an error goes on to the caller.
    void LoadUlmexOldSingle(const QString& number, const QDate& date,
                            const orv::load::WriteOffChoice& choice);

    // Every declaration of Dclhead.dbf as a new declaration, each all-or-nothing, written in
    // groups committed together (GroupedBatch). Returns how many were loaded.
    int LoadUlmexOldBatch();
    // The size of the batch's groups.
    void setGroupLimits(orv::load::GroupedBatch::Limits limits) { m_groupLimits = limits; }

private:
    // What the reader asks of the main database and the settings; its steps go to `phase`, and
    // the blank of each goods line that opens a sheet is written off as reading begins it.
    UlmexOldReaderEnv readerEnv(orv::load::LoadSession& session, orv::load::DeclarationStore& store,
                                orv::load::LoadPhase& phase) const;
    void reopenLists(const QString& number);

    UlmexOldContext m_env;
    orv::load::GroupedBatch::Limits m_groupLimits;
};

} // namespace orv::ulmexold
