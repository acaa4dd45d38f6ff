#pragma once
// Where the daily rate files lie: the supplier's web server (under "/files/curs/") and its FTP
// server (the folder "/home/www/files/curs", a fixed account). The hosts and the account are
// settings of the section Internet with these defaults; a host may carry ":port". The web
// server is asked over HTTPS unless Internet\RateWebScheme says "http"; the FTP connection is
// secured by TLS (certificates verified) unless Internet\RateFtpTls is off.

#include "platform/settings/SettingsCatalog.h"

#include <QString>

namespace orv {
class SettingsIni;
}

namespace orv::rates {

namespace cfg {
inline constexpr orv::SettingDef RateWebHost{"Internet", "RateWebHost", orv::SettingKind::Text,
                                             "www.velmaro.ru", ""};
inline constexpr orv::SettingDef RateFtpHost{"Internet", "RateFtpHost", orv::SettingKind::Text,
                                             "ftp.velmaro.ru", ""};
inline constexpr orv::SettingDef RateFtpUser{"Internet", "RateFtpUser", orv::SettingKind::Text, "velmarocs",
                                             ""};
inline constexpr orv::SettingDef RateFtpPassword{"Internet", "RateFtpPassword", orv::SettingKind::Text,
                                                 "140275", "never logged or shown"};
inline constexpr orv::SettingDef RateWebScheme{"Internet", "RateWebScheme", orv::SettingKind::Text, "https",
                                               "\"https\" or \"http\"; any other text is https"};
inline constexpr orv::SettingDef RateFtpTls{"Internet", "RateFtpTls", orv::SettingKind::Boolean, "1",
                                            "off: plain FTP, user name and password in clear"};
} // namespace cfg

inline const char* const RateHttpFolder = "/files/curs/";
inline const char* const RateFtpFolder = "/home/www/files/curs";

struct RateServer {
    QString webScheme = QStringLiteral("https"); // "https" or "http"
    bool ftpTls = true;                          // FTP over TLS (AUTH TLS), required
    QString webHost;                             // "host" or "host:port"
    QString ftpHost;                             // "host" or "host:port" (port 21 when none)
    QString ftpUser;
    QString ftpPassword;

    static RateServer fromSettings(const orv::SettingsIni& settings);
    // The web address of the rate files' folder: scheme, host, "/files/curs/".
    QString webFolderUrl() const;
    // The FTP host without its port, and the port.
    QString ftpHostName() const;
    int ftpPort() const;
};

} // namespace orv::rates
