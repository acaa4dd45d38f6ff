#pragma once
// The main database's connection through the life of the program.
//
// At start: why a connection failed, in the words a clerk needs (the server unreachable, the
// user or password refused, the database not found, the role not granted), and whether trying
// again may help (only an unreachable server).
//
// While the program runs: a connection that broke (the server restarted, the network dropped)
// is noticed by the next action, whose error reaches the application's guard. The keeper then
// says once that the server is unreachable, offering "Повторить" and "Выход"; on "Повторить" it
// attaches again as the same user, in the same role, with the same password, and has the data
// module reopen its datasets where they stood. Further errors of the lost connection that come
// while the question is up (a timer, a window repainting) say nothing more.
//
// What was being written when the link broke: the server rolls back a transaction whose
// attachment is gone, so a write is either committed whole or not at all. The message tells an
// action that only read (a refresh) from one that wrote: of a read it says that nothing was
// changed, of a write that its changes were not saved; when the link broke during the commit
// itself, when the server may have committed without being able to say so, it says that
// instead, and the reopened lists show what the database holds.

#include "app/AppException.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace orv::app {

class AppDatabase;
struct PasswordRequest;

// Why the start-up could not connect, and whether "Повторить" is offered.
struct ConnectFailure {
    QString text;       // its first line names the cause
    bool retry = false; // the server is unreachable: it may come back
};
ConnectFailure connectFailureOf(std::exception_ptr error, const AppDatabase& database);

// True for an error of a lost or unreachable connection (network errors, a connection or a
// database shut down).
bool isConnectionLost(std::exception_ptr error);

// The question of a lost connection: "Повторить" (true) or "Выход" (false). The default is a
// message box with those two buttons.
using RetryQuestion = std::function<bool(const QString& text)>;
bool askRetryOrExit(const QString& text);

// The password dialog of a server database: it names the server, the database and the user,
// and after a refusal says so with the number of the try. Nothing on Cancel.
std::optional<QString> askDatabasePassword(const PasswordRequest& request);

class ConnectionKeeper {
public:
    struct Hooks {
        RetryQuestion askRetry;       // empty: askRetryOrExit
        std::function<void()> reopen; // after a new attachment: the data module's datasets
        std::function<void()> quit;   // "Выход": the program ends
        // The error log. Each question of a lost connection is one entry under the sender of the
        // error that led to it: the question as the clerk read it, then the engine's own words.
        // Empty: the log of the errors windows show (logShownError).
        std::function<void(const ErrorSender&, const QString& message)> log;
    };

    ConnectionKeeper(AppDatabase& database, Hooks hooks);

    // For the application's guard: handles an error of a lost connection (true), leaves any
    // other error to the guard (false).
    bool recover(const ErrorSender& sender, std::exception_ptr error);

    // What the action the lost link cut was doing.
    enum class Cut {
        Read,   // it only read: nothing was written
        Write,  // it wrote, and the server rolled its work back
        Commit, // the link broke while the server was committing it
    };
    // The message of a lost connection. `stillDown`: the last "Повторить" found the server still
    // unreachable (its reason, empty on the first question).
    static QString lostText(const QString& server, Cut cut, const QString& stillDown);

    bool ending() const { return ending_; }

private:
    AppDatabase& database_;
    Hooks hooks_;
    bool busy_ = false;
    bool ending_ = false;
};

} // namespace orv::app
