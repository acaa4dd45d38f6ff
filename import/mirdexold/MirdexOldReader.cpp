#include "import/mirdexold/MirdexOldReader.h"

#include "app/helpers/NumberParsing.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/DamagedSet.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "import/framework/PaymentClass.h"
#include "platform/data/Field.h"

#include <algorithm>

namespace orv::mirdexold {

namespace {
// The fields read by name, resolved by each table when it is read.
namespace field {
const OutsideFieldName G07{"G07"};
const OutsideFieldName G12{"G12"};
const OutsideFieldName G312{"G312"};
const OutsideFieldName G32{"G32"};
const OutsideFieldName G33{"G33"};
const OutsideFieldName G441{"G441"};
const OutsideFieldName G442{"G442"};
const OutsideFieldName G45{"G45"};
const OutsideFieldName G46{"G46"};
const OutsideFieldName G470{"G470"};
const OutsideFieldName G471{"G471"};
const OutsideFieldName G473{"G473"};
const OutsideFieldName G4731{"G4731"};
const OutsideFieldName G474{"G474"};
const OutsideFieldName G475{"G475"};
const OutsideFieldName GB22Rub{"GB22Rub"};
const OutsideFieldName GB3{"GB3"};
const OutsideFieldName IRET{"IRET"};
const OutsideFieldName LV01{"LV01"};
const OutsideFieldName ND{"ND"};
} // namespace field
} // namespace

using orv::load::RaiseLoadError;

namespace {

// Boxes 2 (sender), 8 (consignee) and 9 (the party settling the payments): OKPO, name, address, INN.
struct Box {
    QString okpo, name, address, inn;
};

Box boxOf(const MirdexDeclaration& d, int box) {
    const QString p = QStringLiteral("G0%1").arg(box);
    const auto f = [&](const char* suffix) { return d.head.text(p + QLatin1String(suffix)).trimmed(); };
    return {f("1"), f("2"), f("3"), f("4C")};
}

std::optional<QString> textOrNone(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

bool isTransit(const QString& direction) {
    return direction == S("ТР") || direction == S("МТТ") || direction == S("МТ");
}

QVariant amountOf(const OutsideRow& row, const QString& field) {
    const auto d = row.decimal(field);
    return d ? orv::data::toVariant(*d) : QVariant();
}

// The customs-fee rows of box 47 serve every goods line: the rows of goods 1 whose payment kind
// lies from "10" to "13".
bool isFeeRow(const OutsideRow& r) {
    if (r.integer(field::G32).value_or(0) != 1) return false;
    const QString kind = r.text(field::G471).trimmed();
    return kind >= S("10") && kind <= S("13");
}

// The goods row's transport: the inland kind of box 26, else the border kind of box 25 (the
// field it was read from beside it); empty when neither is given.
std::pair<QString, const char*> transportOf(const MirdexDeclaration& d) {
    const QString inland = d.text("G261"), border = d.text("G251");
    if (!inland.isEmpty() && inland != S("00")) return {inland, "G261"};
    if (!border.isEmpty() && border != S("00")) return {border, "G251"};
    return {QString(), nullptr};
}

} // namespace

// ---- the tables ----

QString MirdexDeclaration::text(const char* field) const {
    return head.text(QString::fromLatin1(field)).trimmed();
}
bool MirdexDeclaration::isImport() const {
    return direction() == S("ИМ");
}

namespace {
const QList<int> kNoRows;
} // namespace

BatchRowIndex::BatchRowIndex(const OutsideTable* decl, const QList<const OutsideTable*>& details)
    : m_decl(decl) {
    // A table whose field is missing or whose cell cannot be read as text is left to the passes,
    // which fail as they always have, with the declaration that reads it.
    if (m_decl) {
        try {
            const int g07 = m_decl->fieldIndex(field::G07);
            if (g07 < 0) throw OutsideTableError(QString());
            for (int r = 0; r < m_decl->rowCount(); ++r)
                m_byNumber[orv::load::KeyText(m_decl->text(r, g07))].append(r);
        } catch (const std::exception&) {
            m_decl = nullptr;
            m_byNumber.clear();
        }
    }
    for (const OutsideTable* table : details) {
        if (!table) continue;
        QHash<QString, QList<int>> rows;
        try {
            const int nd = table->fieldIndex(field::ND);
            if (nd < 0) continue;
            for (int r = 0; r < table->rowCount(); ++r)
                rows[orv::load::KeyText(table->text(r, nd))].append(r);
        } catch (const std::exception&) {
            continue;
        }
        m_byKey.insert(table, std::move(rows));
    }
}

const QList<int>* BatchRowIndex::rowsOf(const OutsideTable& table, bool byNumber, const QString& key) const {
    if (byNumber) {
        if (&table != m_decl) return nullptr;
        const auto it = m_byNumber.constFind(orv::load::KeyText(key));
        return it == m_byNumber.cend() ? &kNoRows : &*it;
    }
    const auto table_ = m_byKey.constFind(&table);
    if (table_ == m_byKey.cend()) return nullptr;
    const auto it = table_->constFind(orv::load::KeyText(key));
    return it == table_->cend() ? &kNoRows : &*it;
}

std::optional<OutsideRow> FindDeclarationRow(const OutsideTable& decl, const QString& number,
                                             const BatchRowIndex* index) {
    const int g07 = decl.requireField(field::G07);
    if (const QList<int>* rows = index ? index->rowsOf(decl, true, number) : nullptr) {
        if (rows->isEmpty()) return std::nullopt;
        return decl.row(rows->first());
    }
    const QString key = orv::load::KeyText(number);
    for (int r = 0; r < decl.rowCount(); ++r)
        if (orv::load::KeyText(decl.text(r, g07)) == key) return decl.row(r);
    return std::nullopt;
}

MirdexDeclaration DeclarationOf(const OutsideRow& head) {
    return MirdexDeclaration{head, head.text(field::G07), head.text(field::ND).trimmed(), QDate()};
}

QList<OutsideRow> RowsOf(const OutsideTable& table, const QString& nd, const BatchRowIndex* index) {
    QList<OutsideRow> rows;
    const int f = table.requireField(field::ND);
    if (const QList<int>* indexed = index ? index->rowsOf(table, false, nd) : nullptr) {
        for (int r : *indexed)
            rows.append(table.row(r));
        return rows;
    }
    for (int r = 0; r < table.rowCount(); ++r)
        if (orv::load::KeyText(table.text(r, f)) == orv::load::KeyText(nd)) rows.append(table.row(r));
    return rows;
}

QList<OutsideRow> GoodsOf(const OutsideTable& dobList, const QString& nd, const BatchRowIndex* index) {
    QList<OutsideRow> rows = RowsOf(dobList, nd, index);
    std::stable_sort(rows.begin(), rows.end(), [](const OutsideRow& a, const OutsideRow& b) {
        return a.integer(field::G32).value_or(0) < b.integer(field::G32).value_or(0);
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
    if (ok)
        c.value = v;
    else if (const auto d = row.value(field);
             std::holds_alternative<double>(d) || std::holds_alternative<Decimal>(d)) {
        // A numeric cell holding a whole number ("10" kept as 10.0).
        const Decimal n = row.decimalOrZero(field);
        if (n == Decimal::fromInt(n.truncated())) c.value = int(n.truncated());
    }
    return c;
}

bool Positive(const orv::load::AmountRow& row, const char* column) {
    const auto it = row.constFind(QString::fromLatin1(column));
    return it != row.constEnd() && *it > Decimal();
}

// ---- the reader ----

MirdexOldReader::MirdexOldReader(MirdexOldTables tables, MirdexOldSources sources)
    : m_tables(tables), m_sources(std::move(sources)) {}

void MirdexOldReader::record(int code, int goods) const {
    if (m_sources.record) m_sources.record(code, goods);
}

void MirdexOldReader::phase(const char* text) const {
    if (m_sources.phase) m_sources.phase(S(text));
}

void MirdexOldReader::clearPhase() const {
    if (m_sources.phase) m_sources.phase(QString());
}

void MirdexOldReader::beginGoodsLine(const OutsideRow& goods) const {
    if (m_sources.goodsLine) m_sources.goodsLine(goods);
}

QString MirdexOldReader::cut(const QString& text, int width, int code, int goods) const {
    if (text.size() <= width) return text;
    record(code, goods);
    return text.left(width);
}

orv::load::Declaration MirdexOldReader::read(MirdexDeclaration& decl) {
    orv::load::Declaration d = readHead(decl);
    readBody(decl, d);
    return d;
}

orv::load::Declaration MirdexOldReader::readHead(MirdexDeclaration& decl) {
    orv::load::Declaration d;
    d.number = decl.number;
    d.client = client(decl, HeadRules::Automatic);
    d.contract = contract(decl, HeadRules::Automatic);
    d.header = header(decl, HeadRules::Automatic);
    // The declaration is new: it takes the sums of Мирдекс, written with its header.
    d.sums =
        orv::load::ControlSums{decl.head.decimalOrZero(field::GB22Rub), decl.head.decimalOrZero(field::G474)};
    return d;
}

void MirdexOldReader::readBody(const MirdexDeclaration& decl, orv::load::Declaration& d) {
    phase("Фаза: загрузка тела ГТД.");
    phase("Фаза: загрузка суммарных платежей по ГТД.");
    phase("Фаза: создание платежей по ГТД.");
    d.payments = boxB(decl);

    for (const OutsideRow& row : goodsLines(decl))
        d.goods << goods(decl, row, false);
}

QList<orv::load::DeclarationGoods> MirdexOldReader::readGoods(const MirdexDeclaration& decl) {
    QList<orv::load::DeclarationGoods> list;
    const QList<OutsideRow> rows = GoodsOf(*m_tables.goods, decl.nd, m_tables.index);
    if (rows.isEmpty()) RaiseLoadError(40, decl.number, 0);
    for (const OutsideRow& row : rows)
        list << goods(decl, row, true);
    return list;
}

// ---- client ----

orv::load::DeclarationClient MirdexOldReader::client(const MirdexDeclaration& d, HeadRules rules) {
    using Client = orv::load::DeclarationClient;
    phase("Фаза: загрузка организации.");

    // The box "Broker.Db" names as the client's, when the file is there and its row says one.
    std::optional<int> broker;
    int brokerRow = -1;
    if (m_tables.broker) {
        for (const OutsideRow& row : RowsOf(*m_tables.broker, d.nd, m_tables.index)) {
            if (!row.text(field::LV01).trimmed().isEmpty()) {
                broker = int(row.integer(field::LV01).value_or(0));
                brokerRow = row.index();
            }
            break;
        }
    }
    // The INN that "Broker.Db" points at (a box other than 2, 8 and 9 ends the declaration, named
    // at its record and field).
    const auto brokerInn = [&] {
        if (*broker != 2 && *broker != 8 && *broker != 9)
            orv::load::RaiseLoadErrorAt(31, d.number, *m_tables.broker, QStringLiteral("Broker.Db"),
                                        brokerRow, QStringLiteral("LV01"));
        return boxOf(d, *broker).inn;
    };
    // No box names the client: refused naming the declaration's record.
    const auto noClient = [&] {
        if (m_tables.decl)
            orv::load::RaiseLoadErrorAt(10, d.number, *m_tables.decl, m_tables.declName, d.head.index());
        RaiseLoadError(10, d.number, 0);
    };
    // The client found by the INN is the one stored.
    const auto stored = [&](const QString& inn) -> std::optional<Client> {
        if (inn.isEmpty() || !m_sources.clientOfInn || !m_sources.clientOfInn(inn)) return std::nullopt;
        Client c;
        c.inn = inn;
        return c;
    };
    // A new organisation from a box: a client without a name cannot be told from any other.
    const auto fromBox = [&](int box) {
        const Box b = boxOf(d, box);
        if (b.name.isEmpty()) noClient();
        Client c;
        c.name = cut(b.name, 80, 200, 0);
        c.address = cut(b.address, 100, 201, 0);
        c.inn = textOrNone(b.inn);
        // An OKPO longer than the organisation's column is damage, named where it was read.
        c.okpo = textOrNone(m_tables.decl ? orv::load::FitToColumn(b.okpo, 8, *m_tables.decl,
                                                                   m_tables.declName, d.head.index(),
                                                                   QStringLiteral("G0%1").arg(box) + u'1')
                                          : b.okpo);
        c.match = Client::Match::None;
        return c;
    };

    const bool imp = d.isImport();
    const bool type72 = d.type() == S("72");
    const QString dir = d.direction();
    if (rules == HeadRules::Automatic) {
        const QString inn = broker ? brokerInn() : boxOf(d, !imp ? 2 : (type72 ? 9 : 8)).inn;
        if (auto c = stored(inn)) return *c;
        if (broker && !boxOf(d, *broker).name.isEmpty()) return fromBox(*broker);
        const bool allowed = (imp && !d.text("G082").isEmpty()) ||
                             (dir == S("ЭК") && !d.text("G022").isEmpty()) ||
                             (imp && type72 && !d.text("G092").isEmpty());
        if (!allowed) noClient();
        return fromBox(!imp ? 2 : (type72 ? 9 : 8));
    }

    // A ДКД. A transit declaration names its client by the consignee's name alone.
    QString transitName;
    if (!broker && isTransit(dir)) {
        transitName = cut(d.text("G082"), 80, 200, 0);
        if (m_sources.organizationNamed && m_sources.organizationNamed(transitName)) {
            Client c;
            c.name = transitName;
            c.match = Client::Match::Name;
            return c;
        }
    } else {
        QString inn;
        if (broker)
            inn = brokerInn();
        else if (dir == S("ЭК"))
            inn = d.text("G024C");
        else
            inn = d.text(type72 ? "G094C" : "G084C");
        if (auto c = stored(inn)) return *c;
    }
    if (broker && !boxOf(d, *broker).name.isEmpty()) return fromBox(*broker);
    if (dir == S("ЭК")) {
        if (d.text("G022").isEmpty()) noClient();
        return fromBox(2);
    }
    if (isTransit(dir)) {
        // A new transit client has the INN "0" and no OKPO.
        if (broker) transitName = cut(d.text("G082"), 80, 200, 0);
        Client c;
        c.name = transitName;
        c.address = cut(d.text("G083"), 100, 201, 0);
        c.inn = S("0");
        c.match = Client::Match::None;
        return c;
    }
    if (!d.text("G082").isEmpty()) return fromBox(type72 ? 9 : 8);
    if (imp && type72 && !d.text("G092").isEmpty()) return fromBox(9);
    noClient();
    return {};
}

// ---- contract ----

orv::load::DeclarationContract MirdexOldReader::contract(const MirdexDeclaration& d, HeadRules rules) {
    phase("Фаза: загрузка договора.");
    orv::load::DeclarationContract c;
    if (!m_sources.contractByBox44) {
        const QString text = d.text("G143_D");
        if (!text.isEmpty()) {
            const ContractText t = m_sources.contractText(text);
            c.number = cut(t.number, 20, 202, 0);
            c.date = t.date;
            return c;
        }
        // Without box 14 the store takes the client's first contract in force, or draws one.
        if (rules == HeadRules::Automatic) record(100, 0);
        return c;
    }

    // The contract named among the documents of goods 1 in box 44.
    for (const OutsideRow& row : RowsOf(*m_tables.box44, d.nd, m_tables.index)) {
        if (row.integer(field::G32).value_or(0) != 1) continue;
        if (row.text(field::G441).trimmed() != m_sources.box44Code) continue;
        c.number = cut(orv::load::FirstWord(row.text(field::G442)), 20, 202, 0);
        return c;
    }
    // No row of box 44 names the contract: refused at the declaration's record when it is known.
    if (m_tables.decl)
        orv::load::RaiseLoadErrorAt(20, d.number, *m_tables.decl, m_tables.declName, d.head.index());
    RaiseLoadError(20, d.number, 0);
    return c;
}

// ---- header ----

orv::load::DeclarationHeader MirdexOldReader::header(MirdexDeclaration& decl, HeadRules rules) {
    phase("Фаза: создание заголовка ГТД.");
    // A number whose date part gives no date is refused naming its record.
    try {
        decl.date = orv::load::Box7Date(decl.number, m_sources.today);
    } catch (const orv::load::LoadError&) {
        QString text = S("Неправильный формат даты в графе 7");
        if (m_tables.decl)
            text += S(" (") +
                    orv::load::RowPlace(*m_tables.decl, m_tables.declName, decl.head.index(), S("G07")) +
                    S(")");
        throw orv::load::LoadError(text);
    }
    orv::load::DeclarationHeader h;
    h.idGtd = decl.number;
    h.date = decl.date;
    h.type = decl.direction() + decl.type();
    // Only the declarant's name is given here; an empty one is stored as null.
    const QString name = cut(decl.text("G541FIO"), 30, 204, 0);
    if (!name.isEmpty()) h.declarant.name = name;
    h.declarantRule = orv::load::DeclarationHeader::DeclarantRule::AsRead;
    if (rules == HeadRules::Dkd) h.tpo = S("2");
    return h;
}

// ---- box B ----

orv::load::BoxBPayments MirdexOldReader::boxB(const MirdexDeclaration& decl) {
    phase("Фаза: загрузка графы В.");
    orv::load::BoxBPayments pays;
    pays.whoPaid = 1;
    // Box B amounts in a currency are reckoned but not kept: the currency row is kept only when
    // drawn on a transfer application, which this load never names.
    orv::load::AmountRow val;
    orv::load::AmountRow& rub = pays.rouble;
    // A failure that is no coded load error names the record and field it arose at.
    orv::load::RowReading at;
    const auto on = [&](const OutsideRow& row, const char* f) {
        at.at(*m_tables.boxB, m_tables.boxBName, row.index(), S(f));
    };
    for (const OutsideRow& row : RowsOf(*m_tables.boxB, decl.nd, m_tables.index)) {
        try {
            on(row, "IRET");
            const qint64 iret = row.integer(field::IRET).value_or(0);
            if (iret == -1) {
                record(110, 0);
                continue;
            }
            if (iret != 1) {
                record(111, 0);
                continue;
            }
            on(row, "GB1");
            const CodeField code = ReadCode(row, S("GB1"));
            const int kind =
                code.value ? orv::load::GetPaymentClassDbf(*code.value, decl.number, 0, decl.date) : 0;
            const int c = code.value.value_or(0);
            on(row, "GB2");
            const QVariant amount = amountOf(row, S("GB2"));
            // What fails after the amount is its currency's rate.
            on(row, "GB3");
            const QString currency = row.text(field::GB3).trimmed();
            const auto pair = [&](const char* valField, const char* rubField) {
                addPay(currency, QString(), amount, &val, valField, &rub, rubField, decl.date);
            };
            const orv::load::BoxBTarget to = orv::load::BoxBTargetOf(kind, c, false);
            switch (to.kind) {
            case orv::load::BoxBTarget::Pair:
                pair(to.currency, to.rouble);
                break;
            case orv::load::BoxBTarget::RoubleOnly:
                // Fees for clearance and escort are always paid in roubles.
                addPay(S("643"), S("643"), amount, nullptr, nullptr, &rub, to.rouble, decl.date);
                break;
            case orv::load::BoxBTarget::Nowhere:
                break;
            case orv::load::BoxBTarget::Unknown:
                record(112, 0);
            }
        } catch (const std::exception&) {
            at.rethrow();
        }
    }
    return pays;
}

void MirdexOldReader::addPay(const QString& currency, const QString& sourceCurrency, const QVariant& amount,
                             orv::load::AmountRow* currencyRow, const char* currencyColumn,
                             orv::load::AmountRow* roubleRow, const char* roubleColumn,
                             const QDate& date) const {
    const auto sumOf = [](orv::load::AmountRow* row, const char* column) -> std::optional<Decimal> {
        if (!row) return std::nullopt;
        const auto it = row->constFind(QString::fromLatin1(column));
        return it == row->constEnd() ? std::nullopt : std::optional<Decimal>(*it);
    };
    std::optional<Decimal> currencySum = sumOf(currencyRow, currencyColumn);
    std::optional<Decimal> roubleSum = sumOf(roubleRow, roubleColumn);
    orv::load::SetPay(m_sources.rate, currency, sourceCurrency, amount, currencyRow ? &currencySum : nullptr,
                      roubleRow ? &roubleSum : nullptr, date);
    if (currencySum) (*currencyRow)[QString::fromLatin1(currencyColumn)] = *currencySum;
    if (roubleSum) (*roubleRow)[QString::fromLatin1(roubleColumn)] = *roubleSum;
}

// ---- goods ----

QList<OutsideRow> MirdexOldReader::goodsLines(const MirdexDeclaration& decl) {
    phase("Фаза: загрузка товаров.");
    const QList<OutsideRow> rows = GoodsOf(*m_tables.goods, decl.nd, m_tables.index);
    if (rows.isEmpty()) RaiseLoadError(40, decl.number, 0);
    return rows;
}

orv::load::DeclarationGoods MirdexOldReader::goodsRow(const MirdexDeclaration& d, const OutsideRow& goods) {
    const int g32 = int(goods.integer(field::G32).value_or(0));
    orv::load::DeclarationGoods g;
    g.number = g32;
    g.name = cut(goods.text(field::G312).trimmed(), 250, 203, g32);
    const QString tnved = goods.text(field::G33).trimmed();
    if (tnved.isEmpty())
        record(150, g32);
    else
        g.tnved = tnved;
    g.statCost = goods.decimal(field::G46).value_or(Decimal());
    const auto [transport, transportField] = transportOf(d);
    g.transport = transport;
    // A kind longer than the goods' column is damage, named where it was read.
    if (transportField && m_tables.decl)
        g.transport = orv::load::FitToColumn(transport, 2, *m_tables.decl, m_tables.declName, d.head.index(),
                                             S(transportField));
    if (g.transport.isEmpty()) {
        record(151, 0);
        g.transport = S("00");
    }
    return g;
}

orv::load::DeclarationGoods MirdexOldReader::goods(const MirdexDeclaration& decl, const OutsideRow& row,
                                                   bool goodsOnly) {
    // A failure that is no coded load error names the record and field it arose at.
    orv::load::RowReading at;
    try {
        return goodsOf(decl, row, goodsOnly, at);
    } catch (const std::exception&) {
        at.rethrow();
    }
}

orv::load::DeclarationGoods MirdexOldReader::goodsOf(const MirdexDeclaration& decl, const OutsideRow& row,
                                                     bool goodsOnly, orv::load::RowReading& at) {
    const auto onGoods = [&](const char* f) {
        at.at(*m_tables.goods, m_tables.goodsName, row.index(), S(f));
    };
    const auto onBox47 = [&](const OutsideRow& r, const char* f) {
        at.at(*m_tables.box47, m_tables.box47Name, r.index(), S(f));
    };
    const auto step = [&](const char* text) {
        if (!goodsOnly) phase(text);
    };
    const int g32 = int(row.integer(field::G32).value_or(0));
    // The flag of a goods payment by its method: "УН" and "УР" set it, "УР" is recorded as well.
    const auto markMethod = [&](orv::load::AmountRow& goods, const char* flag, const QString& method,
                                int item) {
        if (method == S("УН") || method == S("УР"))
            goods[QString::fromLatin1(flag)] = orv::Decimal::fromInt(1);
        if (method == S("УР")) record(122, item);
    };

    onGoods("NBLANK");
    beginGoodsLine(row);
    step("Фаза: загрузка заголовка товара.");
    // The goods row names its own places: a field that does not read names itself, a transport
    // kind too long its header's field.
    at.clear();
    orv::load::DeclarationGoods item = goodsRow(decl, row);
    item.source = orv::load::RowPlace(*m_tables.goods, m_tables.goodsName, row.index(), S("G32"));
    orv::load::AmountRow& pay = item.payments;
    const OutsideTable& g47 = *m_tables.box47;
    const QList<OutsideRow> box47 = RowsOf(g47, decl.nd, m_tables.index);

    // The customs fees: the percentages given on goods 1, of this goods' customs value.
    step("Фаза: загрузка графы 47.");
    const QString fee = S("T_TAMPROC");
    for (const OutsideRow& r : box47) {
        onBox47(r, "G471");
        if (!isFeeRow(r) || r.text(field::G4731).trimmed() != S("%")) continue;
        onBox47(r, "G473");
        const QString rateText = orv::load::ExtractWord(1, r.text(field::G473), S(" %"));
        const orv::Decimal rate = orv::StrToFloatLenient(rateText);
        orv::Decimal base;
        // The base is the goods' customs value (or the declaration's total) in roubles.
        onGoods("G45");
        if (orv::load::IsWholeValueFeeCode(row.text(field::G33).trimmed()))
            base =
                decl.head.decimalOrZero(field::G12) * m_sources.rate(decl.text("G121"), S("643"), decl.date);
        else if (decl.type() == S("31") || decl.type() == S("32"))
            // The customs value of types 31 and 32 is in US dollars.
            base = row.decimalOrZero(field::G45) * m_sources.rate(S("840"), S("643"), decl.date);
        else
            base = row.decimalOrZero(field::G45);
        const orv::Decimal amount = (rate * base).divided(orv::Decimal::fromInt(100), 2);
        pay[fee] = pay.value(fee) + amount;
        if (Positive(pay, "T_TAMPROC")) markMethod(pay, "T_TAMPROC_U", r.text(field::G475).trimmed(), 1);
    }

    // The goods' own duties, excises and VAT, converted to roubles (from US dollars for the
    // declaration types 31 and 32).
    const QString source = (decl.type() == S("31") || decl.type() == S("32")) ? S("840") : S("643");
    const bool ownClass = !goodsOnly && g47.hasField(field::G470);
    for (const OutsideRow& r : box47) {
        onBox47(r, "G32");
        if (r.integer(field::G32).value_or(0) != g32) continue;
        onBox47(r, "G471");
        const CodeField code = ReadCode(r, S("G471"));
        int kind = 0;
        if (code.value) {
            if (ownClass && !r.text(field::G470).trimmed().isEmpty())
                kind = ReadCode(r, S("G470")).value.value_or(0);
            else
                kind = orv::load::GetPaymentClassDbf(*code.value, decl.number, g32, decl.date);
        }
        const int c = kind ? code.value.value_or(0) : 0;
        if (kind == 1) continue;
        const auto [target, flag] = orv::load::GoodsPaymentTargetOf(kind, c);
        if (!target) {
            record(120, g32);
            continue;
        }
        onBox47(r, "G474");
        addPay(S("643"), source, amountOf(r, S("G474")), nullptr, nullptr, &pay, target, decl.date);
        if (flag && Positive(pay, target)) markMethod(pay, flag, r.text(field::G475).trimmed(), g32);
    }

    step("Фаза: загрузка товаров.");
    if (!goodsOnly) clearPhase();
    return item;
}

} // namespace orv::mirdexold
