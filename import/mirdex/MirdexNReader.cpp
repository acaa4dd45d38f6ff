#include "import/mirdex/MirdexNReader.h"

#include "import/framework/DamagedSet.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "import/framework/PaymentClass.h"
#include "import/mirdex/MirdexRoutines.h"
#include "import/ulmex/UlmexDeclaration.h"

namespace orv::mirdex {

using orv::load::LoadError;
using orv::ulmex::PayLevel;
using orv::ulmex::PayRow;

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// The fields read, resolved by each table when it is read.
namespace field {
const OutsideFieldName CERTDATE{"CERTDATE"};
const OutsideFieldName CERTNUMBER{"CERTNUMBER"};
const OutsideFieldName DAKT{"DAKT"};
const OutsideFieldName G011{"G011"};
const OutsideFieldName G012{"G012"};
const OutsideFieldName G07{"G07"};
const OutsideFieldName G23{"G23"};
const OutsideFieldName G312{"G312"};
const OutsideFieldName G32{"G32"};
const OutsideFieldName G33{"G33"};
const OutsideFieldName G37_1{"G37_1"};
const OutsideFieldName G38{"G38"};
const OutsideFieldName G441{"G441"};
const OutsideFieldName G442{"G442"};
const OutsideFieldName G443{"G443"};
const OutsideFieldName G45{"G45"};
const OutsideFieldName G46{"G46"};
const OutsideFieldName G471{"G471"};
const OutsideFieldName G473_ARM{"G473_ARM"};
const OutsideFieldName G473ARM{"G473ARM"};
const OutsideFieldName G474{"G474"};
const OutsideFieldName G4741{"G4741"};
const OutsideFieldName G5411{"G5411"};
const OutsideFieldName G5411D{"G5411D"};
const OutsideFieldName G541fio{"G541fio"};
const OutsideFieldName G5441MDNM{"G5441MDNM"};
const OutsideFieldName G5441NM{"G5441NM"};
const OutsideFieldName G5452{"G5452"};
const OutsideFieldName G54521{"G54521"};
const OutsideFieldName GB1{"GB1"};
const OutsideFieldName GB2{"GB2"};
const OutsideFieldName GB3{"GB3"};
const OutsideFieldName IRET{"IRET"};
const OutsideFieldName K32{"K32"};
const OutsideFieldName K471{"K471"};
const OutsideFieldName NAKT{"NAKT"};
const OutsideFieldName NGR{"NGR"};
const OutsideFieldName NPP{"NPP"};
const OutsideFieldName VIDTRANS{"VIDTRANS"};
} // namespace field

// The fields of the client's box: 8 (the importer) or 2 (the sender).
struct ClientBox {
    OutsideFieldName inn, name, post, subd, city, street, address;
};
const ClientBox kImporterBox{OutsideFieldName("G084C"),    OutsideFieldName("G082"),
                             OutsideFieldName("G083post"), OutsideFieldName("G083subd"),
                             OutsideFieldName("G083city"), OutsideFieldName("G083street"),
                             OutsideFieldName("G083")};
const ClientBox kSenderBox{OutsideFieldName("G024C"),    OutsideFieldName("G022"),
                           OutsideFieldName("G023post"), OutsideFieldName("G023subd"),
                           OutsideFieldName("G023city"), OutsideFieldName("G023street"),
                           OutsideFieldName("G023")};

// An optional field of a row: its text, or empty when the table has no such field.
QString optionalText(const OutsideTable& t, int row, const OutsideFieldName& field) {
    const int f = t.fieldIndex(field);
    return f < 0 ? QString() : t.text(row, f);
}

QDate optionalDate(const OutsideTable& t, int row, const OutsideFieldName& field) {
    const int f = t.fieldIndex(field);
    if (f < 0) return {};
    return t.date(row, f).value_or(QDate());
}

int paymentClassOf(const QString& code) {
    return orv::load::GetPaymentClass(code);
}

} // namespace

MirdexNReader::MirdexNReader(const MirdexNDatabase& tables, orv::ulmex::RateFunction rateOf,
                             MirdexReadRules rules, const orv::load::DamagedSet* damage)
    : m_tables(tables), m_rateOf(std::move(rateOf)), m_rules(std::move(rules)), m_damage(damage) {}

struct MirdexNReader::RateOn {
    const orv::ulmex::RateFunction& rateOf;
    QDate date;
    orv::Decimal operator()(const QString& from, const QString& to) const { return rateOf(from, to, date); }
};

