#include "import/ulmex/UlmexNReader.h"

#include "app/helpers/StringHelpers.h"
#include "import/framework/DamagedSet.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"

namespace orv::ulmex {

using orv::load::LoadError;
using orv::load::MessageOf;

namespace {
// The fields read, resolved by each table when it is read.
namespace field {
const OutsideFieldName G23{"G23"};
const OutsideFieldName G31_1{"G31_1"};
const OutsideFieldName G32{"G32"};
const OutsideFieldName G33{"G33"};
const OutsideFieldName G38{"G38"};
const OutsideFieldName G45{"G45"};
const OutsideFieldName G46{"G46"};
const OutsideFieldName G5441{"G5441"};
const OutsideFieldName G5441MDNM{"G5441MDNM"};
const OutsideFieldName G5441NM{"G5441NM"};
const OutsideFieldName G54521{"G54521"};
const OutsideFieldName G54522{"G54522"};
const OutsideFieldName GB1{"GB1"};
const OutsideFieldName GB2{"GB2"};
const OutsideFieldName GB3{"GB3"};
const OutsideFieldName K013{"K013"};
const OutsideFieldName K32{"K32"};
const OutsideFieldName K38{"K38"};
const OutsideFieldName K451{"K451"};
const OutsideFieldName K46{"K46"};
const OutsideFieldName NBLKTC1{"NBLKTC1"};
const OutsideFieldName NBLKTC1P{"NBLKTC1P"};
const OutsideFieldName VID_KTC{"VID_KTC"};
} // namespace field
} // namespace

QString KtsFailure(const QString& number, const QString& why) {
    return QStringLiteral(" Ошибка загрузки КТС по ГТД №") + number + S(" (") + why + S(")");
}

void UlmexNReader::setDamage(orv::load::DamagedSet heads, orv::load::DamagedSet rows) {
    m_headDamage = std::move(heads);
    m_rowDamage = std::move(rows);
}

void UlmexNReader::refuseDamaged(const DeclKey& key, int headRow) const {
    // A damaged header first, then one without a date (it gives no number to load it under:
    // named with its record), then a damaged row it may have.
    const QString number = key.number();
    if (const QString refusal = m_headDamage.refusalOf(number); !refusal.isEmpty()) throw LoadError(refusal);
    if (!key.g072.isValid())
        throw LoadError(QStringLiteral("Неправильный формат даты в графе 7 (") +
                        orv::load::RowPlace(m_db.table(UlmexTable::DbrHead),
                                            UlmexNDatabase::fileName(UlmexTable::DbrHead), headRow,
                                            S("G072")) +
                        QStringLiteral(")"));
    if (const QString refusal = m_rowDamage.refusalOf(number); !refusal.isEmpty()) throw LoadError(refusal);
}

bool UlmexNReader::hasKts(const OutsideRow& head) {
    return head.text(field::VID_KTC) == S("1");
}

DatedRate UlmexNReader::rateOn(const QDate& date) const {
    return [this, date](const QString& from, const QString& to) { return m_reading.rate(from, to, date); };
}

UlmexNDeclaration UlmexNReader::read(const DeclKey& key, int headRow, UlmexNReadOptions options) const {
    // The client, contract and declarant as box 2/8, 54 and 44 give them (the names cut to their
    // columns with a line for each cut), then the body, then the adjustment asked for; every
    // table's rows of the declaration looked up once.
    refuseDamaged(key, headRow);
    UlmexNDeclaration d;
    d.number = key.number();
    d.goodsFailureNamed = true;
    d.header.idGtd = d.number;
    d.header.date = key.g072;
    const DeclarationRows rows = m_db.rowsOfDeclaration(key, headRow);
    const DatedRate rate = rateOn(key.g072);
    const OutsideTable& heads = m_db.table(UlmexTable::DbrHead);
    const OutsideRow head = heads.row(headRow);

    if (!options.bodyOnly) {
        const OrganizData org = OrganizationOf(heads, headRow);
        d.client.inn = org.inn;
        d.client.name =
            orv::load::CutToWidth(org.name, 80, QStringLiteral("Название организации"), d.number, d.messages);
        d.client.address = orv::load::CutToWidth(org.address, 100, QStringLiteral("Адрес организации"),
                                                 d.number, d.messages);
        d.client.refreshStored = true;

        const ContractData contract =
            ContractOf(m_db, rows.box44, head, m_reading.contractFromBox44, m_reading.box44Kind);
        d.contract.number = contract.number;
        d.contract.date = contract.date;

        orv::load::Declarant& decl = d.header.declarant;
        decl.name = orv::load::CutToWidth(head.text(field::G5441), 50, QStringLiteral("Фамилия декларанта"),
                                          d.number, d.messages);
        decl.firstName = orv::load::CutToWidth(head.text(field::G5441NM), 50,
                                               QStringLiteral("Имя декларанта"), d.number, d.messages);
        decl.patronymic = orv::load::CutToWidth(head.text(field::G5441MDNM), 50,
                                                QStringLiteral("Отчество декларанта"), d.number, d.messages);
        decl.documentSeries = head.text(field::G54521);
        decl.documentNumber = head.text(field::G54522);
        d.header.type = DeclarationType(m_db, rows);
    }

    boxB(rows, rate, d);
    goods(rows, rate, d);
    sums(rows, rate, d);

    if (options.withKts && hasKts(head)) {
        int sheet = -1;
        try {
            sheet = FindFinalKts(m_db, rows.kts.heads);
        } catch (const std::exception& e) {
            d.ktsError = KtsFailure(d.number, MessageOf(e));
        }
        if (sheet >= 0) kts(rows.kts, sheet, rate, d);
    }
    return d;
}

UlmexNDeclaration UlmexNReader::readKts(const DeclKey& key) const {
    // The declaration's adjustment rows looked up once; the final sheet, then its goods.
    UlmexNDeclaration d;
    d.number = key.number();
    const KtsRows rows = m_db.ktsRowsOf(key);
    const int sheet = FindFinalKts(m_db, rows.heads);
    if (sheet >= 0) kts(rows, sheet, rateOn(key.g072), d);
    return d;
}

void UlmexNReader::boxB(const DeclarationRows& rows, const DatedRate& rate, orv::load::Declaration& d) const {
    // The payment lines of box B (returns and other directions passed over) added by payment
    // class into the rouble row (a blank currency is roubles) and, for amounts in dollars, the
    // currency row.
    PayRow pay;
    QString code;
    try {
        const OutsideTable& platv = m_db.table(UlmexTable::DbrPlatv);
        for (int r : rows.boxB.rows()) {
            const OutsideRow row = platv.row(r);
            if (!IsPaymentDirection(row)) continue;
            // A line that cannot be taken is named with its record and the field at fault.
            QString at = S("GB1");
            try {
                code = row.text(field::GB1);
                WholePaymentCode(code);
                const int cls = m_reading.paymentClass(code);
                const orv::Decimal amount = row.decimalOrZero(field::GB2);
                if (amount.isZero()) continue;
                at = S("GB3");
                const QString currency = BoxBCurrency(row.text(field::GB3));
                AddPayAmount(pay, cls, currency, PayLevel::Declaration, false, orv::Decimal(), amount, rate);
            } catch (...) {
                orv::load::RethrowAtRow(platv, UlmexNDatabase::fileName(UlmexTable::DbrPlatv), r, at);
            }
        }
    } catch (const std::exception& e) {
        throw orv::load::BoxBPaymentError(code, MessageOf(e), m_reading.debugLog);
    }
    // Writing the rows fails under the code of the last payment line read.
    d.boxBFailureCode = code;
    for (auto it = pay.cbegin(); it != pay.cend(); ++it)
        (it.key().startsWith(S("R_")) ? d.payments.rouble : d.payments.currency)[it.key()] = it.value();
}

void UlmexNReader::goods(const DeclarationRows& rows, const DatedRate& rate,
                         orv::load::Declaration& d) const {
    // Each goods row with the lines of its box 47 (the customs fee spread over the goods) and
    // its own-method amounts carried into the plain fields. A row that cannot be taken is named
    // with its record and the field at fault (a line of box 47 with its own).
    const orv::Decimal g23 = m_db.table(UlmexTable::DbrHead).row(rows.head).decimalOrZero(field::G23);
    const OutsideTable& tovar = m_db.table(UlmexTable::DbrTovar);
    const QString tovarName = UlmexNDatabase::fileName(UlmexTable::DbrTovar);
    const OutsideTable& platr = m_db.table(UlmexTable::DbrPlatr);
    const QString platrName = UlmexNDatabase::fileName(UlmexTable::DbrPlatr);
    const QList<int>& goodsRows = rows.goods.rows();
    CustomsFeeSpread spread(int(goodsRows.size()));
    std::optional<QString> transport;
    int position = 0;
    for (int r : goodsRows) {
        ++position;
        const OutsideRow row = tovar.row(r);
        const QString g32 = row.text(field::G32);
        orv::load::RowReading at;
        try {
            const auto onGoods = [&](const OutsideFieldName& f) { at.at(tovar, tovarName, r, f.name()); };
            onGoods(field::G32);
            const qint64 goodsNumber = row.integer(field::G32).value_or(0);
            onGoods(field::G33);
            const QString tnved = row.text(field::G33);
            if (tnved.isEmpty()) throw LoadError(QStringLiteral("Отсутствует код ТНВЭД"));
            PayRow pay;
            at.clear();
            const auto lines = Box47Of(m_db, rows.box47, goodsNumber, m_reading.paymentClass);
            for (const auto& l : lines) {
                at.at(platr, platrName, l.row, S("G474"));
                if (l.paymentClass != 1)
                    AddPayAmount(pay, l.paymentClass, l.currency, PayLevel::Goods, isSpecialMethod(l.method),
                                 g23, l.amount, rate);
            }
            onGoods(field::G45);
            const auto fee = spread.next(position, lines, row.decimalOrZero(field::G45));
            if (fee.inForce)
                AddPayAmount(pay, 1, S("643"), PayLevel::Goods, fee.special, g23, fee.value, rate);
            CarryOwnMethodAmounts(pay);
            at.clear();
            if (!transport) transport = TransportOf(m_db, rows.transport);

            orv::load::DeclarationGoods item;
            item.number = goodsNumber;
            item.source = orv::load::RowPlace(tovar, tovarName, r, field::G32.name());
            item.name = row.text(field::G31_1);
            item.tnved = tnved;
            onGoods(field::G46);
            item.statCost = row.decimal(field::G46);
            onGoods(field::G45);
            item.custCost = row.decimal(field::G45);
            onGoods(field::G38);
            item.netto = row.decimal(field::G38);
            item.transport = *transport;
            item.payments = pay;
            d.goods.append(item);
        } catch (const std::exception&) {
            try {
                at.rethrow();
            } catch (const std::exception& e) {
                throw LoadError(QStringLiteral("Ошибка загрузки товара №") + g32 + S("(") + MessageOf(e) +
                                S(")"));
            }
        }
    }
}

void UlmexNReader::sums(const DeclarationRows& rows, const DatedRate& rate, orv::load::Declaration& d) const {
    // GBSUM and G47SUM in roubles; a failure to work them out does not stop the declaration.
    try {
        const auto s = ControlSumsOf(m_db, rows, rate);
        d.sums = orv::load::ControlSums{s.gbSum, s.g47Sum};
    } catch (const std::exception& e) {
        d.sumsError = MessageOf(e);
    }
}

void UlmexNReader::kts(const KtsRows& rows, int sheet, const DatedRate& rate, UlmexNDeclaration& d) const {
    // The goods rows of the final sheet that change the customs value (kinds 2 and 3): their new
    // values and the payments of their box 47 with the customs fee spread over them; a
    // conditional row is left out with a line. A failure leaves no adjustment, only its reason.
    try {
        const OutsideRow head = m_db.table(UlmexTable::KbrHead).row(sheet);
        orv::load::KtsAdjustment kts;
        kts.mark = head.text(field::NBLKTC1);
        const QString previous = head.text(field::NBLKTC1P);

        const OutsideTable& toviz = m_db.table(UlmexTable::KbrToviz);
        QList<int> sheetRows;
        int changed = 0;
        for (int r : rows.goods.rows()) {
            const OutsideRow row = toviz.row(r);
            if (row.text(field::NBLKTC1) != kts.mark || row.text(field::NBLKTC1P) != previous) continue;
            sheetRows.append(r);
            const QString kind = row.text(field::K013);
            if (kind == S("2") || kind == S("3")) ++changed;
        }
        CustomsFeeSpread spread(changed);
        QStringList skipped;
        int position = 0;
        for (int r : sheetRows) {
            const OutsideRow row = toviz.row(r);
            const QString kind = row.text(field::K013);
            if (kind != S("2") && kind != S("3")) {
                skipped << QStringLiteral("Условная КТС по ГТД №") + d.number +
                               QStringLiteral(" пропущена...");
                continue;
            }
            ++position;
            orv::load::KtsGoodsChange change;
            change.number = row.integer(field::K32).value_or(0);
            if (const auto k46 = row.decimal(field::K46); k46 && !k46->isZero()) change.statCost = *k46;
            const auto k451 = row.decimal(field::K451);
            change.custCost = k451;
            change.netto = row.decimal(field::K38);

            const auto lines =
                KtsBox47Of(m_db, rows.box47, change.number, kts.mark, previous, m_reading.paymentClass);
            for (const auto& l : lines)
                if (l.paymentClass != 1)
                    AddPayAmountKts(change.added, l.paymentClass, l.currency, isSpecialMethod(l.method),
                                    l.amount, rate);
            const auto fee = spread.next(position, lines, k451.value_or(orv::Decimal()));
            if (fee.inForce) AddPayAmountKts(change.added, 1, S("643"), fee.special, fee.value, rate);
            kts.goods.append(change);
        }
        d.kts = std::move(kts);
        d.ktsSkipped = std::move(skipped);
    } catch (const std::exception& e) {
        d.ktsError = KtsFailure(d.number, MessageOf(e));
    }
}

} // namespace orv::ulmex
