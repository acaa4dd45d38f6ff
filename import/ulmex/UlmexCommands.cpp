/*
 * Routes the main window's ULMEX commands either to the UlmexNLoader or to the matching
 * OlderLayout function, re-reading Decl\ULMEXNEW on every call so a changed setting applies at the
 * next command. An OlderLayout function left empty makes its command throw a LoadError instead of
 * doing nothing. Each Context hook is optional and is tested before it is called.
 */
#include "import/ulmex/UlmexCommands.h"

#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "import/ulmex/UlmexNLoader.h"
#include "platform/settings/SettingsIni.h"

#include <QDir>

namespace orv::ulmex {

namespace {
// A load of the older layout that the program was built without.
[[noreturn]] void olderLayoutMissing() {
    throw orv::load::LoadError(QStringLiteral("Загрузка из УЛМЕКС в старом формате недоступна"));
}
} // namespace

UlmexCommands::UlmexCommands(orv::SettingsIni& settings, UlmexNLoader& loader, Context hooks,
                             OlderLayout older)
    : m_settings(settings), m_loader(loader), m_hooks(std::move(hooks)), m_older(std::move(older)) {}

bool UlmexCommands::newLayout() const {
    return m_settings.readBool(orv::cfg::Decl::ULMEXNEW);
}
bool UlmexCommands::loadKts() const {
    return m_settings.readBool(orv::cfg::Decl::LoadKTS);
}

QDate UlmexCommands::dateOf(const QString& idGtd) {
    return orv::load::Box7Date(idGtd);
}

void UlmexCommands::LoadCurrentGTDFromUlmex(const QString& idGtd, const orv::load::WriteOffChoice& choice) {
    // The guard calls closeDbUlmex on every way out: the empty-id return, either layout, or a
    // thrown LoadError. It holds a reference to the member of m_hooks, so it lives only within
    // this call.
    struct CloseAfter {
        const std::function<void()>& close;
        ~CloseAfter() {
            if (close) close();
        }
    } closeAfter{m_hooks.closeDbUlmex};
    if (idGtd.isEmpty()) {
        if (m_hooks.showMessage)
            m_hooks.showMessage(QStringLiteral("Загрузка не возможна, так как ГТД не создана..."));
        return;
    }
    if (newLayout()) {
        m_loader.LoadUlmexNSingle(idGtd, loadKts(), choice);
        if (m_hooks.locateGtd) m_hooks.locateGtd(idGtd);
        return;
    }
    // A missing older function throws, so the caller sees the load as failed rather than as done.
    if (!m_older.LoadUlmexOldBody) olderLayoutMissing();
    m_older.LoadUlmexOldBody(idGtd, dateOf(idGtd), choice);
}

void UlmexCommands::LoadUlmexFolder(const QString& folder) {
    if (newLayout()) {
        m_loader.LoadUlmexNBatch(folder, loadKts());
        return;
    }
    if (!m_older.LoadUlmexOldBatch) olderLayoutMissing();
    m_older.LoadUlmexOldBatch();
}

bool UlmexCommands::UlmexBatchAllowed() {
    // Any non-empty licence text passes; its content is not checked.
    if (!m_settings.readString(orv::cfg::Settings::License).isEmpty()) return true;
    if (m_hooks.showError)
        m_hooks.showError(QStringLiteral("Не заполнен номер лицензии таможенного брокера.\r\n"
                                         "Укажите его в меню «Настройки» → «Параметры...», вкладка "
                                         "«Основные», поле «Номер брокерской лицензии»."));
    return false;
}

void UlmexCommands::UlmexBatchFolderChosen(const QString& folder) {
    // The empty path is refused first, since QDir with an empty path would name the current
    // directory and pass the exists() check.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        if (m_hooks.showError) m_hooks.showError(QStringLiteral("Директория не существует"));
        return;
    }
    // The folder is stored before the load, so it stays remembered even when the load throws. The
    // КТС commands read it back from Decl\ULMEX.
    m_settings.writeString(orv::cfg::Decl::ULMEX, folder);
    LoadUlmexFolder(folder);
}

void UlmexCommands::KtsFromUlmex(const QString& idGtd) {
    if (newLayout()) {
        // The КТС loads take no folder argument: they use Decl\ULMEX as it was last stored.
        m_loader.LoadUlmexNKtsSingle(idGtd, m_settings.readString(orv::cfg::Decl::ULMEX));
        if (m_hooks.locateGtd) m_hooks.locateGtd(idGtd);
        return;
    }
    if (!m_older.LoadKtsOld) olderLayoutMissing();
    m_older.LoadKtsOld(idGtd, dateOf(idGtd));
}

void UlmexCommands::KtsBatchFromUlmex() {
    if (newLayout()) {
        m_loader.LoadUlmexNKtsBatch(m_settings.readString(orv::cfg::Decl::ULMEX));
        return;
    }
    if (!m_older.LoadKtsOldBatch) olderLayoutMissing();
    m_older.LoadKtsOldBatch();
}

} // namespace orv::ulmex