MirdexDeclaration MirdexNReader::read(const QString& idGtd, const QDate& date,
                                      const MirdexReadOptions& options) const {
    // Reads the declaration from its rows gathered once: the client, contract and header unless
    // only the body is asked for, box B, the goods and the control sums, then the КТС when asked.
    MirdexDeclaration d;
    d.number = idGtd;
    const RateOn rateOn{m_rateOf, date};
    DeclarationRows rows;
    try {
        rows = m_tables.rowsOfDeclaration(idGtd);
    } catch (const std::exception& e) {
        // The КТС alone fails as the КТС.
        if (!options.ktsOnly) throw;
        d.ktsError = MessageOf(e);
        return d;
    }
    if (!options.ktsOnly) {
        if (rows.decl < 0)
            throw DeclarationNotFound(QStringLiteral("ГТД №") + idGtd + QStringLiteral(" не найдена"));
        // A declaration the set's damage may concern is refused whole.
        if (m_damage)
            if (const QString refusal = m_damage->refusalOf(idGtd); !refusal.isEmpty())
                throw LoadError(refusal);
        if (!options.bodyOnly) {
            d.client = client(rows);
            d.contract = contract(rows);
            d.header = header(idGtd, rows, date);
        }
        d.goodsFailureNamed = true;
        d.payments = payments(rows, rateOn);
        d.goods = goods(rows, rateOn);
        controlSums(d, rows, rateOn);
    }
    // With the declaration, a КТС is looked for by its number. One that cannot be read loses the
    // КТС alone.
    if (options.ktsOnly || (options.withKts && !rows.ktsByNumber.isEmpty())) {
        try {
            readKts(d, rows, rateOn);
        } catch (const std::exception& e) {
            d.ktsError = MessageOf(e);
        }
    }
    return d;
}

orv::Decimal MirdexNReader::declarationRate(const DeclarationRows& rows) const {
    if (rows.decl < 0) return {};
    return rows.table(MirdexTable::Decl).row(rows.decl).decimalOrZero(field::G23);
}

orv::load::DeclarationClient MirdexNReader::client(const DeclarationRows& rows) const {
    const OutsideTable& decl = rows.table(MirdexTable::Decl);
    const OutsideRow row = decl.row(rows.decl);
    const bool import = IsImport(row);
    orv::load::DeclarationClient c;
    // A null INN is stored as none; an empty one as it is (it matches no client either way).
    const ClientBox& box = import ? kImporterBox : kSenderBox;
    if (const QString inn = row.text(box.inn); !inn.isNull()) c.inn = inn;
    const QString number = row.text(field::G07);
    // The name and address are cut to their columns' widths, noted when the client is added.
    c.name = orv::load::CutToWidth(row.text(box.name), 80, QStringLiteral("Название организации"), number,
                                   c.notesWhenAdded);
    // The address: its four parts joined, or the one field; none without either (or when the
    // one field is null).
    QString address;
    if (decl.hasField(box.post))
        address =
            QStringList{row.text(box.post), row.text(box.subd), row.text(box.city), row.text(box.street)}
                .join(S(", "));
    else if (decl.hasField(box.address))
        address = row.text(box.address);
    if (!address.isNull())
        c.address = orv::load::CutToWidth(address, 100, QStringLiteral("Адрес организации"), number,
                                          c.notesWhenAdded);
    return c;
}

orv::load::DeclarationContract MirdexNReader::contract(const DeclarationRows& rows) const {
    orv::load::DeclarationContract c;
    // A contract found without a date takes the one read.
    c.fillMissingDate = true;
    if (m_rules.contractFromBox44) {
        const OutsideTable& g44 = rows.table(MirdexTable::Decl_G44);
        for (int r : rows.g44) {
            const OutsideRow row = g44.row(r);
            if (row.text(field::G441) != m_rules.contractKind) continue;
            c.number = row.text(field::G442);
            c.date = row.date(field::G443).value_or(QDate());
            break;
        }
    } else {
        const OutsideTable& reg = rows.table(MirdexTable::Decl_Reg);
        if (!rows.reg.isEmpty()) {
            c.number = reg.row(rows.reg.first()).text(field::G5411);
            c.date = reg.row(rows.reg.first()).date(field::G5411D).value_or(QDate());
        }
    }
    return c;
}

