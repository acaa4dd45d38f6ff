// The latest customs value correction (КТС) of a declaration applied to its goods.

#include "import/mirdex/MirdexNLoader.h"

#include "app/helpers/StringHelpers.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "import/mirdex/MirdexRoutines.h"

namespace orv::mirdex {

using orv::load::LoadError;

bool MirdexNLoader::FindDeclNKts(const MirdexDeclaration& d) const {
    return d.kts.has_value() || !d.ktsError.isEmpty();
}

bool MirdexNLoader::LoadDeclNKtsBody(const MirdexDeclaration& d) {
    // Applies the КТС read with the declaration: a sheet applied once is not applied again (its
    // customs fee would be added twice), which is told before a reading error; any failure is
    // the КТС's, named by the declaration.
    if (!FindDeclNKts(d)) return false;
    try {
        orv::load::DeclarationStore store(m_session);
        const auto alreadyApplied = [&] {
            m_messages << QStringLiteral("КТС по ГТД №") + d.number + QStringLiteral(" (КТС №") + d.ktsSheet +
                              QStringLiteral(") уже загружена, повторно не загружается...");
            return false;
        };
        if (d.kts && store.ktsApplied(d.number, d.kts->mark)) return alreadyApplied();
        if (!d.ktsError.isEmpty()) throw LoadError(d.ktsError);
        if (!store.applyKts(d.number, *d.kts)) return alreadyApplied();
        return true;
    } catch (const std::exception& e) {
        throw LoadError(QStringLiteral("Ошибка загрузки КТС по ГТД №") + d.number + S(" (") + MessageOf(e) +
                        S(")"));
    }
}

MirdexSummary MirdexNLoader::LoadDeclNKts(const QString& idGtd, const QString& folder) {
    // A number without a readable date stops here, before the database is opened.
    const QDate date = orv::load::Box7Date(idGtd, m_env.today());
    MirdexSummary summary;
    summary.total = 1;
    m_messages.clear();
    try {
        m_session.StartLoadTransaction();
        DeclNConnect(folder, true);
        const MirdexDeclaration d = reader().read(idGtd, date, {.ktsOnly = true});
        if (LoadDeclNKtsBody(d)) {
            summary.loaded = 1;
            m_messages << QStringLiteral("КТС по ГТД №") + d.number + QStringLiteral(" загружена успешно...");
        }
        m_session.CommitLoadTransaction();
    } catch (const std::exception& e) {
        m_session.RollbackLoadTransaction();
        m_messages << MessageOf(e);
    }
    finish(summary,
           QStringLiteral("Загружено ") + QString::number(summary.loaded) + QStringLiteral(" КТС..."));
    return summary;
}

} // namespace orv::mirdex
