/*
 * Turns an escaping exception into text and decides where it goes. handleApplicationException
 * offers the error first to the connection-loss handler, then to the application handler, and logs
 * and shows it itself only when neither takes it. Each handler lives in a function-local static,
 * and its set function returns the previous handler so a caller can put it back. rawMessage gives
 * the exception's own text, shownMessage translates database-engine errors, and loggedMessage
 * joins the two.
 */
#include "app/AppException.h"

#include "app/AppMessages.h"
#include "app/DBErrors.h"
#include "app/ErrorLog.h"
#include "platform/data/DataError.h"
#include "platform/fb/Error.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

namespace orv::app {

namespace {

ExceptionHandler& handlerRef() {
    static ExceptionHandler handler;
    return handler;
}

ConnectionLossHandler& lossHandlerRef() {
    static ConnectionLossHandler handler;
    return handler;
}

// Keeps what follows the last "::", so "orv::app::TForm" gives "TForm"; a name without "::" comes
// back whole.
QString shortClassName(const char* name) {
    QString s = QString::fromLatin1(name);
    const qsizetype colons = s.lastIndexOf(QLatin1String("::"));
    return colons < 0 ? s : s.mid(colons + 2);
}

} // namespace

ErrorSender ErrorSender::of(const QObject* object) {
    // A null object falls back to the application object; when there is none yet, the sender is a
    // plain "QCoreApplication".
    if (!object) object = QCoreApplication::instance();
    if (!object) return plain(QStringLiteral("QCoreApplication"));
    return named(shortClassName(object->metaObject()->className()), object->objectName());
}

ErrorSender ErrorSender::named(const QString& className, const QString& componentName) {
    return ErrorSender{className, componentName, true};
}

ErrorSender ErrorSender::plain(const QString& className) {
    return ErrorSender{className, QString(), false};
}

QString ErrorSender::key() const {
    return component ? className + QLatin1Char('/') + componentName : className;
}

QString rawMessage(std::exception_ptr error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const EDBEngineError& e) {
        return e.Message();
    } catch (const orv::data::DataError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

QString shownMessage(std::exception_ptr error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const EDBEngineError& e) {
        // A copy is translated so the stored exception keeps its raw text, which rawMessage and
        // loggedMessage still read.
        EDBEngineError copy = e;
        TranslateDBError(copy);
        return copy.Message();
    } catch (const orv::fb::Error& e) {
        return TranslateDBError(e);
    } catch (const orv::data::DataError& e) {
        // A data error with an engine code is rebuilt as an engine error to get the same
        // translation; code 0 keeps its own message.
        if (e.engineCode() != 0) {
            EDBEngineError engine = EDBEngineError::fromDataError(e);
            TranslateDBError(engine);
            return engine.Message();
        }
        return e.message();
    } catch (...) {
        return rawMessage(error);
    }
}

QString loggedMessage(const QString& shown, std::exception_ptr error) {
    const QString raw = rawMessage(error);
    // A shown "X" with a raw "X" logs one line; a translated text with the engine's "Key
    // violation." logs both, shown first.
    if (raw.isEmpty() || raw == shown) return shown;
    if (shown.isEmpty()) return raw;
    return shown + QLatin1Char('\n') + raw;
}

QString loggedMessage(std::exception_ptr error) {
    return loggedMessage(shownMessage(error), error);
}

ExceptionHandler setApplicationExceptionHandler(ExceptionHandler handler) {
    return std::exchange(handlerRef(), std::move(handler));
}

ConnectionLossHandler setConnectionLossHandler(ConnectionLossHandler handler) {
    return std::exchange(lossHandlerRef(), std::move(handler));
}

void handleApplicationException(const ErrorSender& sender, std::exception_ptr error) {
    // The loss handler is copied before the call, so a set call made while it runs does not
    // replace the function being run.
    if (const ConnectionLossHandler loss = lossHandlerRef()) {
        try {
            // True ends handling; false or a throw passes the error on to the application handler.
            if (loss(sender, error)) return;
        } catch (...) {
            // The keeper itself failed: the error goes on as any other.
        }
    }
    if (const ExceptionHandler& handler = handlerRef()) {
        try {
            handler(sender, error);
            return;
        } catch (...) {
            // The handler itself failed: fall back to showing the error.
        }
    }
    // Reached with no handler installed or after one threw: both texts go to the log under the
    // sender's key, then the shown text in a box.
    logShownError(sender.key(), loggedMessage(error));
    showPlainMessage(shownMessage(error));
}

} // namespace orv::app
