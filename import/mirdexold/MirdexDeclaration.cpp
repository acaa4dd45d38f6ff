#include "import/mirdexold/MirdexDeclaration.h"

#include "accounting/rates/CrossRate.h"
#include "app/dm/TDM.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/GroupedDeclarationBatch.h"
#include "import/framework/DmLinks.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "app/dm/LoadSession.h"
#include "import/framework/OldLayoutTables.h"
#include "import/ulmexold/UlmexOldLoader.h"
#include "platform/data/Query.h"
#include "platform/settings/SettingsCatalog.h"
#include "platform/settings/SettingsIni.h"

#include <algorithm>

namespace orv::mirdexold {

using orv::load::LoadSession;
using orv::load::RaiseLoadError;
using orv::load::SetPhase;

namespace {

// Form types printed on the blanks of their own kind (2 and 3 in place of 0 and 1).
const QList<int> kOwnBlankTypes = {46, 48, 49, 51, 103, 105, 107, 148, 203, 205};

// Boxes 2 (sender), 8 (consignee) and 9 (the party settling the payments): OKPO, name, address, INN.
struct Box {
    QString okpo, name, address, inn;
};

Box boxOf(const MirdexDeclaration& d, int box) {
    const QString p = QStringLiteral("G0%1").arg(box);
    const auto f = [&](const char* suffix) { return d.head.text(p + QLatin1String(suffix)).trimmed(); };
    return {f("1"), f("2"), f("3"), f("4C")};
}

QVariant textOrNull(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// The box "Broker.Db" names as the client's for the declaration, when the file is there and its
// row says one; nullopt otherwise.
std::optional<int> brokerBox(const MirdexOldContext& env, const MirdexDeclaration& d) {
    const auto& slot = env.tables->tDeclBroker;
    if (!slot.isOpen()) return std::nullopt;
    for (const OutsideRow& row : RowsOf(slot.table(), d.nd)) {
        if (row.text(S("LV01")).trimmed().isEmpty()) return std::nullopt;
        return int(row.integer(S("LV01")).value_or(0));
    }
    return std::nullopt;
}

// The INN that "Broker.Db" points at, passed as it stands (an empty INN as an empty text).
QVariant brokerInn(const MirdexDeclaration& d, int box) {
    if (box != 2 && box != 8 && box != 9) RaiseLoadError(31, d.number, 0);
    const QString inn = boxOf(d, box).inn;
    return QVariant(inn.isNull() ? QStringLiteral("") : inn);
}

int insertFromBox(LoadSession& session, const MirdexDeclaration& d, int box) {
    const Box b = boxOf(d, box);
    // A client without a name cannot be told from any other: the declaration is not loaded.
    if (b.name.isEmpty()) RaiseLoadError(10, d.number, 0);
    const QString name = orv::load::TruncField(b.name, 80, 200, d.number, 0);
    const QString address = orv::load::TruncField(b.address, 100, 201, d.number, 0);
    return orv::load::DeclarationStore(session).insertOrganization(name, address, textOrNull(b.inn),
                                         b.okpo.isEmpty() ? std::nullopt : std::optional<QString>(b.okpo));
}

bool isTransit(const QString& direction) {
    return direction == S("ТР") || direction == S("МТТ") || direction == S("МТ");
}

int automaticClient(LoadSession& session, const MirdexOldContext& env, const MirdexDeclaration& d) {
    const std::optional<int> broker = brokerBox(env, d);
    const bool imp = d.isImport();
    const bool type72 = d.type() == S("72");
    QVariant inn;
    if (broker) inn = brokerInn(d, *broker);
    else inn = textOrNull(boxOf(d, !imp ? 2 : (type72 ? 9 : 8)).inn);
    if (const auto found = orv::load::DeclarationStore(session).findOrganizationByInn(inn)) return found->id;

    if (broker && !boxOf(d, *broker).name.isEmpty()) return insertFromBox(session, d, *broker);
    const bool allowed = (imp && !d.text("G082").isEmpty()) || (d.direction() == S("ЭК") && !d.text("G022").isEmpty()) ||
                         (imp && type72 && !d.text("G092").isEmpty());
    if (!allowed) RaiseLoadError(10, d.number, 0);
    return insertFromBox(session, d, !imp ? 2 : (type72 ? 9 : 8));
}

int dkdClient(LoadSession& session, const MirdexOldContext& env, const MirdexDeclaration& d) {
    const std::optional<int> broker = brokerBox(env, d);
    const QString dir = d.direction();
    const bool type72 = d.type() == S("72");
    QString transitName;
    if (!broker && isTransit(dir)) {
        // A transit declaration names its client by the consignee's name alone.
        transitName = orv::load::TruncField(d.text("G082"), 80, 200, d.number, 0);
        const auto r = session.query(S("SELECT ID_Organiz FROM Organiz WHERE Name_Organiz = :N_O ORDER BY ID_Organiz"),
                                     {{S("N_O"), transitName}});
        if (!r.isEmpty()) return r.value(0, 0).toInt();
    } else {
        QVariant inn;
        if (broker) inn = brokerInn(d, *broker);
        else if (dir == S("ЭК")) inn = textOrNull(d.text("G024C"));
        else inn = textOrNull(d.text(type72 ? "G094C" : "G084C"));
        if (const auto found = orv::load::DeclarationStore(session).findOrganizationByInn(inn)) return found->id;
    }

    if (broker && !boxOf(d, *broker).name.isEmpty()) return insertFromBox(session, d, *broker);
    if (dir == S("ЭК")) {
        if (d.text("G022").isEmpty()) RaiseLoadError(10, d.number, 0);
        return insertFromBox(session, d, 2);
    }
    if (isTransit(dir)) {
        if (broker) transitName = orv::load::TruncField(d.text("G082"), 80, 200, d.number, 0);
        const QString address = orv::load::TruncField(d.text("G083"), 100, 201, d.number, 0);
        return orv::load::DeclarationStore(session).insertOrganization(transitName, address, QVariant(S("0")));
    }
    if (!d.text("G082").isEmpty()) return insertFromBox(session, d, type72 ? 9 : 8);
    if (d.isImport() && type72 && !d.text("G092").isEmpty()) return insertFromBox(session, d, 9);
    RaiseLoadError(10, d.number, 0);
    return 0;
}

} // namespace

QString MirdexDeclaration::text(const char* field) const { return head.text(QString::fromLatin1(field)).trimmed(); }
bool MirdexDeclaration::isImport() const { return direction() == S("ИМ"); }

std::optional<OutsideRow> FindDeclarationRow(const OutsideTable& decl, const QString& number) {
    const int g07 = decl.requireField(S("G07"));
    for (int r = 0; r < decl.rowCount(); ++r)
        if (decl.text(r, g07) == number) return decl.row(r);
    return std::nullopt;
}

MirdexDeclaration DeclarationOf(const OutsideRow& head) {
    return MirdexDeclaration{head, head.text(S("G07")), head.text(S("ND")).trimmed(), QDate()};
}

QList<OutsideRow> RowsOf(const OutsideTable& table, const QString& nd) {
    QList<OutsideRow> rows;
    const int f = table.requireField(S("ND"));
    for (int r = 0; r < table.rowCount(); ++r)
        if (table.text(r, f).trimmed() == nd) rows.append(table.row(r));
    return rows;
}

QList<OutsideRow> GoodsOf(const OutsideTable& dobList, const QString& nd) {
    QList<OutsideRow> rows = RowsOf(dobList, nd);
    std::stable_sort(rows.begin(), rows.end(), [](const OutsideRow& a, const OutsideRow& b) {
        return a.integer(S("G32")).value_or(0) < b.integer(S("G32")).value_or(0);
    });
    return rows;
}

CodeField ReadCode(const OutsideRow& row, const QString& field) {
    CodeField c;
    c.text = row.text(field).trimmed();
    c.empty = c.text.isEmpty();
    if (c.empty) return c;
    bool ok = false;
    const int v = c.text.toInt(&ok);
    if (ok) c.value = v;
    else if (const auto d = row.value(field); std::holds_alternative<double>(d) || std::holds_alternative<Decimal>(d)) {
        // A numeric cell holding a whole number ("10" kept as 10.0).
        const Decimal n = row.decimalOrZero(field);
        if (n == Decimal::fromInt(n.truncated())) c.value = int(n.truncated());
    }
    return c;
}

int LoadClient(LoadSession& session, const MirdexOldContext& env, const MirdexDeclaration& decl, HeadRules rules) {
    SetPhase(S("Фаза: загрузка организации."));
    return rules == HeadRules::Automatic ? automaticClient(session, env, decl) : dkdClient(session, env, decl);
}

int LoadContract(LoadSession& session, const MirdexOldContext& env, const MirdexDeclaration& d, int idOrganiz,
                 HeadRules rules) {
    SetPhase(S("Фаза: загрузка договора."));
    auto& settings = *env.settings;
    if (!settings.readBool(orv::cfg::Decl::DogG44)) {
        const QString text = d.text("G143_D");
        if (!text.isEmpty()) {
            const orv::ulmexold::ContractText c = orv::ulmexold::ParseContractText(text);
            const QString number = orv::load::TruncField(c.number, 20, 202, d.number, 0);
            if (const auto found = orv::load::DeclarationStore(session).findContract(idOrganiz, number)) return *found;
            return orv::load::DeclarationStore(session).insertContract(idOrganiz, number, c.date);
        }
        if (rules == HeadRules::Automatic) RaiseLoadError(100, d.number, 0);
        const auto inForce = session.query(
            S("SELECT ID_Dog FROM dogovor WHERE ID_Organiz = :ID_Organiz AND State = '02' ORDER BY ID_DOG"),
            {{S("ID_Organiz"), idOrganiz}});
        if (!inForce.isEmpty()) return inForce.value(0, 0).toInt();
        const QString number =
            orv::load::DeclarationStore(session).generateContractNumber(settings.readString(orv::cfg::Settings::License));
        return orv::load::DeclarationStore(session).insertContract(idOrganiz, number, QDate());
    }

    // The contract named among the documents of goods 1 in box 44.
    const QString defaultCode = env.dm->DefaultDogG44Num();
    QString code;
    if (rules == HeadRules::Automatic) {
        code = settings.readString(orv::cfg::Decl::DogG44Num, defaultCode);
        if (code.isEmpty()) code = defaultCode;
    } else {
        code = settings.readString(orv::cfg::Decl::DogG44Num_Loaders, defaultCode);
    }
    for (const OutsideRow& row : RowsOf(env.tables->tG44.table(), d.nd)) {
        if (row.integer(S("G32")).value_or(0) != 1) continue;
        if (row.text(S("G441")).trimmed() != code) continue;
        const QString number =
            orv::load::TruncField(orv::load::FirstWord(row.text(S("G442"))), 20, 202, d.number, 0);
        // Every later declaration of the client names the same contract: it is found again
        // rather than made twice.
        if (const auto found = orv::load::DeclarationStore(session).findContract(idOrganiz, number)) return *found;
        return orv::load::DeclarationStore(session).insertContract(idOrganiz, number, QDate());
    }
    RaiseLoadError(20, d.number, 0);
    return 0;
}

int LoadHead(LoadSession& session, const MirdexOldContext& env, MirdexDeclaration& decl, HeadRules rules) {
    const int idOrganiz = LoadClient(session, env, decl, rules);
    const int idDog = LoadContract(session, env, decl, idOrganiz, rules);

    SetPhase(S("Фаза: создание учетной карточки."));
    const QString card = orv::load::DeclarationStore(session).addCard(idDog, env.currentDate());

    SetPhase(S("Фаза: создание заголовка ГТД."));
    decl.date = orv::load::Box7Date(decl.number, env.currentDate());
    // Only the declarant's name is given here; an empty one is stored as null.
    orv::load::Declarant declarant;
    const QString name = orv::load::TruncField(decl.text("G541FIO"), 30, 204, decl.number, 0);
    if (!name.isEmpty()) declarant.name = name;
    orv::load::DeclarationStore(session).writeHeader({decl.number, card, decl.date, decl.direction() + decl.type(),
                                                       declarant, QString(), QDate(),
                                                       rules == HeadRules::Dkd ? S("2") : QString()});
    return idOrganiz;
}

void WriteOffBlank(LoadSession& session, const MirdexDeclaration& d, const OutsideRow& goods) {
    const int g32 = int(goods.integer(S("G32")).value_or(0));
    const QString blank = goods.text(S("NBLANK")).trimmed();
    // The first goods of each sheet: goods 1 on the first sheet, then 2, 5, 8 ... on the
    // additional sheets of three goods each.
    if (blank.isEmpty() || !(g32 == 1 || (g32 >= 2 && (g32 - 2) % 3 == 0))) return;
    const bool first = g32 == 1;
    const bool ownKinds = kOwnBlankTypes.contains(int(d.head.integer(S("TYP_DCL")).value_or(0)));
    const int kind = (first ? 0 : 1) + (ownKinds ? 2 : 0);
    try {
        const auto taken = session.exec(S("UPDATE BLANKS SET ID_GTD = :ID_GTD WHERE NUM_BLANK = :NUM_BLANK AND "
                                          "ID_BLANK = :ID_BLANK AND ID_GTD IS NULL AND BAD_BLANK IS NULL"),
                                        {{S("ID_GTD"), d.number}, {S("NUM_BLANK"), blank}, {S("ID_BLANK"), kind}});
        if (taken == 0) RaiseLoadError(first ? 900 : 901, d.number, g32);
    } catch (const EGTDexception&) {
        throw;
    } catch (const std::exception&) {
        RaiseLoadError(first ? 902 : 903, d.number, g32);
    }
}

orv::load::DeclarationGoods GoodsRowOf(const MirdexDeclaration& d, const OutsideRow& goods) {
    const int g32 = int(goods.integer(S("G32")).value_or(0));
    orv::load::DeclarationGoods g;
    g.number = g32;
    g.name = orv::load::TruncField(goods.text(S("G312")).trimmed(), 250, 203, d.number, g32);
    const QString tnved = goods.text(S("G33")).trimmed();
    if (tnved.isEmpty()) RaiseLoadError(150, d.number, g32);
    else g.tnved = tnved;
    g.statCost = goods.decimal(S("G46")).value_or(Decimal());
    const QString inland = d.text("G261"), border = d.text("G251");
    QString transport = S("00");
    if (!inland.isEmpty() && inland != S("00")) transport = inland;
    else if (!border.isEmpty() && border != S("00")) transport = border;
    else RaiseLoadError(151, d.number, 0);
    g.transport = transport;
    return g;
}

void AddPay(LoadSession& session, const QString& currency, const QString& sourceCurrency, const QVariant& amount,
            orv::load::AmountRow* currencyRow, const char* currencyColumn, orv::load::AmountRow* roubleRow,
            const char* roubleColumn, const QDate& date) {
    const auto sumOf = [](orv::load::AmountRow* row, const char* column) -> std::optional<Decimal> {
        if (!row) return std::nullopt;
        const auto it = row->constFind(QString::fromLatin1(column));
        return it == row->constEnd() ? std::nullopt : std::optional<Decimal>(*it);
    };
    std::optional<Decimal> currencySum = sumOf(currencyRow, currencyColumn);
    std::optional<Decimal> roubleSum = sumOf(roubleRow, roubleColumn);
    orv::load::SetPay(orv::load::crossRateOf(session), currency, sourceCurrency, amount,
                      currencyRow ? &currencySum : nullptr, roubleRow ? &roubleSum : nullptr, date);
    if (currencySum) (*currencyRow)[QString::fromLatin1(currencyColumn)] = *currencySum;
    if (roubleSum) (*roubleRow)[QString::fromLatin1(roubleColumn)] = *roubleSum;
}

bool Positive(const orv::load::AmountRow& row, const char* column) {
    const auto it = row.constFind(QString::fromLatin1(column));
    return it != row.constEnd() && *it > Decimal();
}

int RunMirdexBatch(const MirdexOldContext& env, const QStringList& numbers, bool quietDatasets, int successCode,
                   orv::load::GroupedBatch::Limits limits, const MirdexBody& body) {
    orv::load::ClearPhase();
    auto& tables = *env.tables;
    auto& dm = *env.dm;
    try {
        orv::load::OpenOutsideTables(orv::load::MirdexTablesWords(), [&] {
            tables.OpenDbDecl();
            tables.OpenDeclTables();
        });
    } catch (const orv::load::LoadError& e) {
        return orv::load::ReportBatchRefusal(*env.protocol, e.message());
    }
    struct Finally {
        const MirdexOldContext& env;
        QList<orv::data::Query*> quiet;
        ~Finally() {
            for (auto* q : quiet) q->enableControls();
            env.tables->CloseDeclTables();
            try {
                if (env.dm->qOrganiz && env.dm->qOrganiz->isActive()) orv::dm::TDM::ReopenQuery(*env.dm->qOrganiz);
            } catch (...) {
                // The list is read again at the user's next move; the load's outcome stands.
            }
        }
    } finally{env, {}};
    if (quietDatasets) {
        for (orv::data::Query* q : {dm.qGetGTD, dm.qPayRub, dm.qPayVal, dm.qGTDTov}) {
            q->disableControls();
            finally.quiet << q;
        }
    }
    const std::unique_ptr<LoadSession> session = orv::load::makeLoadSession(dm);
    orv::load::LoadBatchUi ui{*env.progress, *env.questions, *env.protocol};
    return orv::load::RunGroupedLoadBatch(
        *session, ui, S("Загрузка деклараций"), int(numbers.size()), limits,
        [&](orv::load::GroupedDeclarationBatch& batch) {
            for (const QString& number : numbers) {
                batch.load(
                    number,
                    [&] {
                        const auto head = FindDeclarationRow(tables.tDecl.table(), number);
                        if (!head) RaiseLoadError(30, number, 0);
                        MirdexDeclaration decl = DeclarationOf(*head);
                        body(*session, batch, decl);
                    },
                    successCode);
            }
        });
}

} // namespace orv::mirdexold
