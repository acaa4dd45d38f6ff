#include "import/ulmexold/UlmexOldReader.h"

#include "app/helpers/NumberParsing.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "import/framework/OldLayoutTables.h"
#include "import/framework/PaymentClass.h"
#include "platform/data/Field.h"

#include <QSet>
#include <map>

namespace orv::ulmexold {

namespace {
// The fields read by name, resolved by each table when it is read.
namespace field {
const OutsideFieldName G011{"G011"};
const OutsideFieldName G012{"G012"};
const OutsideFieldName G022{"G022"};
const OutsideFieldName G07{"G07"};
const OutsideFieldName G071{"G071"};
const OutsideFieldName G072{"G072"};
const OutsideFieldName G073{"G073"};
const OutsideFieldName G082{"G082"};
const OutsideFieldName G092{"G092"};
const OutsideFieldName G12{"G12"};
const OutsideFieldName G121{"G121"};
const OutsideFieldName G143_D{"G143_D"};
const OutsideFieldName G25{"G25"};
const OutsideFieldName G26{"G26"};
const OutsideFieldName G31_1{"G31_1"};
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
const OutsideFieldName G474_RUB{"G474_RUB"};
const OutsideFieldName G475{"G475"};
const OutsideFieldName G5441{"G5441"};
const OutsideFieldName GB3{"GB3"};
const OutsideFieldName GB_RUB{"GB_RUB"};
const OutsideFieldName IRET{"IRET"};
const OutsideFieldName K013{"K013"};
const OutsideFieldName K32{"K32"};
const OutsideFieldName K451{"K451"};
const OutsideFieldName K46{"K46"};
const OutsideFieldName K470{"K470"};
const OutsideFieldName NBLANK{"NBLANK"};
const OutsideFieldName ND{"ND"};
const OutsideFieldName NPP{"NPP"};
} // namespace field
} // namespace

using orv::load::RaiseLoadError;

namespace {

bool sameDeclaration(const OutsideRow& row, const OutsideRow& head) {
    return row.text(field::G071) == head.text(field::G071) &&
           row.text(field::G073) == head.text(field::G073) &&
           row.date(field::G072).value_or(QDate()) == head.date(field::G072).value_or(QDate());
}

// The rows of `table` belonging to the declaration of `head`, in file order.
QList<OutsideRow> rowsOf(const OutsideTable& table, const OutsideRow& head) {
    QList<OutsideRow> rows;
    for (int r = 0; r < table.rowCount(); ++r)
        if (sameDeclaration(table.row(r), head)) rows.append(table.row(r));
    return rows;
}

// A code field read as a whole number; nullopt when it is not one.
std::optional<int> wholeNumber(const OutsideRow& row, const QString& field) {
    bool ok = false;
    const int v = row.text(field).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

QVariant amountOf(const OutsideRow& row, const QString& field) {
    const auto d = row.decimal(field);
    return d ? orv::data::toVariant(*d) : QVariant();
}

// A sum of a row being made: a column of its amounts (a column not in the row is null); a sum
// without a row stands for a missing field.
struct PaySum {
    orv::load::AmountRow* row = nullptr;
    const char* column = nullptr;
};

// SetPay into such sums.
void addPay(const orv::load::CrossRateFunction& rate, const QString& currency, const QString& sourceCurrency,
            const QVariant& amount, const PaySum& currencySum, const PaySum& roubleSum, const QDate& date) {
    const auto sumOf = [](const PaySum& s) -> std::optional<orv::Decimal> {
        if (!s.row) return std::nullopt;
        const auto it = s.row->constFind(QString::fromLatin1(s.column));
        return it == s.row->constEnd() ? std::nullopt : std::optional<orv::Decimal>(*it);
    };
    std::optional<orv::Decimal> currencyValue = sumOf(currencySum), roubleValue = sumOf(roubleSum);
    orv::load::SetPay(rate, currency, sourceCurrency, amount, currencySum.row ? &currencyValue : nullptr,
                      roubleSum.row ? &roubleValue : nullptr, date);
    if (currencyValue) currencySum.row->insert(QString::fromLatin1(currencySum.column), *currencyValue);
    if (roubleValue) roubleSum.row->insert(QString::fromLatin1(roubleSum.column), *roubleValue);
}

// The customs value in roubles: for declaration types "31" and "32" the value is in US dollars.
orv::Decimal customsValueRub(const orv::load::CrossRateFunction& rate, const QString& type, const QDate& date,
                             const orv::Decimal& value) {
    if (type == S("31") || type == S("32")) return value * rate(S("840"), S("643"), date);
    return value;
}

// ---- the adjustment's sources ----

const QStringList kFeeCodes = {S("10"), S("11"), S("12"), S("13")};

// The declaration's row of Dclhead.dbf: the serial as given, else with its first character
// read as a Latin "k" without regard to case (ULMEX marks some serials so).
std::optional<OutsideRow> findKtsHead(const OutsideTable& heads, const QString& office, const QDate& date,
                                      const QString& serial) {
    if (serial.isEmpty()) return std::nullopt;
    const auto search = [&](const QString& wanted, Qt::CaseSensitivity cs) -> std::optional<OutsideRow> {
        for (int r = 0; r < heads.rowCount(); ++r) {
            const OutsideRow row = heads.row(r);
            if (row.text(field::G071) == office && row.date(field::G072).value_or(QDate()) == date &&
                row.text(field::G073).compare(wanted, cs) == 0)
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

KtsPayment paymentOf(const OutsideRow& p, const QString& goods, const QString& code,
                     const QString& paymentClass, const QString& unit, const QString& rate,
                     const QString& amount, const QString& method, bool classGiven) {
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
KtsSource ulmexSource(const orv::load::OldLayoutTables& tables, const QString& number) {
    const QString office = orv::load::ExtractWord(1, number, S("/"));
    const QString serial = orv::load::ExtractWord(3, number, S("/"));
    const QDate keyDate = orv::load::Box7Date(number);
    const std::optional<OutsideRow> head = findKtsHead(tables.tDeclA.table(), office, keyDate, serial);
    if (!head) throw NotInUlmexFolder();

    KtsSource src{
        head->text(S("G012")).trimmed(), head->decimalOrZero(S("G12")), head->text(S("G121")), {}, {}};
    for (const OutsideRow& row : rowsOf(tables.tKTSTovA.table(), *head))
        src.goods.append({int(row.integer(field::K32).value_or(0)), row.text(field::K013).trimmed() == S("2"),
                          row.decimal(field::K46), row.decimalOrZero(field::K451)});
    const OutsideTable& payments = tables.tKTSG47A.table();
    const bool classGiven = payments.hasField(field::K470);
    for (const OutsideRow& p : rowsOf(payments, *head))
        src.payments.append(paymentOf(p, S("K32"), S("K471"), S("K470"), S("K4731"), S("K473"), S("K474"),
                                      S("K475"), classGiven));
    return src;
}

// The adjustment in the older Мирдекс database: the declaration is the row of Decl.Db whose
// G07 is the number; its adjustments are the rows of KTS.Db with the declaration's ND, the last
// of them (by NPP where the tables number them) the one applied. KTS_Dob.Db holds the corrected
// goods (G32 item, G45 customs value, G46 statistical value) and KTS_47.Db their box 47 as the
// declaration's own decl_g47.DB does (G32, G471 code, G470 class where kept, G4731 "%" for a
// percentage, G473 rate, G474 amount, G475 payment method).
KtsSource mirdexSource(const orv::load::OldLayoutTables& tables, const QString& number) {
    const OutsideTable& decls = tables.tDecl.table();
    std::optional<OutsideRow> head;
    for (int r = 0; r < decls.rowCount() && !head; ++r)
        if (!number.trimmed().isEmpty() && decls.row(r).text(field::G07).trimmed() == number.trimmed())
            head = decls.row(r);
    if (!head)
        throw orv::load::LoadError(
            S("Не найдена ГТД в базе Мирдекса. Проверьте правильность пути в настройках программы!"));

    KtsSource src{
        head->text(S("G012")).trimmed(), head->decimalOrZero(S("G12")), head->text(S("G121")), {}, {}};
    const QString nd = head->text(S("ND")).trimmed();
    const auto sameNd = [&nd](const OutsideRow& row) { return row.text(field::ND).trimmed() == nd; };

    const OutsideTable& adjustments = tables.tKTS.table();
    std::optional<OutsideRow> latest;
    for (int r = 0; r < adjustments.rowCount(); ++r)
        if (sameNd(adjustments.row(r))) latest = adjustments.row(r);
    if (!latest) return src;
    const bool numbered = adjustments.hasField(field::NPP);
    const QString npp = numbered ? latest->text(S("NPP")).trimmed() : QString();
    const auto ofLatest = [&](const OutsideTable& table, const OutsideRow& row) {
        return sameNd(row) &&
               (!numbered || !table.hasField(field::NPP) || row.text(field::NPP).trimmed() == npp);
    };

    const OutsideTable& goods = tables.tKTSTov.table();
    for (int r = 0; r < goods.rowCount(); ++r) {
        const OutsideRow row = goods.row(r);
        if (ofLatest(goods, row))
            src.goods.append({int(row.integer(field::G32).value_or(0)), true, row.decimal(field::G46),
                              row.decimalOrZero(field::G45)});
    }
    const OutsideTable& payments = tables.tKTSG47.table();
    const bool classGiven = payments.hasField(field::G470);
    for (int r = 0; r < payments.rowCount(); ++r) {
        const OutsideRow p = payments.row(r);
        if (ofLatest(payments, p))
            src.payments.append(paymentOf(p, S("G32"), S("G471"), S("G470"), S("G4731"), S("G473"), S("G474"),
                                          S("G475"), classGiven));
    }
    return src;
}

// A key date as its cell reads: nothing when it is empty or cannot be read.
std::optional<QDate> keyDate(const OutsideTable& table, int row, int field) {
    try {
        const std::optional<QDate> date = table.date(row, field);
        if (date && date->isValid()) return date;
    } catch (const OutsideTableError&) {
    }
    return std::nullopt;
}

bool allDigits(const QString& text) {
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace

orv::load::NumberPattern UlmexOldPattern(const QString& g071, const std::optional<QDate>& g072,
                                         const QString& g073) {
    orv::load::NumberPattern p;
    if (g071.size() == 8 && allDigits(g071)) p.office = g071;
    if (g072 && g072->isValid()) p.date = orv::load::FormatBox7Date(*g072);
    const QChar first = g073.isEmpty() ? QChar() : g073.at(0);
    const bool latinLetter = (first >= QLatin1Char('A') && first <= QLatin1Char('Z')) ||
                             (first >= QLatin1Char('a') && first <= QLatin1Char('z'));
    if (!g073.isEmpty() && g073.size() <= 7 && (latinLetter || allDigits(first)) && allDigits(g073.mid(1)))
        p.serial = g073;
    return p;
}

const orv::load::DamagedSet& UlmexOldReader::damage() const {
    if (m_damage) return *m_damage;
    orv::load::DamagedSet damage;
    // The numbers of the headers: a row of another table with one of them belongs to that header,
    // which answers for its own number.
    QSet<QString> headers;
    const auto numberOf = [](const OutsideTable& t, int r, int g071, int g072, int g073) {
        const std::optional<QDate> date = keyDate(t, r, g072);
        return t.text(r, g071) + QLatin1Char('/') + (date ? orv::load::FormatBox7Date(*date) : QString()) +
               QLatin1Char('/') + t.text(r, g073);
    };
    if (m_tables.tDeclA.isOpen()) {
        const OutsideTable& heads = m_tables.tDeclA.table();
        if (heads.rowCount() > 0) {
            const QString name = m_tables.tDeclA.fileName();
            const int g071 = heads.requireField(field::G071), g072 = heads.requireField(field::G072),
                      g073 = heads.requireField(field::G073);
            QHash<QString, int> first;
            for (int r = 0; r < heads.rowCount(); ++r) {
                const QString number = numberOf(heads, r, g071, g072, g073);
                headers.insert(number);
                // The number a header is loaded under, as the load makes it.
                orv::load::NumberPattern own;
                const std::optional<QDate> date = keyDate(heads, r, g072);
                own.only = orv::load::MakeGTDNumber(heads.text(r, g071), date.value_or(QDate()),
                                                    heads.text(r, g073));
                // Two headers of one number: neither is loaded in the other's place.
                if (first.contains(number)) {
                    damage.addSameNumber(heads, name, first.value(number), r, S("G071+G072+G073"), own);
                    continue;
                }
                first.insert(number, r);
                // A date its number's ddmmyy cannot say.
                if (date && date->isValid() && !orv::load::NumberCarriesDate(*date))
                    damage.addDefect(
                        heads, name, r, S("G072"),
                        S("дату %1 номер декларации не передает").arg(date->toString(S("dd.MM.yyyy"))), own);
            }
        }
    }
    // The goods of each declaration by number, which its goods payments name (G32).
    QSet<QString> goodsNumbers;
    if (m_tables.tDobListA.isOpen()) {
        const OutsideTable& t = m_tables.tDobListA.table();
        if (t.rowCount() > 0) {
            const int g071 = t.requireField(field::G071), g072 = t.requireField(field::G072),
                      g073 = t.requireField(field::G073), g32 = t.requireField(field::G32);
            for (int r = 0; r < t.rowCount(); ++r) {
                try {
                    if (const auto n = t.integer(r, g32))
                        goodsNumbers.insert(numberOf(t, r, g071, g072, g073) + QLatin1Char('#') +
                                            QString::number(*n));
                } catch (const OutsideTableError&) {
                }
            }
        }
    }
    const struct {
        const orv::load::OutsideTableSlot* slot;
        bool goods; // its rows name their goods by G32
    } details[] = {{&m_tables.tDobListA, true},
                   {&m_tables.tG47A, true},
                   {&m_tables.tGBA, false},
                   {&m_tables.tG44A, false}};
    for (const auto& detail : details) {
        if (!detail.slot->isOpen()) continue;
        const OutsideTable& t = detail.slot->table();
        if (t.rowCount() == 0) continue;
        const QString name = detail.slot->fileName();
        const int g071 = t.requireField(field::G071), g072 = t.requireField(field::G072),
                  g073 = t.requireField(field::G073);
        const int g32 = detail.goods ? t.requireField(field::G32) : -1;
        for (int r = 0; r < t.rowCount(); ++r) {
            // A row dated where no number's ddmmyy can say it has a damaged date part: it may be
            // the row of any declaration of its office code and serial.
            std::optional<QDate> date = keyDate(t, r, g072);
            if (date && !orv::load::NumberCarriesDate(*date)) date.reset();
            const orv::load::NumberPattern p = UlmexOldPattern(t.text(r, g071), date, t.text(r, g073));
            const bool ofAHeader = headers.contains(numberOf(t, r, g071, g072, g073));
            if (!p.wellFormed() && !ofAHeader) {
                const QString field = !p.office ? S("G071") : !p.date ? S("G072") : S("G073");
                damage.add(t, name, r, field, p);
                continue;
            }
            if (!ofAHeader) {
                // A well-formed key no header has: the row belongs to no declaration of the set.
                damage.addOrphan(t, name, r, S("G071+G072+G073"), p);
                continue;
            }
            if (detail.goods && p.wellFormed()) {
                bool readable = !t.isNull(r, g32);
                try {
                    if (readable) t.integer(r, g32);
                } catch (const OutsideTableError&) {
                    readable = false;
                }
                if (!readable) {
                    damage.add(t, name, r, S("G32"), p);
                } else if (detail.slot == &m_tables.tG47A &&
                           !goodsNumbers.contains(numberOf(t, r, g071, g072, g073) + QLatin1Char('#') +
                                                  QString::number(*t.integer(r, g32)))) {
                    // A goods payment of no goods of its declaration would be added to none.
                    damage.addDefect(t, name, r, S("G32"), S("нет товара с таким номером"), p);
                }
            }
        }
        // A record written twice would load its goods or money twice.
        if (detail.slot != &m_tables.tG44A)
            for (const auto& [r, earlier] : orv::load::RepeatedRecords(t))
                damage.addRepeated(t, name, earlier, r,
                                   UlmexOldPattern(t.text(r, g071), keyDate(t, r, g072), t.text(r, g073)));
    }
    m_damage = std::move(damage);
    return *m_damage;
}

QStringList UlmexOldReader::leftOut(const QStringList& numbers) const {
    return damage().leftOut(numbers);
}

void UlmexOldReader::refuseDamaged(const QString& number) const {
    if (const QString refusal = damage().refusalOf(number); !refusal.isEmpty())
        throw orv::load::LoadError(refusal);
}

NotInUlmexFolder::NotInUlmexFolder() : orv::load::LoadError(S("ГТД не найдена в базе УЛМЕКС")) {}

ContractText ParseContractText(const QString& text) {
    const QString blanks = QStringLiteral(" ");
    ContractText result{orv::load::ExtractWord(1, text, blanks), QDate()};
    const QString word2 = orv::load::ExtractWord(2, text, blanks);
    QString word3 = orv::load::ExtractWord(3, text, blanks);
    if (word2.toUpper() != S("ОТ") || word3.isEmpty()) return result;
    // The date is written with points; a two-digit year belongs to 19xx from 90 on.
    if (word3.size() >= 3 && word3.at(word3.size() - 3) == QLatin1Char('.')) {
        const QString yy = word3.right(2);
        word3 = word3.left(word3.size() - 2) + (yy.at(0) < QLatin1Char('9') ? S("20") : S("19")) + yy;
    }
    result.date = QDate::fromString(word3, QStringLiteral("dd.MM.yyyy"));
    if (!result.date.isValid()) result.date = QDate::fromString(word3, QStringLiteral("d.M.yyyy"));
    return result;
}

// The declaration being read: its row of Dclhead.dbf and what the steps take from it.
struct UlmexOldReader::Head {
    OutsideRow row;
    QString number;
    QDate date;
    QString direction; // G011
    QString type;      // G012
    bool isImport() const { return direction == S("ИМ"); }
};

UlmexOldReader::UlmexOldReader(const orv::load::OldLayoutTables& tables, UlmexOldReaderEnv env)
    : m_tables(tables), m_env(std::move(env)) {}

void UlmexOldReader::phase(const char* text) const {
    if (m_env.phase) m_env.phase(S(text));
}

std::optional<OutsideRow> UlmexOldReader::findHead(const QString& number, const QDate& date) const {
    const QString g071 = orv::load::ExtractWord(1, number, S("/"));
    const QString g073 = orv::load::ExtractWord(3, number, S("/"));
    const OutsideTable& heads = m_tables.tDeclA.table();
    for (int r = 0; r < heads.rowCount(); ++r) {
        const OutsideRow row = heads.row(r);
        if (row.text(field::G071) == g071 && row.text(field::G073) == g073 &&
            row.date(field::G072).value_or(QDate()) == date)
            return row;
    }
    return std::nullopt;
}

// ---- a new declaration ----

orv::load::Declaration UlmexOldReader::read(const OutsideRow& row) const {
    orv::load::Declaration d = readHead(row);
    const orv::load::Declaration body = readBody(row, d.number);
    d.payments = body.payments;
    d.goods = body.goods;
    return d;
}

orv::load::ControlSums UlmexOldReader::sumsOf(const OutsideRow& head) const {
    return {head.decimalOrZero(field::GB_RUB), head.decimalOrZero(field::G474_RUB)};
}

orv::load::Declaration UlmexOldReader::readHead(const OutsideRow& row) const {
    const QDate date = row.date(field::G072).value_or(QDate());
    const Head h{row, orv::load::MakeGTDNumber(row.text(field::G071), date, row.text(field::G073)), date,
                 row.text(field::G011), row.text(field::G012)};
    // A header whose office or serial is malformed is never loaded under that number.
    phase("Фаза: создание заголовка ГТД.");
    const orv::load::NumberPattern own = UlmexOldPattern(row.text(field::G071), date, row.text(field::G073));
    if (!own.office || !own.serial) {
        orv::load::DamagedSet header;
        header.add(m_tables.tDeclA.table(), m_tables.tDeclA.fileName(), row.index(),
                   !own.office ? S("G071") : S("G073"), {});
        throw orv::load::LoadError(header.refusalOf(h.number));
    }
    // A header without its date is refused for that below.
    if (date.isValid()) refuseDamaged(h.number);
    orv::load::Declaration d;
    d.number = h.number;
    d.client = client(h);
    d.contract = contract(h);

    phase("Фаза: создание заголовка ГТД.");
    // A row without its registration date gives no declaration number to load it under.
    if (!h.date.isValid())
        throw orv::load::LoadError(
            S("Неправильный формат даты в графе 7 (") +
            orv::load::RowPlace(m_tables.tDeclA.table(), m_tables.tDeclA.fileName(), row.index(), S("G072")) +
            S(")"));
    const QString declarant = orv::load::TruncField(row.text(field::G5441).trimmed(), 30, 204, h.number, 0);
    d.header.idGtd = h.number;
    d.header.date = h.date;
    d.header.type = h.direction + h.type;
    // Only the declarant's name is given here, written as it stands; an empty one is stored as
    // null.
    if (!declarant.isEmpty()) d.header.declarant.name = declarant;
    d.header.declarantRule = orv::load::DeclarationHeader::DeclarantRule::AsRead;
    d.sums = sumsOf(row);
    return d;
}

orv::load::DeclarationClient UlmexOldReader::client(const Head& h) const {
    phase("Фаза: загрузка организации.");
    const OutsideRow& row = h.row;
    const bool imp = h.isImport();
    // Which box names the client: box 2 (sender) of an export, box 8 (consignee) of an import,
    // box 9 (the party settling the payments) for the types that name it there. An import of
    // type 75 is looked up and created by box 8 alike, so a second load finds it again.
    enum class Box { Two, Eight, Nine } box;
    if (!imp)
        box = h.type == S("73") ? Box::Nine : Box::Two;
    else
        box = h.type == S("72") ? Box::Nine : Box::Eight;
    const char* const names[3][4] = {{"G021", "G022", "G023", "G024C"},
                                     {"G081", "G082", "G083", "G084C"},
                                     {"G091", "G092", "G093", "G094C"}};
    const auto f = [&](int i) { return row.text(QString::fromLatin1(names[int(box)][i])).trimmed(); };

    orv::load::DeclarationClient c;
    const QString inn = f(0);
    if (!inn.isEmpty()) c.inn = inn;
    if (c.inn && m_env.clientStored && m_env.clientStored(inn)) return c;

    const bool allowed = (imp && !row.text(field::G082).trimmed().isEmpty()) ||
                         (h.direction == S("ЭК") && !row.text(field::G022).trimmed().isEmpty()) ||
                         (((imp && h.type == S("72")) || (!imp && h.type == S("73"))) &&
                          !row.text(field::G092).trimmed().isEmpty());
    if (!allowed || f(1).isEmpty())
        orv::load::RaiseLoadErrorAt(10, h.number, m_tables.tDeclA.table(), m_tables.tDeclA.fileName(),
                                    row.index());
    c.name = orv::load::TruncField(f(1), 80, 200, h.number, 0);
    c.address = orv::load::TruncField(f(2), 100, 201, h.number, 0); // stored as read, also empty
    const QString okpo = f(3);
    if (!okpo.isEmpty()) c.okpo = okpo;
    return c;
}

orv::load::DeclarationContract UlmexOldReader::contract(const Head& h) const {
    phase("Фаза: загрузка договора.");
    orv::load::DeclarationContract c;
    // Without a contract named, the client's contract in force is taken, or a new one drawn.
    c.takeInForce = true;

    if (!m_env.contractDocument && m_tables.tDeclCCSA.isOpen()) {
        const OutsideTable& ccs = m_tables.tDeclCCSA.table();
        for (int r = 0; r < ccs.rowCount(); ++r) {
            const OutsideRow row = ccs.row(r);
            if (row.text(field::ND).trimmed() != h.number) continue;
            const QString text = row.text(field::G143_D).trimmed();
            if (text.isEmpty()) {
                // Box 14 names no contract: said, and the client's contract in force is taken.
                RaiseLoadError(100, h.number, 0);
                break;
            }
            const ContractText named = ParseContractText(text);
            c.number = orv::load::TruncField(named.number, 20, 202, h.number, 0);
            c.date = named.date;
            return c;
        }
    }

    if (m_env.contractDocument) {
        for (const OutsideRow& row : rowsOf(m_tables.tG44A.table(), h.row)) {
            if (row.text(field::G441).trimmed() != *m_env.contractDocument) continue;
            // The client's contract of that number when it exists already (every later
            // declaration of the client names it again).
            c.number =
                orv::load::TruncField(orv::load::FirstWord(row.text(field::G442)), 20, 202, h.number, 0);
            return c;
        }
        // No row of box 44 names the contract: refused at the declaration's record.
        orv::load::RaiseLoadErrorAt(20, h.number, m_tables.tDeclA.table(), m_tables.tDeclA.fileName(),
                                    h.row.index());
    }
    return c;
}

// ---- the body ----

orv::load::Declaration UlmexOldReader::readBody(const OutsideRow& row, const QString& number) const {
    refuseDamaged(number);
    const Head h{row, number, row.date(field::G072).value_or(QDate()), row.text(field::G011),
                 row.text(field::G012)};
    orv::load::Declaration d;
    d.number = number;
    d.header.idGtd = number;
    d.header.date = h.date;
    d.header.type = h.direction + h.type;
    body(h, d);
    return d;
}

void UlmexOldReader::body(const Head& h, orv::load::Declaration& d) const {
    phase("");
    // The sums of the ULMEX folder; they replace those a stored declaration carries.
    phase("Фаза: загрузка суммарных платежей по ГТД.");
    d.sums = sumsOf(h.row);

    phase("Фаза: создание платежей по ГТД.");
    boxB(h, d.payments);

    phase("Фаза: загрузка товаров.");
    const QList<OutsideRow> goodsRows = rowsOf(m_tables.tDobListA.table(), h.row);
    if (goodsRows.isEmpty()) RaiseLoadError(40, h.number, 0);
    for (const OutsideRow& row : goodsRows)
        d.goods.append(goods(h, row));
    phase("");
}

void UlmexOldReader::boxB(const Head& h, orv::load::BoxBPayments& pays) const {
    phase("Фаза: загрузка графы В.");
    // A failure that is no coded load error names the record and field it arose at.
    const OutsideTable& gb = m_tables.tGBA.table();
    const QString gbName = m_tables.tGBA.fileName();
    for (const OutsideRow& row : rowsOf(gb, h.row)) {
        orv::load::RowReading at;
        try {
            boxBRow(h, row, pays, at);
        } catch (const std::exception&) {
            at.rethrow();
        }
    }
}

void UlmexOldReader::boxBRow(const Head& h, const OutsideRow& row, orv::load::BoxBPayments& pays,
                             orv::load::RowReading& at) const {
    const OutsideTable& gb = m_tables.tGBA.table();
    const QString gbName = m_tables.tGBA.fileName();
    const orv::load::CrossRateFunction& rate = m_env.rate;
    const auto pair = [&](const char* valField, const char* rubField) {
        addPay(rate, row.text(field::GB3), QString(), amountOf(row, S("GB2")), {&pays.currency, valField},
               {&pays.rouble, rubField}, h.date);
    };
    at.at(gb, gbName, row.index(), S("IRET"));
    const qint64 iret = row.integer(field::IRET).value_or(0);
    if (iret == -1) {
        RaiseLoadError(110, h.number, 0);
        return;
    }
    if (iret != 1) {
        RaiseLoadError(111, h.number, 0);
        return;
    }
    at.at(gb, gbName, row.index(), S("GB1"));
    const std::optional<int> parsed = wholeNumber(row, S("GB1"));
    const int code = parsed.value_or(0);
    const int kind = parsed ? orv::load::GetPaymentClassDbf(code, h.number, 0, h.date) : 0;
    // The amount is read naming its own place; what fails after it is its currency's rate.
    at.at(gb, gbName, row.index(), S("GB3"));
    const orv::load::BoxBTarget to = orv::load::BoxBTargetOf(kind, code, false);
    switch (to.kind) {
    case orv::load::BoxBTarget::Pair:
        pair(to.currency, to.rouble);
        break;
    case orv::load::BoxBTarget::RoubleOnly:
        addPay(rate, S("643"), S("643"), amountOf(row, S("GB2")), {}, {&pays.rouble, to.rouble}, h.date);
        break;
    case orv::load::BoxBTarget::Nowhere:
        break;
    case orv::load::BoxBTarget::Unknown:
        RaiseLoadError(112, h.number, 0);
    }
}

orv::load::DeclarationGoods UlmexOldReader::goods(const Head& h, const OutsideRow& row) const {
    // A failure that is no coded load error names the record and field it arose at.
    orv::load::RowReading at;
    try {
        return goodsOf(h, row, at);
    } catch (const std::exception&) {
        at.rethrow();
    }
}

orv::load::DeclarationGoods UlmexOldReader::goodsOf(const Head& h, const OutsideRow& row,
                                                    orv::load::RowReading& at) const {
    const OutsideTable& dob = m_tables.tDobListA.table();
    const QString dobName = m_tables.tDobListA.fileName();
    const OutsideTable& g47 = m_tables.tG47A.table();
    const QString g47Name = m_tables.tG47A.fileName();
    const auto onGoods = [&](const char* f) { at.at(dob, dobName, row.index(), S(f)); };
    const auto onBox47 = [&](const OutsideRow& r, const char* f) { at.at(g47, g47Name, r.index(), S(f)); };
    onGoods("G32");
    const int g32 = int(row.integer(field::G32).value_or(0));
    orv::load::DeclarationGoods item;
    item.number = g32;
    item.source = orv::load::RowPlace(dob, dobName, row.index(), S("G32"));

    onGoods("NBLANK");
    // The first goods of each sheet begins its blank: goods 1 the main sheet, goods 2, 5, 8 ...
    // the continuation sheets.
    const QString blank = row.text(field::NBLANK).trimmed();
    if (!blank.isEmpty() && (g32 == 1 || (g32 >= 2 && (g32 - 2) % 3 == 0))) {
        item.blank = blank;
        if (m_env.goodsLine) m_env.goodsLine(h.number, item);
    }

    phase("Фаза: загрузка заголовка товара.");
    onGoods("G31_1");
    item.name = orv::load::TruncField(row.text(field::G31_1), 250, 203, h.number, g32);
    const QString tnved = row.text(field::G33).trimmed();
    if (tnved.isEmpty())
        RaiseLoadError(150, h.number, g32);
    else
        item.tnved = tnved;
    onGoods("G46");
    item.statCost = row.decimal(field::G46);
    const QString inland = h.row.text(field::G26).trimmed(), border = h.row.text(field::G25).trimmed();
    QString transport = S("00");
    at.clear();
    // A kind longer than the goods' column is damage, named where it was read.
    const auto fit = [&](const QString& text, const char* f) {
        return orv::load::FitToColumn(text, 2, m_tables.tDeclA.table(), m_tables.tDeclA.fileName(),
                                      h.row.index(), S(f));
    };
    if (!inland.isEmpty() && inland != S("00"))
        transport = fit(inland, "G26");
    else if (!border.isEmpty() && border != S("00"))
        transport = fit(border, "G25");
    else
        RaiseLoadError(151, h.number, 0);
    item.transport = transport;

    orv::load::AmountRow& pay = item.payments;
    const auto positive = [&pay](const QString& column) {
        return pay.contains(column) && pay.value(column) > orv::Decimal();
    };
    const orv::Decimal one = orv::Decimal::fromInt(1);
    const QList<OutsideRow> box47 = rowsOf(m_tables.tG47A.table(), h.row);
    const orv::load::CrossRateFunction& rate = m_env.rate;

    // First pass: the customs-fee percentages given on the first goods apply to the customs
    // value of every goods.
    phase("Фаза: загрузка графы 47.");
    const QString fee = S("T_TAMPROC");
    for (const OutsideRow& r : box47) {
        onBox47(r, "G32");
        if (r.integer(field::G32).value_or(0) != 1) continue;
        if (!QStringList{S("10"), S("11"), S("12"), S("13")}.contains(r.text(field::G471).trimmed()))
            continue;
        if (r.text(field::G4731).trimmed() != S("%")) continue;
        onBox47(r, "G473");
        const QString percentText = orv::load::ExtractWord(1, r.text(field::G473), S(" %"));
        const orv::Decimal percent = orv::StrToFloatLenient(percentText);
        orv::Decimal base;
        // The base is the goods' customs value (or the declaration's total) in roubles.
        onGoods("G45");
        if (orv::load::IsWholeValueFeeCode(row.text(field::G33).trimmed()))
            base = h.row.decimalOrZero(field::G12) * rate(h.row.text(field::G121), S("643"), h.date);
        else
            base = customsValueRub(rate, h.type, h.date, row.decimalOrZero(field::G45));
        const orv::Decimal amount = (percent * base).divided(orv::Decimal::fromInt(100), 2);
        pay.insert(fee, pay.value(fee) + amount);
        if (positive(fee)) {
            const QString method = r.text(field::G475).trimmed();
            if (method == S("УН") || method == S("УР")) pay.insert(S("T_TAMPROC_U"), one);
            if (method == S("УР")) RaiseLoadError(122, h.number, int(r.integer(field::G32).value_or(0)));
        }
    }

    // Second pass: the goods' own duties, excises and VAT, in roubles.
    const QString source = (h.type == S("31") || h.type == S("32")) ? S("840") : S("643");
    for (const OutsideRow& r : box47) {
        onBox47(r, "G32");
        if (r.integer(field::G32).value_or(0) != g32) continue;
        onBox47(r, "G471");
        const std::optional<int> parsed = wholeNumber(r, S("G471"));
        const int code = parsed.value_or(0);
        const int kind = parsed ? orv::load::GetPaymentClassDbf(code, h.number, g32, h.date) : 0;
        if (kind == 1) continue;
        const auto [target, flag] = orv::load::GoodsPaymentTargetOf(kind, code);
        if (!target) {
            RaiseLoadError(120, h.number, g32);
            continue;
        }
        onBox47(r, "G474");
        addPay(rate, S("643"), source, amountOf(r, S("G474")), {}, {&pay, target}, h.date);
        if (flag && positive(QString::fromLatin1(target))) {
            const QString method = r.text(field::G475).trimmed();
            if (method == S("УН") || method == S("УР")) pay.insert(QString::fromLatin1(flag), one);
            if (method == S("УР")) RaiseLoadError(122, h.number, g32);
        }
    }
    phase("Фаза: загрузка товаров.");
    return item;
}

// ---- the adjustment ----

orv::load::KtsAdjustment
UlmexOldReader::readKts(const QString& number, const QDate& rateDate, bool fromUlmex,
                        const std::function<QString(qint64 goods)>& storedGoodsCode) const {
    const KtsSource src = fromUlmex ? ulmexSource(m_tables, number) : mirdexSource(m_tables, number);
    if (src.goods.isEmpty()) RaiseLoadError(81, number, 0);

    orv::load::KtsAdjustment kts;
    kts.refill = true;
    const orv::load::CrossRateFunction& rate = m_env.rate;
    for (const KtsGoods& row : src.goods) {
        const int k32 = row.number;
        if (!row.final) {
            RaiseLoadError(180, number, k32);
            continue;
        }
        const QString tnved = storedGoodsCode(k32);

        // The row's payments as they are being reckoned, and the own-method flags they set.
        std::map<QString, std::optional<orv::Decimal>> sums;
        orv::load::AmountRow flags;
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
            if (orv::load::IsWholeValueFeeCode(tnved.trimmed()))
                base = src.total * rate(src.totalCurrency, S("643"), rateDate);
            else
                base = customsValueRub(rate, src.type, rateDate, row.customsValue);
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
            if (p.paymentClass)
                kind = *p.paymentClass;
            else if (numeric)
                kind = orv::load::GetPaymentClassDbf(code, number, k32, rateDate);
            if (kind == 1) continue;
            const auto [target, flag] = orv::load::GoodsPaymentTargetOf(kind, numeric ? code : 0);
            if (!target) {
                RaiseLoadError(120, number, k32);
                continue;
            }
            orv::load::SetPay(rate, S("643"), currency,
                              p.amount ? orv::data::toVariant(*p.amount) : QVariant(), nullptr,
                              &sums[S(target)], rateDate);
            if (flag) markMethod(target, flag, p.method);
        }

        orv::load::KtsGoodsChange change;
        change.number = k32;
        change.statCost = row.statValue;
        change.added = flags;
        for (const auto& [column, sum] : sums)
            if (sum) change.added[column] = *sum;
        kts.goods.append(change);
    }
    return kts;
}

} // namespace orv::ulmexold
