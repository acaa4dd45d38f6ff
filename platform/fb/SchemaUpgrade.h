#pragma once
// The schema version of the main database and its upgrade.
//
// ZZSYSINFO.DB_VERSION holds the schema version as a whole number ("1.0", written by the first
// builds, counts as 1). The folder of upgrade steps ("db/upgrade") holds one script per version
// after the first, "NNNN_<what>.sql", which turns version NNNN-1 into NNNN; a new database is
// made from the creation scripts as it stands after the last step. An upgrade runs each missing
// step in a transaction of its own that also records the step's number, so a failed step leaves
// the database at the version before it; then it grants the office role the rights on what the
// steps added (ORV_GRANT_RIGHTS), and does so also with no step to run when a right is missing.

#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orv::fb {

struct UpgradeStep {
    int version = 0; // the version the step makes
    QString path;
};

// The steps of the folder in order; throws Error(Usage) when the numbers do not run 2, 3, ...
// without a gap or a repeat. A missing folder has no steps.
QList<UpgradeStep> upgradeStepsOf(const QString& stepsFolder);
// The version a database made by this program has: the last step's number, 1 without steps.
int latestSchemaVersion(const QString& stepsFolder);

// The database's schema version; throws Error(Usage) when DB_VERSION is not a version number.
int schemaVersionOf(Attachment& attachment);

// The version read in the transaction and locked to its end, as each step reads it: another
// upgrade's steps and grants wait for the transaction. Throws UpgradeInProgressError when
// another holds it longer than the transaction waits.
int lockedSchemaVersion(Attachment& attachment, Transaction& tx);

// True when the attached user may change the schema: the database's owner, SYSDBA, or a user
// connected with the RDB$ADMIN role.
bool canChangeSchema(Attachment& attachment);

// True when the database has the role (any user may read the roles' list).
bool hasRole(Attachment& attachment, const QString& role);

// Runs the steps after the database's version up to the last one; returns the number run. The
// steps' folder lies in the scripts folder (its "upgrade"), whose creation scripts name the
// program's objects for the grants. Every step may run again over what an earlier run of it (or
// of a later step) left: a database whose version is behind its objects is finished so.
// A step that fails is rolled back and its Error (naming the file and line) is thrown; the steps
// before it stay. Throws Error(Usage) when the database is newer than the steps. Then grants the
// office role its rights when a step ran or when any of them is missing or in excess (an upgrade
// ended after its last step and before the grants is finished so, with no step left to run).
// A run cut anywhere (also inside a step's commit) is finished by the next: what a cut commit
// left is given back before the first step. Each step reads and locks the version in its own
// transaction and runs only on the version it was written for, so that two upgrades of one
// database run no step twice: the later waits for the step the other runs (as long as a lock
// wait lasts), then goes on from the version it finds; it throws UpgradeInProgressError when
// the wait runs out.
int upgradeSchema(Attachment& attachment, const QString& stepsFolder);

// Another upgrade of the database held its version longer than a lock wait.
class UpgradeInProgressError : public Error {
public:
    explicit UpgradeInProgressError(const QString& reason);
};

// The program's own objects: the tables, views, procedures, functions, sequences and exceptions
// the creation scripts of the folder (its *.sql, not its upgrade steps) make, in capitals,
// sorted. Objects an administrator added to the database are not among them.
QStringList programObjectsOf(const QString& scriptsFolder);

// The rights on the program's objects (programObjectsOf(scriptsFolder)) that the office role
// ORV_USER lacks and ORV_GRANT_RIGHTS gives, as "NAME (right)" (S, I, U, D on tables and views, X
// on routines, G on sequences and exceptions), sorted; empty when all are there or the database
// has no office role or rule of its rights (ORV_OFFICE_RIGHTS). Any user may ask.
QStringList officeRightsMissing(Attachment& attachment, const QString& scriptsFolder);
// The rights the office role holds and must not (a write on a table only upgrades write), in
// the same form.
QStringList officeRightsInExcess(Attachment& attachment, const QString& scriptsFolder);
// The query both run: one row (object, right, 1 to be held or 0 not) per right that differs.
QString officeRightsMissingQuery();

// Gives the office role its rights on each of the program's objects and takes away those it
// must not hold (ORV_GRANT_RIGHTS, one call an object); a database without that procedure is left
// as it is. Objects of the schema that are not the program's are not touched.
void grantOfficeRights(Attachment& attachment, const QString& scriptsFolder);
// grantOfficeRights() only when a right is missing or in excess (the rights compared once).
void grantOfficeRightsWhereDiffering(Attachment& attachment, const QString& scriptsFolder);

// The gbak program: $ORV_GBAK when it is an absolute path, else where Debian installs it. Never
// looked up through PATH.
QString gbakPath();

// The backup's name for a database of the version: "<name>-v<version>-<yyyyMMdd-HHmmss>.fbk"
// beside it (on the server's disk for a server database).
QString backupPathFor(const ConnectParams& params, int version);
// Backs the database up into `backup`. A database on this machine is backed up by gbak
// (gbakPath()), which hands the backup on its standard output to "<backup>.part": a file this
// process makes new (never through a link, never over an existing file) and readable and writable
// by its owner only, which takes the backup's name once whole (never replacing what lies there),
// so that a backup cut short never has a good backup's name. The database should have no
// attachment of this process. The password, if any, reaches gbak through its environment, never
// its command line. Throws BackupSpaceError when the disk has no room for it,
// BackupNameTakenError when something lies under its name or the name it is written to first,
// else Error(Other) with gbak's output when no complete backup could be made;
// nothing of it is left behind then. A server database is backed up by the server's service
// manager on the server's disk, by the server's own process (its owner and mode are the
// server's); the server is offered only the SRP exchange, as the program's attachments offer it.
void backupTo(const ConnectParams& params, const QString& backup);

// The disk of a backup on this machine has no room for it: what is free, and what a backup may
// need (as much as the database takes).
class BackupSpaceError : public Error {
public:
    BackupSpaceError(const QString& backup, qint64 available, qint64 needed);
    const QString& folder() const { return m_folder; }
    qint64 available() const { return m_available; }
    qint64 needed() const { return m_needed; }

private:
    QString m_folder;
    qint64 m_available = 0;
    qint64 m_needed = 0;
};

// Something lies already under the name of the backup, or of the file it is written to first
// (`file`): it is never written through or replaced.
class BackupNameTakenError : public Error {
public:
    BackupNameTakenError(const QString& backup, const QString& file);
    const QString& file() const { return m_file; }

private:
    QString m_file;
};

} // namespace orv::fb
