#pragma once
// Work done as another account of the machine, in a child process: a colleague who shares a
// folder with the user. Only the system's administrator switches accounts.
#include "platform/core/OwnFile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orv::test {

inline bool canSwitchAccounts() {
    return ::geteuid() == 0;
}

// Runs `work` in a child process as the account `uid` (group `gid`) with the file-creation mask
// `mask` (the program's user mask too); what it returns (empty: done) comes back.
inline QString runAs(uid_t uid, gid_t gid, mode_t mask, const std::function<QString()>& work) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return QStringLiteral("no pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        QByteArray said = "switching account failed";
        if (::setgroups(1, &gid) == 0 && ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0) {
            ::umask(mask);
            orv::setUserFileMask(mask);
            said = work().toUtf8();
        }
        if (!said.isEmpty()) (void)!::write(pipeFds[1], said.constData(), size_t(said.size()));
        ::_exit(said.isEmpty() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    QByteArray said;
    char chunk[512];
    for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        said.append(chunk, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (said.isEmpty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) said = "the child failed";
    return QString::fromUtf8(said);
}

} // namespace orv::test