QString MirdexNReader::declarationType(const DeclarationRows& rows) const {
    const OutsideTable& decl = rows.table(MirdexTable::Decl);
    const OutsideTable& dob = rows.table(MirdexTable::Doblist);
    // The suffix of the first goods row found by the declaration's number, else G012.
    QString suffix;
    if (!rows.doblistByNumber.isEmpty())
        suffix = dob.text(rows.doblistByNumber.first(), dob.requireField(field::G37_1));
    if (suffix.isEmpty()) suffix = optionalText(decl, rows.decl, field::G012);
    return decl.text(rows.decl, decl.requireField(field::G011)) + suffix;
}

orv::load::DeclarationHeader MirdexNReader::header(const QString& idGtd, const DeclarationRows& rows,
                                                   const QDate& date) const {
    const OutsideTable& decl = rows.table(MirdexTable::Decl);
    const int declRow = rows.decl;
    const OutsideRow head = decl.row(declRow);
    orv::load::DeclarationHeader h;
    h.idGtd = idGtd;
    h.date = date;
    orv::load::Declarant& d = h.declarant;
    d.name = head.text(field::G541fio);
    d.documentNumber = head.text(field::G5452);
    const OutsideTable& reg = rows.table(MirdexTable::Decl_Reg);
    if (!rows.reg.isEmpty()) {
        const int r = rows.reg.first();
        d.firstName = reg.row(r).text(field::G5441NM);
        d.patronymic = reg.row(r).text(field::G5441MDNM);
        d.documentSeries = reg.row(r).text(field::G54521);
        d.attorneyNumber = optionalText(reg, r, field::CERTNUMBER);
        d.attorneyDate = optionalDate(reg, r, field::CERTDATE);
    }

    // The act: from the declaration itself when its table has the fields, else from the first
    // invoice row of the declaration that carries an act number.
    if (decl.hasField(field::NAKT)) {
        h.aktNumber = head.text(field::NAKT);
        h.aktDate = optionalDate(decl, declRow, field::DAKT);
    } else {
        const OutsideTable& factura = rows.table(MirdexTable::Factura);
        for (int r : rows.factura) {
            const QString n = factura.row(r).text(field::NAKT);
            if (n.isEmpty()) continue;
            h.aktNumber = n;
            h.aktDate = factura.row(r).date(field::DAKT).value_or(QDate());
            break;
        }
    }
    h.type = declarationType(rows);
    return h;
}

orv::load::BoxBPayments MirdexNReader::payments(const DeclarationRows& rows, const RateOn& rateOn) const {
    PayRow pay;
    const OutsideTable& gb = rows.table(MirdexTable::Decl_GB);
    for (int r : rows.gb) {
        const OutsideRow row = gb.row(r);
        if (!CountsInBoxB(row.text(field::IRET))) continue;
        // A line that cannot be taken is named with its record and the field at fault.
        QString at = S("GB1");
        try {
            const QString code = row.text(field::GB1);
            orv::ulmex::WholePaymentCode(code);
            const int cls = paymentClassOf(code);
            const orv::Decimal amount = row.decimalOrZero(field::GB2);
            at = S("GB3");
            const QString currency = orv::ulmex::BoxBCurrency(row.text(field::GB3));
            orv::ulmex::AddPayAmount(pay, cls, currency, PayLevel::Declaration, false, orv::Decimal(), amount,
                                     rateOn.rateOf, rateOn.date);
        } catch (...) {
            orv::load::RethrowAtRow(gb, MirdexNDatabase::fileName(MirdexTable::Decl_GB), r, at);
        }
    }
    // Paid by the client unless the command says otherwise.
    orv::load::BoxBPayments p;
    for (auto it = pay.cbegin(); it != pay.cend(); ++it)
        (it.key().startsWith(S("R_")) ? p.rouble : p.currency)[it.key()] = it.value();
    return p;
}

QString MirdexNReader::transportOf(const DeclarationRows& rows) const {
    const OutsideTable& dkd = rows.table(MirdexTable::Decl_DKD);
    for (int r : rows.dkd) {
        const QString box = dkd.row(r).text(field::NGR);
        if (box == S("21") || box == S("18")) return dkd.row(r).text(field::VIDTRANS);
    }
    return S("00");
}

