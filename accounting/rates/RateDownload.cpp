/*
 * Runs the rate window's download command over HTTP or FTP: each command makes a private temporary
 * folder, fetches one daily rate file into it, steps back to earlier dates when that date's file
 * is missing, and hands the received file to ImportDownloadedKursFile. Everything shown to or
 * asked of the user goes through DownloadWindow. Each network step runs inside a TransferShown,
 * whose cancel sets m_cancel, and limits() passes m_cancel to the transfer. m_private must exist
 * before tempPathOf is called; it is reset when the command ends, and that deletes the received
 * files. m_dialed records that this object dialed, so hangUpOwnConnection touches only that
 * connection.
 */
#include "accounting/rates/RateDownload.h"

#include "accounting/rates/KursRoutines.h"
#include "platform/net/Dialer.h"
#include "platform/net/FtpSession.h"
#include "platform/net/HttpGet.h"
#include "platform/net/NetError.h"
#include "platform/settings/SettingsIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orv::rates {

namespace {

// Sent as request headers on every HTTP fetch of this file.
const QString UserAgent = QStringLiteral("Mozilla/3.0 (compatible)");
const QString AcceptTypes = QStringLiteral("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");

QString shortDate(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Cleans up after a command whatever way it ends.
template <typename F> struct Finally {
    F f;
    // Runs on a normal return, an early return and exception unwinding alike, so the cleanup
    // cannot be skipped by a throw.
    ~Finally() { f(); }
};
// This deduction guide lets `Finally x{lambda}` be written without naming the lambda's type.
template <typename F> Finally(F) -> Finally<F>;

} // namespace

RateDownload::RateDownload(DownloadContext context, DownloadWindow& window)
    : m_context(std::move(context)), m_window(window) {}

QString RateDownload::tempFolder() const {
    return m_context.tempFolder.isEmpty() ? QDir::tempPath() : m_context.tempFolder;
}

QString RateDownload::tempPathOf(const QString& fileName) const {
    // Only valid while a command holds m_private. isValid is false when QTemporaryDir could not
    // create the folder. The LocalFile error lets callers report it like any other failure of the
    // command.
    if (!m_private || !m_private->isValid())
        throw orv::net::NetError(orv::net::NetError::Kind::LocalFile, 0,
                                 QStringLiteral("Не удается создать временный каталог в ") + tempFolder());
    return m_private->filePath(fileName);
}

void RateDownload::importReceived(const QString& path) {
    // Each record is stored under its own day, whichever day's file it came as.
    ImportDownloadedKursFile(*m_context.db, path,
                             [this](const QString& question) { return m_window.confirm(question); });
}

orv::net::TransferLimits RateDownload::limits() {
    orv::net::TransferLimits l;
    l.timeoutSeconds = m_context.transferSeconds;
    l.maxBytes = m_context.maxFileBytes;
    // The transfer watches m_cancel, so the progress window's cancel reaches the running transfer.
    // Callers set m_cancel to false before calling this, so a cancel left over from an earlier
    // command does not end the new one.
    l.cancel = &m_cancel;
    return l;
}

namespace {

// A transfer cut off by its limits or by the user, as opposed to a server that is not there.
bool endedByLimit(const orv::net::NetError& e) {
    using Kind = orv::net::NetError::Kind;
    return e.kind() == Kind::Timeout || e.kind() == Kind::TooLarge || e.kind() == Kind::Cancelled;
}

// The progress window while a transfer runs.
struct TransferShown {
    DownloadWindow& window;
    // The progress window is hidden in the destructor, so a transfer that throws still hides it.
    TransferShown(DownloadWindow& w, std::atomic<bool>& cancel) : window(w) { window.showTransfer(cancel); }
    ~TransferShown() { window.hideTransfer(); }
};

} // namespace

void RateDownload::bFromIntClick_New() {
    // The FTP path reports to the user itself; only the HTTP path's outcome is shown here.
    if (m_context.settings->readBool(orv::cfg::Internet::UseFTP)) {
        bFromIntClick();
        return;
    }
    QString errorText;
    if (DownloadViaHTTP_FTP(errorText))
        m_window.information(QStringLiteral("Курсы загружены"));
    else
        m_window.information(QStringLiteral("Курсы не загружены") + QLatin1Char('\n') + errorText);
}

bool RateDownload::DownloadViaHTTP_FTP(QString& errorText) {
    errorText.clear();
    // A folder of this command's own (owner only), gone with everything in it when it ends.
    m_private =
        std::make_unique<QTemporaryDir>(QDir(tempFolder()).filePath(QStringLiteral("orv-rates-XXXXXX")));
    // The folder and the files in it go on every return or exception, including one thrown by
    // tempPathOf.
    Finally dropPrivate{[this] { m_private.reset(); }};
    const orv::SettingsIni& settings = *m_context.settings;
    const QDate boxDate = m_window.boxDate();
    QDate fileDate;
    QString fileName;
    GetCursFileName(boxDate, fileDate, fileName);
    // An invalid box date means today. baseDate keeps the starting date because fileDate is
    // overwritten by each earlier try.
    const QDate baseDate = fileDate;

    orv::net::HttpRequest request;
    request.userAgent = UserAgent;
    request.accept = AcceptTypes;
    request.caFile = m_context.caFile;
    if (settings.readBool(orv::cfg::Internet::UseProxy)) {
        request.proxy.host = settings.readString(orv::cfg::Internet::ProxyAddress);
        request.proxy.port = settings.readInteger(orv::cfg::Internet::ProxyPort_Http);
        request.proxy.user = settings.readString(orv::cfg::Internet::ProxyUser);
        // The secret store is asked only when a proxy user is set and a secret source exists; no
        // stored password gives an empty one.
        if (!request.proxy.user.isEmpty() && m_context.secret)
            request.proxy.password = m_context.secret(orv::cfg::Internet::ProxyPassword).value_or(QString());
    }
    // Each request's URL is this folder followed by the file name.
    const QString base = m_context.server.webFolderUrl();
    m_cancel = false;
    // m_cancel is reset on the line before, so the limits start uncancelled.
    request.limits = limits();

    // One request into a fresh temporary file named after the file asked for; a file that did
    // not come (an error page) is not kept.
    QString tempPath;
    auto fetch = [&](const QString& name) -> orv::net::HttpReply {
        tempPath = tempPathOf(name);
        // Any old file is removed first; if it cannot be removed, NewOnly makes open fail and the
        // command ends with a LocalFile error.
        QFile::remove(tempPath);
        QFile file(tempPath);
        // Created anew, never a file that is already there.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw orv::net::NetError(orv::net::NetError::Kind::LocalFile, 0,
                                     file.errorString() + QStringLiteral(": ") + tempPath);
        request.url = base + name;
        orv::net::HttpReply reply;
        try {
            TransferShown shown(m_window, m_cancel);
            reply = orv::net::httpGet(request, file);
        } catch (...) {
            file.close();
            QFile::remove(tempPath);
            throw;
        }
        file.close();
        // After this, tempPath names a file on disk only when the reply succeeded.
        if (!reply.isSuccess()) QFile::remove(tempPath);
        return reply;
    };

