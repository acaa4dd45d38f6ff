#include "platform/office/OfficeInstance.h"

#include "platform/office/OfficeProcesses.h"
#include "platform/office/OfficeWait.h"
#include "platform/office/UnoSupport.h"

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <cppuhelper/bootstrap.hxx>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace orv::office {

namespace {

// How long a starting office may take to answer: a minute, or ORV_OFFICE_START_TIMEOUT seconds
// (the tests raise it for a machine under heavy load).
std::chrono::seconds startTimeout() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("ORV_OFFICE_START_TIMEOUT", &ok);
    return std::chrono::seconds(ok && seconds > 0 ? seconds : 60);
}
constexpr auto kQuitTimeout = std::chrono::seconds(15);
const char* const kDefaultSoffice = "/usr/lib/libreoffice/program/soffice";
const char* const kFundamentalRc = "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc";

// The local UNO environment of this process, made once and kept for its whole life.
Reference<css::uno::XComponentContext> localContext() {
    static std::mutex mutex;
    static Reference<css::uno::XComponentContext>* context = nullptr;
    std::lock_guard lock(mutex);
    if (!context) {
        if (qEnvironmentVariableIsEmpty("URE_BOOTSTRAP")) qputenv("URE_BOOTSTRAP", kFundamentalRc);
        Reference<css::uno::XComponentContext> ctx;
        try {
            ctx = cppu::defaultBootstrap_InitialComponentContext();
        } catch (const cppu::BootstrapException& e) {
            throw OfficeUnavailable(
                QStringLiteral("Не удалось подготовить связь с LibreOffice: %1").arg(toQ(e.getMessage())));
        } catch (const css::uno::Exception& e) {
            throw OfficeUnavailable(
                QStringLiteral("Не удалось подготовить связь с LibreOffice: %1").arg(toQ(e.Message)));
        }
        context = new Reference<css::uno::XComponentContext>(ctx); // never freed: lives until exit
    }
    return *context;
}

// Windows need a display and an office built with a windowing part (a "nogui" office has no
// window plugin and ends when asked to show a window).
bool canShowWindowsHere() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    const QDir programDir = QFileInfo(QFileInfo(OfficeInstance::sofficePath()).canonicalFilePath()).dir();
    return !programDir.entryList({QStringLiteral("libvclplug_*")}, QDir::Files).isEmpty();
}

bool processExited(pid_t pid) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
}

bool waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (processExited(pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return processExited(pid);
}

// Ends the process group we started (soffice and the office process it spawns) and reaps it.
// The launcher is reaped only after the signal, so its group id cannot have been reused.
void killGroup(pid_t pid) {
    ::kill(-pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// The office maps file names through the character set of its locale. When the locale it
// would get is missing or plain ASCII, Cyrillic names could not be saved or opened: the office
// then gets the C.UTF-8 locale.
bool localeNeedsUtf8() {
    QByteArray name = qgetenv("LC_ALL");
    if (name.isEmpty()) name = qgetenv("LC_CTYPE");
    if (name.isEmpty()) name = qgetenv("LANG");
    if (name.isEmpty()) name = "C";
    locale_t loc = ::newlocale(LC_CTYPE_MASK, name.constData(), locale_t(0));
    if (!loc) return true;
    const QByteArray codeset = ::nl_langinfo_l(CODESET, loc);
    ::freelocale(loc);
    return codeset == "ANSI_X3.4-1968" || codeset == "ASCII";
}

std::vector<QByteArray> officeEnvironment() {
    std::vector<QByteArray> env;
    const bool fixLocale = localeNeedsUtf8();
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (fixLocale && entry.startsWith("LC_ALL=")) continue;
        env.push_back(entry);
    }
    if (fixLocale) env.push_back("LC_ALL=C.UTF-8");
    return env;
}

pid_t spawnOffice(const QString& program, const QStringList& args) {
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& a : args)
        storage.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<QByteArray> envStorage = officeEnvironment();
    std::vector<char*> envp;
    for (auto& e : envStorage)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return 0;
    return pid;
}

std::mutex g_registryMutex;
std::map<bool, std::weak_ptr<OfficeInstance>> g_running; // keyed by "headless"
std::atomic<int> g_counter{0};

} // namespace

QString OfficeInstance::sofficePath() {
    // Only an absolute path is taken: a relative one would run whatever the current folder holds.
    const QString fromEnv = qEnvironmentVariable("ORV_SOFFICE");
    return QDir::isAbsolutePath(fromEnv) ? QDir::cleanPath(fromEnv) : QString::fromLatin1(kDefaultSoffice);
}

