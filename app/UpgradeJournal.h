#pragma once
// What the upgrade of a local database keeps beside it while it runs, so that a start cut short
// anywhere is finished by the next one without another backup: "<database>.upgrade" names the
// version the upgrade began from and the backup taken before it. And the lock
// "<database>.upgrade-lock" that lets one process at a time upgrade the database.

#include <QString>

namespace orv::app {

// What lies at `path` that no file of the user's own made by this program would be: a link, no
// plain file, another account's file. Empty when nothing is there or it is his own plain file.
QString foreignReasonAt(const QString& path);

class UpgradeJournal {
public:
    explicit UpgradeJournal(const QString& database);

    enum class State {
        Missing,   // no journal
        Foreign,   // the name holds what this user did not write: see foreignReason()
        Untrusted, // no journal of this database's upgrade
        Trusted    // names a backup of this database beside it, of the version it began from
    };

    QString path() const { return path_; }
    // Whether anything lies under the journal's name (a link too, followed or not).
    bool exists() const;
    // Reads the journal without following a link. It is trusted only when it is this user's own
    // plain file, written by this program, and names a backup beside the database under the name
    // an upgrade of it from that version gives ("<name>-v<version>-<time>.fbk"), a plain file of
    // this user's that gbak made of this database.
    State read();
    // Why the journal is not this user's own (a link, not a plain file, another account's file).
    const QString& foreignReason() const { return foreign_; }
    int fromVersion() const { return fromVersion_; }
    const QString& backup() const { return backup_; }
    // Writes the file whole under its name (a new file, readable by its owner only, renamed into
    // place, so that whatever lay there is replaced, not written through); false when it could not
    // be written.
    bool write(int fromVersion, const QString& backup);
    void remove();

private:
    bool backupIsThisDatabases() const;

    QString database_;
    QString path_;
    int fromVersion_ = 0;
    QString backup_;
    QString foreign_;
};

class UpgradeLock {
public:
    explicit UpgradeLock(const QString& database);
    ~UpgradeLock();
    UpgradeLock(const UpgradeLock&) = delete;
    UpgradeLock& operator=(const UpgradeLock&) = delete;

    // Takes the lock, trying for up to `waitMs`; false when another process still holds it or
    // the lock file cannot be made. The lock goes with this object (which removes the file) or
    // with the process (the file then stays, empty, and is taken again). A link or anything
    // that is no plain file under its name gives false at once, another account's file once the
    // wait is over (its owner's upgrade removes it when done); foreignReason() says which.
    bool acquire(int waitMs);
    bool held() const { return held_; }
    QString path() const { return path_; }
    // Why the lock's name holds what this user cannot take (empty when it does not).
    const QString& foreignReason() const { return foreign_; }

private:
    QString path_;
    QString foreign_;
    int fd_ = -1;
    bool held_ = false;
};

} // namespace orv::app
