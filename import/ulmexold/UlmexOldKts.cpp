#include "import/ulmexold/UlmexOldKts.h"
#include "app/helpers/StringHelpers.h"
#include "import/ulmexold/UlmexOldLoader.h"

#include "app/dm/TDM.h"
#include "app/helpers/NumberParsing.h"
#include "accounting/rates/CrossRate.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/DmLinks.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadInterfaces.h"
#include "import/framework/LoadRoutines.h"
#include "app/dm/LoadSession.h"
#include "import/framework/OldLayoutTables.h"
#include "import/framework/PaymentClass.h"
#include "platform/data/DatasetRoutines.h"
#include "platform/data/Field.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/Query.h"

#include <map>
#include <optional>

namespace orv::ulmexold {

using orv::load::LoadSession;
using orv::load::RaiseLoadError;

namespace {

const QStringList kFeeCodes = {S("10"), S("11"), S("12"), S("13")};
bool sameKey(const OutsideRow& row, const OutsideRow& head) {
    return row.text(S("G071")) == head.text(S("G071")) && row.text(S("G073")) == head.text(S("G073")) &&
           row.date(S("G072")).value_or(QDate()) == head.date(S("G072")).value_or(QDate());
}

QList<OutsideRow> rowsOf(const OutsideTable& table, const OutsideRow& head) {
    QList<OutsideRow> rows;
    for (int r = 0; r < table.rowCount(); ++r)
        if (sameKey(table.row(r), head)) rows.append(table.row(r));
    return rows;
}

// The declaration's row of Dclhead.dbf: the serial as given, else with its first character
// read as a Latin "k" without regard to case (ULMEX marks some serials so).
std::optional<OutsideRow> findHead(const OutsideTable& heads, const QString& office, const QDate& date,
                                   const QString& serial) {
    if (serial.isEmpty()) return std::nullopt;
    const auto search = [&](const QString& wanted, Qt::CaseSensitivity cs) -> std::optional<OutsideRow> {
        for (int r = 0; r < heads.rowCount(); ++r) {
            const OutsideRow row = heads.row(r);
            if (row.text(S("G071")) == office && row.date(S("G072")).value_or(QDate()) == date &&
                row.text(S("G073")).compare(wanted, cs) == 0)
                return row;
        }
        return std::nullopt;
    };
    if (auto row = search(serial, Qt::CaseSensitive)) return row;
    return search(QStringLiteral("k") + serial.mid(1), Qt::CaseInsensitive);
}

// The adjustment of one declaration as both sources give it: the declaration's type and box-12
// total, the adjustment's goods rows and the payment rows of box 47.
struct KtsGoods {
    int number = 0;
    bool final = true;
    std::optional<orv::Decimal> statValue;
    orv::Decimal customsValue;
};
struct KtsPayment {
    int goods = 0;
    QString code;
    std::optional<int> paymentClass;
    QString unit;
    QString rate;
    std::optional<orv::Decimal> amount;
    QString method;
};
struct KtsSource {
    QString type;
    orv::Decimal total;
    QString totalCurrency;
    QList<KtsGoods> goods;
    QList<KtsPayment> payments;
};

KtsPayment paymentOf(const OutsideRow& p, const QString& goods, const QString& code, const QString& paymentClass,
                     const QString& unit, const QString& rate, const QString& amount, const QString& method, bool classGiven) {
    KtsPayment out;
    out.goods = int(p.integer(goods).value_or(0));
    out.code = p.text(code).trimmed();
    if (classGiven && !p.isNull(paymentClass)) out.paymentClass = int(p.integer(paymentClass).value_or(0));
    out.unit = p.text(unit).trimmed();
    out.rate = p.text(rate);
    out.amount = p.decimal(amount);
    out.method = p.text(method).trimmed();
    return out;
}

// The adjustment in the ULMEX exchange tables: its goods and payments carry the declaration's
// office, date and serial.
KtsSource ulmexSource(orv::load::OldLayoutTables& tables, const QString& number) {
    const QString office = orv::load::ExtractWord(1, number, S("/"));
    const QString serial = orv::load::ExtractWord(3, number, S("/"));
    const QDate keyDate = orv::load::Box7Date(number);
    const std::optional<OutsideRow> head = findHead(tables.tDeclA.table(), office, keyDate, serial);
    if (!head) throw UlmexDeclarationNotFound();

    KtsSource src{head->text(S("G012")).trimmed(), head->decimalOrZero(S("G12")), head->text(S("G121")), {}, {}};
    for (const OutsideRow& row : rowsOf(tables.tKTSTovA.table(), *head))
        src.goods.append({int(row.integer(S("K32")).value_or(0)), row.text(S("K013")).trimmed() == S("2"),
                          row.decimal(S("K46")), row.decimalOrZero(S("K451"))});
    const OutsideTable& payments = tables.tKTSG47A.table();
    const bool classGiven = payments.hasField(S("K470"));
    for (const OutsideRow& p : rowsOf(payments, *head))
        src.payments.append(paymentOf(p, S("K32"), S("K471"), S("K470"), S("K4731"), S("K473"), S("K474"), S("K475"), classGiven));
    return src;
}

// The adjustment in the older Мирдекс database: the declaration is the row of Decl.Db whose
// G07 is the number; its adjustments are the rows of KTS.Db with the declaration's ND, the last
// of them (by NPP where the tables number them) the one applied. KTS_Dob.Db holds the corrected
// goods (G32 item, G45 customs value, G46 statistical value) and KTS_47.Db their box 47 as the
// declaration's own decl_g47.DB does (G32, G471 code, G470 class where kept, G4731 "%" for a
// percentage, G473 rate, G474 amount, G475 payment method).
KtsSource mirdexSource(orv::load::OldLayoutTables& tables, const QString& number) {
    const OutsideTable& decls = tables.tDecl.table();
    std::optional<OutsideRow> head;
    for (int r = 0; r < decls.rowCount() && !head; ++r)
        if (!number.trimmed().isEmpty() && decls.row(r).text(S("G07")).trimmed() == number.trimmed()) head = decls.row(r);
    if (!head) throw orv::load::LoadError(S("Не найдена ГТД в базе Мирдекса. Проверьте правильность пути в настройках программы!"));

    KtsSource src{head->text(S("G012")).trimmed(), head->decimalOrZero(S("G12")), head->text(S("G121")), {}, {}};
    const QString nd = head->text(S("ND")).trimmed();
    const auto sameNd = [&nd](const OutsideRow& row) { return row.text(S("ND")).trimmed() == nd; };

    const OutsideTable& adjustments = tables.tKTS.table();
    std::optional<OutsideRow> latest;
    for (int r = 0; r < adjustments.rowCount(); ++r)
        if (sameNd(adjustments.row(r))) latest = adjustments.row(r);
    if (!latest) return src;
    const bool numbered = adjustments.hasField(S("NPP"));
    const QString npp = numbered ? latest->text(S("NPP")).trimmed() : QString();
    const auto ofLatest = [&](const OutsideTable& table, const OutsideRow& row) {
        return sameNd(row) && (!numbered || !table.hasField(S("NPP")) || row.text(S("NPP")).trimmed() == npp);
    };

    const OutsideTable& goods = tables.tKTSTov.table();
    for (int r = 0; r < goods.rowCount(); ++r) {
        const OutsideRow row = goods.row(r);
        if (ofLatest(goods, row))
            src.goods.append({int(row.integer(S("G32")).value_or(0)), true, row.decimal(S("G46")), row.decimalOrZero(S("G45"))});
    }
    const OutsideTable& payments = tables.tKTSG47.table();
    const bool classGiven = payments.hasField(S("G470"));
    for (int r = 0; r < payments.rowCount(); ++r) {
        const OutsideRow p = payments.row(r);
        if (ofLatest(payments, p))
            src.payments.append(paymentOf(p, S("G32"), S("G471"), S("G470"), S("G4731"), S("G473"), S("G474"), S("G475"), classGiven));
    }
    return src;
}

// An adjustment found by a batch: the declaration must be in the main database.
void requireStoredDeclaration(LoadSession& session, const QString& number) {
    const auto chain = session.query(
        S("SELECT O.ID_ORGANIZ, D.ID_DOG, U.ID_UCHCARD FROM ORGANIZ O, DOGOVOR D, UCHCARD U, GTD G WHERE "
          "G.ID_GTD = :ID_GTD AND G.ID_UCHCARD=U.ID_UCHCARD AND U.ID_DOG=D.ID_DOG AND D.ID_ORGANIZ=O.ID_ORGANIZ"),
        {{S("ID_GTD"), number}});
    if (chain.rowCount() == 0) throw orv::load::LoadError(S("Не найден товар для корректировки"));
}

} // namespace

UlmexOldKtsLoader::UlmexOldKtsLoader(UlmexOldContext env) : m_env(std::move(env)) {}

// Clears and refills each final goods row of the adjustment: the statistical value, the customs
// fee from the percentage fee rows, and the goods' duty, excise and VAT by payment class. The
// row keeps its keys, name, codes and own-method flags; every other value is emptied.
// With `requireStored` (a batch) the declaration must be in the main database, which is asked
// only once a final goods row is to be written: the declaration's absence from the outside
// tables and an adjustment without goods are told first, and an adjustment of conditional goods
// only writes nothing.
void UlmexOldKtsLoader::loadKts(LoadSession& session, const QString& number, const QDate& rateDate,
                                bool fromUlmex, bool requireStored) {
    const KtsSource src = fromUlmex ? ulmexSource(*m_env.tables, number) : mirdexSource(*m_env.tables, number);
    if (src.goods.isEmpty()) RaiseLoadError(81, number, 0);

    orv::load::DeclarationStore writer(session);
    const orv::load::CrossRateFunction rate = orv::load::crossRateOf(session);
    for (const KtsGoods& row : src.goods) {
        const int k32 = row.number;
        if (!row.final) {
            RaiseLoadError(180, number, k32);
            continue;
        }
        if (requireStored) {
            requireStoredDeclaration(session, number);
            requireStored = false;
        }
        const auto found = writer.ktsGoods(number, k32);
        if (!found) throw orv::load::LoadError(S("Не найден товар для корректировки"));

        // The row's payments as they are being reckoned; the flags start as the row has them.
        std::map<QString, std::optional<orv::Decimal>> sums;
        orv::load::AmountRow flags;
        for (const char* f : {"T_TAMPROC_U", "T_IMPPOSHL_U", "T_AKCIZ_U", "T_NDS_U"})
            if (found->kept.contains(S(f))) flags[S(f)] = found->kept.value(S(f));
        // "УН" and "УР" mark a positive amount as paid in a special way; "УР" is also reported.
        const auto markMethod = [&](const char* amount, const char* flag, const QString& method) {
            const std::optional<orv::Decimal>& sum = sums[S(amount)];
            if (!sum || !(*sum > orv::Decimal())) return;
            if (method == S("УН") || method == S("УР")) flags[S(flag)] = orv::Decimal::fromInt(1);
            if (method == S("УР")) RaiseLoadError(122, number, k32);
        };

        // The customs fee: each percentage of the declaration's fee rows on this goods'
        // customs value (or on the declaration's total for the codes reckoned so).
        for (const KtsPayment& p : src.payments) {
            if (!kFeeCodes.contains(p.code) || p.unit != S("%")) continue;
            const orv::Decimal percent = orv::StrToFloatLenient(orv::load::ExtractWord(1, p.rate, S(" %")));
            orv::Decimal base;
            if (orv::load::IsWholeValueFeeCode(found->tnved.trimmed()))
                base = src.total * orv::load::GetCrossRate(session, src.totalCurrency, S("643"), rateDate);
            else
                base = orv::load::CustomsValueRub(session, src.type, rateDate, row.customsValue);
            const orv::Decimal amount = (percent * base).divided(orv::Decimal::fromInt(100), 2);
            std::optional<orv::Decimal>& fee = sums[S("T_TAMPROC")];
            fee = fee ? *fee + amount : amount;
            markMethod("T_TAMPROC", "T_TAMPROC_U", p.method);
        }

        // The goods' own duties, excises and VAT, in roubles.
        const QString currency = (src.type == S("31") || src.type == S("32")) ? S("840") : S("643");
        for (const KtsPayment& p : src.payments) {
            if (p.goods != k32) continue;
            bool numeric = false;
            const int code = p.code.toInt(&numeric);
            int kind = 0;
            if (p.paymentClass) kind = *p.paymentClass;
            else if (numeric) kind = orv::load::GetPaymentClassDbf(code, number, k32, rateDate);
            if (kind == 1) continue;
            const auto [target, flag] = orv::load::GoodsPaymentTargetOf(kind, numeric ? code : 0);
            if (!target) {
                RaiseLoadError(120, number, k32);
                continue;
            }
            orv::load::SetPay(rate, S("643"), currency, p.amount ? orv::data::toVariant(*p.amount) : QVariant(), nullptr,
                              &sums[S(target)], rateDate);
            if (flag) markMethod(target, flag, p.method);
        }

        orv::load::KtsGoods written{k32, row.statValue ? orv::fb::Value(*row.statValue) : orv::fb::Value(), {}, {}, flags};
        for (const auto& [column, sum] : sums)
            if (sum) written.payments[column] = *sum;
        writer.writeKtsGoods(number, written);
    }
}

void UlmexOldKtsLoader::LoadKtsOld(const QString& number, const QDate& rateDate) { LoadKtsOld(number, true, true, rateDate); }

void UlmexOldKtsLoader::LoadKtsOld(const QString& number, bool fromUlmex, bool single, const QDate& rateDate) {
    auto& tables = *m_env.tables;
    auto& dm = *m_env.dm;
    const std::unique_ptr<LoadSession> session = orv::load::makeLoadSession(dm);
    if (!single) {
        // The caller has opened the outside tables and keeps the error table.
        session->StartLoadTransaction();
        try {
            loadKts(*session, number, rateDate, fromUlmex, true);
            session->CommitLoadTransaction();
        } catch (...) {
            try {
                session->RollbackLoadTransaction();
            } catch (...) {
            }
            throw;
        }
        return;
    }

    // A table the reader refuses is this loader's error naming the file; nothing is written.
    const QString refusal = fromUlmex ? orv::load::UlmexTablesWords() : orv::load::MirdexTablesWords();
    orv::load::OpenOutsideTables(refusal, [&] {
        if (fromUlmex) {
            tables.OpenDbUlmex();
            tables.OpenUlmexOldTables();
        } else {
            tables.OpenDbDecl();
            tables.OpenDeclTables();
        }
    });
    struct Finally {
        orv::load::OldLayoutTables& tables;
        bool fromUlmex;
        ~Finally() {
            orv::load::FreeLoadErrorTable();
            if (fromUlmex) {
                tables.tKTSA.close();
                tables.CloseUlmexOldTables();
            } else {
                tables.CloseDeclTables();
            }
        }
    } finally{tables, fromUlmex};
    if (fromUlmex) orv::load::OpenOutsideTables(refusal, [&] { tables.OpenKtsOldTables(true); });
    orv::load::CreateLoadErrorTable();

    const auto reopen = [&dm, &number] {
        try {
            if (dm.qGetGTD && dm.qGetGTD->isActive()) orv::dm::TDM::ReopenAndLocate(*dm.qGetGTD, S("ID_GTD"), number);
            if (dm.qGTD && dm.qGTD->isActive() && !dm.qGTD->isEmpty())
                orv::dm::TDM::ReopenAndLocate(*dm.qGTD, S("ID_GTD"), dm.qGTD->fieldByName(S("ID_GTD")).value());
        } catch (...) {
            // Read again at the next move; the adjustment's own outcome stands.
        }
    };
    session->StartLoadTransaction();
    try {
        loadKts(*session, number, rateDate, fromUlmex);
        session->CommitLoadTransaction();
    } catch (...) {
        try {
            session->RollbackLoadTransaction();
        } catch (...) {
        }
        reopen();
        throw;
    }
    reopen();
    if (auto* errors = orv::load::Errors(); errors && m_env.protocol) m_env.protocol->showProtocol(*errors);
}

int UlmexOldKtsLoader::LoadKtsOldBatch() {
    auto& tables = *m_env.tables;
    auto& dm = *m_env.dm;
    // A table the reader refuses ends the batch before any adjustment with the loader's error
    // naming the file, which goes on to the caller.
    try {
        orv::load::OpenOutsideTables(orv::load::UlmexTablesWords(), [&] {
            tables.OpenDbUlmex();
            tables.OpenUlmexOldTables();
        });
    } catch (const orv::load::LoadError&) {
        tables.CloseDbUlmex();
        throw;
    }
    struct Finally {
        UlmexOldKtsLoader* self;
        QList<orv::data::Query*> disabled;
        ~Finally() {
            for (auto* q : disabled) q->enableControls();
            orv::load::FreeLoadErrorTable();
            self->m_env.tables->tKTSA.close();
            self->m_env.tables->CloseUlmexOldTables();
            try {
                if (self->m_env.dm->qOrganiz && self->m_env.dm->qOrganiz->isActive())
                    orv::dm::TDM::ReopenQuery(*self->m_env.dm->qOrganiz);
            } catch (...) {
            }
        }
    } finally{this, {}};
    orv::load::OpenOutsideTables(orv::load::UlmexTablesWords(), [&] { tables.OpenKtsOldTables(true); });

    const OutsideTable& heads = tables.tKTSA.table();
    auto& progress = *m_env.progress;
    progress.SetCaption(S("Загрузка КТС"));
    progress.Start(heads.rowCount());
    progress.ShowProgress();
    orv::data::MemoryDataset* errors = orv::load::CreateLoadErrorTable();
    for (orv::data::Query* q : {dm.qPayRub, dm.qPayVal}) {
        q->disableControls();
        finally.disabled << q;
    }

    const std::unique_ptr<LoadSession> session = orv::load::makeLoadSession(dm);
    int loaded = 0;
    for (int r = 0; r < heads.rowCount(); ++r) {
        const OutsideRow head = heads.row(r);
        const QString number = orv::load::MakeGTDNumber(head.text(S("G071")), head.date(S("G072")).value_or(QDate()),
                                                        head.text(S("G073")));
        try {
            session->StartLoadTransaction();
            const QDate rateDate = orv::load::Box7Date(number);
            loadKts(*session, number, rateDate, true, true);
            session->CommitLoadTransaction();
            orv::load::AddLoadErrorRow(*errors, orv::load::GTDLoadedCode, number,
                                       orv::load::LoadErrorText(orv::load::GTDLoadedCode), 0);
            ++loaded;
            progress.StepLoaded();
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            try {
                session->RollbackLoadTransaction();
            } catch (...) {
            }
            try {
                std::rethrow_exception(error);
            } catch (const EGTDexception& e) {
                orv::load::AddLoadErrorRow(*errors, e.GetErrorClass(), e.GetGTDNumber(), e.GetErrorText(),
                                           e.GetTovarNumber());
            } catch (...) {
                orv::load::AddLoadErrorRow(*errors, orv::load::UnexpectedErrorCode, number,
                                           orv::load::loadErrorMessage(error), 0);
            }
            progress.StepError();
        }
    }
    progress.Stop();
    m_env.questions->inform(QStringLiteral("Успешно загружено %1 КТС из %2.").arg(loaded).arg(heads.rowCount()) +
                            QStringLiteral("\n\r") +
                            QStringLiteral("Затрачено %1 секунд.").arg(progress.GetElapsed()));
    progress.HideProgress();
    if (m_env.protocol) m_env.protocol->showProtocol(*errors);
    return loaded;
}

} // namespace orv::ulmexold