    // A transfer that failed (ended by its time, its size or the user's cancel, or no answer
    // from the server) ends the download: no earlier date is tried.
    orv::net::HttpReply reply;
    // Returns false only when an exception was caught. A reply with an HTTP status, 404 included,
    // returns true and leaves the status for the caller to check.
    auto fetched = [&](const QString& name) {
        try {
            reply = fetch(name);
            return true;
        } catch (const orv::net::NetError& e) {
            if (endedByLimit(e)) {
                errorText = e.message();
                m_window.setStatus(e.message());
                return false;
            }
            // Any other failure (no connection, a certificate, a redirect refused) says where.
            errorText =
                e.kind() == orv::net::NetError::Kind::LocalFile
                    ? e.message()
                    : QStringLiteral("Не удалось загрузить файл %1\n%2").arg(request.url, e.message());
            m_window.setStatus(QStringLiteral("Ошибка загрузки курсов валют"));
            return false;
        }
    };

    m_window.setStatus(QStringLiteral("Соединение с сервером ") + m_context.server.webHost);
    bool received = false;
    if (!fetched(fileName)) return false;
    if (reply.isSuccess()) {
        received = true;
    } else if (reply.status == 404) {
        errorText = reply.statusText;
        m_window.setStatus(QStringLiteral("Курсы на заданную дату не найдены"));
        // Tries baseDate−1 through baseDate−5, e.g. from 10.03 it tries 09.03 down to 05.03. The
        // loop stops at the first success or at a status other than 404; if all five give 404,
        // errorText holds the last status text.
        for (int i = 1; i <= 5; ++i) {
            // fileDate follows the date tried, so a success puts the date actually received into
            // the box.
            GetCursFileName(baseDate.addDays(-i), fileDate, fileName);
            m_window.setStatus(QStringLiteral("Попытка загрузки за предыдущую дату"));
            if (!fetched(fileName)) return false;
            if (reply.isSuccess()) {
                received = true;
                errorText.clear();
                break;
            }
            errorText = reply.statusText;
            if (reply.status != 404) {
                m_window.setStatus(reply.statusText);
                break;
            }
            m_window.setStatus(QStringLiteral("Курсы за указанную дату не найдены"));
        }
    } else {
        errorText = reply.statusText;
        m_window.setStatus(reply.statusText);
    }
    m_window.setStatus(QStringLiteral("Соединение завершено"));
    // When nothing was received, errorText keeps the last failure's text for bFromIntClick_New.
    if (!received) return false;

