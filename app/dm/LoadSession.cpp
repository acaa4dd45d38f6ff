/*
 * Runs a load's statements on the main connection, either inside one explicit read-committed
 * transaction or, when none is active, through the attachment's own calls. StartLoadTransaction
 * opens that transaction and hands it to every enlisted dataset. Commit and rollback take it back
 * from them and drop the kept select results. While a transaction is active, every statement goes
 * through run(), which can reuse one prepared statement per SQL text; query, exec, scalar,
 * keptQuery and the savepoint and balance calls all take that path. Calls that need a transaction
 * check first with transaction(), which throws LoadError when there is none.
 */
#include "app/dm/LoadSession.h"

#include "app/dm/LoadError.h"
#include "platform/data/Query.h"

#include <algorithm>

namespace orv::load {

// An unfinished load is rolled back when the session goes. Any error is swallowed because a
// destructor must not throw.
LoadSession::~LoadSession() {
    try {
        RollbackLoadTransaction();
    } catch (...) {
    }
}

void LoadSession::enlist(orv::data::Query* query) {
    if (!query) return;
    m_enlisted.append(query);
    // A dataset enlisted in the middle of a load joins the active transaction at once; otherwise
    // it gets one at the next StartLoadTransaction.
    if (inTransaction()) query->setTransaction(&*m_tx);
}

void LoadSession::attachDatasets(orv::fb::Transaction* tx) {
    // The entries are QPointers, so a dataset deleted since it was enlisted reads as null and is
    // skipped.
    for (const auto& q : m_enlisted)
        if (q) q->setTransaction(tx);
}

void LoadSession::StartLoadTransaction() {
    if (inTransaction()) RollbackLoadTransaction();
    // Rows kept from an earlier transaction must not answer selects in the new one.
    m_kept.clear();
    m_tx.emplace(*m_db, orv::fb::TransactionOptions::readCommitted());
    attachDatasets(&*m_tx);
}

void LoadSession::CommitLoadTransaction() {
    if (!inTransaction()) throw LoadError(QStringLiteral("Нет активной транзакции загрузки"));
    // Kept rows are dropped before the commit, so none outlive the transaction even if the commit
    // throws.
    m_kept.clear();
    m_tx->commit();
    attachDatasets(nullptr);
    m_tx.reset();
}

void LoadSession::RollbackLoadTransaction() {
    m_kept.clear();
    if (!m_tx) return;
    attachDatasets(nullptr);
    // The transaction is moved out and m_tx cleared before the rollback, so the session already
    // has no transaction if rollback throws, and the destructor does not try again.
    auto tx = std::move(*m_tx);
    m_tx.reset();
    tx.rollback();
}

bool LoadSession::inTransaction() const {
    return m_tx && m_tx->isActive();
}

orv::fb::Transaction& LoadSession::transaction() {
    if (!inTransaction()) throw LoadError(QStringLiteral("Нет активной транзакции загрузки"));
    return *m_tx;
}

orv::fb::ResultSet LoadSession::run(const QString& sql, const orv::fb::Params& params) {
    // Callers reach run() only while inTransaction() holds, so m_tx is set here.
    if (!m_prepareOnce) return m_db->query(*m_tx, sql, params);
    // operator[] inserts an empty pointer for a new text, and the next line fills it with a
    // statement prepared in the load transaction.
    std::shared_ptr<orv::fb::Statement>& st = m_prepared[sql];
    if (!st) st = std::make_shared<orv::fb::Statement>(*m_db, *m_tx, sql);
    // Bindings from the previous run of the same text are cleared so they do not carry over.
    st->clearBindings();
    return st->execute(*m_tx, params);
}

orv::fb::ResultSet LoadSession::keptQuery(const QString& sql) {
    // Outside a transaction nothing is kept; each call reads anew.
    if (!inTransaction()) return m_db->query(sql);
    const auto kept = m_kept.constFind(sql);
    if (kept != m_kept.cend()) return *kept;
    orv::fb::ResultSet rows = run(sql, {});
    m_kept.insert(sql, rows);
    return rows;
}

void LoadSession::forgetKept(const QString& sql) {
    m_kept.remove(sql);
}

orv::fb::ResultSet LoadSession::query(const QString& sql, const orv::fb::Params& params) {
    if (inTransaction()) return run(sql, params);
    return m_db->query(sql, params);
}

std::int64_t LoadSession::exec(const QString& sql, const orv::fb::Params& params) {
    if (inTransaction()) return run(sql, params).rowsAffected();
    return m_db->exec(sql, params);
}

orv::fb::Value LoadSession::scalar(const QString& sql, const orv::fb::Params& params) {
    if (inTransaction()) {
        const orv::fb::ResultSet r = run(sql, params);
        // An empty result, or one without columns, gives a null Value instead of reading cell 0,0.
        if (r.isEmpty() || r.columnCount() == 0) return {};
        return r.value(0, 0);
    }
    return m_db->scalar(sql, params);
}

void LoadSession::setPrepareOnce(bool on) {
    m_prepareOnce = on;
    // Turning it off also frees every prepared statement; turning it on keeps nothing from before.
    if (!on) m_prepared.clear();
}

// Savepoint names are the program's own words, never outside text.
void LoadSession::Savepoint(const QString& name) {
    // Called only for its throw: a savepoint needs the load transaction.
    transaction();
    exec(QStringLiteral("SAVEPOINT ") + name);
}

void LoadSession::ReleaseSavepoint(const QString& name) {
    transaction();
    exec(QStringLiteral("RELEASE SAVEPOINT ") + name + QStringLiteral(" ONLY"));
}

void LoadSession::RollbackToSavepoint(const QString& name) {
    transaction();
    // Rows kept after the savepoint may show writes now undone, so all kept rows are dropped.
    m_kept.clear();
    exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
}

void LoadSession::DeferBalances() {
    transaction();
    // The USER_TRANSACTION context variable lasts until the transaction ends, so the deferral
    // covers only this load transaction.
    scalar(
        QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'DEFER_VB', 'GROUP') FROM RDB$DATABASE"));
}

void LoadSession::ApplyBalances() {
    transaction();
    exec(QStringLiteral("EXECUTE PROCEDURE VB_GROUP_APPLY"));
}

int LoadSession::generateId(const QString& keyString) {
    if (inTransaction()) {
        // Inside a load the key is drawn in the load transaction, so the writable context is
        // already there.
        return scalar(QStringLiteral("SELECT GENERATED_ID FROM GENERATE_ID(:TABLENAME)"),
                      {{QStringLiteral("TABLENAME"), keyString}})
            .toInt();
    }
    // A key drawn outside a load still needs a writable transaction (the sequence moves).
    orv::fb::TransactionGuard g(*m_db);
    const int id = m_db->scalar(g, QStringLiteral("SELECT GENERATED_ID FROM GENERATE_ID(:TABLENAME)"),
                                {{QStringLiteral("TABLENAME"), keyString}})
                       .toInt();
    // Without this commit the guard's transaction would not keep the sequence's move.
    g.commit();
    return id;
}

} // namespace orv::load
