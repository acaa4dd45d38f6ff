/*
 * Explains why the database connection failed at start and recovers a connection lost while the
 * program runs. connectFailureOf sorts a start-up error into the clerk's text and whether to offer
 * a retry; isConnectionLost tests an exception's category. ConnectionKeeper::recover, meant to
 * serve as the loss handler, logs and asks Retry or Exit in a loop. On success it reconnects
 * through AppDatabase and calls the reopen hook. busy_ silences repeats while the question is up,
 * and ending_ does so after Exit. Hooks let a caller replace the question, the log and the quit
 * step.
 */
#include "app/ConnectionKeeper.h"

#include "app/AppDatabase.h"
#include "app/AppMessages.h"
#include "app/DBErrors.h"
#include "app/ErrorLog.h"
#include "platform/fb/Error.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace orv::app {

namespace {

// The server as the message names it: its host (and port), or the file for a local database.
QString serverName(const orv::fb::ConnectParams& params) {
    // A local database has no server, so the message names its file instead.
    const QString server = AppDatabase::serverOf(params);
    return server.isEmpty() ? params.database : server;
}

QString databaseName(const orv::fb::ConnectParams& params) {
    return AppDatabase::databaseOnServer(params);
}

// Matched on the engine's English text, with all message lines joined, since either phrase may sit
// on any line.
bool notFound(const orv::fb::Error& e) {
    const QString all = e.messageLines().join(QLatin1Char('\n'));
    return all.contains(QLatin1String("No such file or directory")) ||
           all.contains(QLatin1String("is denied by server"));
}

} // namespace

bool isConnectionLost(std::exception_ptr error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const orv::fb::Error& e) {
        return e.category() == orv::fb::ErrorCategory::ConnectionLost;
    } catch (...) {
        return false;
    }
}

// `error` must not be null: rethrowing a null exception_ptr is undefined behaviour.
ConnectFailure connectFailureOf(std::exception_ptr error, const AppDatabase& database) {
    const orv::fb::ConnectParams& params = database.location().params;
    const QString server = serverName(params);
    const QString name = databaseName(params);
    ConnectFailure f;
    try {
        std::rethrow_exception(error);
    } catch (const orv::fb::Error& e) {
        // Only an unreachable server sets `retry`; every other cause leaves it false.
        if (e.category() == orv::fb::ErrorCategory::ConnectionLost) {
            f.retry = true;
            f.text = QStringLiteral("Сервер базы данных %1 недоступен.\n"
                                    "База данных: %2.\n"
                                    "Проверьте, что сервер запущен и сеть в порядке, и нажмите «Повторить».")
                         .arg(server, name);
        } else if (e.category() == orv::fb::ErrorCategory::LoginFailed) {
            // An empty status is taken as no password having been given; any status means the
            // server refused the name or password.
            f.text =
                e.status().isEmpty()
                    ? QStringLiteral("Пароль пользователя %1 для сервера %2 не указан.\n"
                                     "Без пароля программа не может подключиться к базе данных.")
                          .arg(params.user, server)
                    : QStringLiteral("Сервер %1 не принял имя пользователя %2 или пароль.\n"
                                     "Проверьте пароль; если он забыт, новый задаёт администратор сервера.")
                          .arg(server, params.user);
        } else if (notFound(e)) {
            // The " на сервере" part is added only when the database has a server; a local file
            // gets no suffix.
            f.text =
                QStringLiteral("База данных не найдена: %1%2.\n"
                               "Проверьте путь к базе данных в файле %3.")
                    .arg(name,
                         AppDatabase::serverOf(params).isEmpty() ? QString()
                                                                 : QStringLiteral(" на сервере ") + server,
                         database.location().aliasFile);
        } else {
            // Any other engine error: the reason for the failed open, when one is known, goes on
            // its own line above the general translation.
            const QString reason = EDBEngineError::fromFirebird(e).cause().openReason;
            const QString translated = TranslateDBError(e);
            f.text = reason.isEmpty() ? translated : reason + QLatin1Char('\n') + translated;
        }
    } catch (const DatabaseRoleError& e) {
        // A role error carries its own clerk text, used as it stands.
        f.text = e.message();
    } catch (const std::exception& e) {
        f.text = QString::fromUtf8(e.what());
    } catch (...) {
        f.text = QStringLiteral("Неизвестная ошибка");
    }
    return f;
}

bool askRetryOrExit(const QString& text) {
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Повторить is the default button and Выход the escape button; only a click on Повторить
    // returns true.
    QPushButton* retry = box.addButton(QStringLiteral("Повторить"), QMessageBox::AcceptRole);
    QPushButton* quit = box.addButton(QStringLiteral("Выход"), QMessageBox::RejectRole);
    box.setDefaultButton(retry);
    box.setEscapeButton(quit);
    box.exec();
    return box.clickedButton() == retry;
}

