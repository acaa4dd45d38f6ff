#include "import/ulmexold/UlmexOldLoader.h"

#include "accounting/rates/CrossRate.h"
#include "app/dm/LoadSession.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/GroupedDeclarationBatch.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadInterfaces.h"
#include "import/framework/LoadRoutines.h"
#include "import/framework/OldLayoutTables.h"
#include "platform/data/Field.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/Query.h"
#include "platform/settings/SettingsCatalog.h"
#include "platform/settings/SettingsIni.h"

namespace orv::ulmexold {

using orv::load::LoadPhase;
using orv::load::LoadSession;
using orv::load::RaiseLoadError;

UlmexDeclarationNotFound::UlmexDeclarationNotFound()
    : orv::load::LoadError(S("ГТД не найдена в базе УЛМЕКС")) {}

UlmexOldLoader::UlmexOldLoader(UlmexOldContext env) : m_env(std::move(env)) {}

// ---- the single load ----

void UlmexOldLoader::LoadUlmexOldSingle(const QString& number, const QDate& date,
                                        const orv::load::WriteOffChoice& choice) {
    // The phase of the single load: its errors go on to the caller as they are.
    LoadPhase phase;
    auto& tables = *m_env.tables;
    struct Finally {
        UlmexOldLoader* self;
        bool tablesOpen = false;
        ~Finally() {
            if (tablesOpen) self->m_env.tables->CloseUlmexOldTables();
            if (auto* errors = orv::load::Errors(); errors && self->m_env.protocol) {
                try {
                    self->m_env.protocol->showProtocol(*errors);
                } catch (...) {
                }
            }
            orv::load::FreeLoadErrorTable();
        }
    } finally{this};
    orv::load::OpenOutsideTables(orv::load::UlmexTablesWords(), [&] { tables.OpenDbUlmex(); });
    orv::load::CreateLoadErrorTable();
    orv::load::OpenOutsideTables(orv::load::UlmexTablesWords(), [&] { tables.OpenUlmexOldTables(); });
    finally.tablesOpen = true;

    const std::unique_ptr<LoadSession> session = m_env.dm.newLoadSession();
    orv::load::DeclarationStore store(*session);
    const UlmexOldReader reader(tables, readerEnv(*session, store, phase));
    const std::optional<OutsideRow> head = reader.findHead(number, date);
    if (!head) throw UlmexDeclarationNotFound();

    session->StartLoadTransaction();
    try {
        // The sums of the ULMEX folder replace those the declaration carries, first: a
        // declaration the database lacks ends the load with its error, before any blank is
        // written off.
        phase.set(S("Фаза: загрузка суммарных платежей по ГТД."));
        store.writeControlSums(number, reader.sumsOf(*head), orv::load::StoredSums::Replace);
        orv::load::Declaration d = reader.readBody(*head, number);
        d.sums.reset();
        // The payments are the broker's, from the chosen payment order and transfer
        // application, unless the client pays them.
        if (!choice.PaidByClient) {
            d.payments.whoPaid = 0;
            d.payments.pp = {choice.PPNumber, QDate::fromString(choice.PPDate, S("dd.MM.yyyy"))};
            d.payments.zp = {choice.ZPNumber, QDate::fromString(choice.ZPDate, S("dd.MM.yyyy"))};
        }
        phase.set(S("Фаза: загрузка тела ГТД."));
        store.writeBody(d, orv::load::StoreContext{});
        phase.clear();
        session->CommitLoadTransaction();
    } catch (...) {
        try {
            session->RollbackLoadTransaction();
        } catch (...) {
        }
        reopenLists(number);
        throw;
    }
    reopenLists(number);
}

void UlmexOldLoader::reopenLists(const QString& number) {
    auto& dm = m_env.dm;
    auto currentValues = [](orv::data::Dataset* q, const QStringList& fields) {
        QVariantList values;
        for (const QString& f : fields)
            values << q->fieldByName(f).value();
        return values;
    };
    try {
        if (dm.qGetGTD && dm.qGetGTD->isActive()) dm.qGetGTD->reopenAndLocate(S("ID_GTD"), number);
        if (dm.qGTD && dm.qGTD->isActive()) dm.qGTD->reopenAndLocate(S("ID_GTD"), number);
        if (dm.qPP && dm.qPP->isActive() && !dm.qPP->isEmpty())
            dm.qPP->reopenAndLocate(S("PP_NUMBER;PP_DATE"),
                                    currentValues(dm.qPP, {S("PP_NUMBER"), S("PP_DATE")}));
        if (dm.qZP && dm.qZP->isActive() && !dm.qZP->isEmpty())
            dm.qZP->reopenAndLocate(S("ZP_NUMBER;ZP_DATE"),
                                    currentValues(dm.qZP, {S("ZP_NUMBER"), S("ZP_DATE")}));
        for (orv::data::Query* q : {dm.qGTDBlanksSost, dm.qGTDBlanksCand, dm.qGTDBlanksCandAll})
            if (q && q->isActive()) q->reopen();
    } catch (...) {
        // The lists are read again at the user's next move; the load's own outcome stands.
    }
}

// ---- writing ----

UlmexOldReaderEnv UlmexOldLoader::readerEnv(LoadSession& session, orv::load::DeclarationStore& store,
                                            LoadPhase& phase) const {
    UlmexOldReaderEnv env;
    env.rate = orv::load::crossRateOf(session);
    env.clientStored = [&store](const QString& inn) { return store.findOrganizationByInn(inn).has_value(); };
    if (m_env.settings->readBool(orv::cfg::Decl::DogG44)) {
        QString code = m_env.settings->readString(orv::cfg::Decl::DogG44Num);
        if (code.isEmpty()) code = m_env.dm.box44Default();
        env.contractDocument = code;
    }
    env.phase = phase.setter();
    // The blank each goods line begins is written off to the declaration as reading begins the
    // line: one that is not free, or cannot be taken, is recorded (900 and 902 for the main
    // sheet, 901 and 903 for a continuation sheet).
    env.goodsLine = [&session, &phase](const QString& number, const orv::load::DeclarationGoods& g) {
        phase.set(S("Фаза: загрузка бланков."));
        const bool main = g.number == 1;
        const int goods = int(g.number);
        try {
            const auto taken = session.exec(
                S("UPDATE BLANKS SET ID_GTD = :ID_GTD WHERE NUM_BLANK = :NUM_BLANK AND "
                  "ID_BLANK = :ID_BLANK AND ID_GTD IS NULL AND BAD_BLANK IS NULL"),
                {{S("ID_GTD"), number}, {S("NUM_BLANK"), g.blank}, {S("ID_BLANK"), main ? 0 : 1}});
            if (taken == 0) RaiseLoadError(main ? 900 : 901, number, goods);
        } catch (const EGTDexception&) {
            throw;
        } catch (const std::exception&) {
            RaiseLoadError(main ? 902 : 903, number, goods);
        }
    };
    return env;
}

// ---- the batch ----

int UlmexOldLoader::LoadUlmexOldBatch() {
    auto& tables = *m_env.tables;
    auto& dm = m_env.dm;
    try {
        orv::load::OpenOutsideTables(orv::load::UlmexTablesWords(), [&] {
            tables.OpenDbUlmex();
            tables.OpenUlmexOldTables();
        });
    } catch (const orv::load::LoadError& e) {
        tables.CloseDbUlmex();
        return orv::load::ReportBatchRefusal(*m_env.protocol, e.message());
    }
    struct Finally {
        UlmexOldLoader* self;
        QList<orv::data::Query*> disabled;
        ~Finally() {
            for (auto* q : disabled)
                q->enableControls();
            self->m_env.tables->CloseUlmexOldTables();
            self->m_env.tables->CloseDbUlmex();
            try {
                if (self->m_env.dm.qOrganiz && self->m_env.dm.qOrganiz->isActive())
                    orv::load::ReopenKeepingOrganization(self->m_env.dm.qOrganiz);
            } catch (...) {
            }
        }
    } finally{this, {}};
    for (orv::data::Query* q : {dm.qGetGTD, dm.qPayRub, dm.qPayVal, dm.qGTDTov}) {
        if (!q) continue;
        q->disableControls();
        finally.disabled << q;
    }

    const OutsideTable& heads = tables.tDeclA.table();
    const std::unique_ptr<LoadSession> session = dm.newLoadSession();
    orv::load::LoadBatchUi ui{*m_env.progress, *m_env.questions, *m_env.protocol};
    orv::load::DeclarationStore store(*session);
    orv::load::StoreContext ctx;
    ctx.today = m_env.today ? m_env.today() : QDate::currentDate();
    ctx.license = m_env.settings->readString(orv::cfg::Settings::License);
    // Each declaration all-or-nothing; a group of them committed at a time. A number already
    // stored is not replaced: the declaration fails at its header.
    return orv::load::RunGroupedLoadBatch(
        *session, ui, S("Загрузка деклараций"), heads.rowCount(), m_groupLimits,
        [&](orv::load::GroupedDeclarationBatch& batch) {
            // The reader tells its steps to the batch's phase.
            const UlmexOldReader reader(tables, readerEnv(*session, store, batch.phase()));
            QStringList numbers;
            for (int r = 0; r < heads.rowCount(); ++r) {
                const OutsideRow head = heads.row(r);
                // A date that does not read is named as the header is read.
                QDate date;
                try {
                    date = head.date(S("G072")).value_or(QDate());
                } catch (const orv::OutsideTableError&) {
                }
                const QString number =
                    orv::load::MakeGTDNumber(head.text(S("G071")), date, head.text(S("G073")));
                numbers << number;
                // Named without an empty date part when the header has no date.
                batch.load(orv::load::ShownGTDNumber(head.text(S("G071")), date, head.text(S("G073"))), [&] {
                    // The organisation, contract, card and header each under its own phase; a
                    // number the main database holds fails at the header, before the body is
                    // read or a blank written off.
                    orv::load::Declaration d = reader.readHead(head);
                    store.writeOlderHead(d, ctx, orv::load::StorePhase(batch.phase()));
                    batch.phase().set(S("Фаза: загрузка тела ГТД."));
                    const orv::load::Declaration body = reader.readBody(head, d.number);
                    d.payments = body.payments;
                    d.goods = body.goods;
                    store.writeOlderRows(d, ctx, orv::load::StorePhase(batch.phase()));
                });
            }
            // The damaged rows of no declaration of the set were loaded with none: named.
            batch.finish();
            for (const QString& line : reader.leftOut(numbers))
                orv::load::AddLoadErrorRow(*orv::load::Errors(), orv::load::UnexpectedErrorCode, QString(),
                                           line, 0);
        });
}

} // namespace orv::ulmexold
