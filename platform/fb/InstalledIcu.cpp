#include "platform/fb/InstalledIcu.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstring>
#include <string>

namespace {

const char kCommon[] = "libicuuc.so.";
const char kI18n[] = "libicui18n.so.";

// Set once by useInstalledIcu, read by every dlopen after it (made on first use: a dlopen may
// come before this file's objects are constructed).
struct Installed {
    std::string folder; // the installed libraries' folder, with a trailing slash
    std::string suffix; // their version suffix ("72")
};
Installed& installed() {
    static Installed i;
    return i;
}
std::atomic<bool> g_active{false};

using DlopenFunction = void* (*)(const char*, int);

DlopenFunction systemDlopen() {
    static const auto f = reinterpret_cast<DlopenFunction>(dlsym(RTLD_NEXT, "dlopen"));
    return f;
}

// The name to load instead of `file`, or null to load `file` as asked: a bare ICU library name
// of the installed version becomes its full path; one of any other version a path that does not
// exist, which fails at once without a search.
const char* redirected(const char* file) {
    if (!g_active.load(std::memory_order_acquire) || !file || std::strchr(file, '/')) return nullptr;
    const char* suffix = nullptr;
    if (std::strncmp(file, kCommon, sizeof kCommon - 1) == 0)
        suffix = file + sizeof kCommon - 1;
    else if (std::strncmp(file, kI18n, sizeof kI18n - 1) == 0)
        suffix = file + sizeof kI18n - 1;
    if (!suffix) return nullptr;
    thread_local std::string path;
    path = suffix == installed().suffix ? installed().folder : std::string("/nonexistent-icu-version/");
    path += file;
    return path.c_str();
}

// The folder and suffix of an ICU common library already loaded into the process.
int findLoaded(dl_phdr_info* info, size_t, void* data) {
    const char* name = info->dlpi_name;
    if (!name) return 0;
    const char* base = std::strrchr(name, '/');
    if (!base || std::strncmp(base + 1, kCommon, sizeof kCommon - 1) != 0) return 0;
    *static_cast<QString*>(data) = QString::fromLocal8Bit(name);
    return 1;
}

} // namespace

// The process's dlopen: the engine's loads of ICU libraries by bare name are answered as above,
// every other load goes on unchanged (a tail call, so the system's loader still sees its real
// caller).
extern "C" __attribute__((visibility("default"))) void* dlopen(const char* file, int mode) {
    const char* instead = redirected(file);
    return systemDlopen()(instead ? instead : file, mode);
}

namespace orv::fb {

QString useInstalledIcu() {
    if (g_active.load()) return QString::fromStdString(installed().suffix);
    static const QRegularExpression versioned(QStringLiteral("^libicuuc\\.so\\.(\\d+)$"));
    QString common;
    dl_iterate_phdr(findLoaded, &common);
    if (common.isEmpty() || !versioned.match(QFileInfo(common).fileName()).hasMatch()) {
        common.clear();
        int best = -1;
        for (const char* folder :
             {"/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu",
              "/lib/aarch64-linux-gnu", "/usr/lib64", "/usr/lib", "/lib"}) {
            const QDir dir(QString::fromLatin1(folder));
            for (const QString& name : dir.entryList({QStringLiteral("libicuuc.so.*")}, QDir::Files)) {
                const auto m = versioned.match(name);
                if (m.hasMatch() && m.captured(1).toInt() > best) {
                    best = m.captured(1).toInt();
                    common = dir.filePath(name);
                }
            }
            if (best >= 0) break;
        }
    }
    if (common.isEmpty()) return {};
    const QFileInfo info(common);
    const QString suffix = versioned.match(info.fileName()).captured(1);
    if (!QFileInfo::exists(info.dir().filePath(QString::fromLatin1(kI18n) + suffix))) return {};
    installed().folder = QFile::encodeName(info.absolutePath()).toStdString() + '/';
    installed().suffix = suffix.toStdString();
    g_active.store(true, std::memory_order_release);
    return suffix;
}

} // namespace orv::fb
