#pragma once
// The processes this program started and has not reaped, as the kernel lists them per thread.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

namespace orv::test {

inline QStringList childProcesses() {
    QStringList out;
    QDirIterator tasks(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile f(tasks.next() + QStringLiteral("/children"));
        if (f.open(QIODevice::ReadOnly))
            out += QString::fromLatin1(f.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return out;
}

} // namespace orv::test
