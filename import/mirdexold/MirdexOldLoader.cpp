#include "import/mirdexold/MirdexOldLoader.h"

#include "app/dm/LoadSession.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/GroupedDeclarationBatch.h"
#include "import/framework/LoadInterfaces.h"
#include "import/framework/LoadRoutines.h"
#include "import/framework/OldLayoutTables.h"
#include "import/mirdexold/MirdexDeclaration.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/Query.h"
#include "platform/paradox/ParadoxTable.h"

namespace orv::mirdexold {

using orv::load::LoadSession;

MirdexDeclarationNotFound::MirdexDeclarationNotFound()
    : orv::load::LoadError(S("ГТД не найдена в базе данных программы \"Мирдекс для Windows\"")) {}

MirdexOldLoader::MirdexOldLoader(MirdexOldContext env) : m_env(std::move(env)) {}

// ---- choosing the declarations ----

QStringList MirdexOldLoader::NewDeclarations(int days) {
    auto& tables = *m_env.tables;
    const QDate end = m_env.currentDate();
    const QDate begin = end.addDays(-days);
    OutsideTable decl;
    orv::load::OpenOutsideTables(orv::load::MirdexTablesWords(), [&] {
        tables.OpenDbDecl();
        decl = ParadoxTable::read(tables.tDecl.filePath(),
                                  {std::nullopt, CodePage::Cp1251}); // "Pdox ANSI Cyrillic"
    });
    const std::unique_ptr<LoadSession> session = m_env.dm.newLoadSession();
    QStringList numbers;
    const int g542 = decl.rowCount() > 0 ? decl.requireField(S("G542")) : -1;
    for (int r = 0; r < decl.rowCount(); ++r) {
        const OutsideRow row = decl.row(r);
        const QString number = row.text(S("G07"));
        if (number.trimmed().isEmpty()) continue;
        // A filed day that holds no date (a damaged day count) is not one of the period.
        std::optional<QDate> filed;
        try {
            filed = decl.date(r, g542);
        } catch (const OutsideTableError&) {
        }
        if (!filed || *filed < begin || *filed > end) continue;
        if (orv::load::ExtractWord(3, number, S("/")).isEmpty()) continue;
        // Declarations already in the main database are never loaded again.
        const int present = session
                                ->scalar(S("SELECT COUNT(ID_GTD) AS GTDCOUNT FROM GTD WHERE ID_GTD = :GTD"),
                                         {{S("GTD"), number}})
                                .toInt();
        if (present == 0) numbers << number;
    }
    return numbers;
}

// ---- the automatic load ----

int MirdexOldLoader::LoadDeclarationHeadAuto(const QStringList& numbers) {
    const orv::load::StoreContext ctx = StoreContextOf(m_env);
    return RunMirdexBatch(m_env, numbers, true, orv::load::GTDLoadedCode, m_groupLimits,
                          [this, &ctx](LoadSession& session, orv::load::GroupedDeclarationBatch& batch,
                                       MirdexDeclaration& decl, const BatchRowIndex& rowIndex) {
                              MirdexOldSources sources = ReaderSources(session, m_env, decl.number,
                                                                       HeadRules::Automatic, batch.phase());
                              sources.goodsLine = BlankWriteOff(session, decl, &batch.phase());
                              MirdexOldReader reader(ReaderTables(m_env, &rowIndex), std::move(sources));
                              orv::load::DeclarationStore store(session);
                              // The header first: a number the main database holds fails there, before any of
                              // the body is read or a blank written off.
                              orv::load::Declaration d = reader.readHead(decl);
                              store.writeOlderHead(d, ctx, orv::load::StorePhase(batch.phase()));
                              LoadDeclarationBodyAuto(reader, store, ctx, decl, d, batch.phase());
                          });
}

void MirdexOldLoader::LoadDeclarationBodyAuto(MirdexOldReader& reader, orv::load::DeclarationStore& store,
                                              const orv::load::StoreContext& ctx,
                                              const MirdexDeclaration& decl, orv::load::Declaration& d,
                                              orv::load::LoadPhase& phase) {
    // Box B and the goods (each goods line's blank written off as reading begins it), written
    // onto the header in the caller's transaction.
    reader.readBody(decl, d);
    store.writeOlderRows(d, ctx, orv::load::StorePhase(phase));
}

// ---- the goods-only load ----

void MirdexOldLoader::LoadDeclarationGoods(const QString& number, const QDate& date) {
    auto& tables = *m_env.tables;
    orv::load::OpenOutsideTables(orv::load::MirdexTablesWords(), [&] { tables.OpenDbDecl(); });
    orv::load::CreateLoadErrorTable();
    struct TableGuard {
        ~TableGuard() { orv::load::FreeLoadErrorTable(); }
    } errorTable;
    orv::load::OpenOutsideTables(orv::load::MirdexTablesWords(), [&] { tables.OpenDeclTables(); });
    const auto head = FindDeclarationRow(tables.tDecl.table(), number);
    if (!head) {
        tables.CloseDeclTables();
        throw MirdexDeclarationNotFound();
    }
    // The goods load whole or not at all: a declaration whose rows the set's damage may have cut
    // off, or whose own row is damaged, is refused before anything is written.
    const MirdexSetDamage damage = DamageOfSet(tables);
    try {
        RefuseDamaged(tables, *head, damage);
    } catch (...) {
        tables.CloseDeclTables();
        throw;
    }
    MirdexDeclaration decl = DeclarationOf(*head);
    decl.number = number;
    decl.date = date;

    const std::unique_ptr<LoadSession> session = m_env.dm.newLoadSession();
    // The phase of the goods-only load: its errors go on to the caller as they are.
    orv::load::LoadPhase phase;
    session->StartLoadTransaction();
    try {
        MirdexOldSources sources = ReaderSources(*session, m_env, number, HeadRules::Automatic, phase);
        sources.goodsLine = BlankWriteOff(*session, decl, nullptr);
        MirdexOldReader reader(ReaderTables(m_env), std::move(sources));
        const QList<orv::load::DeclarationGoods> goods = reader.readGoods(decl);
        orv::load::DeclarationStore store(*session);
        for (const orv::load::DeclarationGoods& g : goods)
            store.writeGoods(number, g);
        session->CommitLoadTransaction();
    } catch (...) {
        try {
            session->RollbackLoadTransaction();
        } catch (...) {
        }
        reopenAfterGoods(number);
        tables.CloseDeclTables();
        throw;
    }
    reopenAfterGoods(number);
    tables.CloseDeclTables();
    // The damaged rows of no declaration of the set, which may have been this one's: named.
    if (orv::data::MemoryDataset* errors = orv::load::Errors())
        for (const QString& line : damage.rows.leftOut({number}))
            orv::load::AddLoadErrorRow(*errors, orv::load::UnexpectedErrorCode, QString(), line, 0);
    if (orv::data::MemoryDataset* errors = orv::load::Errors();
        errors && !errors->isEmpty() && m_env.protocol)
        m_env.protocol->showProtocol(*errors);
}

void MirdexOldLoader::reopenAfterGoods(const QString& number) {
    auto& dm = m_env.dm;
    try {
        if (dm.qGetGTD && dm.qGetGTD->isActive()) dm.qGetGTD->reopenAndLocate(S("ID_GTD"), number);
        if (dm.qGTD && dm.qGTD->isActive() && !dm.qGTD->isEmpty())
            dm.qGTD->reopenAndLocate(S("ID_GTD"), dm.qGTD->fieldByName(S("ID_GTD")).value());
        for (orv::data::Query* q : {dm.qGTDBlanksSost, dm.qGTDBlanksCand, dm.qGTDBlanksCandAll})
            if (q && q->isActive()) q->reopen();
    } catch (...) {
        // The lists are read again at the user's next move; the load's own outcome stands.
    }
}

} // namespace orv::mirdexold