QList<orv::load::DeclarationGoods> MirdexNReader::goods(const DeclarationRows& rows,
                                                        const RateOn& rateOn) const {
    // A row that cannot be taken is named with its record and the field at fault (a line of box
    // 47 with its own).
    const OutsideTable& dob = rows.table(MirdexTable::Doblist);
    const QString dobName = MirdexNDatabase::fileName(MirdexTable::Doblist);
    const OutsideTable& g47 = rows.table(MirdexTable::Decl_G47);
    const QString g47Name = MirdexNDatabase::fileName(MirdexTable::Decl_G47);
    // Foreign amounts of box 47 are taken at the declaration's own rate (box 23).
    const orv::Decimal rate = declarationRate(rows);
    const QString transport = transportOf(rows);
    orv::ulmex::CustomsFeeSpread spread(int(rows.doblist.size()));
    QList<orv::load::DeclarationGoods> list;
    int counter = 0;
    for (int r : rows.doblist) {
        ++counter;
        const OutsideRow row = dob.row(r);
        const QString item = row.text(field::G32);
        orv::load::RowReading at;
        try {
            const auto onGoods = [&](const OutsideFieldName& f) { at.at(dob, dobName, r, f.name()); };
            onGoods(field::G33);
            if (row.isNull(field::G33)) throw LoadError(QStringLiteral("Отсутствует код ТНВЭД"));
            onGoods(field::G32);
            const qint64 goodsNumber = row.integer(field::G32).value_or(0);
            QList<orv::ulmex::Box47Line> lines;
            for (int b : rows.g47) {
                at.at(g47, g47Name, b, field::G32.name());
                const OutsideRow line = g47.row(b);
                if (line.integer(field::G32).value_or(-1) != goodsNumber) continue;
                at.clear();
                lines << Box47LineOf(g47, g47Name, b, field::G471, field::G473_ARM, paymentClassOf);
            }
            PayRow pay;
            for (const auto& l : lines) {
                at.at(g47, g47Name, l.row, S("G474"));
                if (l.paymentClass != 1)
                    orv::ulmex::AddPayAmount(pay, l.paymentClass, l.currency, PayLevel::Goods,
                                             orv::ulmex::isSpecialMethod(l.method), rate, l.amount,
                                             rateOn.rateOf, rateOn.date);
            }
            onGoods(field::G45);
            const auto fee = spread.next(counter, lines, row.decimalOrZero(field::G45));
            if (fee.inForce)
                orv::ulmex::AddPayAmount(pay, 1, S("643"), PayLevel::Goods, fee.special, rate, fee.value,
                                         rateOn.rateOf, rateOn.date);
            orv::ulmex::CarryOwnMethodAmounts(pay);

            orv::load::DeclarationGoods g;
            g.number = goodsNumber;
            g.source = orv::load::RowPlace(dob, dobName, r, field::G32.name());
            g.name = row.text(field::G312);
            g.tnved = row.text(field::G33);
            onGoods(field::G46);
            g.statCost = row.decimal(field::G46);
            onGoods(field::G45);
            g.custCost = row.decimal(field::G45);
            onGoods(field::G38);
            g.netto = row.decimal(field::G38);
            g.transport = transport;
            g.payments = pay;
            list << g;
        } catch (const std::exception&) {
            try {
                at.rethrow();
            } catch (const std::exception& e) {
                throw LoadError(QStringLiteral("Ошибка загрузки товара №") + item + S("(") + MessageOf(e) +
                                S(")"));
            }
        }
    }
    return list;
}

void MirdexNReader::controlSums(orv::load::Declaration& d, const DeclarationRows& rows,
                                const RateOn& rateOn) const {
    try {
        orv::Decimal gbSum, g47Sum;
        auto inRoubles = [&](const orv::Decimal& value, const QString& code) {
            if (!orv::ulmex::isForeignCurrency(code)) return value;
            return value * rateOn(code, S("643"));
        };
        // The rows of the declaration's number (G07), as the sums were always taken; a box B
        // amount is booked in the currency its payment is.
        const OutsideTable& gb = rows.table(MirdexTable::Decl_GB);
        for (int r : rows.gbByNumber) {
            const OutsideRow row = gb.row(r);
            if (CountsInBoxB(row.text(field::IRET)))
                gbSum +=
                    inRoubles(row.decimalOrZero(field::GB2), orv::ulmex::BoxBCurrency(row.text(field::GB3)));
        }
        const OutsideTable& g47 = rows.table(MirdexTable::Decl_G47);
        for (int r : rows.g47ByNumber)
            g47Sum += inRoubles(g47.row(r).decimalOrZero(field::G474), g47.row(r).text(field::G4741));
        d.sums = orv::load::ControlSums{gbSum, g47Sum};
    } catch (const std::exception& e) {
        // The sums are a check, not part of the declaration: it still loads.
        d.sums.reset();
        d.sumsError = MessageOf(e);
    }
}

