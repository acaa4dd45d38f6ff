#pragma once

#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class QObject;

namespace orv::app {

// Who raised an error: a component (a QObject: class name and object name) or plain code
// (a class name alone).
struct ErrorSender {
    QString className;
    QString componentName;
    bool component = false;

    static ErrorSender of(const QObject* object);
    static ErrorSender named(const QString& className, const QString& componentName);
    static ErrorSender plain(const QString& className);

    // The error log's key: class name, plus "/" + component name for a component.
    QString key() const;
};

// The raw message of an exception as it was raised (before any translation).
QString rawMessage(std::exception_ptr error);
// The message the user sees: a database-engine error translated into Russian, any other
// error's own message.
QString shownMessage(std::exception_ptr error);
// What the error log keeps: the text the user was shown, then, when the error was raised in
// other words (the database engine's), those on the lines after it.
QString loggedMessage(const QString& shown, std::exception_ptr error);
QString loggedMessage(std::exception_ptr error);

// The application's exception event: every guarded slot and the event loop's backstop send
// escaping exceptions here. Before a handler is installed, errors are only shown.
using ExceptionHandler = std::function<void(const ErrorSender&, std::exception_ptr)>;
ExceptionHandler setApplicationExceptionHandler(ExceptionHandler handler);
void handleApplicationException(const ErrorSender& sender, std::exception_ptr error);

// Asked first by handleApplicationException: takes an error of a lost database connection
// (true: handled, the handler is not called) and leaves every other error (false). Start-up
// installs the connection keeper here.
using ConnectionLossHandler = std::function<bool(const ErrorSender&, std::exception_ptr)>;
ConnectionLossHandler setConnectionLossHandler(ConnectionLossHandler handler);

// Wraps a slot so that an exception escaping it reaches the application's handler with
// `sender` as the object that raised it:
//   connect(button, &QPushButton::clicked, this, guarded(button, [this] { ... }));
template <typename F> class GuardedSlot {
public:
    GuardedSlot(const QObject* sender, F f) : sender_(const_cast<QObject*>(sender)), f_(std::move(f)) {}

    template <typename... A> auto operator()(A&&... args) -> std::enable_if_t<std::is_invocable_v<F&, A...>> {
        try {
            std::invoke(f_, std::forward<A>(args)...);
        } catch (...) {
            handleApplicationException(ErrorSender::of(sender_.data()), std::current_exception());
        }
    }

private:
    QPointer<QObject> sender_;
    F f_;
};

template <typename F> GuardedSlot<std::decay_t<F>> guarded(const QObject* sender, F&& f) {
    return GuardedSlot<std::decay_t<F>>(sender, std::forward<F>(f));
}

// Runs `f` at once under the same guard; true when it ended without an error.
template <typename F> bool runGuarded(const ErrorSender& sender, F&& f) {
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        handleApplicationException(sender, std::current_exception());
        return false;
    }
}

} // namespace orv::app
