/*
 * Runs the ULMEX commands: loading one declaration or every DBRHEAD declaration of a folder, and
 * loading customs value adjustments (KTS) for one number or for every KBRHEAD key. Each command
 * connects the table set, records the damaged rows of the header and row tables once, reads each
 * declaration through a fresh UlmexNReader, and writes it through DeclarationStore. finishCommand
 * then disconnects, informs, shows and clears the lines gathered in m_messages. The batch state
 * (m_group, m_batchSettings, m_storedAhead, m_inBatch, m_rates) is set only while LoadUlmexNBatch
 * runs and is reset before it returns. Single loads use load transactions, while batch
 * declarations run inside GroupedBatch with their adjustment under a savepoint.
 */
#include "import/ulmex/UlmexNLoader.h"

#include "accounting/rates/CrossRate.h"
#include "app/helpers/Amounts.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/DamagedSet.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/GroupedBatch.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "import/framework/PaymentClass.h"
#include "platform/settings/SettingsIni.h"

namespace orv::ulmex {

using orv::load::LoadError;
using orv::load::MessageOf;

// m_env.db is dereferenced here, so a context without a database cannot build a loader.
UlmexNLoader::UlmexNLoader(UlmexContext env)
    : m_env(std::move(env)), m_session(*m_env.db), m_dbn(m_env.module), m_replace(m_env.questions) {
    // An empty today function is replaced with the current date, so the later calls in write and
    // Box7Date always have something to call.
    if (!m_env.today) m_env.today = [] { return QDate::currentDate(); };
}

UlmexNLoader::~UlmexNLoader() = default;

// Outside a batch each rate is asked of the session directly; in a batch m_rates is given the same
// look-up to call, and it is cleared at the start and end of each batch.
orv::Decimal UlmexNLoader::rate(const QString& from, const QString& to, const QDate& date) {
    if (!m_group) return orv::load::GetCrossRateN(m_session, from, to, date);
    return m_rates.get(from, to, date, [this](const QString& f, const QString& t, const QDate& d) {
        return orv::load::GetCrossRateN(m_session, f, t, d);
    });
}

// ---- connection ----

void UlmexNLoader::UlmexNConnect(const QString& folder, bool withKts) {
    // connect throws on any failure, so damage is computed only for a connected set, once per
    // command, and is handed to every reader built afterwards.
    m_dbn.connect(folder, withKts);
    m_headDamage = m_dbn.damageOf({UlmexTable::DbrHead});
    // The header's damage is kept apart from the goods and payment tables' damage; after a batch,
    // each reports the rows of numbers outside the set separately.
    m_rowDamage = m_dbn.damageOf({UlmexTable::DbrTovar, UlmexTable::DbrPlatr, UlmexTable::DbrPlatv});
}

bool UlmexNLoader::UlmexNDisconnect() {
    // A disconnect error becomes a message rather than an exception; finishCommand ignores the
    // result.
    return m_dbn.disconnect(m_messages);
}

// ---- one declaration ----

bool UlmexNLoader::LoadUlmexNDeclaration(const QString& g071, const QString& g073, bool bodyOnly,
                                         const QDate& g072, bool loadKts, bool inBatch) {
    // Recorded for whoPays, which leaves payer choice alone in a batch.
    m_inBatch = inBatch;
    const DeclKey key{g071, g072, g073};
    // findHead gives -1 when no DBRHEAD row has all three key parts; the error then names the full
    // number, date included.
    const int headRow = m_dbn.findHead(key);
    if (headRow < 0)
        throw LoadError(QStringLiteral("ГТД №") + orv::load::ShownKey(key.number()) +
                        QStringLiteral(" не найдена."));
    return loadDeclaration(key, headRow, bodyOnly, loadKts);
}

// Settings frozen for a batch in m_batchSettings win over reading the settings file on each call;
// with neither, the reading keeps its defaults. A new reader is built for each declaration.
UlmexNReader UlmexNLoader::reader() {
    UlmexNReading reading;
    if (m_batchSettings) {
        reading.contractFromBox44 = m_batchSettings->fromBox44;
        reading.box44Kind = m_batchSettings->box44Kind;
    } else if (m_env.settings) {
        reading.contractFromBox44 = m_env.settings->readBool(orv::cfg::Decl::DogG44);
        reading.box44Kind = m_env.settings->readString(orv::cfg::Decl::DogG44Num_Loaders);
    }
    // Routed through rate() so that, in a batch, the cached rates are used.
    reading.rate = [this](const QString& f, const QString& t, const QDate& d) { return rate(f, t, d); };
    reading.paymentClass = [](const QString& code) { return orv::load::GetPaymentClass(code); };
    reading.debugLog = m_env.debugLog;
    UlmexNReader r(m_dbn, std::move(reading));
    r.setDamage(m_headDamage, m_rowDamage);
    return r;
}

void UlmexNLoader::write(orv::load::Declaration& d, bool bodyOnly) {
    // The reader's messages are added before anything is written, so they still appear when
    // payment or storing fails.
    m_messages << d.messages;
    try {
        whoPays(d);
    } catch (const std::exception& e) {
        // The customs card's documents are part of writing box B, and fail as it does.
        throw orv::load::BoxBPaymentError(d.boxBFailureCode.value_or(QString()), MessageOf(e),
                                          m_env.debugLog);
    }
    orv::load::StoreContext ctx;
    // m_replace is reset at the start of each load command, so its answers last one command;
    // ctx.group is null outside a batch.
    ctx.replace = &m_replace;
    ctx.group = m_group;
    ctx.today = m_env.today();
    if (m_batchSettings)
        ctx.license = m_batchSettings->license;
    else if (m_env.settings)
        ctx.license = m_env.settings->readString(orv::cfg::Settings::License);
    ctx.messages = &m_messages;
    ctx.debugLog = m_env.debugLog;
    // Only a full write in a batch asks the numbers fetched ahead whether this declaration is
    // already stored.
    if (m_storedAhead && !bodyOnly) ctx.stored = m_storedAhead->stored(m_session, d.number);
    orv::load::DeclarationStore store(m_session);
    if (bodyOnly)
        store.writeBody(d, ctx);
    else
        store.write(d, ctx);
}

bool UlmexNLoader::loadDeclaration(const DeclKey& key, int headRow, bool bodyOnly, bool loadKts) {
    // Read once, before the load transaction starts (a damaged declaration is refused before
    // anything is written); then written, and its adjustment applied in a transaction of its own,
    // whose failure loses only the adjustment. The number is named as it stands in the file.
    const QString number = orv::load::ShownKey(key.shownNumber());
    try {
        // Reading happens before StartLoadTransaction, so a declaration refused by the reader
        // leaves nothing to roll back.
        UlmexNDeclaration d = reader().read(key, headRow, {.bodyOnly = bodyOnly, .withKts = loadKts});
        m_session.StartLoadTransaction();
        write(d, bodyOnly);
        // An adjustment is attempted when the reader found a sheet or reported why it could not;
        // the declaration is committed first, so a failing adjustment is rolled back in the inner
        // catch alone.
        if (d.kts || !d.ktsError.isEmpty()) {
            m_session.CommitLoadTransaction();
            if (m_env.reopenOrganiz) m_env.reopenOrganiz();
            m_session.StartLoadTransaction();
            try {
                if (LoadUlmexNKts(d))
                    m_messages << QStringLiteral("  КТС по ГТД №") + d.number +
                                      QStringLiteral(" загружена успешно...");
                m_session.CommitLoadTransaction();
            } catch (const std::exception& e) {
                m_session.RollbackLoadTransaction();
                m_messages << MessageOf(e);
            }
        } else {
            m_session.CommitLoadTransaction();
        }
        m_messages << QStringLiteral("ГТД № ") + d.number + QStringLiteral(" загружена успешно");
        return true;
    } catch (const std::exception& e) {
        // Any failure of reading, writing or committing the declaration ends here, its message
        // framed by empty lines.
        m_session.RollbackLoadTransaction();
        m_messages << QString() << QStringLiteral("ГТД №") + number + QStringLiteral(" не загружена:")
                   << MessageOf(e) << QString();
        return false;
    }
}

void UlmexNLoader::whoPays(orv::load::Declaration& d) {
    // In a batch, or when the client pays, the client; otherwise the broker, from the chosen
    // order and application or from the customs card's documents made for these amounts.
    if (m_inBatch || m_choice.PaidByClient) return;
    orv::load::BoxBPayments& p = d.payments;
    p.whoPaid = 0;
    // Card documents are inserted through the session's open transaction, with the rouble amounts
    // always and the currency amounts only when any currency column has an amount.
    if (m_choice.FromCustomsCard) {
        auto& tx = m_session.transaction();
        p.pp = m_env.insertCardDocument(tx, false, d.number,
                                        AmountsOf(p.rouble, orv::load::RoublePaymentColumns()));
        if (HasAmount(p.currency, orv::load::CurrencyPaymentColumns())) {
            p.zp = m_env.insertCardDocument(tx, true, d.number,
                                            AmountsOf(p.currency, orv::load::CurrencyPaymentColumns()));
        }
    } else {
        // Otherwise the order and application numbers and dates come from the choice the user
        // made.
        p.pp = {m_choice.PPNumber, WriteOffChoiceDate(m_choice.PPDate)};
        p.zp = {m_choice.ZPNumber, WriteOffChoiceDate(m_choice.ZPDate)};
    }
}

// ---- customs value adjustments ----

bool UlmexNLoader::LoadUlmexNKts(const UlmexNDeclaration& d) {
    // The reading's failure as the reader told it; a sheet applied once is not applied again:
    // its customs fee would be added a second time.
    if (!d.ktsError.isEmpty()) throw LoadError(d.ktsError);
    // No sheet and no error: nothing is applied, and callers print no success line.
    if (!d.kts) return false;
    try {
        orv::load::DeclarationStore store(m_session);
        // A sheet is recognised by the declaration number together with its mark.
        if (store.ktsApplied(d.number, d.kts->mark)) {
            m_messages << QStringLiteral("КТС по ГТД №") + d.number + QStringLiteral(" (бланк ") +
                              d.kts->mark + QStringLiteral(") уже загружена, повторно не загружается...");
            return false;
        }
        // The lines about skipped parts are added only when the sheet is actually applied.
        m_messages << d.ktsSkipped;
        return store.applyKts(d.number, *d.kts);
    } catch (const std::exception& e) {
        // Failures of the store are wrapped to name the declaration; the ktsError thrown above is
        // raised as the reader worded it.
        throw LoadError(KtsFailure(d.number, MessageOf(e)));
    }
}

// ---- commands ----

void UlmexNLoader::finishCommand(UlmexSummary& summary, const QString& text, bool alwaysShowList) {
    // Disconnects before informing; the messages are copied into the summary before they are
    // cleared. Single commands always show the list, a batch only when there is something in it.
    UlmexNDisconnect();
    m_env.questions->inform(text);
    summary.messages = m_messages;
    if (alwaysShowList || !m_messages.isEmpty()) m_env.messageList->showMessages(m_messages);
    m_messages.clear();
    if (m_env.reopenOrganiz) m_env.reopenOrganiz();
}

UlmexSummary UlmexNLoader::LoadUlmexNSingle(const QString& number, bool loadKts,
                                            const WriteOffChoice& choice) {
    UlmexSummary summary;
    summary.total = 1;
    m_messages.clear();
    m_choice = choice;
    try {
        // m_env.settings is dereferenced unconditionally here, so this command needs settings.
        UlmexNConnect(m_env.settings->readString(orv::cfg::Decl::ULMEX), loadKts);
        m_replace.reset();
        // Words 1 and 3 of the number split at "/" give G071 and G073; the date comes from
        // Box7Date with today's date.
        const QString g071 = orv::load::ExtractWord(1, number, S("/"));
        const QDate g072 = orv::load::Box7Date(number, m_env.today());
        const QString g073 = orv::load::ExtractWord(3, number, S("/"));
        // A single load writes the body only and is never treated as part of a batch.
        if (LoadUlmexNDeclaration(g071, g073, true, g072, loadKts, false)) summary.loaded = 1;
    } catch (const std::exception& e) {
        m_messages << MessageOf(e);
    }
    finishCommand(summary,
                  QStringLiteral("Загружено ") + QString::number(summary.loaded) +
                      QStringLiteral(" из 1 декларации."),
                  true);
    // Cleared so a later command does not reuse this payer choice.
    m_choice = {};
    return summary;
}

UlmexSummary UlmexNLoader::LoadUlmexNBatch(const QString& folder, bool loadKts) {
    UlmexSummary summary;
    m_messages.clear();
    m_choice = {};
    m_replace.reset();
    // The group lives on this stack frame; m_group points at it only until it is reset below.
    orv::load::GroupedBatch group(m_session, m_groupLimits);
    m_group = &group;
    // Settings are read once for the whole batch and used by every reader and write.
    m_batchSettings = ContractSettings{m_env.settings->readBool(orv::cfg::Decl::DogG44),
                                       m_env.settings->readString(orv::cfg::Decl::DogG44Num_Loaders),
                                       m_env.settings->readString(orv::cfg::Settings::License)};
    m_inBatch = true;
    m_rates.clear();
    try {
        UlmexNConnect(folder, loadKts);
        const OutsideTable& head = m_dbn.table(UlmexTable::DbrHead);
        // The total counts every DBRHEAD row, including rows that repeat a key.
        summary.total = head.rowCount();
        QList<DeclKey> keys;
        QStringList numbers;
        keys.reserve(head.rowCount());
        for (int r = 0; r < head.rowCount(); ++r) {
            keys << DeclKey::of(head.row(r));
            numbers << keys.last().number();
        }
        // Which of the set's numbers are stored, asked together at the first declaration.
        orv::load::StoredAhead stored(numbers);
        // Points at a local; it is cleared before the local goes out of scope.
        m_storedAhead = &stored;
        for (int r = 0; r < head.rowCount(); ++r)
            batchDeclaration(keys[r], r, loadKts, summary);
        // finish completes the pending group, so the last declarations' outcome callbacks run and
        // add their lines.
        group.finish();
        m_storedAhead = nullptr;
        // Damaged rows of no declaration of the set were loaded with none.
        m_messages << m_headDamage.leftOut(numbers) << m_rowDamage.leftOut(numbers);
    } catch (const std::exception& e) {
        // Called on failure too, so declarations already queued still get their outcomes.
        group.finish();
        m_messages << MessageOf(e);
    }
    // Batch state is reset so that later commands behave as outside a batch.
    m_storedAhead = nullptr;
    m_group = nullptr;
    m_batchSettings.reset();
    m_rates.clear();
    m_inBatch = false;
    finishCommand(summary,
                  QStringLiteral("Загружено ") + QString::number(summary.loaded) + QStringLiteral(" из ") +
                      QString::number(summary.total) + QStringLiteral(" деклараций"),
                  false);
    return summary;
}

void UlmexNLoader::batchDeclaration(const DeclKey& key, int headRow, bool loadKts, UlmexSummary& summary) {
    const QString number = orv::load::ShownKey(key.shownNumber());
    // The lines this declaration adds to the message list wait for its group's outcome.
    auto lines = std::make_shared<QStringList>();
    const auto body = [this, &key, headRow, loadKts, lines] {
        QStringList others;
        // m_messages is swapped out so only this declaration's lines are gathered; Restore's
        // destructor moves them into lines and puts the other messages back, even when the body
        // throws.
        std::swap(others, m_messages);
        struct Restore {
            QStringList& messages;
            QStringList& others;
            QStringList& lines;
            ~Restore() {
                lines = std::move(messages);
                messages = std::move(others);
            }
        } restore{m_messages, others, *lines};
        // Reading inside the body makes a refused declaration fail through the group's error, like
        // a failed write.
        UlmexNDeclaration d = reader().read(key, headRow, {.withKts = loadKts});
        write(d, false);
        if (d.kts || !d.ktsError.isEmpty()) {
            const QString kts = QStringLiteral("KTS");
            // The adjustment runs under a savepoint, so its failure rolls back to it and keeps the
            // declaration in the group's transaction.
            m_session.Savepoint(kts);
            try {
                if (LoadUlmexNKts(d))
                    m_messages << QStringLiteral("  КТС по ГТД №") + d.number +
                                      QStringLiteral(" загружена успешно...");
                m_session.ReleaseSavepoint(kts);
            } catch (const std::exception& e) {
                m_messages << MessageOf(e);
                m_session.RollbackToSavepoint(kts);
            }
        }
    };
    // Each outcome adds the declaration's own lines first, then counts a success or adds the
    // failure framed by empty lines; summary lives in LoadUlmexNBatch.
    m_group->load(body, [this, number, lines, &summary](std::exception_ptr error) {
        m_messages << *lines;
        if (!error) {
            ++summary.loaded;
            m_messages << QStringLiteral("ГТД № ") + number + QStringLiteral(" загружена успешно");
            return;
        }
        const QString text = MessageOf(error);
        m_messages << QString() << QStringLiteral("ГТД №") + number + QStringLiteral(" не загружена:") << text
                   << QString();
    });
}

UlmexSummary UlmexNLoader::LoadUlmexNKtsSingle(const QString& number, const QString& folder) {
    UlmexSummary summary;
    summary.total = 1;
    m_messages.clear();
    try {
        const QString g071 = orv::load::ExtractWord(1, number, S("/"));
        const QDate g072 = orv::load::Box7Date(number, m_env.today());
        const QString g073 = orv::load::ExtractWord(3, number, S("/"));
        UlmexNConnect(folder, true);
        // The sheet is read inside the load transaction, so a failure while reading is rolled back
        // with the rest.
        m_session.StartLoadTransaction();
        // A final sheet that cannot be told fails as it is.
        const UlmexNDeclaration d = reader().readKts({g071, g072, g073});
        // With neither a sheet nor a reason, the number has no adjustment in KBRHEAD.
        if (!d.kts && d.ktsError.isEmpty())
            throw LoadError(QStringLiteral("КТС по ГТД №") + number + QStringLiteral(" не найдена..."));
        if (LoadUlmexNKts(d)) {
            summary.loaded = 1;
            m_messages << QStringLiteral("КТС по ГТД №") + number + QStringLiteral(" загружена успешно...");
        }
        // Committed also when LoadUlmexNKts returned false, as when the sheet was applied before.
        m_session.CommitLoadTransaction();
    } catch (const std::exception& e) {
        m_session.RollbackLoadTransaction();
        m_messages << MessageOf(e);
    }
    finishCommand(summary,
                  QStringLiteral("Загружено ") + QString::number(summary.loaded) + QStringLiteral(" КТС..."),
                  true);
    return summary;
}

UlmexSummary UlmexNLoader::LoadUlmexNKtsBatch(const QString& folder) {
    UlmexSummary summary;
    m_messages.clear();
    // KBRHEAD may hold several rows of one declaration; done keeps each number to its first row,
    // so total counts distinct numbers.
    QStringList done;
    try {
        UlmexNConnect(folder, true);
        const OutsideTable& head = m_dbn.table(UlmexTable::KbrHead);
        for (int r = 0; r < head.rowCount(); ++r) {
            const DeclKey key = DeclKey::of(head.row(r));
            const QString number = key.number();
            // The number includes the date, so two declarations sharing G071 and G073 but
            // differing in date are loaded separately.
            if (!orv::load::StrInList(number, done)) {
                ++summary.total;
                try {
                    // Each declaration has its own transaction; a failure rolls back only that one
                    // and the loop goes on.
                    m_session.StartLoadTransaction();
                    UlmexNDeclaration d;
                    try {
                        d = reader().readKts(key);
                    } catch (const std::exception& e) {
                        // Read failures are wrapped to name the declaration; LoadUlmexNKts wraps
                        // its own store failures.
                        throw LoadError(KtsFailure(number, MessageOf(e)));
                    }
                    if (LoadUlmexNKts(d)) {
                        ++summary.loaded;
                        m_messages << QStringLiteral("КТС по ГТД №") + number +
                                          QStringLiteral(" загружена успешно...");
                    }
                    m_session.CommitLoadTransaction();
                } catch (const std::exception& e) {
                    m_session.RollbackLoadTransaction();
                    m_messages << MessageOf(e);
                }
            }
            done << number;
        }
    } catch (const std::exception& e) {
        // A failure to connect or to open KBRHEAD ends the loop; the counts made so far are kept.
        m_messages << MessageOf(e);
    }
    finishCommand(summary,
                  QStringLiteral("Загружено ") + QString::number(summary.loaded) + QStringLiteral(" КТС"),
                  true);
    return summary;
}

} // namespace orv::ulmex
