#include "import/tpo/TpoReader.h"

#include "app/helpers/StringHelpers.h"
#include "import/framework/DamagedSet.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "import/tpo/TpoRules.h"
#include "platform/dbf/OutsideTable.h"
#include "platform/settings/SettingsCatalog.h"
#include "platform/settings/SettingsIni.h"

#include <QSet>
#include <algorithm>

namespace orv::tpo {

namespace {
// The fields read by name, resolved by each table when it is read.
namespace field {
const OutsideFieldName COD{"COD"};
const OutsideFieldName CODE{"CODE"};
const OutsideFieldName CODTNVED{"CODTNVED"};
const OutsideFieldName COD_PLAT{"COD_PLAT"};
const OutsideFieldName CURS_USD{"CURS_USD"};
const OutsideFieldName DAT_DOC{"DAT_DOC"};
const OutsideFieldName DAY_TPO{"DAY_TPO"};
const OutsideFieldName DOC_CODE{"DOC_CODE"};
const OutsideFieldName EDAKCIZ{"EDAKCIZ"};
const OutsideFieldName EDNDS{"EDNDS"};
const OutsideFieldName EDPOSHL{"EDPOSHL"};
const OutsideFieldName EDSTAV{"EDSTAV"};
const OutsideFieldName FAMILIA{"FAMILIA"};
const OutsideFieldName IDPAYER{"IDPAYER"};
const OutsideFieldName IMYA{"IMYA"};
const OutsideFieldName INN{"INN"};
const OutsideFieldName JAR_TPO{"JAR_TPO"};
const OutsideFieldName MON_TPO{"MON_TPO"};
const OutsideFieldName NAIMENOV{"NAIMENOV"};
const OutsideFieldName NAME{"NAME"};
const OutsideFieldName NUMBER_TPO{"NUMBER_TPO"};
const OutsideFieldName NUM_DOC{"NUM_DOC"};
const OutsideFieldName NUM_DTPO{"NUM_DTPO"};
const OutsideFieldName NUM_TPO{"NUM_TPO"};
const OutsideFieldName ORDER_TYPE{"ORDER_TYPE"};
const OutsideFieldName OTCHESTVO{"OTCHESTVO"};
const OutsideFieldName PDOC{"PDOC"};
const OutsideFieldName POS_DTPO{"POS_DTPO"};
const OutsideFieldName REGIM{"REGIM"};
const OutsideFieldName SER_DOC{"SER_DOC"};
const OutsideFieldName SUMAKCIZ{"SUMAKCIZ"};
const OutsideFieldName SUMNDS{"SUMNDS"};
const OutsideFieldName SUMPOSHL{"SUMPOSHL"};
const OutsideFieldName SUM_RUB{"SUM_RUB"};
const OutsideFieldName SUM_VAL{"SUM_VAL"};
const OutsideFieldName TOVCOST_PL{"TOVCOST_PL"};
const OutsideFieldName TPO_NUMBER{"TPO_NUMBER"};
} // namespace field
} // namespace

using orv::load::Declaration;

namespace {

QString L(const char* latin) {
    return QString::fromLatin1(latin);
}

// A field's text, trimmed; empty when the table has no such field.
QString text(const OutsideRow& row, const OutsideTable& table, const OutsideFieldName& name) {
    return table.hasField(name) ? row.text(name).trimmed() : QString();
}

// The rows of the order numbered `number` in the table of `role`.
QList<OutsideRow> rowsOf(const TpoTables& tables, TpoForm form, TpoRole role, const QString& number) {
    const OutsideTable& table = tables.table(form, role);
    QList<OutsideRow> rows;
    for (int r : tables.rowsOfOrder(form, role, number))
        rows.append(table.row(r));
    return rows;
}

// Whether two rows hold the same key in `name` as SameKey compares their texts: two numbers
// are the same key exactly when their values are equal, so they are compared as numbers.
bool sameKeyOf(const OutsideRow& a, const OutsideRow& b, const OutsideFieldName& name) {
    const auto number = [](const OutsideValue& v) -> std::optional<orv::Decimal> {
        if (const auto* d = std::get_if<orv::Decimal>(&v)) return *d;
        if (const auto* i = std::get_if<qint64>(&v)) return orv::Decimal::fromInt(*i);
        return std::nullopt;
    };
    if (const auto x = number(a.value(name))) {
        if (const auto y = number(b.value(name))) return *x == *y;
    }
    return SameKey(a.text(name), b.text(name));
}

// The duty row of a goods row among the order's duty rows.
std::optional<OutsideRow> dutyRowOf(const QList<OutsideRow>& duties, const OutsideRow& goods) {
    for (const OutsideRow& d : duties)
        if (sameKeyOf(d, goods, field::NUM_DTPO) && sameKeyOf(d, goods, field::POS_DTPO)) return d;
    return std::nullopt;
}

int unitOf(const OutsideRow& row, const OutsideFieldName& field) {
    return int(row.integer(field).value_or(0));
}

// The duties of a declared item with a duty row, in roubles.
struct ItemDuties {
    orv::Decimal duty, excise, vat;
};
// Each amount's field is told to `at` (on `table`, named `tableName`) before it is taken.
ItemDuties dutiesOf(const orv::load::CrossRateFunction& rate, const OutsideRow& duty, const QDate& date,
                    orv::load::RowReading& at, const OutsideTable& table, const QString& tableName) {
    const auto amount = [&](const OutsideFieldName& unit, const OutsideFieldName& sum) {
        at.at(table, tableName, duty.index(), sum.name());
        return ConvertTpoAmount(rate, unitOf(duty, unit), duty.decimalOrZero(sum), date);
    };
    ItemDuties dd;
    dd.duty = amount(field::EDPOSHL, field::SUMPOSHL);
    dd.excise = amount(field::EDAKCIZ, field::SUMAKCIZ);
    dd.vat = amount(field::EDNDS, field::SUMNDS);
    return dd;
}

// A declared goods row with what every load takes of it: its number among the order's goods
// rows, code, name, and the statistical value in dollars at the order's rate (0 without one).
orv::load::DeclarationGoods itemOf(const OutsideRow& row, int number, const orv::Decimal& cursUsd) {
    orv::load::DeclarationGoods item;
    item.number = number;
    item.tnved = row.text(field::CODTNVED).trimmed();
    item.name = row.text(field::NAIMENOV).trimmed();
    const orv::Decimal value = row.decimalOrZero(field::TOVCOST_PL);
    item.statCost = cursUsd.sign() > 0 ? value.divided(cursUsd, 2) : orv::Decimal();
    return item;
}

} // namespace

QDate TpoOrderDate(const OutsideRow& order) {
    bool okD = false, okM = false, okY = false;
    const int d = order.text(field::DAY_TPO).trimmed().toInt(&okD);
    const int m = order.text(field::MON_TPO).trimmed().toInt(&okM);
    const int y = order.text(field::JAR_TPO).trimmed().toInt(&okY);
    if (!okD || !okM || !okY) return {};
    return QDate(y, m, d);
}

TpoReadSettings TpoReadSettings::of(const orv::SettingsIni& settings) {
    TpoReadSettings s;
    s.builtNumber = settings.readBool(orv::cfg::Decl::SpravTPO);
    s.contractOfFirstDocument = settings.readBool(orv::cfg::Decl::TPODocNum);
    s.contractDocumentKind = settings.readInteger(orv::cfg::Decl::TPODogNumberKeyWord);
    return s;
}

// The order row with the fields the loads read.
struct TpoReader::Order {
    const OutsideRow row;
    TpoForm form;
    const OutsideTable* orders;
    QString tpoNumber, numberTpo, code, day, month, year, orderType, idPayer, regim;
    orv::Decimal cursUsd;

