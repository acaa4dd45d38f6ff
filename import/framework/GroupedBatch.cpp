#include "import/framework/GroupedBatch.h"

#include "app/dm/LoadSession.h"
#include "import/framework/DeclarationStore.h"

namespace orv::load {

namespace {
const QString kDeclaration = QStringLiteral("DECLARATION");
}

GroupedBatch::GroupedBatch(LoadSession& session, Limits limits)
    : m_session(session), m_limits(limits), m_clients(std::make_unique<ClientMemo>()) {
    m_session.setPrepareOnce(true);
}

GroupedBatch::~GroupedBatch() {
    try {
        m_session.RollbackLoadTransaction();
    } catch (...) {
    }
    m_session.setPrepareOnce(false);
}

void GroupedBatch::begin() {
    m_session.StartLoadTransaction();
    m_session.DeferBalances();
    m_timer.start();
}

void GroupedBatch::load(const std::function<void()>& body, Outcome outcome) {
    std::exception_ptr error;
    try {
        if (!m_session.inTransaction()) begin();
        // The savepoint of the declaration before is released by this one, which takes its name
        // (the engine keeps one savepoint of a name), and the last one by the group's commit: a
        // loaded declaration costs no statement of its own to release it.
        m_session.Savepoint(kDeclaration);
        try {
            body();
        } catch (...) {
            error = std::current_exception();
        }
        if (error) m_session.RollbackToSavepoint(kDeclaration);
    } catch (...) {
        // The group itself failed (its transaction or a savepoint): nothing of it is kept.
        const std::exception_ptr broken = std::current_exception();
        abandon(broken);
        outcome(error ? error : broken);
        return;
    }
    m_pending.append({std::move(outcome), error});
    if (m_pending.size() >= m_limits.declarations || m_timer.elapsed() >= m_limits.milliseconds) commit();
}

void GroupedBatch::commit() {
    if (!m_session.inTransaction()) return;
    try {
        m_session.ApplyBalances();
        m_session.CommitLoadTransaction();
    } catch (...) {
        abandon(std::current_exception());
        return;
    }
    const QList<Pending> settled = std::move(m_pending);
    m_pending.clear();
    m_clients->clear();
    for (const Pending& p : settled)
        p.outcome(p.error);
}

void GroupedBatch::abandon(std::exception_ptr error) {
    try {
        m_session.RollbackLoadTransaction();
    } catch (...) {
    }
    const QList<Pending> settled = std::move(m_pending);
    m_pending.clear();
    m_clients->clear();
    for (const Pending& p : settled)
        p.outcome(p.error ? p.error : error);
}

void GroupedBatch::finish() {
    commit();
}

} // namespace orv::load
