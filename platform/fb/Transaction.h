#pragma once
// A transaction with explicit parameters. The object is a guard: destroyed while still active,
// it rolls back (errors there are swallowed, since a destructor cannot throw).

#include <memory>

namespace orv::fb {

class Attachment;

namespace detail {
struct AttachmentState;
struct TransactionState;
} // namespace detail

struct TransactionOptions {
    enum class Isolation {
        ReadCommitted, // read committed with record versions: sees the last committed version
        Snapshot       // concurrency: a stable view from the start of the transaction
    };
    enum class LockWait { NoWait, Wait };

    Isolation isolation = Isolation::ReadCommitted;
    bool readOnly = false;
    LockWait lockWait = LockWait::Wait;
    int lockTimeoutSeconds = 10; // with Wait; never 0 = forever (values < 1 are taken as 1)

    static TransactionOptions readCommitted() { return {}; }
    static TransactionOptions readOnlyCommitted() {
        TransactionOptions o;
        o.readOnly = true;
        return o;
    }
    static TransactionOptions snapshot() {
        TransactionOptions o;
        o.isolation = Isolation::Snapshot;
        return o;
    }
    // One committed state to read from, as it stood when the transaction began: for a read whose
    // rows must agree with one another (a sum over rows that other transactions rewrite). Keep it
    // short: while it lasts, the versions it may still read are kept.
    static TransactionOptions readOnlySnapshot() {
        TransactionOptions o;
        o.isolation = Isolation::Snapshot;
        o.readOnly = true;
        return o;
    }
    static TransactionOptions noWait() {
        TransactionOptions o;
        o.lockWait = LockWait::NoWait;
        return o;
    }
    TransactionOptions& withReadOnly(bool v = true) {
        readOnly = v;
        return *this;
    }
    TransactionOptions& withNoWait() {
        lockWait = LockWait::NoWait;
        return *this;
    }
    TransactionOptions& withTimeout(int seconds) {
        lockWait = LockWait::Wait;
        lockTimeoutSeconds = seconds;
        return *this;
    }
};

class Transaction {
public:
    Transaction() = default; // not started; use Attachment::begin or the constructor below
    explicit Transaction(Attachment& attachment, const TransactionOptions& options = {});
    Transaction(Transaction&&) noexcept;
    Transaction& operator=(Transaction&&) noexcept; // rolls back the transaction it held
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    bool isActive() const;
    const TransactionOptions& options() const;

    void commit();          // ends the transaction
    void commitRetaining(); // commits and keeps the transaction (and its context) open
    void rollback();        // ends the transaction; a no-op when not active
    void rollbackRetaining();

    // For the statement layer.
    detail::TransactionState* state() const { return m_state.get(); }

private:
    std::shared_ptr<detail::TransactionState> m_state;
    TransactionOptions m_options;
};

// "Commit or roll back": hold a Transaction for one unit of work; any exit without commit()
// rolls it back.
//   TransactionGuard g(att);  att.exec(g, "...", {...});  g.commit();
class TransactionGuard {
public:
    explicit TransactionGuard(Attachment& attachment, const TransactionOptions& options = {})
        : m_tx(attachment, options) {}
    Transaction& transaction() { return m_tx; }
    operator Transaction&() { return m_tx; }
    Transaction* operator->() { return &m_tx; }
    void commit() { m_tx.commit(); }
    void rollback() { m_tx.rollback(); }

private:
    Transaction m_tx;
};

} // namespace orv::fb
