#pragma once
// What the upgrade of a local database keeps beside it while it runs, so that a start cut short
// anywhere is finished by the next one without another backup: "<database>.upgrade" names the
// version the upgrade began from and the backup taken before it. And the lock
// "<database>.upgrade-lock" that lets one process at a time upgrade the database.

#include <QString>

namespace orv::app {

class UpgradeJournal {
public:
    explicit UpgradeJournal(const QString& database);

    QString path() const { return path_; }
    bool exists() const;
    // Reads the file; false when it is missing or not one this program wrote.
    bool read();
    int fromVersion() const { return fromVersion_; }
    const QString& backup() const { return backup_; }
    // Writes the file whole under its name (a new file renamed into place), readable by its
    // owner only; false when it could not be written.
    bool write(int fromVersion, const QString& backup);
    void remove();

private:
    QString path_;
    int fromVersion_ = 0;
    QString backup_;
};

class UpgradeLock {
public:
    explicit UpgradeLock(const QString& database);
    ~UpgradeLock();
    UpgradeLock(const UpgradeLock&) = delete;
    UpgradeLock& operator=(const UpgradeLock&) = delete;

    // Takes the lock, trying for up to `waitMs`; false when another process still holds it or
    // the lock file cannot be made. The lock goes with this object (which removes the file) or
    // with the process (the file then stays, empty, and is taken again).
    bool acquire(int waitMs);

private:
    QString path_;
    int fd_ = -1;
    bool held_ = false;
};

} // namespace orv::app
