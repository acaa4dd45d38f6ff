#pragma once
// Fetching the daily rate file of the rate window's date from the rate server and importing it:
// over HTTP (the default) with up to five earlier dates tried when the server answers 404, or
// over FTP (Internet\UseFTP) with an offer to dial up when the server cannot be reached and up
// to ten earlier dates tried. Each transfer has a time limit, a size limit and the progress
// window's cancel. The window-free core: what it shows and asks goes through DownloadWindow, so
// it runs headless in tests.

#include "accounting/rates/RateFileImport.h"
#include "accounting/rates/RateServer.h"
#include "platform/net/HttpGet.h"

#include <QDate>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace orv {
class SettingsIni;
}
namespace orv::fb {
class Attachment;
}
namespace orv::net {
class Dialer;
}

namespace orv::rates {

// The rate window as the download sees it.
class DownloadWindow {
public:
    enum class ConnectAnswer { Yes, No, Retry };

    virtual ~DownloadWindow() = default;
    // The status bar's text ("" empties it).
    virtual void setStatus(const QString& text) = 0;
    // Message boxes: information, error (OK).
    virtual void information(const QString& text) = 0;
    virtual void error(const QString& text) = 0;
    // The question of a server that cannot be reached: Yes (dial up), No (give up), Retry.
    virtual ConnectAnswer askNoConnection(const QString& text) = 0;
    // The hang-up button "Сброс модема".
    virtual void setHangUpEnabled(bool on) = 0;
    // The hourglass cursor.
    virtual void setBusy(bool on) = 0;
    // The date box "На дату": invalid when empty.
    virtual QDate boxDate() const = 0;
    virtual void setBoxDate(const QDate& date) = 0;
    // Reopens the rate list for the date it shows.
    virtual void reopenRates() = 0;
    // A record message of the import.
    virtual void recordMessage(const QString& text) = 0;
    // A Yes/No question about doubtful records of a received file; true: Yes.
    virtual bool confirm(const QString& text) = 0;
    // A transfer with the rate server runs: the progress window is shown, and its "Отмена" sets
    // `cancel` (the window's events are processed meanwhile); hideTransfer when it ended.
    virtual void showTransfer(std::atomic<bool>& cancel) = 0;
    virtual void hideTransfer() = 0;
};

struct DownloadContext {
    orv::fb::Attachment* db = nullptr;
    orv::SettingsIni* settings = nullptr;
    orv::net::Dialer* dialer = nullptr; // the program's dialer; null: no dial-up
    RateServer server;
    // Where each command makes its private folder (owner only) for the received file; empty:
    // the system's temporary folder.
    QString tempFolder;
    QString caFile; // certificates to trust; empty: the system's store
    // The limits of each transfer: the whole of it, connecting included, and the file received
    // (a rate file is a few kilobytes).
    int transferSeconds = 60;
    qint64 maxFileBytes = 1024 * 1024;
    // The secrets Internet\ProxyPassword and Internet\RASPassword, from where the program keeps
    // them (never the settings file); nothing when the user gave none.
    std::function<std::optional<QString>(const orv::SettingDef& secret)> secret;
};

class RateDownload {
public:
    RateDownload(DownloadContext context, DownloadWindow& window);

    // "Из интернет": FTP when Internet\UseFTP is on, else HTTP with its closing message
    // ("Курсы загружены", or "Курсы не загружены" and the error text).
    void bFromIntClick_New();
    // HTTP: true when a file was fetched and imported; otherwise false with the server's error
    // text (or the import's) in `errorText`; a failure that carries no HTTP status (no
    // connection, a certificate, a redirect refused) names the file's address and what failed.
    bool DownloadViaHTTP_FTP(QString& errorText);
    // FTP: reports to the user itself.
    void bFromIntClick();
    // "Сброс модема": hangs up, status "Соединение остановлено".
    void bHangUpClick();
    // The rate window closes: a connection a dial opened is hung up.
    void windowClosing();

    QString tempFolder() const;

private:
    // The received file's path in the command's private folder.
    QString tempPathOf(const QString& fileName) const;
    // Imports a received file after its checks.
    void importReceived(const QString& path);
    orv::net::TransferLimits limits();
    bool dialUp();
    void hangUpOwnConnection();

    DownloadContext m_context;
    DownloadWindow& m_window;
    bool m_dialed = false;
    std::unique_ptr<QTemporaryDir> m_private; // the running command's folder
    std::atomic<bool> m_cancel{false};        // the progress window's "Отмена" of the running command
};

} // namespace orv::rates
