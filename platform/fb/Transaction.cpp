/*
 * Opens, ends and tracks database transactions over the Firebird OO API. The constructor turns
 * TransactionOptions into a transaction parameter block, starts the transaction on the
 * attachment's handle and keeps the handle in a shared TransactionState. The state records whether
 * the transaction may write and which attachment it belongs to. When a write transaction is lost
 * to a failed rollback, or a read-write start loses the connection, the attachment's writeCut flag
 * is set. A state destroyed while still holding a handle rolls back quietly and drops itself from
 * the attachment's transaction list.
 */
#include "platform/fb/Transaction.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/detail/Internal.h"

#include <ibase.h>

#include <algorithm>

namespace orv::fb {

using namespace detail;

namespace detail {

TransactionState::~TransactionState() {
    endQuietly();
    forget();
}

// Removes this state from its attachment's list; erase-remove takes out every entry pointing here,
// and a state with no attachment has nothing to remove.
void TransactionState::forget() {
    if (!attachment) return;
    auto& list = attachment->transactions;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TransactionState::endQuietly() {
    // The handle is cleared before the rollback so that a second call, from the destructor after
    // an explicit end, does nothing.
    if (!tra) return;
    Firebird::ITransaction* t = tra;
    tra = nullptr;
    // With the engine shut down there is no rollback to make.
    if (engineShutDown()) return;
    Status st;
    t->rollback(st.get());
    // A rollback that failed has not released the handle, so it is released here; for a writing
    // transaction, the attachment is marked with writeCut.
    if (st.failed()) {
        t->release();
        if (writes && attachment) attachment->writeCut = true;
    }
}

Firebird::ITransaction* TransactionState::require() const {
    if (!tra) throw Error(ErrorCategory::Usage, QStringLiteral("The transaction is not active"));
    return tra;
}

} // namespace detail

Transaction::Transaction(Attachment& attachment, const TransactionOptions& options) : m_options(options) {
    if (!attachment.state())
        throw Error(ErrorCategory::Usage, QStringLiteral("The database is not attached"));
    Firebird::IAttachment* att = attachment.state()->require();
    Status st;
    // Errors from the tag inserts collect in `st`, which is checked once after the last tag rather
    // than after each one.
    Firebird::IXpbBuilder* tpb = util()->getXpbBuilder(st.get(), Firebird::IXpbBuilder::TPB, nullptr, 0);
    st.check();
    tpb->insertTag(st.get(), options.readOnly ? isc_tpb_read : isc_tpb_write);
    if (options.isolation == TransactionOptions::Isolation::Snapshot) {
        tpb->insertTag(st.get(), isc_tpb_concurrency);
    } else {
        tpb->insertTag(st.get(), isc_tpb_read_committed);
        tpb->insertTag(st.get(), isc_tpb_rec_version);
    }
    if (options.lockWait == TransactionOptions::LockWait::NoWait) {
        tpb->insertTag(st.get(), isc_tpb_nowait);
    } else {
        tpb->insertTag(st.get(), isc_tpb_wait);
        // The timeout is clamped so that zero or a negative count becomes 1 second (0 → max(1, 0)
        // = 1) and never means waiting forever.
        tpb->insertInt(st.get(), isc_tpb_lock_timeout, std::max(1, options.lockTimeoutSeconds));
    }
    if (st.failed()) {
        // The builder is disposed of before check() throws, so a failed build does not keep it.
        tpb->dispose();
        st.check();
    }
    Firebird::ITransaction* tra =
        att->startTransaction(st.get(), tpb->getBufferLength(st.get()), tpb->getBuffer(st.get()));
    tpb->dispose();
    // For a read-write start, a lost connection also sets writeCut on the attachment before the
    // error is thrown; a read-only start just throws.
    if (st.failed() && !options.readOnly) {
        const Error e = st.error(QStringLiteral("start transaction"));
        if (e.category() == ErrorCategory::ConnectionLost) attachment.state()->writeCut = true;
        throw e;
    }
    st.check(QStringLiteral("start transaction"));
    m_state = std::make_shared<TransactionState>();
    m_state->attachment = attachment.state();
    m_state->tra = tra;
    m_state->writes = !options.readOnly;
    registerTransaction(m_state.get());
}

Transaction::Transaction(Transaction&&) noexcept = default;

Transaction& Transaction::operator=(Transaction&& other) noexcept {
    if (this != &other) {
        // Replacing m_state drops the old shared state; if this was its last owner, its destructor
        // rolls back a transaction that is still active.
        m_state = std::move(other.m_state); // the old state's destructor rolls back
        m_options = other.m_options;
    }
    return *this;
}

Transaction::~Transaction() = default;

bool Transaction::isActive() const {
    return m_state && m_state->tra;
}

const TransactionOptions& Transaction::options() const {
    return m_options;
}

void Transaction::commit() {
    if (!m_state) throw Error(ErrorCategory::Usage, QStringLiteral("The transaction is not active"));
    Firebird::ITransaction* t = m_state->require();
    Status st;
    t->commit(st.get());
    st.check(QStringLiteral("commit"));
    // If commit throws, tra is left set, so the transaction stays active and the destructor can
    // still roll it back.
    m_state->tra = nullptr; // released by a successful commit
}

// The handle stays set, so the transaction is still active afterwards.
void Transaction::commitRetaining() {
    if (!m_state) throw Error(ErrorCategory::Usage, QStringLiteral("The transaction is not active"));
    Status st;
    m_state->require()->commitRetaining(st.get());
    st.check(QStringLiteral("commit retaining"));
}

void Transaction::rollback() {
    if (!isActive()) return;
    Firebird::ITransaction* t = m_state->tra;
    Status st;
    t->rollback(st.get());
    // After a failed rollback the handle is cleared and released before check() throws, so
    // isActive() is false even though an error reaches the caller.
    if (st.failed()) {
        // The transaction is gone either way (a lost connection); drop the handle and report.
        m_state->tra = nullptr;
        t->release();
        if (m_state->writes && m_state->attachment) m_state->attachment->writeCut = true;
        st.check(QStringLiteral("rollback"));
    }
    m_state->tra = nullptr;
}

void Transaction::rollbackRetaining() {
    if (!m_state) throw Error(ErrorCategory::Usage, QStringLiteral("The transaction is not active"));
    Status st;
    m_state->require()->rollbackRetaining(st.get());
    st.check(QStringLiteral("rollback retaining"));
}

} // namespace orv::fb
