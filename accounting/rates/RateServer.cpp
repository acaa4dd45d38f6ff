/*
 * Reads the rate server's addresses from the Internet settings into a RateServer and derives from
 * its fields the web folder address and the FTP host name and port. fromSettings is the one step
 * that reads settings; the other methods only read the struct's fields.
 */
#include "accounting/rates/RateServer.h"

#include "platform/settings/SettingsIni.h"

namespace orv::rates {

RateServer RateServer::fromSettings(const orv::SettingsIni& settings) {
    RateServer s;
    s.webHost = settings.readString(cfg::RateWebHost);
    s.ftpHost = settings.readString(cfg::RateFtpHost);
    s.ftpUser = settings.readString(cfg::RateFtpUser);
    s.ftpPassword = settings.readString(cfg::RateFtpPassword);
    // Only "http", after trimming and lowering, keeps plain HTTP: "HTTP " gives http, while "ftp"
    // or an empty text gives https.
    s.webScheme = settings.readString(cfg::RateWebScheme).trimmed().toLower() == QLatin1String("http")
                      ? QStringLiteral("http")
                      : QStringLiteral("https");
    s.ftpTls = settings.readBool(cfg::RateFtpTls);
    return s;
}

QString RateServer::webFolderUrl() const {
    // The scheme is checked again because a RateServer filled without fromSettings may hold any
    // text.
    const QString scheme = webScheme == QLatin1String("http") ? webScheme : QStringLiteral("https");
    return scheme + QStringLiteral("://") + webHost + QString::fromLatin1(RateHttpFolder);
}

QString RateServer::ftpHostName() const {
    // A colon at index 0, or no colon, leaves the whole text as the host name.
    const qsizetype colon = ftpHost.lastIndexOf(QLatin1Char(':'));
    return colon > 0 ? ftpHost.left(colon) : ftpHost;
}

int RateServer::ftpPort() const {
    const qsizetype colon = ftpHost.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    // For "host:2121" the port is 2121; "host:abc", "host:0" or no port at all give 21.
    const int port = colon > 0 ? ftpHost.mid(colon + 1).toInt(&ok) : 0;
    return ok && port > 0 ? port : 21;
}

} // namespace orv::rates
