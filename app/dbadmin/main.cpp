// orv-dbadmin: makes, upgrades and opens to office users a server database of the program.
//
//   orv-dbadmin create   DATABASE        make it from the creation scripts (with the office role)
//   orv-dbadmin upgrade  DATABASE        back it up beside itself, then run the missing steps
//   orv-dbadmin add-user DATABASE NAME   make the user (or set its password), in the office role
//   orv-dbadmin version  DATABASE        print the schema version and the program's
//
// DATABASE is "host:/path/ORV.fdb" or "host/port:/path/ORV.fdb". The administrator is ISC_USER
// (default SYSDBA) with the password ISC_PASSWORD, and a new user's password is ORV_USER_PASSWORD:
// both come through the environment only (orv-server-database, scripts/server-database.sh in the
// source tree, reads them without echo or from a file). --scripts DIR names the folder of the
// database scripts; by default the installed ones (<prefix>/share/orv/db beside <prefix>/bin).

#include "app/dbadmin/DbAdmin.h"

#include "platform/fb/Engine.h"
#include "platform/fb/Error.h"
#include "platform/fb/SchemaUpgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

void say(const QString& text) {
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
}
void complain(const QString& text) {
    std::fprintf(stderr, "orv-dbadmin: %s\n", text.toLocal8Bit().constData());
}

int usage() {
    complain(QStringLiteral(
        "usage: orv-dbadmin [--scripts DIR] create|upgrade|version DATABASE | add-user DATABASE NAME"));
    return 2;
}

// The database scripts of an installed program: <prefix>/share/orv/db for <prefix>/bin/orv-dbadmin.
QString installedScripts() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orv/db"));
}

int run(const QStringList& args) {
    QString scripts = installedScripts();
    QStringList rest;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--scripts") && i + 1 < args.size())
            scripts = args.at(++i);
        else
            rest.append(args.at(i));
    }
    if (rest.size() < 2) return usage();
    const QString command = rest.at(0);
    if (!QFileInfo::exists(QDir(scripts).filePath(QStringLiteral("09_seed.sql")))) {
        complain(QStringLiteral("the database scripts are not in %1; name their folder with --scripts DIR")
                     .arg(scripts));
        return 2;
    }

    orv::fb::ConnectParams admin;
    admin.database = rest.at(1);
    admin.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    admin.password = qEnvironmentVariable("ISC_PASSWORD");
    if (!admin.isRemote()) {
        complain(QStringLiteral("%1 is not a server database (host:/path)").arg(admin.database));
        return 2;
    }
    const QString steps = QDir(scripts).filePath(QStringLiteral("upgrade"));

    if (command == QLatin1String("create") && rest.size() == 2) {
        orv::dbadmin::createDatabase(admin, scripts);
        say(QStringLiteral("Created %1 (schema version %2)")
                .arg(admin.database)
                .arg(orv::fb::latestSchemaVersion(steps)));
        return 0;
    }
    if (command == QLatin1String("upgrade") && rest.size() == 2) {
        const orv::dbadmin::UpgradeOutcome done = orv::dbadmin::upgradeDatabase(admin, scripts);
        const int latest = orv::fb::latestSchemaVersion(steps);
        if (!done.backup.isEmpty())
            say(QStringLiteral("Upgraded %1 to schema version %2; the backup before it is %3 on the server's "
                               "disk, written by the server itself (its owner and access rights are the "
                               "server's)%4")
                    .arg(admin.database)
                    .arg(latest)
                    .arg(
                        done.backup,
                        done.backupTakenBefore
                            ? QStringLiteral(", taken by the run that began this upgrade; none was taken now")
                            : QString()));
        else if (!done.rightsGranted.isEmpty())
            say(QStringLiteral("%1 is up to date (schema version %2); an earlier upgrade ended before its "
                               "grants: the office role ORV_USER was given the %3 missing rights (%4)")
                    .arg(admin.database)
                    .arg(latest)
                    .arg(done.rightsGranted.size())
                    .arg(done.rightsGranted.join(QStringLiteral(", "))));
        else
            say(QStringLiteral("%1 is up to date (schema version %2)").arg(admin.database).arg(latest));
        return 0;
    }
    if (command == QLatin1String("add-user") && rest.size() == 3) {
        orv::dbadmin::addOfficeUser(admin, rest.at(2), qEnvironmentVariable("ORV_USER_PASSWORD"));
        say(QStringLiteral("User %1 is in the role ORV_USER").arg(rest.at(2).toUpper()));
        return 0;
    }
    if (command == QLatin1String("version") && rest.size() == 2) {
        orv::fb::Attachment att(admin);
        say(QStringLiteral("database %1, program %2")
                .arg(orv::fb::schemaVersionOf(att))
                .arg(orv::fb::latestSchemaVersion(steps)));
        return 0;
    }
    return usage();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int status = 1;
    try {
        status = run(app.arguments().mid(1));
    } catch (const orv::fb::UpgradeInProgressError& e) {
        complain(QStringLiteral("another upgrade of the database is running; run this again in a minute (%1)")
                     .arg(QString::fromUtf8(e.what())));
    } catch (const orv::fb::Error& e) {
        complain(QString::fromUtf8(e.what()));
    }
    orv::fb::shutdownEngine();
    return status;
}