    try {
        importReceived(tempPath);
    } catch (...) {
        // An import refusal or a database error becomes the error text; the received file goes
        // with the private folder.
        errorText = importErrorText(std::current_exception());
        return false;
    }
    m_window.setStatus(QString());
    m_window.reopenRates();
    QFile::remove(tempPath);
    // For example, box 10.03 gives 404 and 09.03 is received: the box then shows 09.03.
    m_window.setBoxDate(fileDate);
    return true;
}

bool RateDownload::dialUp() {
    const orv::SettingsIni& settings = *m_context.settings;
    orv::net::DialerSettings ds;
    ds.entry = settings.readString(orv::cfg::Internet::RASEntry);
    ds.login = settings.readString(orv::cfg::Internet::RASLogin);
    ds.timeoutSeconds = settings.readInteger(orv::cfg::Internet::RASTimeout_Dialer);
    ds.redialCount = settings.readInteger(orv::cfg::Internet::RASRedial_Dialer);
    ds.redialIntervalSeconds = settings.readInteger(orv::cfg::Internet::RASInterval_Dialer);
    orv::net::DialerEvents events;
    events.onError = [this](const QString& text) { m_window.setStatus(text); };
    events.onStatus = [this](const QString& text) { m_window.setStatus(text); };
    events.onConnect = [this] { m_window.setStatus(QStringLiteral("Соединение установлено")); };
    events.onDisconnect = [this] { m_window.setStatus(QStringLiteral("Соединение завершено")); };
    // The hang-up button is enabled before any check, so it is on even when no entry is set;
    // bFromIntClick's cleanup turns it off.
    m_window.setHangUpEnabled(true);
    if (ds.entry.isEmpty()) {
        m_window.setStatus(QStringLiteral("Не задано имя соединения удаленного доступа"));
        return false;
    }
    if (m_context.secret) ds.password = m_context.secret(orv::cfg::Internet::RASPassword).value_or(QString());
    orv::net::NoDialer none;
    // With no dialer in the context, a local NoDialer takes the calls.
    orv::net::Dialer& dialer = m_context.dialer ? *m_context.dialer : none;
    dialer.setup(ds, events);
    // Set before Dial, so a dial that fails is still offered to hangUpOwnConnection.
    m_dialed = true;
    if (!dialer.Dial()) {
        m_window.error(QStringLiteral("Ошибка при попытке установить соединение"));
        return false;
    }
    return true;
}

void RateDownload::hangUpOwnConnection() {
    // Hangs up only when this object dialed, a dialer exists and the dialer does not report an
    // existing connection. A connection that was already up is left open.
    if (m_dialed && m_context.dialer && !m_context.dialer->foundExistingConnection())
        m_context.dialer->Cancel();
    m_dialed = false;
}

