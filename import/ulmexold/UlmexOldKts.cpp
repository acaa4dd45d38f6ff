#include "import/ulmexold/UlmexOldKts.h"
#include "app/helpers/StringHelpers.h"
#include "import/ulmexold/UlmexOldLoader.h"

#include "app/dm/TDM.h"
#include "app/helpers/NumberParsing.h"
#include "accounting/rates/CrossRate.h"
#include "import/framework/DeclarationPipeline.h"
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

namespace orv::ulmexold {

using orv::load::LoadSession;
using orv::load::RaiseLoadError;

namespace {

const QStringList kFeeCodes = {S("10"), S("11"), S("12"), S("13")};
// What an adjustment leaves of a goods row: its keys, name, codes and the payment-method flags.
const QStringList kKeptFields = {S("ID_TOV"),      S("ID_GTD"),       S("NAME_TOV"),  S("T_TNVED"), S("T_TRANSPORT"),
                                 S("T_TAMPROC_U"), S("T_IMPPOSHL_U"), S("T_AKCIZ_U"), S("T_NDS_U")};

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

std::optional<int> wholeNumber(const OutsideRow& row, const QString& field) {
    bool ok = false;
    const int v = row.text(field).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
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

bool positive(const orv::data::Field& f) { return !f.isNull() && f.asDecimal() > orv::Decimal(); }

// "УН" and "УР" mark a positive amount as paid in a special way; "УР" is also reported.
void markMethod(orv::data::Dataset& goods, const char* amount, const char* flag, const QString& method,
                const QString& number, int goodsNumber) {
    if (!positive(goods.fieldByName(QString::fromLatin1(amount)))) return;
    if (method == S("УН") || method == S("УР")) goods.fieldByName(QString::fromLatin1(flag)).setValue(1);
    if (method == S("УР")) RaiseLoadError(122, number, goodsNumber);
}

} // namespace

UlmexOldKtsLoader::UlmexOldKtsLoader(UlmexOldEnvironment env) : m_env(std::move(env)) {}

void UlmexOldKtsLoader::loadKts(LoadSession& session, const QString& number, const QDate& rateDate) {
    auto& tables = *m_env.tables;
    const QString office = orv::load::ExtractWord(1, number, S("/"));
    const QString serial = orv::load::ExtractWord(3, number, S("/"));
    const QDate keyDate = orv::load::Box7Date(number);
    const std::optional<OutsideRow> head = findHead(tables.tDeclA.table(), office, keyDate, serial);
    if (!head) throw UlmexDeclarationNotFound();

    const QString type = head->text(S("G012")).trimmed();
    const QList<OutsideRow> goodsRows = rowsOf(tables.tKTSTovA.table(), *head);
    if (goodsRows.isEmpty()) RaiseLoadError(81, number, 0);
    const OutsideTable& payments = tables.tKTSG47A.table();
    const QList<OutsideRow> paymentRows = rowsOf(payments, *head);
    const bool classGiven = payments.hasField(S("K470"));

    // The declaration's goods row being adjusted, written in the load transaction.
    orv::data::Query goods(&session.db(), S("SELECT * FROM GTD_TOV WHERE ID_GTD = :ID_GTD AND ID_TOV = :ID_TOV"));
    goods.setUpdateTable(S("GTD_TOV"), S("ID_GTD;ID_TOV"));
    session.enlist(&goods);

    for (const OutsideRow& row : goodsRows) {
        const int k32 = int(row.integer(S("K32")).value_or(0));
        if (row.text(S("K013")).trimmed() != S("2")) {
            RaiseLoadError(180, number, k32);
            continue;
        }
        goods.close();
        goods.setParam(S("ID_GTD"), number);
        goods.setParam(S("ID_TOV"), k32);
        goods.open();
        if (goods.isEmpty()) throw orv::load::LoadError(S("Не найден товар для корректировки"));

        goods.edit();
        try {
            orv::data::ClearFieldsExcept(goods, kKeptFields);
            if (const auto stat = row.decimal(S("K46"))) goods.fieldByName(S("T_STATCOST")).setValue(orv::data::toVariant(*stat));

            // The customs fee: each percentage of the declaration's fee rows on this goods'
            // customs value (or on the declaration's total for the codes reckoned so).
            orv::data::Field& fee = goods.fieldByName(S("T_TAMPROC"));
            for (const OutsideRow& p : paymentRows) {
                if (!kFeeCodes.contains(p.text(S("K471")).trimmed()) || p.text(S("K4731")).trimmed() != S("%")) continue;
                const orv::Decimal rate = orv::StrToFloatLenient(orv::load::ExtractWord(1, p.text(S("K473")), S(" %")));
                orv::Decimal base;
                if (orv::load::IsWholeValueFeeCode(goods.fieldByName(S("T_TNVED")).asString().trimmed()))
                    base = head->decimalOrZero(S("G12")) *
                           orv::load::GetCrossRate(session, head->text(S("G121")), S("643"), rateDate);
                else
                    base = orv::load::CustomsValueRub(session, type, rateDate, row.decimalOrZero(S("K451")));
                const orv::Decimal amount = (rate * base).divided(orv::Decimal::fromInt(100), 2);
                fee.setValue(orv::data::toVariant(fee.isNull() ? amount : fee.asDecimal() + amount));
                markMethod(goods, "T_TAMPROC", "T_TAMPROC_U", p.text(S("K475")).trimmed(), number, k32);
            }

            // The goods' own duties, excises and VAT, in roubles.
            const QString currency = (type == S("31") || type == S("32")) ? S("840") : S("643");
            for (const OutsideRow& p : paymentRows) {
                if (p.integer(S("K32")).value_or(0) != k32) continue;
                const std::optional<int> code = wholeNumber(p, S("K471"));
                int kind = 0;
                if (classGiven && !p.isNull(S("K470"))) kind = int(p.integer(S("K470")).value_or(0));
                else if (code) kind = orv::load::GetPaymentClassDbf(*code, number, k32, rateDate);
                const char* target = nullptr;
                const char* flag = nullptr;
                if (kind == 1) continue;
                if (kind == 2 && code.value_or(0) == 23) target = "T_DOP3";
                else if (kind == 2) target = "T_IMPPOSHL", flag = "T_IMPPOSHL_U";
                else if (kind == 3) target = "T_AKCIZ", flag = "T_AKCIZ_U";
                else if (kind == 4) target = "T_NDS", flag = "T_NDS_U";
                if (!target) {
                    RaiseLoadError(120, number, k32);
                    continue;
                }
                const auto amount = p.decimal(S("K474"));
                orv::load::SetPay(session, S("643"), currency, amount ? orv::data::toVariant(*amount) : QVariant(), nullptr,
                                  &goods.fieldByName(QString::fromLatin1(target)), rateDate);
                if (flag) markMethod(goods, target, flag, p.text(S("K475")).trimmed(), number, k32);
            }
            goods.post();
        } catch (...) {
            goods.cancel();
            throw;
        }
    }
}

void UlmexOldKtsLoader::LoadKtsOld(const QString& number, const QDate& rateDate) {
    auto& tables = *m_env.tables;
    auto& dm = *m_env.dm;
    tables.OpenDbUlmex();
    tables.OpenUlmexOldTables();
    struct Finally {
        orv::load::OldLayoutTables& tables;
        ~Finally() {
            orv::load::FreeLoadErrorTable();
            tables.tKTSA.close();
            tables.CloseUlmexOldTables();
        }
    } finally{tables};
    tables.OpenKtsOldTables(true);
    orv::load::CreateLoadErrorTable();

    const std::unique_ptr<LoadSession> session = orv::load::makeLoadSession(dm);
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
        loadKts(*session, number, rateDate);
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
    tables.OpenDbUlmex();
    tables.OpenUlmexOldTables();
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
    tables.OpenKtsOldTables(true);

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
            // The declaration must be in the main database before any of its goods is looked for.
            const auto chain = session->query(
                S("SELECT O.ID_ORGANIZ, D.ID_DOG, U.ID_UCHCARD FROM ORGANIZ O, DOGOVOR D, UCHCARD U, GTD G WHERE "
                  "G.ID_GTD = :ID_GTD AND G.ID_UCHCARD=U.ID_UCHCARD AND U.ID_DOG=D.ID_DOG AND D.ID_ORGANIZ=O.ID_ORGANIZ"),
                {{S("ID_GTD"), number}});
            if (chain.rowCount() == 0) throw orv::load::LoadError(S("Не найден товар для корректировки"));
            loadKts(*session, number, rateDate);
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
