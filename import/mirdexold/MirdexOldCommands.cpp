/*
 * Wires the main window's four Мирдекс commands to the automatic loader and the ДКД loader. Each
 * command first opens the dbDecl connection or asks the user through the window's hooks, then
 * hands the chosen numbers, or the current declaration, to one of the two loaders.
 */
#include "import/mirdexold/MirdexOldCommands.h"

#include "import/framework/OldLayoutTables.h"
#include "platform/data/Query.h"
#include "platform/settings/SettingsCatalog.h"
#include "platform/settings/SettingsIni.h"

namespace orv::mirdexold {

MirdexOldCommands::MirdexOldCommands(MirdexOldContext env, MirdexOldCommandContext hooks)
    : m_env(env), m_hooks(std::move(hooks)), m_loader(env), m_dkd(env) {}

void MirdexOldCommands::mnGTDAutoDeclClick() {
    // The period comes from the settings; with 0 days, NewDeclarations looks at today's filings
    // only.
    const int days = m_env.settings->readInteger(orv::cfg::Decl::AutoLoad_Days);
    const QString what =
        QStringLiteral("Будут загружены новые ГТД из базы Мирдекса за последние %1 дн.").arg(days);
    // A missing confirm hook counts as a refusal, so nothing is loaded.
    if (!m_hooks.confirm || !m_hooks.confirm(what)) return;
    m_env.tables->OpenDbDecl();
    const QStringList numbers = m_loader.NewDeclarations(days);
    m_loader.LoadDeclarationHeadAuto(numbers);
}

void MirdexOldCommands::mnGTDTovLoadClick() {
    orv::data::Query* q = m_env.dm.qGetGTD;
    QString number;
    QDate date;
    // With no current declaration, an empty number and a null date go on to the loader.
    if (q && q->isActive() && !q->isEmpty()) {
        number = q->fieldByName(QStringLiteral("ID_GTD")).asString();
        date = q->fieldByName(QStringLiteral("GTD_DATE")).value().toDate();
    }
    m_loader.LoadDeclarationGoods(number, date);
}

std::optional<QStringList> MirdexOldCommands::chooseDkd(const QString& caption) {
    m_env.tables->OpenDbDecl();
    // The dbDecl connection is opened even when there is no chooser, and the command then does
    // nothing.
    if (!m_hooks.chooseDkd) return std::nullopt;
    return m_hooks.chooseDkd(caption);
}

void MirdexOldCommands::mnDKDDeclClick() {
    if (const auto numbers = chooseDkd(QStringLiteral("Выбор ДКД для загрузки")))
        m_dkd.LoadDeclarationHeadDKD(*numbers);
}

void MirdexOldCommands::N35Click() {
    if (const auto numbers = chooseDkd(QStringLiteral("Выбор ДКД для обновления")))
        m_dkd.LoadDeclarationsBatch(*numbers);
}

// Each lambda captures this, so it must not be called after this object is gone.
QList<QPair<QString, std::function<void()>>> MirdexOldCommands::handlers() {
    return {
        {QStringLiteral("mnGTDAutoDeclClick"), [this] { mnGTDAutoDeclClick(); }},
        {QStringLiteral("mnGTDTovLoadClick"), [this] { mnGTDTovLoadClick(); }},
        {QStringLiteral("mnDKDDeclClick"), [this] { mnDKDDeclClick(); }},
        {QStringLiteral("N35Click"), [this] { N35Click(); }},
    };
}

} // namespace orv::mirdexold