std::optional<QString> askDatabasePassword(const PasswordRequest& request) {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Подключение к базе данных"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Password);
    QString label;
    // After a refusal, the label starts with the try number out of kPasswordAttempts, for example
    // "Попытка 2 из 3".
    if (request.refused)
        label += QStringLiteral("Сервер не принял пароль. Попытка %1 из %2.\n\n")
                     .arg(request.attempt)
                     .arg(kPasswordAttempts);
    label += QStringLiteral("Сервер: %1\nБаза данных: %2\nПользователь: %3\n\nПароль:")
                 .arg(request.server, request.database, request.user);
    dialog.setLabelText(label);
    // Cancel gives nullopt; an accepted empty field gives an empty string, not nullopt.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

ConnectionKeeper::ConnectionKeeper(AppDatabase& database, Hooks hooks)
    : database_(database), hooks_(std::move(hooks)) {
    // An empty question is replaced here, so recover can call askRetry without checking it.
    if (!hooks_.askRetry) hooks_.askRetry = askRetryOrExit;
}

QString ConnectionKeeper::lostText(const QString& server, Cut cut, const QString& stillDown) {
    QString text = QStringLiteral("Нет связи с сервером базы данных %1.\n").arg(server);
    // A failed reconnect's reason replaces the line about the cut action; that line is shown only
    // on the first question.
    if (!stillDown.isEmpty())
        text += QStringLiteral("Подключиться снова не удалось: %1\n").arg(stillDown);
    else if (cut == Cut::Commit)
        text +=
            QStringLiteral("Связь оборвалась, когда изменения записывались, и сервер не подтвердил запись. "
                           "После подключения проверьте, сохранились ли они.\n");
    else if (cut == Cut::Write)
        text += QStringLiteral(
            "Последнее действие не выполнено: изменения, которые оно записывало, не сохранены.\n");
    else
        text += QStringLiteral("Последнее действие не выполнено: оно только читало данные, в базе данных "
                               "ничего не изменено.\n");
    text += QStringLiteral(
        "Нажмите «Повторить», чтобы подключиться снова, или «Выход», чтобы закрыть программу.");
    return text;
}

bool ConnectionKeeper::recover(const ErrorSender& sender, std::exception_ptr error) {
    // Any error other than a lost connection returns false, and the guard's other handler gets it.
    if (!isConnectionLost(error)) return false;
    // Said once: while the question is up or the program is ending, the same loss says nothing.
    if (busy_ || ending_) return true;
    busy_ = true;
    // The guard clears busy_ on every way out of recover, including an exception thrown by a hook.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{busy_};

    // Asked before the attachment is made anew: whether work that writes was under way.
    Cut cut = database_.attachment().writeCut() ? Cut::Write : Cut::Read;
    try {
        std::rethrow_exception(error);
    } catch (const orv::fb::Error& e) {
        // A lost link whose context starts with "commit" raises the cut to Commit over Read or
        // Write, since the write may have been committed unseen.
        if (e.context().startsWith(QLatin1String("commit"))) cut = Cut::Commit;
    } catch (...) {
    }
    const QString server = serverName(database_.location().params);
    QString stillDown;
    // Starts as the original error and becomes each failed reconnect's error, so every log entry
    // carries the latest engine words.
    std::exception_ptr cause = error;
    for (;;) {
        const QString text = lostText(server, cut, stillDown);
        // The log keeps what the clerk was told, then the engine's words of the error that led to
        // it; not the general translation of that error, which no one was shown.
        const QString logged = loggedMessage(text, cause);
        if (hooks_.log)
            hooks_.log(sender, logged);
        else
            logShownError(sender.key(), logged);
        // On Выход, ending_ swallows every later loss, and the error counts as handled even
        // without a quit hook.
        if (!hooks_.askRetry(text)) {
            ending_ = true;
            if (hooks_.quit) hooks_.quit();
            return true;
        }
        try {
            // Reopen runs inside the same try, so its failure also leads back to the question.
            database_.reconnect();
            if (hooks_.reopen) hooks_.reopen();
            return true;
        } catch (...) {
            cause = std::current_exception();
            // Another lost connection gives the short "сервер не отвечает."; any other failure
            // gives its translated message, shown in the next question.
            stillDown = isConnectionLost(cause) ? QStringLiteral("сервер не отвечает.") : shownMessage(cause);
        }
    }
}

} // namespace orv::app
