#pragma once
// Where the daily rate files lie: the supplier's web server (HTTP, under "/files/curs/") and
// its FTP server (the folder "/home/www/files/curs", a fixed account). The hosts and the account
// are settings of the section Internet with these defaults; a host may carry ":port".

#include "platform/settings/SettingsCatalog.h"

#include <QString>

namespace orv {
class SettingsIni;
}

namespace orv::rates {

namespace cfg {
inline constexpr orv::SettingDef RateWebHost{"Internet", "RateWebHost", orv::SettingKind::Text, "www.velmaro.ru", ""};
inline constexpr orv::SettingDef RateFtpHost{"Internet", "RateFtpHost", orv::SettingKind::Text, "ftp.velmaro.ru", ""};
inline constexpr orv::SettingDef RateFtpUser{"Internet", "RateFtpUser", orv::SettingKind::Text, "velmarocs", ""};
inline constexpr orv::SettingDef RateFtpPassword{"Internet", "RateFtpPassword", orv::SettingKind::Text, "140275",
                                                  "never logged or shown"};
} // namespace cfg

inline const char* const RateHttpFolder = "/files/curs/";
inline const char* const RateFtpFolder = "/home/www/files/curs";

struct RateServer {
    QString webHost;      // "host" or "host:port"
    QString ftpHost;      // "host" or "host:port" (port 21 when none)
    QString ftpUser;
    QString ftpPassword;

    static RateServer fromSettings(const orv::SettingsIni& settings);
    // The FTP host without its port, and the port.
    QString ftpHostName() const;
    int ftpPort() const;
};

} // namespace orv::rates