void RateDownload::bFromIntClick() {
    const orv::SettingsIni& settings = *m_context.settings;
    orv::net::FtpOptions options;
    options.host = m_context.server.ftpHostName();
    options.port = m_context.server.ftpPort();
    options.user = m_context.server.ftpUser;
    options.password = m_context.server.ftpPassword;
    // The FTP timeout comes from the settings; the context's transfer limits are added on top of
    // it.
    options.timeoutSeconds = settings.readInteger(orv::cfg::Internet::Timeout_Download);
    options.requireTls = m_context.server.ftpTls;
    options.caFile = m_context.caFile;
    m_cancel = false;
    options.limits = limits();
    if (settings.readBool(orv::cfg::Internet::UseProxy)) {
        options.proxy.host = settings.readString(orv::cfg::Internet::ProxyAddress);
        options.proxy.port = settings.readInteger(orv::cfg::Internet::ProxyPort_Ftp);
        options.proxy.user = settings.readString(orv::cfg::Internet::ProxyUser);
        if (!options.proxy.user.isEmpty() && m_context.secret)
            options.proxy.password = m_context.secret(orv::cfg::Internet::ProxyPassword).value_or(QString());
    }
    m_private =
        std::make_unique<QTemporaryDir>(QDir(tempFolder()).filePath(QStringLiteral("orv-rates-XXXXXX")));
    orv::net::FtpSession ftp(options);
    m_window.setBusy(true);
    // Runs on every return and exception. The session disconnects before the folder that holds the
    // received file is deleted.
    Finally cleanup{[&] {
        ftp.disconnect();
        // The received files go with the command's folder.
        m_private.reset();
        m_window.setBusy(false);
        hangUpOwnConnection();
        m_window.setHangUpEnabled(false);
    }};

    try {
        const QDate boxDate = m_window.boxDate();
        // Here an invalid box date is turned into today directly; GetCursFileName(d) then gets a
        // valid date.
        const QDate d = boxDate.isValid() ? boxDate : QDate::currentDate();

        m_window.setStatus(QStringLiteral("Подключение к серверу"));
        try {
            TransferShown shown(m_window, m_cancel);
            ftp.connect();
        } catch (const orv::net::NetError& e) {
            // A cancel skips the question and goes to the outer catch, which shows only its
            // status.
            if (e.kind() == orv::net::NetError::Kind::Cancelled) throw;
            const DownloadWindow::ConnectAnswer answer = m_window.askNoConnection(
                QStringLiteral("Внимание! Нет связи с сервером! ") + e.message() + QLatin1Char('\n') +
                QStringLiteral("Запустить программу подключения к Internet?") + QLatin1Char('\n') +
                QStringLiteral("Да - запуск программы удаленного доступа") + QLatin1Char('\n') +
                QStringLiteral("Повторить - повторить попытку соединения") + QLatin1Char('\n') +
                QStringLiteral("Нет - выход без загрузки курсов"));
            // No ends the command, and Yes with a failed dial ends it too. Retry or a successful
            // dial falls through to the second connect.
            if (answer == DownloadWindow::ConnectAnswer::No) return;
            if (answer == DownloadWindow::ConnectAnswer::Yes && !dialUp()) return;
        }

        // Reached as connected only when the first connect succeeded.
        if (!ftp.connected()) {
            m_window.setStatus(QStringLiteral("Попытка повторного подключения к серверу"));
            try {
                TransferShown shown(m_window, m_cancel);
                ftp.connect();
            } catch (const orv::net::NetError& e) {
                if (e.kind() == orv::net::NetError::Kind::Cancelled) throw;
                m_window.error(e.message());
            }
            // A second failure is shown, then the command ends.
            if (!ftp.connected()) return;
        }

        try {
            TransferShown shown(m_window, m_cancel);
            ftp.changeDir(QString::fromLatin1(RateFtpFolder));
        } catch (const orv::net::NetError& e) {
            if (e.kind() == orv::net::NetError::Kind::Cancelled) throw;
            m_window.error(QStringLiteral("Не удается получить доступ к курсам валют на сервере ") +
                           m_context.server.webHost + QStringLiteral("!"));
            return;
        }

        // Fetches the file; it counts as received when it came and is not empty.
        auto fetch = [&](const QString& name) {
            const QString path = tempPathOf(name);
            QFile::remove(path);
            try {
                TransferShown shown(m_window, m_cancel);
                ftp.get(name, path);
            } catch (const orv::net::NetError& e) {
                // A transfer cut off ends the command; another failure is not reported: the
                // file is looked for at earlier dates.
                if (endedByLimit(e)) {
                    QFile::remove(path);
                    throw;
                }
            }
            const QFileInfo info(path);
            // A missing or empty file counts as not received and is removed, and an earlier date
            // is tried.
            if (info.exists() && info.size() > 0) return true;
            QFile::remove(path);
            return false;
        };

        QString fileName = GetCursFileName(d);
        m_window.setStatus(QStringLiteral("Загрузка курсов валют на указанную дату, файл: ") + fileName);
        bool received = fetch(fileName);
        if (!received) {
            // Tries d−1 through d−10 and stops at the first file received.
            for (int i = 1; i <= 10 && !received; ++i) {
                m_window.setStatus(QStringLiteral("Попытка загрузки курсов за предыдущий день, файл: ") +
                                   fileName);
                const QDate earlier = d.addDays(-i);
                fileName = GetCursFileName(earlier);
                if (!fetch(fileName)) continue;
                received = true;
                const int weekday = d.dayOfWeek();
                // For a Sunday or Monday, an earlier file (a weekend) is imported without a word.
                // On other days it is reported and not imported: a Wednesday with only Tuesday's
                // file ends here, and cleanup deletes the file.
                if (weekday != Qt::Sunday && weekday != Qt::Monday) {
                    // A weekday's rates are set the day before; an older file is not this date's.
                    m_window.error(QStringLiteral("Файл курсов валют на %1 не обнаружен.").arg(shortDate(d)) +
                                   QLatin1Char('\n') +
                                   QStringLiteral("Загружены курсы валют на %1.").arg(shortDate(earlier)));
                    m_window.setStatus(QStringLiteral("Курсы на указанную дату не найдены..."));
                    return;
                }
            }
            // No file found within ten days ends the command with only the last status shown.
            if (!received) return;
        }

        // fileName now names the file actually received, at d or at an earlier Sunday/Monday
        // fallback date.
        const QString path = tempPathOf(fileName);
        try {
            importReceived(path);
        } catch (...) {
            m_window.error(QStringLiteral("Не удается загрузить полученные данные в систему.") +
                           QLatin1Char('\n') + QStringLiteral("Сообщение об ошибке: ") +
                           importErrorText(std::current_exception()) + QLatin1Char('.'));
            m_window.setStatus(QStringLiteral("Ошибка загрузки курсов валют"));
            return;
        }
        m_window.information(QStringLiteral("Курсы валют загружены."));
        m_window.setStatus(QString());
        m_window.reopenRates();
        // The box is filled only when it was empty, and with d, not with the earlier date whose
        // file may have been imported.
        if (!m_window.boxDate().isValid()) m_window.setBoxDate(d);
        QFile::remove(path);
    } catch (const orv::net::NetError& e) {
        // A transfer cut off by its limits or by the user is said; another network failure of
        // a step without a message of its own ends the command quietly.
        if (e.kind() == orv::net::NetError::Kind::Cancelled) {
            m_window.setStatus(e.message());
        } else if (endedByLimit(e)) {
            m_window.error(e.message());
            m_window.setStatus(QStringLiteral("Ошибка загрузки курсов валют"));
        }
    }
}

void RateDownload::bHangUpClick() {
    // Unlike hangUpOwnConnection, this cancels the dialer whether or not this object dialed.
    if (m_context.dialer) m_context.dialer->Cancel();
    m_window.setStatus(QStringLiteral("Соединение остановлено"));
}

void RateDownload::windowClosing() {
    // A connection dialed by a running or finished command is hung up, unless it was already up.
    hangUpOwnConnection();
}

} // namespace orv::rates