    Order(const OutsideTable& table, int r, TpoForm f) : row(table.row(r)), form(f), orders(&table) {
        tpoNumber = text(row, table, field::TPO_NUMBER);
        numberTpo = text(row, table, field::NUMBER_TPO);
        code = text(row, table, field::CODE);
        day = text(row, table, field::DAY_TPO);
        month = text(row, table, field::MON_TPO);
        year = text(row, table, field::JAR_TPO);
        orderType = text(row, table, field::ORDER_TYPE);
        idPayer = text(row, table, field::IDPAYER);
        regim = text(row, table, field::REGIM);
        cursUsd = table.hasField(field::CURS_USD) ? row.decimalOrZero(field::CURS_USD) : orv::Decimal();
    }
    bool tpoT() const { return form == TpoForm::TpoT; }
    bool privatePerson() const { return orderType.toUpper() == S("Ф"); }
    // The declaration number made of the office code, the date as ddmmyy and the order number.
    QString builtNumber() const {
        return code + S("/") + Padded(day, 2) + Padded(month, 2) + year.mid(2, 2) + S("/") + tpoNumber;
    }
    QDate date() const {
        const QDate d = TpoOrderDate(row);
        if (!d.isValid()) {
            // Named with the order's record and the part of the date at fault.
            bool okM = false, okY = false;
            const int m = month.trimmed().toInt(&okM);
            const int y = year.trimmed().toInt(&okY);
            const QString at = !okM || m < 1 || m > 12 ? S("MON_TPO")
                               : !okY || y < 1         ? S("JAR_TPO")
                                                       : S("DAY_TPO");
            throw orv::load::LoadError(
                orv::load::RowPlace(*orders, tpoT() ? S("ftpo.dbf") : S("DTPO.DB"), row.index(), at) +
                S(": '%1.%2.%3' не является правильной датой").arg(day, month, year));
        }
        return d;
    }
};

TpoReader::TpoReader(const TpoTables& tables, TpoReadSettings settings, orv::load::CrossRateFunction rate,
                     QDate today)
    : m_tables(tables), m_settings(settings), m_rate(std::move(rate)), m_today(today) {}

std::optional<int> TpoReader::findOrder(TpoForm form, const QString& number) const {
    return m_tables.orderRow(form, number);
}

QString TpoReader::declarationNumber(TpoForm form, int row) const {
    const Order order(m_tables.table(form, TpoRole::Orders), row, form);
    const bool built = order.tpoT() || m_settings.builtNumber;
    const QString idGtd = built ? order.builtNumber() : order.numberTpo;
    // Named with the order's record and the field its number is taken from.
    if (idGtd.isEmpty())
        throw EGTDexception(86, order.code, 0,
                            orv::load::RowPlace(m_tables.table(form, TpoRole::Orders),
                                                order.tpoT() ? S("ftpo.dbf") : S("DTPO.DB"), row,
                                                S("NUMBER_TPO")) +
                                S(": ") + orv::load::LoadErrorText(86));
    // A number made of the order's parts is well-formed when its office code is 8 digits and its
    // order number a text without "/" (its date is checked as the order is read): an order whose
    // office code is damaged is never loaded under the number it would make, nor one whose full
    // number is damaged under that.
    const bool office = order.code.size() == 8 &&
                        std::all_of(order.code.begin(), order.code.end(),
                                    [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    const bool serial = !order.tpoNumber.isEmpty() && !order.tpoNumber.contains(QLatin1Char('/'));
    // An order's full number (NUMBER_TPO) is well-formed as "office/ddmmyy/serial": an office code
    // of 8 digits, a date part that is a date and a serial of letters or digits, as an order's own
    // number may begin with a letter.
    const auto fullNumber = [](const QString& number) {
        const orv::load::NumberPattern p = orv::load::PatternOfNumber(number);
        const QString serialPart = number.section(QLatin1Char('/'), 2);
        return p.separated && p.office && p.date && !serialPart.isEmpty() &&
               std::all_of(serialPart.begin(), serialPart.end(),
                           [](QChar c) { return c.isLetterOrNumber(); });
    };
    // The Paradox form keeps the order's numbers as its program wrote them: one with a blank in
    // front was damaged, and is never loaded under the number it reads as without it.
    const OutsideTable& orders = m_tables.table(form, TpoRole::Orders);
    const OutsideFieldName& numberField = built ? field::TPO_NUMBER : field::NUMBER_TPO;
    const bool blank = form == TpoForm::Paradox && orders.hasField(numberField) &&
                       orv::load::KeyHasBlankInFront(order.row.text(numberField));
    const bool malformed = blank || (built ? !office || !serial : !fullNumber(idGtd));
    if (malformed) {
        orv::load::DamagedSet damage;
        damage.add(orders, form == TpoForm::TpoT ? S("ftpo.dbf") : S("DTPO.DB"), row,
                   !built            ? S("NUMBER_TPO")
                   : blank || office ? S("TPO_NUMBER")
                                     : S("CODE"),
                   {});
        throw orv::load::LoadError(damage.refusalOf(idGtd));
    }
    return idGtd;
}

QString TpoReader::officeCode(TpoForm form, int row) const {
    return Order(m_tables.table(form, TpoRole::Orders), row, form).code;
}

orv::load::DeclarationClient TpoReader::clientOf(const Order& order) const {
    QString name, inn;
    bool found = false;
    if (!order.privatePerson()) {
        const OutsideTable& orgs = m_tables.table(order.form, TpoRole::Organisations);
        const QString key = order.tpoT() ? order.idPayer.left(8).trimmed() : order.tpoNumber;
        const OutsideFieldName& keyField = order.tpoT() ? field::COD : field::NUM_TPO;
        if (const auto r = m_tables.firstRowByKey(order.form, TpoRole::Organisations, keyField.name(), key)) {
            const OutsideRow row = orgs.row(*r);
            found = true;
            name = text(row, orgs, field::NAME);
            inn = text(row, orgs, field::INN);
        }
    } else {
        const OutsideTable& persons = m_tables.table(order.form, TpoRole::Persons);
        const QString key = order.tpoT() ? order.idPayer.left(10).trimmed() : order.tpoNumber;
        const OutsideFieldName& keyField = order.tpoT() ? field::NUM_DOC : field::NUM_TPO;
        if (const auto r = m_tables.firstRowByKey(order.form, TpoRole::Persons, keyField.name(), key)) {
            const OutsideRow row = persons.row(*r);
            found = true;
            name = PersonName(text(row, persons, field::FAMILIA), text(row, persons, field::IMYA),
                              text(row, persons, field::OTCHESTVO));
            inn = text(row, persons, field::SER_DOC) + S("№") + text(row, persons, field::NUM_DOC);
        }
    }
    // Named with the order's record and the key its payer is looked up by.
    if (!found)
        throw EGTDexception(88, order.tpoNumber, 0,
                            orv::load::RowPlace(*order.orders, order.tpoT() ? S("ftpo.dbf") : S("DTPO.DB"),
                                                order.row.index(),
                                                order.tpoT() ? S("IDPAYER") : S("TPO_NUMBER")) +
                                S(": ") + orv::load::LoadErrorText(88));

    orv::load::DeclarationClient client;
    client.name = name;
    // An empty INN names no one: the client is stored without one and matches no other.
    if (!inn.isEmpty()) client.inn = inn;
    return client;
}

orv::load::DeclarationContract TpoReader::contractOf(const Order& order) const {
    const OutsideTable& docs = m_tables.table(order.form, TpoRole::Documents);
    const QList<OutsideRow> rows = rowsOf(m_tables, order.form, TpoRole::Documents, order.tpoNumber);
    ContractRef contract;
    int contractRow = -1; // the document the contract was read from
    if (m_settings.contractOfFirstDocument) {
        // The order's first document.
        if (!rows.isEmpty()) {
            const OutsideRow& doc = rows.first();
            contractRow = doc.index();
            if (order.tpoT()) {
                const QString pdoc = text(doc, docs, field::PDOC);
                const QDate d = DateAfterOt(pdoc);
                contract = {NumberAfterSign(pdoc), d.isValid() ? d : m_today};
            } else {
                contract = {text(doc, docs, field::NUM_DOC), doc.date(field::DAT_DOC).value_or(QDate())};
            }
        }
    } else {
        for (const OutsideRow& doc : rows) {
            if (order.tpoT()) {
                if (const auto c = ContractFromDocument(text(doc, docs, field::PDOC),
                                                        m_settings.contractDocumentKind, m_today)) {
                    contract = *c;
                    contractRow = doc.index();
                    break;
                }
            } else if (text(doc, docs, field::DOC_CODE) ==
                       DocumentCodeOfKind(m_settings.contractDocumentKind)) {
                contract = {text(doc, docs, field::NUM_DOC), doc.date(field::DAT_DOC).value_or(QDate())};
                contractRow = doc.index();
                break;
            }
        }
    }
    // A number longer than the contract's column is damage, named where it was read.
    if (contractRow >= 0)
        contract.number = orv::load::FitToColumn(contract.number, 50, docs,
                                                 order.tpoT() ? S("ftpo_doc.dbf") : S("MTPO_DOC.DB"),
                                                 contractRow, order.tpoT() ? S("PDOC") : S("NUM_DOC"));
    // Named with the order's first document, or the order itself when it has none.
    if (contract.number.isEmpty())
        throw EGTDexception(
            89, order.tpoNumber, 0,
            (rows.isEmpty()
                 ? orv::load::RowPlace(*order.orders, order.tpoT() ? S("ftpo.dbf") : S("DTPO.DB"),
                                       order.row.index(), S("TPO_NUMBER"))
                 : orv::load::RowPlace(docs, order.tpoT() ? S("ftpo_doc.dbf") : S("MTPO_DOC.DB"),
                                       rows.first().index(), order.tpoT() ? S("PDOC") : S("NUM_DOC"))) +
                S(": ") + orv::load::LoadErrorText(89));
    orv::load::DeclarationContract result;
    result.number = contract.number;
    result.date = contract.date;
    return result;
}

namespace {

// The order numbers of the set.
QStringList orderNumbersOf(const OutsideTable& heads) {
    QStringList numbers;
    for (int r = 0; r < heads.rowCount(); ++r)
        numbers << heads.row(r).text(field::TPO_NUMBER).trimmed();
    return numbers;
}

} // namespace

QStringList TpoReader::leftOut(TpoForm form, const orv::load::DamagedSet& damage) const {
    QStringList numbers = orderNumbersOf(m_tables.table(form, TpoRole::Orders));
    numbers.removeAll(QString());
    return damage.leftOut(numbers);
}

namespace {

// Whether a goods row's link to its duty row (NUM_DTPO, POS_DTPO) is a whole number from 1.
bool wholeLink(const OutsideValue& v) {
    if (const auto* i = std::get_if<qint64>(&v)) return *i >= 1;
    if (const auto* d = std::get_if<orv::Decimal>(&v))
        return *d >= orv::Decimal::fromInt(1) && d->rescaled(0, orv::Decimal::Rounding::Down) == *d;
    return false;
}

} // namespace

orv::load::DamagedSet TpoReader::damageOf(TpoForm form) const {
    QSet<QString> orders;
    for (const QString& number : orderNumbersOf(m_tables.table(form, TpoRole::Orders)))
        orders.insert(ComparableKey(number));
    orv::load::DamagedSet damage;
    // Two orders of one number: neither is loaded in the other's place.
    {
        const OutsideTable& heads = m_tables.table(form, TpoRole::Orders);
        const QString name = S(form == TpoForm::TpoT ? "ftpo.dbf" : "DTPO.DB");
        QHash<QString, int> first;
        for (int r = 0; r < heads.rowCount(); ++r) {
            const QString raw = heads.row(r).text(field::TPO_NUMBER);
            const QString number = orv::load::KeyText(raw);
            if (number.isEmpty()) continue;
            if (orv::load::KeyHoldsControl(raw))
                damage.add(heads, name, r, S("TPO_NUMBER"), {.only = number});
            const QString key = ComparableKey(number);
            if (!first.contains(key)) {
                first.insert(key, r);
                continue;
            }
            const int earlier = first.value(key);
            for (const QString& own : {heads.row(earlier).text(field::TPO_NUMBER).trimmed(), number})
                damage.addSameNumber(heads, name, earlier, r, S("TPO_NUMBER"), {.only = own});
        }
    }
    // The order number each key names, which a damaged row of the order refuses.
    QHash<QString, QString> orderOfKey;
    for (const QString& number : orderNumbersOf(m_tables.table(form, TpoRole::Orders)))
        if (!orderOfKey.contains(ComparableKey(number))) orderOfKey.insert(ComparableKey(number), number);
    const struct {
        TpoRole role;
        const char *paradox, *tpoT;
    } details[] = {{TpoRole::Goods, "DGOODS.DB", "fgoods.dbf"},
                   {TpoRole::Duties, "DTPO_TDO.DB", "ftpo_tdo.dbf"},
                   {TpoRole::Documents, "MTPO_DOC.DB", "ftpo_doc.dbf"},
                   {TpoRole::Payments, "DTPO_ITP.DB", "ftpo_itp.dbf"}};
    for (const auto& detail : details) {
        const OutsideTable* table = nullptr;
        try {
            table = &m_tables.table(form, detail.role);
        } catch (const orv::OutsideTableError&) {
            continue; // a table the set may lack
        }
        if (!table->hasField(L("NUM_TPO"))) continue;
        const int field = table->requireField(L("NUM_TPO"));
        const QString name = S(form == TpoForm::TpoT ? detail.tpoT : detail.paradox);
        for (int r = 0; r < table->rowCount(); ++r) {
            QString raw, key;
            try {
                raw = table->text(r, field);
                key = orv::load::KeyText(raw);
            } catch (const orv::OutsideTableError&) {
            }
            // A key of other than letters and digits is damaged as an order's own number is: it
            // may be any order's. A control character beside an order's number damages that
            // order's key.
            const bool wellFormed =
                std::all_of(key.begin(), key.end(), [](QChar c) { return c.isLetterOrNumber(); });
            // A blank in front of a key of the Paradox form was damage: the row may be the order
            // the key names after it (any of the same number once trimmed), and no other. One
            // naming no order of the set belongs to none, and is named as it stands. A key with
            // nothing readable after the blank goes by the rules below.
            if (form == TpoForm::Paradox && orv::load::KeyHasBlankInFront(raw) && !key.isEmpty() &&
                wellFormed && !orv::load::KeyHoldsControl(raw)) {
                if (orderOfKey.contains(ComparableKey(key)))
                    damage.add(*table, name, r, S("NUM_TPO"), {.only = orderOfKey.value(ComparableKey(key))});
                else
                    damage.addOrphan(*table, name, r, S("NUM_TPO"), {.only = QString()}, raw);
            } else if (orv::load::KeyHoldsControl(raw) && wellFormed &&
                       orderOfKey.contains(ComparableKey(key)))
                damage.add(*table, name, r, S("NUM_TPO"), {.only = orderOfKey.value(ComparableKey(key))});
            else if (orv::load::KeyHoldsControl(raw) || key.isEmpty() ||
                     (!wellFormed && !orders.contains(ComparableKey(key))))
                damage.add(*table, name, r, S("NUM_TPO"), {}); // may be any order's
            else if (!orders.contains(ComparableKey(key)))
                damage.addOrphan(*table, name, r, S("NUM_TPO"), {.only = QString()}, key); // names no order
        }
        // A goods, duty or payment record written twice would load its goods or money twice.
        if (detail.role != TpoRole::Documents)
            for (const auto& [r, earlier] : orv::load::RepeatedRecords(*table)) {
                const QString key = ComparableKey(table->text(r, field).trimmed());
                damage.addRepeated(*table, name, earlier, r,
                                   {.only = orderOfKey.contains(key) ? orderOfKey.value(key) : QString()});
            }
    }
    linkDamage(form, orderOfKey, damage);
    return damage;
}

void TpoReader::refuseUndatable(TpoForm form, int row, const QString& idGtd) const {
    // The date's parts are whole numbers; the date is one the number's ddmmyy can say, and the
    // one the order's full number gives when it is loaded under that.
    const OutsideTable& orders = m_tables.table(form, TpoRole::Orders);
    const QString name = S(form == TpoForm::TpoT ? "ftpo.dbf" : "DTPO.DB");
    const auto refuse = [&](const QString& fieldName, const QString& what) {
        orv::load::DamagedSet damage;
        damage.addDefect(orders, name, row, fieldName, what, {});
        throw orv::load::LoadError(damage.refusalOf(idGtd));
    };
    const OutsideRow order = orders.row(row);
    for (const OutsideFieldName* part : {&field::DAY_TPO, &field::MON_TPO, &field::JAR_TPO}) {
        if (!orders.hasField(*part)) continue;
        const OutsideValue& v = order.value(*part);
        const auto* d = std::get_if<orv::Decimal>(&v);
        const bool whole = std::holds_alternative<qint64>(v) || std::holds_alternative<std::monostate>(v) ||
                           (d && d->rescaled(0, orv::Decimal::Rounding::Down) == *d);
        if (!whole) refuse(part->name(), S("не целое число"));
    }
    const QDate date = TpoOrderDate(order);
    if (!date.isValid()) return; // told as the order is read
    if (!orv::load::NumberCarriesDate(date))
        refuse(field::JAR_TPO.name(),
               S("дату %1 номер декларации не передает").arg(date.toString(S("dd.MM.yyyy"))));
    const bool built = form == TpoForm::TpoT || m_settings.builtNumber;
    if (!built && idGtd.section(QLatin1Char('/'), 1, 1) != orv::load::FormatBox7Date(date))
        refuse(field::NUMBER_TPO.name(),
               S("дата номера не совпадает с датой ТПО %1").arg(date.toString(S("dd.MM.yyyy"))));
}

QString TpoReader::whyNotFound(TpoForm form, const QString& number) const {
    // An order record without its number, or with one of other than letters and digits, may be
    // the order asked for.
    const OutsideTable& orders = m_tables.table(form, TpoRole::Orders);
    for (int r = 0; r < orders.rowCount(); ++r) {
        const QString own = orders.row(r).text(field::TPO_NUMBER).trimmed();
        if (!own.isEmpty() &&
            std::all_of(own.begin(), own.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            continue;
        orv::load::DamagedSet damage;
        damage.add(orders, S(form == TpoForm::TpoT ? "ftpo.dbf" : "DTPO.DB"), r, S("TPO_NUMBER"), {});
        return damage.refusalOf(number);
    }
    // Rows of the order's goods, duties or payments without its record: its record's number is
    // damaged into another, the first of those rows named.
    const struct {
        TpoRole role;
        const char *paradox, *tpoT;
    } details[] = {{TpoRole::Goods, "DGOODS.DB", "fgoods.dbf"},
                   {TpoRole::Duties, "DTPO_TDO.DB", "ftpo_tdo.dbf"},
                   {TpoRole::Payments, "DTPO_ITP.DB", "ftpo_itp.dbf"}};
    for (const auto& detail : details) {
        QList<int> rows;
        try {
            rows = m_tables.rowsOfOrder(form, detail.role, number);
        } catch (const orv::OutsideTableError&) {
            continue; // a table the set lacks, or one without the key, refuses the set as it opens
        }
        if (rows.isEmpty()) continue;
        orv::load::DamagedSet damage;
        damage.addOrphan(m_tables.table(form, detail.role),
                         S(form == TpoForm::TpoT ? detail.tpoT : detail.paradox), rows.first(), S("NUM_TPO"),
                         {}, number);
        return damage.refusalOf(number);
    }
    return {};
}

void TpoReader::linkDamage(TpoForm form, const QHash<QString, QString>& orderOfKey,
                           orv::load::DamagedSet& damage) const {
    // A declared item's link to its duty row (NUM_DTPO, POS_DTPO) is a whole number from 1; a
    // duty row links to a declared item of its order. A row whose link leads nowhere refuses its
    // order: its duties would be lost.
    const OutsideTable* goods = nullptr;
    const OutsideTable* duties = nullptr;
    try {
        goods = &m_tables.table(form, TpoRole::Goods);
        duties = &m_tables.table(form, TpoRole::Duties);
    } catch (const orv::OutsideTableError&) {
        return;
    }
    const QList<const OutsideTable*> both{goods, duties};
    for (const OutsideTable* t : both)
        if (!t->hasField(field::NUM_TPO) || !t->hasField(field::NUM_DTPO) || !t->hasField(field::POS_DTPO))
            return;
    const bool tpoT = form == TpoForm::TpoT;
    const QString goodsName = S(tpoT ? "fgoods.dbf" : "DGOODS.DB");
    const QString dutiesName = S(tpoT ? "ftpo_tdo.dbf" : "DTPO_TDO.DB");
    const auto orderOf = [&orderOfKey](const OutsideRow& row) -> std::optional<QString> {
        const QString key = ComparableKey(row.text(field::NUM_TPO).trimmed());
        if (key.isEmpty() || !orderOfKey.contains(key)) return std::nullopt;
        return key;
    };
    QHash<QString, QList<int>> itemsOf;
    for (int r = 0; r < goods->rowCount(); ++r) {
        const OutsideRow row = goods->row(r);
        const auto key = orderOf(row);
        if (!key || !IsDeclaredItem(row)) continue;
        const bool num = wholeLink(row.value(field::NUM_DTPO));
        if (!num || !wholeLink(row.value(field::POS_DTPO))) {
            damage.addDefect(*goods, goodsName, r, num ? S("POS_DTPO") : S("NUM_DTPO"),
                             S("не номер строки платежей"), {.only = orderOfKey.value(*key)});
            continue;
        }
        itemsOf[*key].append(r);
    }
    // A duty row's own link that is no whole number ("1," of a cut "1,5") is damaged, whatever
    // item it might be taken to name.
    const auto notWhole = [](const OutsideValue& v) {
        const auto* d = std::get_if<orv::Decimal>(&v);
        return std::holds_alternative<QString>(v) ||
               (d && d->rescaled(0, orv::Decimal::Rounding::Down) != *d);
    };
    for (int r = 0; r < duties->rowCount(); ++r) {
        const OutsideRow row = duties->row(r);
        const auto key = orderOf(row);
        if (!key) continue;
        const bool numWhole = !notWhole(row.value(field::NUM_DTPO));
        if (!numWhole || notWhole(row.value(field::POS_DTPO))) {
            damage.addDefect(*duties, dutiesName, r, numWhole ? S("POS_DTPO") : S("NUM_DTPO"),
                             S("не целое число"), {.only = orderOfKey.value(*key)});
            continue;
        }
        bool linked = false;
        for (int g : itemsOf.value(*key)) {
            const OutsideRow item = goods->row(g);
            linked =
                linked || (sameKeyOf(row, item, field::NUM_DTPO) && sameKeyOf(row, item, field::POS_DTPO));
        }
        if (!linked)
            damage.addDefect(*duties, dutiesName, r, S("NUM_DTPO+POS_DTPO"), S("нет товара с таким номером"),
                             {.only = orderOfKey.value(*key)});
    }
}

// Reads the order's payer, contract, header, declared items and rouble payment, in that order,
// each failing as the load reports it.
Declaration TpoReader::read(TpoForm form, int row) const {
    Declaration d;
    d.number = declarationNumber(form, row);
    const Order order(m_tables.table(form, TpoRole::Orders), row, form);
    refuseUndatable(form, row, d.number);
    d.client = clientOf(order);
    // A payer's name longer than its column is cut, with a line when the client is added.
    d.client.name = orv::load::CutToWidth(d.client.name, 80, QStringLiteral("Название организации"), d.number,
                                          d.client.notesWhenAdded);
    d.contract = contractOf(order);

    // The declaration of the kind ТПО.
    const QDate date = order.date();
    const QString regim = order.regim.toUpper();
    d.header.idGtd = d.number;
    d.header.date = date;
    d.header.type = regim == S("ИМ") ? S("ИМ40") : regim == S("ЭК") ? S("ЭК10") : QString();
    d.header.tpo = S("1");
    d.header.declarantRule = orv::load::DeclarationHeader::DeclarantRule::AsRead; // an order names none

    const QList<OutsideRow> goods = rowsOf(m_tables, form, TpoRole::Goods, order.tpoNumber);
    const QList<OutsideRow> duties = rowsOf(m_tables, form, TpoRole::Duties, order.tpoNumber);
    const QList<OutsideRow> payments = rowsOf(m_tables, form, TpoRole::Payments, order.tpoNumber);
    const FeeRate fee = TpoFeeRate(goods);
    const int K = CountCodedGoods(goods);

    // The order's payments by kind; a kind the order has no payment of takes the items' total.
    struct Sum {
        orv::Decimal amount;
        bool present = false;
    } paid[6];
    // A row that cannot be taken names its record and the field at fault.
    const OutsideTable& goodsTable = m_tables.table(form, TpoRole::Goods);
    const OutsideTable& dutiesTable = m_tables.table(form, TpoRole::Duties);
    const OutsideTable& paymentsTable = m_tables.table(form, TpoRole::Payments);
    const QString goodsName = TpoTables::fileName(form, TpoRole::Goods);
    const QString dutiesName = TpoTables::fileName(form, TpoRole::Duties);
    const QString paymentsName = TpoTables::fileName(form, TpoRole::Payments);
    for (const OutsideRow& p : payments) {
        try {
            const TpoPayKind kind = PaymentKindOfCode(p.text(field::COD_PLAT));
            if (kind == TpoPayKind::None) continue;
            Sum& s = paid[int(kind)];
            s.amount +=
                ConvertTpoAmount(m_rate, unitOf(p, field::EDSTAV), p.decimalOrZero(field::SUM_RUB), date);
            s.present = true;
        } catch (...) {
            orv::load::RethrowAtRow(paymentsTable, paymentsName, p.index(), field::SUM_RUB.name());
        }
    }

    orv::Decimal feeTotal, dutyTotal, exciseTotal, vatTotal;
    int i = 0, k = 0;
    for (const OutsideRow& goodsRow : goods) {
        ++i;
        if (!IsDeclaredItem(goodsRow)) continue;
        ++k;
        const auto duty = dutyRowOf(duties, goodsRow);
        orv::load::RowReading at;
        at.at(goodsTable, goodsName, goodsRow.index(), field::TOVCOST_PL.name());
        try {
            orv::load::DeclarationGoods item = itemOf(goodsRow, i, order.cursUsd);
            item.source =
                orv::load::RowPlace(goodsTable, goodsName, goodsRow.index(), field::POS_DTPO.name());
            if (duty) at.at(dutiesTable, dutiesName, duty->index(), S("STO"));
            const std::optional<orv::Decimal> sto = duty ? duty->decimal(S("STO")) : std::nullopt;
            at.at(goodsTable, goodsName, goodsRow.index(), field::TOVCOST_PL.name());
            const orv::Decimal itemFee = ItemFee(fee, K, k, goodsRow.decimalOrZero(field::TOVCOST_PL), sto);
            item.payments[S("T_TAMPROC")] = itemFee;
            feeTotal += itemFee;
            if (duty) {
                const ItemDuties dd = dutiesOf(m_rate, *duty, date, at, dutiesTable, dutiesName);
                item.payments[S("T_IMPPOSHL")] = dd.duty;
                item.payments[S("T_AKCIZ")] = dd.excise;
                item.payments[S("T_NDS")] = dd.vat;
                dutyTotal += dd.duty;
                exciseTotal += dd.excise;
                vatTotal += dd.vat;
            }
            item.transport = S("40");
            d.goods.append(item);
        } catch (const std::exception&) {
            at.rethrow();
        }
    }
    // Kept with the statistical value 0; the user is told which orders lack the rate.
    if (!d.goods.isEmpty() && order.cursUsd.sign() <= 0)
        d.messages << d.number + S(": ") + orv::load::LoadErrorText(181);

    // One rouble payment of the client: each kind the order paid, else the items' total.
    const auto pick = [&](TpoPayKind kind, const orv::Decimal& itemsTotal) {
        const Sum& s = paid[int(kind)];
        return s.present ? s.amount : itemsTotal;
    };
    auto& pay = d.payments;
    pay.whoPaid = 1;
    pay.rouble[S("R_IMPPOSHL")] = pick(TpoPayKind::Duty, dutyTotal);
    pay.rouble[S("R_NDS")] = pick(TpoPayKind::Vat, vatTotal);
    pay.rouble[S("R_AKCIZ")] = pick(TpoPayKind::Excise, exciseTotal);
    pay.rouble[S("R_TAMPROC")] = pick(TpoPayKind::Fee, feeTotal);
    pay.rouble[S("R_PENI")] = paid[int(TpoPayKind::Penalty)].amount;
    pay.rouble[S("R_DOPLATA")] = orv::Decimal();
    return d;
}

// Reads the goods and the payment of the order of a stored declaration.
Declaration TpoReader::readSingle(const QString& idGtd, const orv::load::WriteOffChoice& choice) const {
    // The serial part of the declaration number is the order's number.
    const QString number = idGtd.mid(16);
    const OutsideTable& orders = m_tables.table(TpoForm::Paradox, TpoRole::Orders);
    const QList<OutsideRow> goods = rowsOf(m_tables, TpoForm::Paradox, TpoRole::Goods, number);
    int orderRow = -1;
    for (int r = 0; r < orders.rowCount() && orderRow < 0; ++r)
        if (SameKey(orders.row(r).text(field::TPO_NUMBER), number)) orderRow = r;
    if (number.trimmed().isEmpty() || goods.isEmpty() || orderRow < 0)
        throw orv::load::LoadError(S("ТПО с номером \"") + idGtd + S("\" нет в базе ТПО"));
    const Order order(orders, orderRow, TpoForm::Paradox);
    const QList<OutsideRow> duties = rowsOf(m_tables, TpoForm::Paradox, TpoRole::Duties, number);
    const FeeRate fee = TpoFeeRate(goods);
    const int K = CountCodedGoods(goods);
    const QDate date = order.date();

    Declaration d;
    d.number = idGtd;
    d.header.idGtd = idGtd;
    orv::Decimal feeSum, dutySum, exciseSum, vatSum;
    std::optional<orv::Decimal> feeRow;
    // A row that cannot be taken names its record and the field at fault.
    const OutsideTable& goodsTable = m_tables.table(TpoForm::Paradox, TpoRole::Goods);
    const OutsideTable& dutiesTable = m_tables.table(TpoForm::Paradox, TpoRole::Duties);
    const QString goodsName = TpoTables::fileName(TpoForm::Paradox, TpoRole::Goods);
    const QString dutiesName = TpoTables::fileName(TpoForm::Paradox, TpoRole::Duties);
    int i = 0, k = 0;
    for (const OutsideRow& row : goods) {
        ++i;
        orv::load::RowReading at;
        try {
            if (IsDeclaredItem(row)) {
                ++k;
                at.at(goodsTable, goodsName, row.index(), field::TOVCOST_PL.name());
                orv::load::DeclarationGoods item = itemOf(row, i, order.cursUsd);
                item.source = orv::load::RowPlace(goodsTable, goodsName, row.index(), field::POS_DTPO.name());
                // Only an item with its duty row is charged in this load.
                if (const auto duty = dutyRowOf(duties, row)) {
                    at.at(dutiesTable, dutiesName, duty->index(), S("STO"));
                    const std::optional<orv::Decimal> sto = duty->decimal(S("STO"));
                    at.at(goodsTable, goodsName, row.index(), field::TOVCOST_PL.name());
                    const orv::Decimal itemFee =
                        ItemFee(fee, K, k, row.decimalOrZero(field::TOVCOST_PL), sto);
                    const ItemDuties dd = dutiesOf(m_rate, *duty, date, at, dutiesTable, dutiesName);
                    item.payments[S("T_TAMPROC")] = itemFee;
                    item.payments[S("T_IMPPOSHL")] = dd.duty;
                    item.payments[S("T_AKCIZ")] = dd.excise;
                    item.payments[S("T_NDS")] = dd.vat;
                    feeSum += itemFee;
                    dutySum += dd.duty;
                    exciseSum += dd.excise;
                    vatSum += dd.vat;
                }
                d.goods.append(item);
            }
            // The fee row's sum is the order's fee.
            at.at(goodsTable, goodsName, row.index(), field::SUM_VAL.name());
            if (row.text(field::COD_PLAT).trimmed().startsWith(QLatin1Char('1')))
                feeRow = row.decimalOrZero(field::SUM_VAL);
        } catch (const std::exception&) {
            at.rethrow();
        }
    }
    // An order with a declared item makes the declaration one of the kind ТПО.
    if (!d.goods.isEmpty()) d.header.tpo = S("1");
    // Said once for the order, not once per item.
    if (!d.goods.isEmpty() && order.cursUsd.sign() <= 0)
        d.messages << S("Не найден курс доллара на дату ГТД. Статистическая стоимость будет равна \"0\"");

    auto& pay = d.payments;
    pay.rouble[S("R_TAMPROC")] = feeRow ? *feeRow : feeSum;
    pay.rouble[S("R_IMPPOSHL")] = dutySum;
    pay.rouble[S("R_AKCIZ")] = exciseSum;
    pay.rouble[S("R_NDS")] = vatSum;
    if (!choice.PaidByClient) {
        pay.whoPaid = 0;
        // From the customs card the caller makes the payment order.
        if (!choice.FromCustomsCard)
            pay.pp = {choice.PPNumber, QDate::fromString(choice.PPDate, S("dd.MM.yyyy"))};
    }
    return d;
}

} // namespace orv::tpo
