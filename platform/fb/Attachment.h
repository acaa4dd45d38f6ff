#pragma once
// A connection to one database: a local file through the embedded engine (no server, user name
// only) or a server by "host:path" (or "host/port:path") with user, password and role.
// Movable, not copyable; detaches when destroyed (rolling back transactions left open).

#include "platform/fb/Params.h"
#include "platform/fb/ResultSet.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QString>
#include <memory>
#include <optional>

namespace orv::fb {

struct ConnectParams {
    QString database; // file path, or "host:path", "host/port:path", a server alias
    QString user = QStringLiteral("SYSDBA");
    QString password; // empty: none sent (embedded access)
    QString role;
    QString charset = QStringLiteral("UTF8");
    // When set, the attachment switches the database's forced writes (the owner's right).
    std::optional<bool> forcedWrites;

    static ConnectParams local(const QString& path, const QString& user = QStringLiteral("SYSDBA"));
    // True for "host:path" forms; a Unix absolute or relative file path is local.
    bool isRemote() const;
    // Of a location on a server ("host:path", "host/port:path", "inet://host[:port]/path", also
    // inet4:// and inet6:// with an IPv6 host in brackets): the server as "host" or "host/port",
    // and the database on it (its path or alias). For a local file: empty, and the file.
    QString server() const;
    QString databaseOnServer() const;
};

struct CreateOptions {
    int pageSize = 16384;
    // Off only for throw-away databases (tests): a commit then does not wait for the disk.
    bool forcedWrites = true;
};

class Attachment {
public:
    Attachment() = default;                           // not attached
    explicit Attachment(const ConnectParams& params); // attaches; throws Error
    Attachment(Attachment&&) noexcept;
    Attachment& operator=(Attachment&&) noexcept;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    ~Attachment();

    static Attachment open(const ConnectParams& params) { return Attachment(params); }
    static Attachment openLocal(const QString& path, const QString& user = QStringLiteral("SYSDBA"));
    // Creates a new database (dialect 3, DEFAULT CHARACTER SET UTF8 COLLATION UNICODE, the given
    // page size) and returns it attached. Throws Error when the file exists.
    static Attachment create(const ConnectParams& params, const CreateOptions& options = {});

    bool isAttached() const;
    const ConnectParams& params() const;
    // Detaches (open transactions are rolled back first). Throws Error; a no-op when not attached.
    void detach();
    // Drops the database file and detaches.
    void dropDatabase();

    Transaction begin(const TransactionOptions& options = {}) { return Transaction(*this, options); }
    Statement prepare(Transaction& tx, const QString& sql) { return Statement(*this, tx, sql); }

    // One-shot helpers in a given transaction.
    ResultSet query(Transaction& tx, const QString& sql, const Params& params = {});
    std::int64_t exec(Transaction& tx, const QString& sql, const Params& params = {}); // rows affected
    Value scalar(Transaction& tx, const QString& sql,
                 const Params& params = {}); // first column of the first row, null if none
    // Runs SQL as it is, without parameter rewriting (DDL, PSQL with ":variables").
    void executeImmediate(Transaction& tx, const QString& sql);

    // The same helpers without a transaction: query/scalar in the attachment's reading transaction
    // (read-only, read committed, kept open: platform/fb/ReadTransaction.h); exec in a
    // read-committed transaction of its own that is committed on success.
    ResultSet query(const QString& sql, const Params& params = {});
    std::int64_t exec(const QString& sql, const Params& params = {});
    Value scalar(const QString& sql, const Params& params = {});

    // Whether the connection failed under work that writes: a writing transaction is still open
    // on it, or one ended without its commit because the connection failed. Reads cut off do
    // not count. False when not attached.
    bool writeCut() const;

    // For the transaction and statement layer.
    const std::shared_ptr<detail::AttachmentState>& state() const { return m_state; }

private:
    std::shared_ptr<detail::AttachmentState> m_state;
};

} // namespace orv::fb
