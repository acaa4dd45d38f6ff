#pragma once
// Inside the client layer only: the Firebird interfaces and the shared state of attachments,
// transactions and statements.

#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/NamedSql.h"
#include "platform/fb/ResultSet.h"
#include "platform/fb/Transaction.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace orv::fb::detail {

Firebird::IMaster* master();
Firebird::IProvider* dispatcher();
Firebird::IUtil* util();
// True once shutdownEngine() ran: attachments then drop their handles without calling the client.
bool engineShutDown();

// A status object of our own, disposed on exit; check() throws Error when it holds errors.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::CheckStatusWrapper* operator&() { return &m_wrapper; }
    Firebird::CheckStatusWrapper* get() { return &m_wrapper; }
    bool failed() const;
    // Throws Error when the status holds errors, then clears nothing (one status per call site).
    void check(const QString& context = {});
    Error error(const QString& context = {}) const;
    void clear() { m_wrapper.init(); }

private:
    Firebird::IStatus* m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

Error errorFromStatus(const Firebird::IStatus* status, const QString& context);

struct TransactionState;
struct StatementState;

struct AttachmentState {
    ConnectParams params;
    Firebird::IAttachment* att = nullptr;
    // Transactions and statements alive on this attachment; ended/freed before it detaches.
    std::vector<TransactionState*> transactions;
    std::vector<StatementState*> statements;
    // The long-lived read-only read-committed transaction that reads go through (started at the
    // first read, ended when the attachment detaches).
    std::unique_ptr<Transaction> reader;
    // A writing transaction ended without its commit because the connection failed (its
    // rollback failed too), or could not start: the work it was doing is lost.
    bool writeCut = false;

    ~AttachmentState();
    void detach(bool quiet);                // rolls back transactions, frees statements, detaches
    Firebird::IAttachment* require() const; // throws Error(Usage) when detached
};

struct TransactionState {
    std::shared_ptr<AttachmentState> attachment;
    Firebird::ITransaction* tra = nullptr;
    bool writes = false; // started for writing (not read-only)

    ~TransactionState();
    void forget();     // unregisters from the attachment
    void endQuietly(); // rollback, errors swallowed
    Firebird::ITransaction* require() const;
};

struct StatementState {
    std::shared_ptr<AttachmentState> attachment;
    Firebird::IStatement* stmt = nullptr;
    Firebird::IMessageMetadata* inMeta = nullptr;
    Firebird::IMessageMetadata* outMeta = nullptr;
    QString sql;
    NamedSql named;
    unsigned type = 0;
    QList<Column> inColumns;
    QList<Column> outColumns;
    std::vector<std::optional<Value>> bound;
    // Whether a marker's name occurs at another marker too, and the marker a bind by name tries
    // first (the one after the last bound).
    std::vector<bool> repeatedMarker;
    int bindHint = 0;
    // Worked out once at prepare: the text an error names, whether it is DML (its RETURNING row
    // exists only when a row was touched), the layout of the output message.
    QString context;
    bool dml = false;
    unsigned outLength = 0;
    std::vector<unsigned> outOffsets, outNullOffsets;
    // The input message of the last execution, kept while the bound values keep its shape (the
    // type, length, scale and character set of every marker): a statement run over and over with
    // values of one kind builds it once.
    struct InputShape {
        unsigned type = 0;
        int subType = 0;
        unsigned length = 0;
        int scale = 0;
        unsigned charSet = 0;
        bool operator==(const InputShape&) const = default;
    };
    Firebird::IMessageMetadata* inputMeta = nullptr;
    std::vector<InputShape> inputShape;
    unsigned inputLength = 0;
    std::vector<unsigned> inputOffsets, inputNullOffsets;
    // A cursor left open by Statement::openCursor: its result set, the transaction it runs in and
    // the layout of its output message.
    Firebird::IResultSet* cursor = nullptr;
    Firebird::ITransaction* cursorTra = nullptr;
    std::vector<unsigned char> cursorBuf;
    std::vector<unsigned> cursorOffsets, cursorNullOffsets;

    ~StatementState();
    void release();     // frees the statement (closing an open cursor first), quietly
    void closeCursor(); // closes an open cursor, quietly
    void forget();      // unregisters from the attachment
};

// Registers with / unregisters from an attachment's lists.
void registerTransaction(TransactionState* t);
void registerStatement(StatementState* s);

// True for statements that change metadata and so are committed at once by the script runner.
bool isDdlText(const QString& sql);

// Column descriptions of a message.
QList<Column> describe(Firebird::IMessageMetadata* meta);

// A value of a column in its message form (any type but blob, which the message holds by id).
Value readMessageValue(const Column& c, const unsigned char* p);
// Text that is never null: an empty string from the database is "", not NULL.
Value textValue(const QByteArray& raw);

// Text of a message, UTF-8 both ways.
inline QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

// ISC_DATE counts days from 1858-11-17; ISC_TIME counts 1/10000 s from midnight.
int toIscDate(const QDate& d);
QDate fromIscDate(int d);
unsigned toIscTime(const QTime& t);
QTime fromIscTime(unsigned t);

} // namespace orv::fb::detail
