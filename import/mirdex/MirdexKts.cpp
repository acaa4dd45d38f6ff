// The latest customs value correction (КТС) of a declaration applied to its goods.

#include "import/mirdex/MirdexNLoader.h"

#include "app/helpers/StringHelpers.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "import/framework/PaymentClass.h"
#include "import/mirdex/MirdexRoutines.h"

namespace orv::mirdex {

using orv::load::LoadError;
using orv::ulmex::PayRow;

namespace {

// The mark of an applied correction in GTD_KTS (eight characters at most).
QString appliedMark(const QString& npp) { return (QStringLiteral("МД") + npp).left(8); }

} // namespace

bool MirdexNLoader::FindDeclNKts(const QString& nd) const {
    if (!m_decl.isOpen(MirdexTable::Kts)) return false;
    return !m_decl.rowsOf(MirdexTable::Kts, nd).isEmpty();
}

bool MirdexNLoader::LoadDeclNKtsBody(const QString& nd, const QDate& date) {
    try {
        if (!FindDeclNKts(nd)) return false;
        const OutsideTable& kts = m_decl.table(MirdexTable::Kts);
        const QString npp = kts.text(m_decl.rowsOf(MirdexTable::Kts, nd).last(), kts.requireField(S("NPP")));

        // A correction applied once is not applied again: its customs fee would be added twice.
        const QString mark = appliedMark(npp);
        orv::load::DeclarationStore writer(m_session);
        if (writer.ktsApplied(nd, mark)) {
            m_messages << QStringLiteral("КТС по ГТД №") + nd + QStringLiteral(" (КТС №") + npp +
                              QStringLiteral(") уже загружена, повторно не загружается...");
            return false;
        }

        // Foreign amounts of the correction are taken at the declaration's own rate (box 23).
        orv::Decimal rate;
        const int declRow = m_decl.findDecl(nd);
        if (declRow >= 0) rate = m_decl.table(MirdexTable::Decl).row(declRow).decimalOrZero(S("G23"));

        const OutsideTable& dob = m_decl.table(MirdexTable::Kts_Dob);
        QList<int> rows;
        for (int r : m_decl.rowsOf(MirdexTable::Kts_Dob, nd))
            if (dob.row(r).text(S("NPP")) == npp) rows << r;

        const OutsideTable& k47 = m_decl.table(MirdexTable::Kts_47);
        const char* itemField = k47.hasField(S("K32")) ? "K32" : "G32";
        const char* codeField = k47.hasField(S("K471")) ? "K471" : "G471";
        const QList<int> box47Rows = m_decl.rowsOf(MirdexTable::Kts_47, nd);
        const auto classOf = [](const QString& code) { return orv::load::GetPaymentClass(code); };
        const auto rateOf = rateFunction();

        orv::ulmex::CustomsFeeSpread spread(int(rows.size()));
        int counter = 0;
        for (int r : rows) {
            ++counter;
            const OutsideRow row = dob.row(r);
            const QString item = row.text(S("G32"));

            // LocateKtsGoods: the declaration and its goods item must be in the main database.
            bool isNumber = false;
            const int goodsNumber = item.trimmed().toInt(&isNumber);
            const auto found = isNumber ? writer.ktsGoods(nd, goodsNumber) : std::nullopt;
            if (!found)
                throw LoadError(QStringLiteral("ГТД №") + nd + QStringLiteral(" (или товары по ней) не найдена в БД Ливорта..."));
            PayRow pay = found->kept;

            // ReadKtsGoodsBox47.
            QList<orv::ulmex::Box47Line> lines;
            for (int b : box47Rows) {
                const OutsideRow line = k47.row(b);
                if (line.text(S("NPP")) != npp || line.text(S(itemField)) != item) continue;
                lines << Box47LineOf(line, codeField, "G473ARM", classOf);
            }
            for (const auto& l : lines)
                if (l.paymentClass != 1) AddKtsAmount(pay, l.paymentClass, l.currency, l.amount, l.method, rate, rateOf, date);
            const auto fee = spread.next(counter, lines, row.decimalOrZero(S("G45")));
            if (fee.inForce)
                AddKtsAmount(pay, 1, S("643"), fee.value, fee.special ? QStringLiteral("УН") : QString(), rate, rateOf, date);

            auto dec = [&](const char* f) {
                const auto v = row.decimal(S(f));
                return v ? orv::fb::Value(*v) : orv::fb::Value();
            };
            writer.writeKtsGoods(nd, {goodsNumber, dec("G46"), dec("G45"), dec("G38"), pay});
        }
        writer.markKtsApplied(nd, mark);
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
