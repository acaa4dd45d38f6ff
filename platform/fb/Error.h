#pragma once
// A database error with the whole Firebird status kept: every GDS code with its arguments,
// SQLCODE, SQLSTATE, every message line, and a parsed category with the names later code needs.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <stdexcept>

namespace orv::fb {

enum class ErrorCategory {
    Other,
    UniqueViolation,           // PRIMARY or UNIQUE KEY; constraint, table
    ForeignKeyParentMissing,   // insert/update of a child whose parent does not exist; constraint, table
    ForeignKeyChildrenPresent, // delete/update of a parent that still has children; constraint, table
    NotNull,                   // NULL into a NOT NULL column; table, column
    CheckViolation,            // CHECK constraint; constraint, table
    UserException,             // EXCEPTION raised by PSQL; exceptionName, exceptionText
    LockConflict,              // lock conflict, lock time-out, update conflict with a concurrent transaction
    Deadlock,                  // a true deadlock (no update conflict in the status)
    NoPermission,              // privilege, objectType, object
    LoginFailed,
    TruncationOrOverflow, // string truncation, arithmetic overflow, numeric out of range
    ConnectionLost,       // network error, lost connection, shutdown
    Conversion,           // a value the client could not convert for a parameter or a getter
    Usage                 // misuse of the client layer (unknown parameter, not attached, ...)
};

// One clustered entry of the status vector: a GDS code and its arguments (strings as they came,
// numbers as decimal text).
struct StatusEntry {
    std::int64_t code = 0;
    QStringList args;
};

class Error : public std::runtime_error {
public:
    // A client-side error (Conversion, Usage, or Other) with one message line.
    Error(ErrorCategory category, const QString& message);
    // From a captured status; `context` (e.g. "prepare", a script file and line) goes first in what().
    Error(QList<StatusEntry> status, QStringList messageLines, int sqlCode, QString sqlState,
          const QString& context = {});

    ErrorCategory category() const { return m_category; }
    const QList<StatusEntry>& status() const { return m_status; }
    QList<std::int64_t> gdsCodes() const;
    bool hasCode(std::int64_t gdsCode) const;
    // The first GDS code of the vector (0 for client-side errors).
    std::int64_t primaryCode() const;
    int sqlCode() const { return m_sqlCode; }
    QString sqlState() const { return m_sqlState; }
    // Every line as Firebird words them (fb_interpret), in order.
    const QStringList& messageLines() const { return m_lines; }
    // The lines joined with "\n".
    QString message() const;
    // Where it happened (statement, script file:line), may be empty.
    QString context() const { return m_context; }

    // Parsed arguments; empty when the category does not carry them.
    QString table() const { return m_table; }
    QString column() const { return m_column; }
    QString constraint() const { return m_constraint; }
    QString exceptionName() const { return m_exceptionName; }
    QString exceptionText() const { return m_exceptionText; }
    QString privilege() const { return m_privilege; }   // e.g. "INSERT", "SELECT"
    QString objectType() const { return m_objectType; } // e.g. "TABLE"
    QString objectName() const { return m_objectName; } // e.g. "ORGANIZ"

    // A copy with more context put in front of the current one ("file.sql:12").
    Error withContext(const QString& context) const;

    static QString categoryName(ErrorCategory c);

private:
    void parse();

    ErrorCategory m_category = ErrorCategory::Other;
    QList<StatusEntry> m_status;
    QStringList m_lines;
    int m_sqlCode = 0;
    QString m_sqlState;
    QString m_context;
    QString m_table, m_column, m_constraint, m_exceptionName, m_exceptionText;
    QString m_privilege, m_objectType, m_objectName;
};

} // namespace orv::fb
