// The latest customs value correction (КТС) of a declaration applied to its goods.

#include "import/mirdex/MirdexNLoader.h"

#include "app/helpers/StringHelpers.h"
#include "import/framework/DeclarationWriter.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "import/mirdex/MirdexRoutines.h"

namespace orv::mirdex {

using orv::load::LoadError;
using orv::ulmex::PayRow;

bool MirdexNLoader::FindDeclNKts(const QString& nd) const {
    if (!m_decl.isOpen(MirdexTable::Kts)) return false;
    return !m_decl.rowsOf(MirdexTable::Kts, nd).isEmpty();
}

bool MirdexNLoader::LoadDeclNKtsBody(const QString& nd, const QDate& date) {
    try {
        const MirdexNReader reader = this->reader();
        const QString sheet = reader.ktsSheet(nd);
        if (sheet.isEmpty()) return false;

        // A correction applied once is not applied again: its customs fee would be added twice.
        orv::load::DeclarationWriter writer(m_session);
        if (writer.ktsApplied(nd, MirdexNReader::ktsMark(sheet))) {
            m_messages << QStringLiteral("КТС по ГТД №") + nd + QStringLiteral(" (КТС №") + sheet +
                              QStringLiteral(") уже загружена, повторно не загружается...");
            return false;
        }
        const orv::load::KtsAdjustment kts = reader.readKts(nd, date);
        for (const auto& change : kts.goods) {
            // The declaration and its goods item must be in the main database.
            const auto found = writer.ktsGoods(nd, change.number);
            if (!found)
                throw LoadError(QStringLiteral("ГТД №") + nd + QStringLiteral(" (или товары по ней) не найдена в БД Ливорта..."));
            PayRow pay = found->kept;
            for (auto it = change.added.cbegin(); it != change.added.cend(); ++it)
                pay[it.key()] = it.key().endsWith(S("_U")) ? it.value() : pay.value(it.key()) + it.value();
            auto dec = [](const std::optional<orv::Decimal>& v) { return v ? orv::fb::Value(*v) : orv::fb::Value(); };
            writer.writeKtsGoods(nd, {change.number, dec(change.statCost), dec(change.custCost), dec(change.netto), pay});
        }
        writer.markKtsApplied(nd, kts.mark);
        return true;
    } catch (const std::exception& e) {
        throw LoadError(QStringLiteral("Ошибка загрузки КТС по ГТД №") + nd + S(" (") + MessageOf(e) + S(")"));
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
    finish(summary, QStringLiteral("Загружено ") + QString::number(summary.loaded) + QStringLiteral(" КТС..."));
    return summary;
}

} // namespace orv::mirdex
