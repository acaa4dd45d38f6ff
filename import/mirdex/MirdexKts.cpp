// The latest customs value correction (КТС) of a declaration applied to its goods.

#include "import/mirdex/MirdexNLoader.h"

#include "app/helpers/StringHelpers.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "import/mirdex/MirdexRoutines.h"

namespace orv::mirdex {

using orv::load::LoadError;

bool MirdexNLoader::FindDeclNKts(const QString& nd) const {
    if (!m_decl.isOpen(MirdexTable::Kts)) return false;
    return !m_decl.rowsOf(MirdexTable::Kts, nd).isEmpty();
}

bool MirdexNLoader::LoadDeclNKtsBody(const QString& nd, const QDate& date) {
    try {
        const MirdexNReader reader = this->reader();
        const QString sheet = reader.ktsSheet(nd);
        if (sheet.isEmpty()) return false;
        // A correction applied once is not applied again (its customs fee would be added twice);
        // that is known before the correction is read.
        orv::load::DeclarationStore store(m_session);
        if (store.ktsApplied(nd, MirdexNReader::ktsMark(sheet)) ||
            !store.applyKts(nd, reader.readKts(nd, date))) {
            m_messages << QStringLiteral("КТС по ГТД №") + nd + QStringLiteral(" (КТС №") + sheet +
                              QStringLiteral(") уже загружена, повторно не загружается...");
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        throw LoadError(QStringLiteral("Ошибка загрузки КТС по ГТД №") + nd + S(" (") + MessageOf(e) +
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
        if (LoadDeclNKtsBody(idGtd, date)) {
            summary.loaded = 1;
            m_messages << QStringLiteral("КТС по ГТД №") + idGtd + QStringLiteral(" загружена успешно...");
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
