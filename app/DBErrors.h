#pragma once

#include <QList>
#include <QString>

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
}

// One entry of a database-engine error: the engine code, the server's own code (SQLCODE)
// and the message.
struct DBErrorEntry {
    int errorCode = 0;
    int nativeError = 0;
    QString message;
};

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

    const QString& Message() const { return message_; }
    void setMessage(const QString& message);
    const char* what() const noexcept override;

private:
    QList<DBErrorEntry> entries_;
    QString message_;
    QByteArray utf8_;
};

// Replaces the error's message by the Russian text chosen by the first entry's engine code.
void TranslateDBError(EDBEngineError& e);
// The translated text of a Firebird error (the form the loaders use before recording it).
QString TranslateDBError(const orv::fb::Error& e);

// The detail lines of an error: each entry's message on its own line; a procedure's user
// exception ends the list with its text.
QString DBErrorDetails(const EDBEngineError& e);

// The column a validation error names ("validation error for column ..."), or empty.
QString validationErrorColumn(const EDBEngineError& e);
// Moves the focus to the first data-bound editor of `form` (edit box, lookup combo box or
// date editor, bound by one of the form's field binders or carrying the property "dataField")
// bound to the column a validation error names, compared without regard to case. Nothing
// happens otherwise.
// Returns the widget that got the focus, or null.
QWidget* FocusErrorColumn(QWidget* form, const EDBEngineError& e);
QWidget* FocusErrorColumn(QWidget* form, const orv::fb::Error& e);

} // namespace orv::app
