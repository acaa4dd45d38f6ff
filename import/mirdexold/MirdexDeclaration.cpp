/*
 * Holds the shared steps of the older-layout Мирдекс loads. These are the check of a declaration
 * number's form, one scan of the whole table set for damaged rows, the refusal of a declaration
 * those rows may touch, the building of reader tables, sources and the store context, and the
 * write-off of print blanks. `RunMirdexBatch` ties them together: it opens the tables, scans the
 * damage once, indexes the rows, then passes each number through a grouped batch to the body
 * callback. When the batch ends, the tables are closed, the quieted datasets are enabled again and
 * the damaged rows of no listed number are reported. The damage scan and the row index both read
 * tables that must already be open.
 */
#include "import/mirdexold/MirdexDeclaration.h"

#include "accounting/rates/CrossRate.h"
#include "app/dm/LoadSession.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/GroupedDeclarationBatch.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "import/framework/OldLayoutTables.h"
#include "import/ulmexold/UlmexOldLoader.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/Query.h"
#include "platform/settings/SettingsCatalog.h"
#include "platform/settings/SettingsIni.h"

#include <QSet>
#include <algorithm>

namespace orv::mirdexold {

namespace {
// The fields read by name, resolved by each table when it is read.
namespace field {
const OutsideFieldName G07{"G07"};
const OutsideFieldName G32{"G32"};
const OutsideFieldName NBLANK{"NBLANK"};
const OutsideFieldName ND{"ND"};
const OutsideFieldName TYP_DCL{"TYP_DCL"};
} // namespace field
} // namespace

using orv::load::LoadPhase;
using orv::load::LoadSession;
using orv::load::RaiseLoadError;

namespace {

// Form types printed on the blanks of their own kind (2 and 3 in place of 0 and 1).
const QList<int> kOwnBlankTypes = {46, 48, 49, 51, 103, 105, 107, 148, 203, 205};

// An empty text counts as all digits, so a one-character serial with no digits after it still
// passes the check below.
bool allDigits(const QString& text) {
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace

// A number needs exactly three parts split by "/". Each part is set only when it has the right
// form: an office of 8 digits, a part that `IsNumberDate` accepts, and a serial of 1 to 7
// characters whose first character is a Latin letter or digit and whose remaining characters are
// digits. For example, "A12345" is taken as a serial and "AB1234" is not.
orv::load::NumberPattern MirdexOldPattern(const QString& number) {
    orv::load::NumberPattern p;
    const QStringList parts = number.split(QLatin1Char('/'));
    if (parts.size() != 3) {
        p.separated = false;
        return p;
    }
    if (parts[0].size() == 8 && allDigits(parts[0])) p.office = parts[0];
    if (orv::load::IsNumberDate(parts[1])) p.date = parts[1];
    const QString& serial = parts[2];
    const QChar first = serial.isEmpty() ? QChar() : serial.at(0);
    const bool latinLetter = (first >= QLatin1Char('A') && first <= QLatin1Char('Z')) ||
                             (first >= QLatin1Char('a') && first <= QLatin1Char('z'));
    if (!serial.isEmpty() && serial.size() <= 7 && (latinLetter || allDigits(first)) &&
        allDigits(serial.mid(1)))
        p.serial = serial;
    return p;
}

MirdexSetDamage DamageOfSet(const orv::load::OldLayoutTables& tables) {
    MirdexSetDamage out;
    orv::load::DamagedSet& damage = out.rows;
    // The keys of the declarations: a detail row belongs to the declaration of its ND.
    QSet<QString> keys;
    // The number of the declaration of each key, which a damaged detail row of it refuses.
    QHash<QString, QString> numberOfKey;
    // The first pass collects the ND key of each declaration and spots rows that repeat a G07
    // number. A repeated row is reported against the first row with that number, and rows with a
    // blank number are skipped.
    if (tables.tDecl.isOpen()) {
        const OutsideTable& decl = tables.tDecl.table();
        if (decl.rowCount() > 0) {
            const int nd = decl.requireField(field::ND);
            const int g07 = decl.requireField(field::G07);
            QHash<QString, int> first;
            for (int r = 0; r < decl.rowCount(); ++r) {
                const QString number = decl.text(r, g07);
                if (!decl.isNull(r, nd)) {
                    keys.insert(decl.text(r, nd).trimmed());
                    // When two declaration rows share one ND, the number of the later row replaces
                    // the earlier one for that key.
                    numberOfKey.insert(decl.text(r, nd).trimmed(), number);
                }
                // Two rows of one number: neither is loaded in the other's place.
                if (number.trimmed().isEmpty()) continue;
                if (first.contains(number)) {
                    damage.addSameNumber(decl, tables.tDecl.fileName(), first.value(number), r, S("G07"),
                                         {.only = number});
                    continue;
                }
                first.insert(number, r);
            }
        }
    }
    const auto ofKey = [&numberOfKey](const QString& key) {
        return orv::load::NumberPattern{.only = numberOfKey.value(key)};
    };
    // A row whose ND cannot be read gives an empty key instead of an exception, so the scan goes
    // on past it.
    const auto keyOf = [](const OutsideTable& t, int r, int nd) {
        try {
            if (!t.isNull(r, nd)) return t.text(r, nd).trimmed();
        } catch (const OutsideTableError&) {
        }
        return QString();
    };
    // The goods of each key by number, which its goods payments name (G32).
    QSet<QString> goodsNumbers;
    // Goods are indexed as "key#number" so that each goods payment can be matched to a goods line
    // of its own declaration.
    if (tables.tDobList.isOpen()) {
        const OutsideTable& t = tables.tDobList.table();
        if (t.rowCount() > 0) {
            const int nd = t.requireField(field::ND), g32 = t.requireField(field::G32);
            for (int r = 0; r < t.rowCount(); ++r) {
                try {
                    if (const auto n = t.integer(r, g32))
                        goodsNumbers.insert(keyOf(t, r, nd) + QLatin1Char('#') + QString::number(*n));
                } catch (const OutsideTableError&) {
                }
            }
        }
    }
    for (const orv::load::OutsideTableSlot* slot :
         {&tables.tDobList, &tables.tG47, &tables.tGB, &tables.tG44}) {
        if (!slot->isOpen()) continue;
        const OutsideTable& t = slot->table();
        if (t.rowCount() == 0) continue;
        const int nd = t.requireField(field::ND);
        for (int r = 0; r < t.rowCount(); ++r) {
            QString key;
            try {
                if (!t.isNull(r, nd)) key = t.text(r, nd).trimmed();
            } catch (const OutsideTableError&) {
            }
            // A detail row with no key is damaged with no number, and one whose key belongs to no
            // declaration is an orphan. Orphan goods rows set `orphanGoods`, which `RefuseDamaged`
            // checks later.
            if (key.isEmpty()) {
                damage.add(t, slot->fileName(), r, S("ND"), {});
            } else if (!keys.contains(key)) {
                damage.addOrphan(t, slot->fileName(), r, S("ND"), {.only = QString()}, key); // names none
                if (slot == &tables.tDobList) out.orphanGoods = true;
            } else if (slot == &tables.tDobList) {
                out.keysWithGoods.insert(key);
            } else if (slot == &tables.tG47) {
                // A goods payment of no goods of its declaration would be added to none.
                const int g32 = t.requireField(field::G32);
                std::optional<qint64> goods;
                try {
                    goods = t.integer(r, g32);
                } catch (const OutsideTableError&) {
                }
                // One without a goods number (blank, or no whole number) names no goods either.
                if (!goods || !goodsNumbers.contains(key + QLatin1Char('#') + QString::number(*goods)))
                    damage.addDefect(t, slot->fileName(), r, S("G32"), S("нет товара с таким номером"),
                                     ofKey(key));
            }
        }
        // A record written twice would load its goods or money twice.
        if (slot != &tables.tG44)
            for (const auto& [r, earlier] : orv::load::RepeatedRecords(t)) {
                const QString key = keyOf(t, r, nd);
                damage.addRepeated(t, slot->fileName(), earlier, r,
                                   keys.contains(key) ? ofKey(key)
                                                      : orv::load::NumberPattern{.only = QString()});
            }
    }
    return out;
}

void RefuseDamaged(const orv::load::OldLayoutTables& tables, const OutsideRow& head,
                   const MirdexSetDamage& damage) {
    const QString number = head.text(field::G07);
    // A number that is not well formed, a blank ND, or a key with no goods while orphan goods
    // exist each refuse the declaration itself. The refusal names ND when the number is fine and
    // G07 when it is not.
    const bool numbered = MirdexOldPattern(number).wellFormed();
    const QString nd = head.isNull(field::ND) ? QString() : head.text(field::ND).trimmed();
    // A declaration without goods while goods of no declaration are there: its key may be the
    // damaged one, and its goods those.
    const bool keyOfNoGoods = damage.orphanGoods && !damage.keysWithGoods.contains(nd);
    if (!numbered || nd.isEmpty() || keyOfNoGoods) {
        orv::load::DamagedSet own;
        own.add(tables.tDecl.table(), tables.tDecl.fileName(), head.index(), numbered ? S("ND") : S("G07"),
                {});
        throw orv::load::LoadError(own.refusalOf(number));
    }
    // After the declaration's own checks, any damaged row of the set tied to this number also
    // refuses it.
    if (const QString refusal = damage.rows.refusalOf(number); !refusal.isEmpty())
        throw orv::load::LoadError(refusal);
}

MirdexOldTables ReaderTables(const MirdexOldContext& env, const BatchRowIndex* index) {
    auto& t = *env.tables;
    // The four detail tables are taken as they are, but the broker and declaration tables are
    // passed only when open and are null otherwise. `DkdReader` checks for a null declaration
    // table before it uses one.
    return {&t.tDobList.table(),
            &t.tG47.table(),
            &t.tGB.table(),
            &t.tG44.table(),
            t.tDeclBroker.isOpen() ? &t.tDeclBroker.table() : nullptr,
            t.tDobList.fileName(),
            t.tG47.fileName(),
            t.tGB.fileName(),
            t.tDecl.isOpen() ? &t.tDecl.table() : nullptr,
            t.tDecl.fileName(),
            index};
}

MirdexOldSources ReaderSources(LoadSession& session, const MirdexOldContext& env, const QString& number,
                               HeadRules rules, LoadPhase& phase) {
    MirdexOldSources s;
    s.rate = orv::load::crossRateOf(session);
    // The lambdas hold `session` by reference, so the sources must not outlive it. The unit count
    // is the second column, EDINIC, and an empty result or a null value gives no count.
    s.rateUnits = [&session](const QString& currency, const QDate& date) -> std::optional<orv::Decimal> {
        const orv::fb::ResultSet r =
            session.query(S("SELECT KURS, EDINIC FROM GET_VAL_KURS(:NEEDED_VAL, :NEEDED_DATE)"),
                          {{S("NEEDED_VAL"), currency}, {S("NEEDED_DATE"), date}});
        if (r.isEmpty() || r.value(0, 1).isNull()) return std::nullopt;
        return r.value(0, 1).toDecimal();
    };
    s.clientOfInn = [&session](const QString& inn) {
        return orv::load::DeclarationStore(session).findOrganizationByInn(inn).has_value();
    };
    s.organizationNamed = [&session](const QString& name) {
        return orv::load::DeclarationStore(session).findOrganizationByName(name).has_value();
    };
    s.contractText = [](const QString& text) {
        const orv::ulmexold::ContractText c = orv::ulmexold::ParseContractText(text);
        return ContractText{c.number, c.date};
    };
    // The number is captured by value, so each recorded code raises a load error for this
    // declaration.
    s.record = [number](int code, int goods) { RaiseLoadError(code, number, goods); };
    s.phase = phase.setter();
    auto& settings = *env.settings;
    s.contractByBox44 = settings.readBool(orv::cfg::Decl::DogG44);
    if (s.contractByBox44) {
        const QString defaultCode = env.dm.box44Default();
        // Under the automatic rules, a stored code that is blank also falls back to the default.
        // Under the other rules the stored value is used even when it is empty.
        if (rules == HeadRules::Automatic) {
            s.box44Code = settings.readString(orv::cfg::Decl::DogG44Num, defaultCode);
            if (s.box44Code.isEmpty()) s.box44Code = defaultCode;
        } else {
            s.box44Code = settings.readString(orv::cfg::Decl::DogG44Num_Loaders, defaultCode);
        }
    }
    s.today = env.currentDate();
    return s;
}

orv::load::StoreContext StoreContextOf(const MirdexOldContext& env) {
    orv::load::StoreContext ctx;
    ctx.today = env.currentDate();
    ctx.license = env.settings->readString(orv::cfg::Settings::License);
    return ctx;
}

void WriteOffBlank(LoadSession& session, const MirdexDeclaration& d, const OutsideRow& goods) {
    const int g32 = int(goods.integer(field::G32).value_or(0));
    const QString blank = goods.text(field::NBLANK).trimmed();
    // The first goods of each sheet: goods 1 on the first sheet, then 2, 5, 8 ... on the
    // additional sheets of three goods each.
    if (blank.isEmpty() || !(g32 == 1 || (g32 >= 2 && (g32 - 2) % 3 == 0))) return;
    const bool first = g32 == 1;
    const bool ownKinds = kOwnBlankTypes.contains(int(d.head.integer(field::TYP_DCL).value_or(0)));
    // The blank kind is 0 for the first sheet and 1 for an additional one, plus 2 for the form
    // types in the list. For example, TYP_DCL 46 on goods 5 gives kind 3.
    const int kind = (first ? 0 : 1) + (ownKinds ? 2 : 0);
    try {
        // The update takes only a blank that is not yet bound to a declaration and not marked bad.
        // When no row changes, code 900 or 901 is raised.
        const auto taken =
            session.exec(S("UPDATE BLANKS SET ID_GTD = :ID_GTD WHERE NUM_BLANK = :NUM_BLANK AND "
                           "ID_BLANK = :ID_BLANK AND ID_GTD IS NULL AND BAD_BLANK IS NULL"),
                         {{S("ID_GTD"), d.number}, {S("NUM_BLANK"), blank}, {S("ID_BLANK"), kind}});
        if (taken == 0) RaiseLoadError(first ? 900 : 901, d.number, g32);
    } catch (const EGTDexception&) {
        // An `EGTDexception`, including one raised by `RaiseLoadError` just above, passes through
        // unchanged. Any other failure of the update becomes code 902 or 903.
        throw;
    } catch (const std::exception&) {
        RaiseLoadError(first ? 902 : 903, d.number, g32);
    }
}

std::function<void(const OutsideRow&)> BlankWriteOff(LoadSession& session, const MirdexDeclaration& decl,
                                                     LoadPhase* phase) {
    // Both `session` and `decl` are held by reference, so the returned function must not be called
    // after either of them is gone. `phase` may be null.
    return [&session, &decl, phase](const OutsideRow& goods) {
        if (phase) phase->set(S("Фаза: загрузка бланков."));
        WriteOffBlank(session, decl, goods);
    };
}

int RunMirdexBatch(const MirdexOldContext& env, const QStringList& numbers, bool quietDatasets,
                   int successCode, orv::load::GroupedBatch::Limits limits, const MirdexBody& body) {
    auto& tables = *env.tables;
    auto& dm = env.dm;
    try {
        // If opening fails, the whole list is refused through the protocol before anything else is
        // set up, so no cleanup is needed.
        orv::load::OpenOutsideTables(orv::load::MirdexTablesWords(), [&] {
            tables.OpenDbDecl();
            tables.OpenDeclTables();
        });
    } catch (const orv::load::LoadError& e) {
        return orv::load::ReportBatchRefusal(*env.protocol, e.message(), numbers);
    }
    // The guard is created only after the tables are open. On every later exit, normal or by
    // exception, it enables the quieted datasets again, closes the tables and rereads the
    // organization list.
    struct Finally {
        const MirdexOldContext& env;
        QList<orv::data::Query*> quiet;
        ~Finally() {
            for (auto* q : quiet)
                q->enableControls();
            env.tables->CloseDeclTables();
            try {
                if (env.dm.qOrganiz && env.dm.qOrganiz->isActive()) env.dm.qOrganiz->reopen();
            } catch (...) {
                // The list is read again at the user's next move; the load's outcome stands.
            }
        }
    } finally{env, {}};
    // Null datasets are skipped. Each disabled dataset is added to the guard so that it is enabled
    // again on exit.
    if (quietDatasets) {
        for (orv::data::Query* q : {dm.qGetGTD, dm.qPayRub, dm.qPayVal, dm.qGTDTov}) {
            if (!q) continue;
            q->disableControls();
            finally.quiet << q;
        }
    }
    const std::unique_ptr<LoadSession> session = dm.newLoadSession();
    orv::load::LoadBatchUi ui{*env.progress, *env.questions, *env.protocol};
    // A declaration loads whole or not at all: one whose rows the set's damage may have cut off
    // is refused.
    const MirdexSetDamage damage = DamageOfSet(tables);
    const auto openTable = [](const orv::load::OutsideTableSlot& slot) {
        return slot.isOpen() ? &slot.table() : nullptr;
    };
    // The index is built from the open tables only, and both the head lookup and the body callback
    // use it.
    const BatchRowIndex rowIndex(openTable(tables.tDecl),
                                 {openTable(tables.tDobList), openTable(tables.tG47), openTable(tables.tGB),
                                  openTable(tables.tG44), openTable(tables.tDeclBroker)});
    return orv::load::RunGroupedLoadBatch(
        *session, ui, S("Загрузка деклараций"), int(numbers.size()), limits,
        [&](orv::load::GroupedDeclarationBatch& batch) {
            for (const QString& number : numbers) {
                batch.load(
                    number,
                    [&] {
                        // A number with no declaration row raises code 30. A damaged declaration
                        // is refused before it is read, so nothing of it is written.
                        const auto head = FindDeclarationRow(tables.tDecl.table(), number, &rowIndex);
                        if (!head) RaiseLoadError(30, number, 0);
                        RefuseDamaged(tables, *head, damage);
                        MirdexDeclaration decl = DeclarationOf(*head);
                        body(*session, batch, decl, rowIndex);
                    },
                    successCode);
            }
            // The damaged rows of no declaration of the set
            // were loaded with none: named.
            batch.finish();
            for (const QString& line : damage.rows.leftOut(numbers))
                orv::load::AddLoadErrorRow(*orv::load::Errors(), orv::load::UnexpectedErrorCode, QString(),
                                           line, 0);
        });
}

} // namespace orv::mirdexold
