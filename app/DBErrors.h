#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class QWidget;

namespace orv::fb {
class Error;
}
namespace orv::data {
class DataError;
}

namespace orv::app {

// Engine codes the program's messages are keyed by (the codes of the Windows program's
// database engine).
namespace EngineCode {
constexpr int KeyDeleted = 8708;
constexpr int KeyViolation = 9729;
constexpr int RequiredField = 9732;
constexpr int MasterMissing = 9733;
constexpr int LoginFailed = 10014;
constexpr int DatabaseNotFound = 10036;
constexpr int Deadlock = 10255;
constexpr int RecordChanged = 10259;
constexpr int LockConflict = 10261;
constexpr int NoRights = 10504;
constexpr int GeneralSQL = 13059;
} // namespace EngineCode

// One entry of a database-engine error: the engine code, the server's own code (SQLCODE)
// and the message.
struct DBErrorEntry {
    int errorCode = 0;
    int nativeError = 0;
    QString message;
};

// What the server said beyond the engine code, for the Russian message: the kind of fault and
// the column, table or length it names (empty where the server names none).
struct DBErrorCause {
    enum class Kind {
        None,
        Required,
        TooLong,
        Overflow,
        BadValue,
        Check,
        UserException,
        NotADatabaseServer, // what listens at the server's address is no database server
    } kind = Kind::None;
    QString table;
    QString column;
    QString server; // the address of a server that did not answer as a database server
    int limit = 0;  // the allowed length of a too long text
    // Why a database could not be opened (file missing, no rights, in use by another program,
    // password refused, server not reachable), in Russian; empty when unknown.
    QString openReason;
};

// The title a clerk knows a column by ("Дата П/П" for PP_DATE), empty when none is known.
// The data module installs its table of titles; without one columns have no title.
using ColumnTitleLookup = std::function<QString(const QString& table, const QString& column)>;
void setColumnTitleLookup(ColumnTitleLookup lookup);
QString columnTitle(const QString& table, const QString& column);

// A database-engine error as the program's messages see it: a list of entries, the first
// one the engine's classification, the following ones the server's messages.
class EDBEngineError : public std::runtime_error {
public:
    EDBEngineError(QList<DBErrorEntry> entries, QString message);

    // The same error seen from a Firebird error (its category chooses the engine code) or
    // from the dataset layer's changed-record condition.
    static EDBEngineError fromFirebird(const orv::fb::Error& e);
    static EDBEngineError fromDataError(const orv::data::DataError& e);

    int ErrorCount() const { return int(entries_.size()); }
    const DBErrorEntry& Errors(int i) const { return entries_.at(i); }
    const QList<DBErrorEntry>& entries() const { return entries_; }

    const DBErrorCause& cause() const { return cause_; }
    void setCause(DBErrorCause cause) { cause_ = std::move(cause); }

    const QString& Message() const { return message_; }
    void setMessage(const QString& message);
    const char* what() const noexcept override;

private:
    QList<DBErrorEntry> entries_;
    DBErrorCause cause_;
    QString message_;
    QByteArray utf8_;
};

// Replaces the error's message by the Russian text chosen by the first entry's engine code.
// The server's own English lines are not shown: where the code's text is followed by details,
// they say in Russian what the server found (the field by its title, the allowed length); a
// procedure's own exception text is shown as it stands. The engine text stays in the error log.
void TranslateDBError(EDBEngineError& e);
// The translated text of a Firebird error (the form the loaders use before recording it).
QString TranslateDBError(const orv::fb::Error& e);
// The text a load's protocol gives a Firebird error: the translated text, except that an error
// the translation can only name by its general engine code ("Ошибка: 13059" and the general
// line) is told by the server's own words: "Ошибка базы данных: " + its message lines.
QString DescribeDBErrorForProtocol(const orv::fb::Error& e);

// The detail lines of an error: each entry's message on its own line; a procedure's user
// exception ends the list with its text.
QString DBErrorDetails(const EDBEngineError& e);

// The column a validation error names ("validation error for column ..."), or empty.
QString validationErrorColumn(const EDBEngineError& e);
// The key columns a key violation names, in the key's order (empty for other errors).
QStringList keyViolationColumns(const EDBEngineError& e);
// Moves the focus to the first data-bound editor of `form` (edit box, lookup combo box or
// date editor, bound by one of the form's field binders or carrying the property "dataField")
// bound to the column a validation error names, or for a key violation to the first key column
// that has an editor, compared without regard to case. Nothing happens otherwise.
// Returns the widget that got the focus, or null.
QWidget* FocusErrorColumn(QWidget* form, const EDBEngineError& e);
QWidget* FocusErrorColumn(QWidget* form, const orv::fb::Error& e);

} // namespace orv::app