bool OfficeInstance::isInstalled() {
    const QFileInfo fi(sofficePath());
    return fi.exists() && fi.isFile() && fi.isExecutable();
}

OfficeInstance::OfficeInstance(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

std::shared_ptr<OfficeInstance> OfficeInstance::acquire(Mode mode) {
    const bool headless = mode == Mode::Hidden || !canShowWindowsHere();
    auto running = [](bool headless) -> std::shared_ptr<OfficeInstance> {
        std::lock_guard lock(g_registryMutex);
        auto r = g_running[headless].lock();
        return r && r->isConnected() ? r : nullptr;
    };
    // The lock is not held while an office starts: the wait for it lets window events run.
    auto started = [](bool headless) {
        auto instance = start(headless);
        std::lock_guard lock(g_registryMutex);
        g_running[headless] = instance;
        return instance;
    };
    if (auto r = running(headless)) return r;
    if (headless) return started(true);
    try {
        return started(false);
    } catch (const OfficeUnavailable&) {
        // An office without a windowing part still serves exports and imports.
        if (!isInstalled()) throw;
        if (auto r = running(true)) return r;
        return started(true);
    }
}

std::shared_ptr<OfficeInstance> OfficeInstance::start(bool headless) {
    if (!isInstalled())
        throw OfficeUnavailable(QStringLiteral("LibreOffice не найден: %1").arg(sofficePath()));

    auto context = localContext();
    auto impl = std::make_unique<Impl>();
    impl->headless = headless;
    {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orv-office-XXXXXX"));
        if (!dir.isValid())
            throw OfficeUnavailable(QStringLiteral("Не удалось создать папку профиля LibreOffice"));
        dir.setAutoRemove(false);
        impl->profileDir = dir.path();
        // Names this process as the profile's owner, for the clean-up after a crash.
        OfficeProcesses::markProfile(impl->profileDir, headless);
    }
    impl->pipeName = QStringLiteral("orv_%1_%2_%3")
                         .arg(::getpid())
                         .arg(g_counter.fetch_add(1))
                         .arg(QUuid::createUuid().toString(QUuid::Id128));

    QStringList args{QStringLiteral("-env:UserInstallation=") + fileUrl(impl->profileDir),
                     QStringLiteral("--accept=pipe,name=%1;urp;").arg(impl->pipeName),
                     QStringLiteral("--invisible"),
                     QStringLiteral("--nologo"),
                     QStringLiteral("--norestore"),
                     QStringLiteral("--nodefault"),
                     QStringLiteral("--nolockcheck")};
    if (headless) args.prepend(QStringLiteral("--headless"));

    const pid_t pid = spawnOffice(sofficePath(), args);
    if (pid <= 0) {
        QDir(impl->profileDir).removeRecursively();
        throw OfficeUnavailable(QStringLiteral("Не удалось запустить LibreOffice: %1").arg(sofficePath()));
    }
    impl->pid = pid;
    OfficeProcesses::add(pid, impl->profileDir);
    // From here on the instance object owns the process: any failure below ends it.
    std::shared_ptr<OfficeInstance> instance(new OfficeInstance(std::move(impl)));
    Impl& d = *instance->m_impl;

    Reference<css::bridge::XUnoUrlResolver> resolver;
    try {
        resolver = css::bridge::UnoUrlResolver::create(context);
    } catch (const css::uno::Exception& e) {
        throw OfficeUnavailable(
            QStringLiteral("Не удалось подключиться к LibreOffice: %1").arg(toQ(e.Message)));
    }
    const rtl::OUString url =
        toOU(QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(d.pipeName));
    const auto deadline = std::chrono::steady_clock::now() + startTimeout();
    for (;;) {
        try {
            Reference<css::uno::XInterface> remote = resolver->resolve(url);
            d.context.set(remote, UNO_QUERY_THROW);
            d.serviceManager = d.context->getServiceManager();
            d.desktop = css::frame::Desktop::create(d.context);
            break;
        } catch (const css::connection::NoConnectException&) {
            // still starting
        } catch (const css::uno::Exception& e) {
            throw OfficeUnavailable(
                QStringLiteral("Не удалось подключиться к LibreOffice: %1").arg(toQ(e.Message)));
        }
        if (processExited(pid)) {
            OfficeProcesses::remove(pid);
            d.pid = 0;
            throw OfficeUnavailable(
                QStringLiteral("LibreOffice завершился при запуске: %1").arg(sofficePath()));
        }
        if (std::chrono::steady_clock::now() > deadline)
            throw OfficeUnavailable(QStringLiteral("LibreOffice не ответил за отведённое время"));
        // A command that waits lets its windows paint meanwhile and may stop the start (the
        // instance then ends the process it started).
        for (int slice = 0; slice < 5; ++slice) {
            OfficeWait::checkpoint();
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    }
    return instance;
}

OfficeInstance::~OfficeInstance() {
    Impl& d = *m_impl;
    if (d.leftForUser && !d.headless) return; // the user's now: it stays, with its profile
    const bool connected = d.desktop.is() && !d.ended;
    if (connected) {
        try {
            d.desktop->terminate();
        } catch (const css::uno::Exception&) {
            // the connection goes down while the office quits
        }
    }
    d.desktop.clear();
    d.serviceManager.clear();
    d.context.clear();
    if (d.pid > 0) {
        OfficeProcesses::remove(d.pid);
        if (!connected || !waitForExit(pid_t(d.pid), kQuitTimeout)) killGroup(pid_t(d.pid));
    }
    if (!d.profileDir.isEmpty()) QDir(d.profileDir).removeRecursively();
}

bool OfficeInstance::isConnected() const {
    if (m_impl->ended || !m_impl->serviceManager.is()) return false;
    try {
        Reference<css::uno::XInterface> desktop = m_impl->serviceManager->createInstanceWithContext(
            toOU(QStringLiteral("com.sun.star.frame.Desktop")), m_impl->context);
        return desktop.is();
    } catch (const css::uno::Exception&) {
        return false;
    }
}

std::optional<bool> OfficeInstance::holdsDocument(const QString& profile, const QString& path) {
    std::vector<std::shared_ptr<OfficeInstance>> offices;
    {
        std::lock_guard lock(g_registryMutex);
        for (const auto& [headless, instance] : g_running)
            if (auto r = instance.lock()) offices.push_back(r);
    }
    const QString file = QFileInfo(path).absoluteFilePath();
    for (const auto& office : offices) {
        if (QFileInfo(office->profileFolder()).absoluteFilePath() != QFileInfo(profile).absoluteFilePath())
            continue;
        return unoCall(QStringLiteral("Не удалось прочитать список документов LibreOffice"), [&] {
            if (!office->m_impl->desktop.is()) return false;
            Reference<css::container::XEnumeration> documents =
                office->m_impl->desktop->getComponents()->createEnumeration();
            while (documents->hasMoreElements()) {
                Reference<css::frame::XModel> model(documents->nextElement(), UNO_QUERY);
                if (!model.is()) continue;
                const QUrl url = QUrl::fromEncoded(toQ(model->getURL()).toUtf8());
                if (url.isLocalFile() && QFileInfo(url.toLocalFile()).absoluteFilePath() == file) return true;
            }
            return false;
        });
    }
    return std::nullopt;
}

int OfficeInstance::documentCount() const {
    return unoCall(QStringLiteral("Не удалось прочитать список документов LibreOffice"), [&] {
        if (!m_impl->desktop.is()) return 0;
        Reference<css::container::XEnumeration> documents =
            m_impl->desktop->getComponents()->createEnumeration();
        int count = 0;
        for (; documents->hasMoreElements(); ++count)
            documents->nextElement();
        return count;
    });
}

bool OfficeInstance::canShowWindows() const {
    return !m_impl->headless;
}

void OfficeInstance::leaveOpenForUser() {
    if (m_impl->headless) return;
    m_impl->leftForUser = true;
    // The user's office outlives this process, whichever way it ends.
    OfficeProcesses::remove(m_impl->pid);
}

void OfficeInstance::endNow() {
    if (!m_impl->headless || m_impl->pid <= 0 || m_impl->ended) return;
    m_impl->ended = true;
    // The process group: soffice and the office process it started. The destructor reaps it.
    ::kill(-pid_t(m_impl->pid), SIGKILL);
}

bool OfficeInstance::isLeftForUser() const {
    return m_impl->leftForUser;
}

long OfficeInstance::processId() const {
    return m_impl->pid;
}

QString OfficeInstance::profileFolder() const {
    return m_impl->profileDir;
}

} // namespace orv::office
