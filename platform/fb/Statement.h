#pragma once
// A prepared statement with named parameters, prepared once and executed any number of times.
// Values are sent as they are (an integer, a decimal with its scale, UTF-8 text, ...) and the
// database converts them to the parameter's type; text for an exact numeric parameter is parsed
// on this side (Decimal::parse, "12,50" accepted); bool for a numeric parameter goes as 0/1;
// blob parameters are written in segments from text (UTF-8) or bytes.

#include "platform/fb/Params.h"
#include "platform/fb/ResultSet.h"
#include "platform/fb/RowBuffer.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace orv::fb {

class Attachment;
class Transaction;

namespace detail {
struct StatementState;
} // namespace detail

enum class StatementType {
    Select,
    SelectForUpdate,
    Insert,
    Update,
    Delete,
    ExecProcedure,
    Ddl,
    SetGenerator,
    Other
};

class Statement {
public:
    Statement();
    // Prepares `sql` (named parameters rewritten, see NamedSql.h). Throws Error.
    Statement(Attachment& attachment, Transaction& tx, const QString& sql);
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool isPrepared() const { return m_state != nullptr; }
    QString sql() const;         // as given
    QString preparedSql() const; // as sent to the database ("?" markers)
    StatementType type() const;
    // Distinct parameter names, upper case, in order of first occurrence.
    QStringList parameterNames() const;
    int parameterCount() const; // "?" markers, named or not
    // The declared types of the markers and of the output columns.
    QList<Column> parameters() const;
    QList<Column> columns() const;

    // Binds every occurrence of the name (case-insensitive, with or without the colon).
    // Throws Error(Usage) for a name the statement does not have.
    Statement& bind(const QString& name, const Value& value);
    Statement& bind(const Params& params);
    // Binds the marker at a 0-based position (for plain "?").
    Statement& bindAt(int index, const Value& value);
    // Forgets all bound values. Bindings otherwise persist between executions.
    void clearBindings();

    // Runs with the bound values; a marker that was never bound is an Error(Usage).
    // SELECT: all rows fetched and the cursor closed. DML: rowsAffected(), and the RETURNING row
    // if any. EXECUTE PROCEDURE: its output row.
    ResultSet execute(Transaction& tx);
    ResultSet execute(Transaction& tx, const Params& params);

    // SELECT (with or without FOR UPDATE): the statement returns rows through a cursor.
    bool isSelect() const;
    // Runs a select with the bound values and keeps its rows compact (see RowBuffer.h); the
    // cursor is closed before it returns. Throws Error(Usage) for any other statement.
    RowBuffer fetchInto(Transaction& tx);
    // Runs a select and fetches every row without keeping any; returns how many there were.
    std::int64_t fetchCount(Transaction& tx);

    // A select's rows in steps: openCursor runs it with the bound values (closing a cursor left
    // open before) and fetchMore appends the next rows to `rows` (a RowBuffer of this statement's
    // columns), at most maxRows of them, and returns how many came. When the last row has come the
    // cursor is closed; a failed fetch closes it too and throws. The cursor lives in `tx`, which
    // must stay active while rows are fetched (ending it, or detaching, closes the cursor).
    void openCursor(Transaction& tx);
    bool cursorOpen() const;
    qsizetype fetchMore(Transaction& tx, RowBuffer& rows, qsizetype maxRows);
    void closeCursor();

private:
    std::unique_ptr<detail::StatementState> m_state;
};

} // namespace orv::fb
