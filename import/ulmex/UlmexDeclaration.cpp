/*
 * Reads the facts of one declaration from the ULMEX exchange tables held by UlmexNDatabase, given
 * the row lists rowsOfDeclaration found for it. Each helper fetches the table it needs and walks
 * only the rows of its TableRows, filtering them further by box number, goods number or sheet
 * number. Field names are fixed OutsideFieldName constants. A look-up that failed raises its
 * failure once its rows are used. A bad cell of a box-47 line is re-raised naming its table,
 * record and field.
 */
#include "import/ulmex/UlmexDeclaration.h"

#include "app/helpers/StringHelpers.h"
#include "import/framework/LoadErrors.h"

#include <QSet>

namespace orv::ulmex {

namespace {
// The fields read, resolved by each table when it is read.
namespace field {
const OutsideFieldName G011{"G011"};
const OutsideFieldName G012{"G012"};
const OutsideFieldName G0121{"G0121"};
const OutsideFieldName G32{"G32"};
const OutsideFieldName G37{"G37"};
const OutsideFieldName G441{"G441"};
const OutsideFieldName G442{"G442"};
const OutsideFieldName G443{"G443"};
const OutsideFieldName G5411{"G5411"};
const OutsideFieldName G5411D{"G5411D"};
const OutsideFieldName GB2{"GB2"};
const OutsideFieldName GB3{"GB3"};
const OutsideFieldName IRET{"IRET"};
const OutsideFieldName K32{"K32"};
const OutsideFieldName NBLKTC1{"NBLKTC1"};
const OutsideFieldName NBLKTC1P{"NBLKTC1P"};
const OutsideFieldName NGR{"NGR"};
const OutsideFieldName VIDTRANS{"VIDTRANS"};
} // namespace field

// The fields of the client's box: 8 (the importer) or 2 (the sender).
struct ClientBox {
    OutsideFieldName inn, name, post, subd, city, street, address;
};
const ClientBox kImporterBox{OutsideFieldName("G081"),     OutsideFieldName("G082"),
                             OutsideFieldName("G083POST"), OutsideFieldName("G083SUBD"),
                             OutsideFieldName("G083CITY"), OutsideFieldName("G083STREET"),
                             OutsideFieldName("G083")};
const ClientBox kSenderBox{OutsideFieldName("G021"),     OutsideFieldName("G022"),
                           OutsideFieldName("G023POST"), OutsideFieldName("G023SUBD"),
                           OutsideFieldName("G023CITY"), OutsideFieldName("G023STREET"),
                           OutsideFieldName("G023")};

// The fields of a box-47 line, of a declaration (G) or of an adjustment (K).
struct Box47Fields {
    OutsideFieldName code, kind, percent, amount, currency, method;
};
const Box47Fields kDeclarationBox47{OutsideFieldName("G471"),  OutsideFieldName("G4731"),
                                    OutsideFieldName("G473"),  OutsideFieldName("G474"),
                                    OutsideFieldName("G4741"), OutsideFieldName("G475")};
const Box47Fields kKtsBox47{OutsideFieldName("K471"), OutsideFieldName("K4731"), OutsideFieldName("K473"),
                            OutsideFieldName("K474"), OutsideFieldName("K4741"), OutsideFieldName("K475")};
} // namespace

bool IsImport(const OutsideRow& head) {
    // The comparison is exact: a G011 with trailing blanks or in another case does not count as
    // import, so the sender box is read.
    return head.text(field::G011) == QStringLiteral("ИМ");
}

QString DeclarationType(const UlmexNDatabase& db, const DeclarationRows& rows) {
    const OutsideTable& head = db.table(UlmexTable::DbrHead);
    const OutsideRow h = head.row(rows.head);
    QString regime;
    const QList<int>& goods = rows.goods.rows();
    // Only the first goods row counts. For example, G37 "4000000" gives "40". A blank G37 there
    // sends the regime to the header, even when later goods have one.
    if (!goods.isEmpty()) regime = db.table(UlmexTable::DbrTovar).row(goods.first()).text(field::G37).left(2);
    if (regime.trimmed().isEmpty()) {
        // G012 is read only when the file has that field; an empty G012 falls through to G0121.
        regime = head.hasField(field::G012) ? h.text(field::G012) : QString();
        if (regime.isEmpty()) regime = h.text(field::G0121);
    }
    // For example, G011 "ИМ" and regime "40" give "ИМ40"; an empty regime leaves G011 alone.
    return h.text(field::G011) + regime;
}

OrganizData OrganizationOf(const OutsideTable& head, int headRow) {
    const OutsideRow h = head.row(headRow);
    const ClientBox& box = IsImport(h) ? kImporterBox : kSenderBox;
    OrganizData org;
    org.inn = h.text(box.inn);
    org.name = h.text(box.name);
    // Only the presence of the POST field decides, and the four parts are joined even when empty:
    // "A", "", "C", "D" give "A, , C, D".
    if (head.hasField(box.post)) {
        const QStringList parts{h.text(box.post), h.text(box.subd), h.text(box.city), h.text(box.street)};
        org.address = parts.join(S(", "));
    } else if (head.hasField(box.address)) {
        org.address = h.text(box.address);
    }
    return org;
}

ContractData ContractOf(const UlmexNDatabase& db, const TableRows& box44, const OutsideRow& head,
                        bool fromBox44, const QString& box44Kind) {
    ContractData c;
    // From box 44 the result stays empty when no row has that kind; it does not fall back to G5411
    // and G5411D.
    if (fromBox44) {
        const OutsideTable& techd = db.table(UlmexTable::DbrTechd);
        for (int r : box44.rows()) {
            const OutsideRow row = techd.row(r);
            if (row.text(field::G441) != box44Kind) continue;
            c.number = row.text(field::G442);
            // An empty date becomes an invalid QDate.
            c.date = row.date(field::G443).value_or(QDate());
            break;
        }
        return c;
    }
    c.number = head.text(field::G5411);
    c.date = head.date(field::G5411D).value_or(QDate());
    return c;
}

QString TransportOf(const UlmexNDatabase& db, const TableRows& transport) {
    const OutsideTable& trans = db.table(UlmexTable::DbrTrans);
    const QList<int>& rows = transport.rows();
    // Box 21 is searched through all its rows before any row of box 18, whatever the table order.
    // Rows with an empty VIDTRANS are skipped.
    for (const char* box : {"21", "18"}) {
        for (int r : rows) {
            const OutsideRow row = trans.row(r);
            if (row.text(field::NGR) != QLatin1String(box)) continue;
            const QString kind = row.text(field::VIDTRANS);
            if (!kind.isEmpty()) return kind;
        }
    }
    return S("99");
}

int WholePaymentCode(const QString& code) {
    bool ok = false;
    // The code is trimmed first, so " 10 " gives 10, while "10.5" or "" throws.
    const int v = code.trimmed().toInt(&ok);
    if (!ok)
        throw orv::load::LoadError(QStringLiteral("'") + code + QStringLiteral("' не является целым числом"));
    return v;
}

QString BoxBCurrency(const QString& currency) {
    // Blank or all spaces gives "643"; any other code is returned as it stands, untrimmed.
    if (currency.trimmed().isEmpty()) return QStringLiteral("643");
    return currency;
}

namespace {
// A line of box 47; a field that cannot be taken is named with its record.
Box47Line lineOf(const OutsideTable& table, int r, const Box47Fields& f, const PaymentClassFunction& classOf,
                 const QString& tableName) {
    const OutsideRow row = table.row(r);
    // `at` names the field being read when a failure comes, so the catch can report it. It is
    // moved on before percent and amount.
    const OutsideFieldName* at = &f.code;
    try {
        const QString code = row.text(f.code);
        // The result is discarded: the call is there for its throw, so a code that is not a whole
        // number fails before classOf sees it.
        WholePaymentCode(code);
        Box47Line l;
        l.paymentClass = classOf(code);
        l.kind = row.text(f.kind);
        at = &f.percent;
        l.percent = row.decimalOrZero(f.percent);
        at = &f.amount;
        l.amount = row.decimalOrZero(f.amount);
        l.currency = row.text(f.currency);
        l.method = row.text(f.method);
        l.row = row.index();
        return l;
    } catch (...) {
        // The current exception is passed on with the table name, the record and the field in
        // `at`.
        orv::load::RethrowAtRow(table, tableName, r, at->name());
    }
}
} // namespace

QList<Box47Line> Box47Of(const UlmexNDatabase& db, const TableRows& box47, qint64 goods,
                         const PaymentClassFunction& classOf) {
    const OutsideTable& platr = db.table(UlmexTable::DbrPlatr);
    const QString name = UlmexNDatabase::fileName(UlmexTable::DbrPlatr);
    QList<Box47Line> lines;
    for (int r : box47.rows()) {
        const OutsideRow row = platr.row(r);
        // An empty G32 counts as goods 0.
        if (row.integer(field::G32).value_or(0) != goods) continue;
        lines.append(lineOf(platr, r, kDeclarationBox47, classOf, name));
    }
    return lines;
}

QList<Box47Line> KtsBox47Of(const UlmexNDatabase& db, const TableRows& box47, qint64 goods,
                            const QString& blank, const QString& previousBlank,
                            const PaymentClassFunction& classOf) {
    const OutsideTable& pltiz = db.table(UlmexTable::KbrPltiz);
    QList<Box47Line> lines;
    for (int r : box47.rows()) {
        const OutsideRow row = pltiz.row(r);
        // All three must match exactly: an empty K32 counts as goods 0, and a sheet's lines need
        // both its own number and its previous number.
        if (row.integer(field::K32).value_or(0) != goods || row.text(field::NBLKTC1) != blank ||
            row.text(field::NBLKTC1P) != previousBlank)
            continue;
        lines.append(lineOf(pltiz, r, kKtsBox47, classOf, UlmexNDatabase::fileName(UlmexTable::KbrPltiz)));
    }
    return lines;
}

bool IsPaymentDirection(const OutsideRow& platv) {
    const auto iret = platv.integer(field::IRET);
    // A missing IRET is a payment. For example, 1 is a payment, while 0 or -1 is passed over.
    return !iret || *iret == 1;
}

ControlSums ControlSumsOf(const UlmexNDatabase& db, const DeclarationRows& rows, const DatedRate& rateOn) {
    auto inRoubles = [&](const orv::Decimal& amount, const QString& currency) {
        // Amounts in a currency isForeignCurrency rejects are added as they stand. Others are
        // multiplied by the rate to "643": 100 at 90.5 adds 9050.
        if (!isForeignCurrency(currency)) return amount;
        return amount * rateOn(currency, S("643"));
    };
    ControlSums sums;
    const OutsideTable& platv = db.table(UlmexTable::DbrPlatv);
    for (int r : rows.boxB.rows()) {
        const OutsideRow row = platv.row(r);
        if (!IsPaymentDirection(row)) continue;
        // The box B currency goes through BoxBCurrency, so a blank code is roubles. The box-47
        // currency below is passed as it stands.
        sums.gbSum += inRoubles(row.decimalOrZero(field::GB2), BoxBCurrency(row.text(field::GB3)));
    }
    const OutsideTable& platr = db.table(UlmexTable::DbrPlatr);
    // Every box-47 row of the declaration is summed, with no goods or direction filter.
    for (int r : rows.box47.rows()) {
        const OutsideRow row = platr.row(r);
        sums.g47Sum +=
            inRoubles(row.decimalOrZero(kDeclarationBox47.amount), row.text(kDeclarationBox47.currency));
    }
    return sums;
}

int FindFinalKts(const UlmexNDatabase& db, const TableRows& heads) {
    const OutsideTable& head = db.table(UlmexTable::KbrHead);
    const QList<int>& rows = heads.rows();
    if (rows.isEmpty()) return -1;
    // A single sheet is returned without its number being checked.
    if (rows.size() == 1) return rows.first();
    QSet<QString> named;
    QStringList blanks;
    for (int r : rows) {
        const OutsideRow row = head.row(r);
        const QString blank = row.text(field::NBLKTC1);
        if (blank.isEmpty())
            throw orv::load::LoadError(QStringLiteral("Номер бланка (поле NBLKTC1) не заполнено.."));
        blanks.append(blank);
        // For example, sheets A (previous ""), B (previous A) and C (previous B) give named {"",
        // A, B}, so C is the final sheet.
        named.insert(row.text(field::NBLKTC1P));
    }
    for (const QString& blank : blanks) {
        if (named.contains(blank)) continue;
        // The row is found by scanning all of KBRHEAD from its top and taking the first row with
        // that blank number.
        for (int r = 0; r < head.rowCount(); ++r)
            if (head.row(r).text(field::NBLKTC1) == blank) return r;
    }
    // This is reached when every sheet is named by another, e.g. A with previous B and B with
    // previous A.
    throw orv::load::LoadError(QStringLiteral(" КТС: нет окончательной КТС..."));
}

} // namespace orv::ulmex