// ---- customs value correction ----

QString MirdexNReader::ktsMark(const QString& sheet) {
    return (QStringLiteral("МД") + sheet).left(8);
}

void MirdexNReader::readKts(MirdexDeclaration& d, const DeclarationRows& rows, const RateOn& rateOn) const {
    // The latest КТС (the last KTS.db row of the declaration): its mark first, so that a sheet
    // applied before is known even when the rest cannot be read, then its goods rows with the
    // amounts of their box 47 and the customs fee spread over them.
    if (rows.kts.isEmpty()) return;
    const OutsideTable& ktsTable = rows.table(MirdexTable::Kts);
    const QString npp = ktsTable.text(rows.kts.last(), ktsTable.requireField(field::NPP));
    if (npp.isEmpty()) return;
    d.ktsSheet = npp;
    d.kts = orv::load::KtsAdjustment{};
    d.kts->mark = ktsMark(npp);

    // Foreign amounts of the correction are taken at the declaration's own rate (box 23).
    const orv::Decimal rate = declarationRate(rows);

    const OutsideTable& dob = rows.table(MirdexTable::Kts_Dob);
    QList<int> goodsRows;
    for (int r : rows.ktsDob)
        if (dob.row(r).text(field::NPP) == npp) goodsRows << r;

    QList<orv::load::KtsGoodsChange> changes;
    orv::ulmex::CustomsFeeSpread spread(int(goodsRows.size()));
    int counter = 0;
    for (int r : goodsRows) {
        ++counter;
        const OutsideRow row = dob.row(r);
        const QString item = row.text(field::G32);
        // A row without a goods number points at no goods of the declaration.
        bool isNumber = false;
        const int goodsNumber = item.trimmed().toInt(&isNumber);
        if (!isNumber)
            throw LoadError(QStringLiteral("ГТД №") + rows.nd +
                            QStringLiteral(" (или товары по ней) не найдена в БД Ливорта..."));

        orv::load::KtsGoodsChange change;
        change.number = goodsNumber;
        change.statCost = row.decimal(field::G46);
        change.custCost = row.decimal(field::G45);
        change.netto = row.decimal(field::G38);
        const QList<orv::ulmex::Box47Line> lines = ReadKtsGoodsBox47(rows, npp, item, rate, rateOn, change);
        const auto fee = spread.next(counter, lines, row.decimalOrZero(field::G45));
        if (fee.inForce)
            AddKtsAmount(change.added, 1, S("643"), fee.value, fee.special ? QStringLiteral("УН") : QString(),
                         rate, rateOn.rateOf, rateOn.date);
        changes << change;
    }
    d.kts->goods = changes;
}

QList<orv::ulmex::Box47Line> MirdexNReader::ReadKtsGoodsBox47(const DeclarationRows& rows, const QString& npp,
                                                              const QString& item, const orv::Decimal& rate,
                                                              const RateOn& rateOn,
                                                              orv::load::KtsGoodsChange& change) const {
    const OutsideTable& k47 = rows.table(MirdexTable::Kts_47);
    const OutsideFieldName& itemField = k47.hasField(field::K32) ? field::K32 : field::G32;
    const OutsideFieldName& codeField = k47.hasField(field::K471) ? field::K471 : field::G471;
    QList<orv::ulmex::Box47Line> lines;
    for (int b : rows.kts47) {
        const OutsideRow line = k47.row(b);
        if (line.text(field::NPP) != npp || line.text(itemField) != item) continue;
        lines << Box47LineOf(k47, MirdexNDatabase::fileName(MirdexTable::Kts_47), b, codeField,
                             field::G473ARM, paymentClassOf);
    }
    for (const auto& l : lines)
        if (l.paymentClass != 1)
            AddKtsAmount(change.added, l.paymentClass, l.currency, l.amount, l.method, rate, rateOn.rateOf,
                         rateOn.date);
    return lines;
}

} // namespace orv::mirdex
