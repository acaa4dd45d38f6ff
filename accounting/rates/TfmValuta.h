#pragma once
// The rate window ("Курсы валют"): the rates of the marked currencies on a date, with manual
// entry, import of rate files from disk, download from the rate server, the rate history and
// the currency list. Shown modally by the main menu and by the start-up when today's US-dollar
// rate is missing.

#include "accounting/rates/RateDownload.h"

#include <QDialog>
#include <QPointer>
#include <QProgressDialog>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TfmValuta;
}
namespace orv {
class SettingsIni;
}
namespace orv::fb {
class Attachment;
}
namespace orv::data {
class Query;
class TableModel;
} // namespace orv::data
namespace orv::net {
class Dialer;
}

namespace orv::rates {

struct RatesContext {
    orv::fb::Attachment* db = nullptr;    // the main database
    orv::SettingsIni* settings = nullptr; // the settings store
    orv::net::Dialer* dialer = nullptr;   // the main window's dialer; null: no dial-up
    // Internet\ProxyPassword and Internet\RASPassword as the desktop keyring keeps them
    // (nothing: none kept); a password the user is asked for, when none is kept, goes to
    // keepSecret. Null: nothing kept, the user is asked each time.
    std::function<std::optional<QString>(const orv::SettingDef& secret)> secret;
    std::function<void(const orv::SettingDef& secret, const QString& value)> keepSecret;
    // Asks for a password; null: the window's password box.
    std::function<std::optional<QString>(const QString& caption)> askPassword;
    QString tempFolder; // empty: the system's temporary folder
};

// What the window shows and asks through message boxes and file dialogs; a test replaces them.
struct ValutaPrompts {
    std::function<QStringList(const QString& folder)> chooseRateFiles;
    std::function<void(const QString&)> information;
    std::function<void(const QString&)> error;
    std::function<DownloadWindow::ConnectAnswer(const QString&)> askNoConnection;
    std::function<void(const QString& message, const QStringList& details)> showDetails;
    std::function<std::optional<QString>(const QString& caption)> askPassword;
    // A Yes/No question ("Подтвердите"); true: Yes.
    std::function<bool(const QString&)> confirm;
};

class TfmValuta : public QDialog, private DownloadWindow {
    Q_OBJECT
public:
    TfmValuta(const RatesContext& context, QWidget* owner = nullptr);
    ~TfmValuta() override;

    Ui::TfmValuta* ui() const { return m_ui.get(); }
    orv::data::Query* rates() const { return m_rates.get(); }
    orv::data::TableModel* model() const { return m_model; }
    ValutaPrompts& prompts() { return m_prompts; }
    RateDownload& download() { return *m_download; }

    // "Показать": the rates on the date in the box.
    void bShowClick();
    // The six buttons by tag: 1 manual entry, 2 files, 3 download, 4 history, 5 currencies,
    // 6 hang up.
    void ButtonClick(int tag);
    // "Из файлов".
    void importFromFiles();
    // The status bar's text (shown with a blank in front).
    QString statusText() const;

    // The colour of a rate older than the date asked.
    static QColor oldRateColor() { return QColor(149, 14, 6); }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // DownloadWindow
    void setStatus(const QString& text) override;
    void information(const QString& text) override;
    void error(const QString& text) override;
    ConnectAnswer askNoConnection(const QString& text) override;
    void setHangUpEnabled(bool on) override;
    void setBusy(bool on) override;
    QDate boxDate() const override;
    void setBoxDate(const QDate& date) override;
    void reopenRates() override;
    void recordMessage(const QString& text) override;
    bool confirm(const QString& text) override;
    void showTransfer(std::atomic<bool>& cancel) override;
    void hideTransfer() override;

    QString currentCode() const;
    QString currentName() const;
    std::optional<QString> secretFor(const orv::SettingDef& secret);

    std::unique_ptr<Ui::TfmValuta> m_ui;
    RatesContext m_context;
    ValutaPrompts m_prompts;
    std::unique_ptr<orv::data::Query> m_rates;
    orv::data::TableModel* m_model = nullptr;
    std::unique_ptr<RateDownload> m_download;
    QPointer<QProgressDialog> m_transfer;          // shown while a transfer with the rate server runs
    std::atomic<bool>* m_transferCancel = nullptr; // what its "Отмена" sets
    bool m_running = false;
    int m_busy = 0;
};

// Shows the rate window modally over `owner` and frees it.
void ShowKursWindow(const RatesContext& context, QWidget* owner);

} // namespace orv::rates
