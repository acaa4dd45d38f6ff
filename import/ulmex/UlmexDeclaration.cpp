#include "import/ulmex/UlmexDeclaration.h"

#include "app/helpers/StringHelpers.h"
#include "import/framework/LoadErrors.h"

#include <QSet>

namespace orv::ulmex {

bool IsImport(const OutsideRow& head) {
    return head.text(S("G011")) == QStringLiteral("ИМ");
}

QString DeclarationType(const UlmexNDatabase& db, const DeclarationRows& rows) {
    const OutsideTable& head = db.table(UlmexTable::DbrHead);
    const OutsideRow h = head.row(rows.head);
    QString regime;
    const QList<int>& goods = rows.goods.rows();
    if (!goods.isEmpty()) regime = db.table(UlmexTable::DbrTovar).row(goods.first()).text(S("G37")).left(2);
    if (regime.trimmed().isEmpty()) {
        regime = head.hasField(S("G012")) ? h.text(S("G012")) : QString();
        if (regime.isEmpty()) regime = h.text(S("G0121"));
    }
    return h.text(S("G011")) + regime;
}

OrganizData OrganizationOf(const OutsideTable& head, int headRow) {
    const OutsideRow h = head.row(headRow);
    const QString box = IsImport(h) ? S("G08") : S("G02");
    OrganizData org;
    org.inn = h.text(box + S("1"));
    org.name = h.text(box + S("2"));
    if (head.hasField(box + S("3POST"))) {
        const QStringList parts{h.text(box + S("3POST")), h.text(box + S("3SUBD")), h.text(box + S("3CITY")),
                                h.text(box + S("3STREET"))};
        org.address = parts.join(S(", "));
    } else if (head.hasField(box + S("3"))) {
        org.address = h.text(box + S("3"));
    }
    return org;
}

ContractData ContractOf(const UlmexNDatabase& db, const TableRows& box44, const OutsideRow& head,
                        bool fromBox44, const QString& box44Kind) {
    ContractData c;
    if (fromBox44) {
        const OutsideTable& techd = db.table(UlmexTable::DbrTechd);
        for (int r : box44.rows()) {
            const OutsideRow row = techd.row(r);
            if (row.text(S("G441")) != box44Kind) continue;
            c.number = row.text(S("G442"));
            c.date = row.date(S("G443")).value_or(QDate());
            break;
        }
        return c;
    }
    c.number = head.text(S("G5411"));
    c.date = head.date(S("G5411D")).value_or(QDate());
    return c;
}

QString TransportOf(const UlmexNDatabase& db, const TableRows& transport) {
    const OutsideTable& trans = db.table(UlmexTable::DbrTrans);
    const QList<int>& rows = transport.rows();
    for (const char* box : {"21", "18"}) {
        for (int r : rows) {
            const OutsideRow row = trans.row(r);
            if (row.text(S("NGR")) != S(box)) continue;
            const QString kind = row.text(S("VIDTRANS"));
            if (!kind.isEmpty()) return kind;
        }
    }
    return S("99");
}

int WholePaymentCode(const QString& code) {
    bool ok = false;
    const int v = code.trimmed().toInt(&ok);
    if (!ok)
        throw orv::load::LoadError(QStringLiteral("'") + code + QStringLiteral("' не является целым числом"));
    return v;
}

namespace {
Box47Line lineOf(const OutsideRow& row, const char* prefix, const PaymentClassFunction& classOf) {
    const QString p = S(prefix);
    const QString code = row.text(p + S("471"));
    WholePaymentCode(code);
    Box47Line l;
    l.paymentClass = classOf(code);
    l.kind = row.text(p + S("4731"));
    l.percent = row.decimalOrZero(p + S("473"));
    l.amount = row.decimalOrZero(p + S("474"));
    l.currency = row.text(p + S("4741"));
    l.method = row.text(p + S("475"));
    return l;
}
} // namespace

QList<Box47Line> Box47Of(const UlmexNDatabase& db, const TableRows& box47, qint64 goods,
                         const PaymentClassFunction& classOf) {
    const OutsideTable& platr = db.table(UlmexTable::DbrPlatr);
    QList<Box47Line> lines;
    for (int r : box47.rows()) {
        const OutsideRow row = platr.row(r);
        if (row.integer(S("G32")).value_or(0) != goods) continue;
        lines.append(lineOf(row, "G", classOf));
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
        if (row.integer(S("K32")).value_or(0) != goods || row.text(S("NBLKTC1")) != blank ||
            row.text(S("NBLKTC1P")) != previousBlank)
            continue;
        lines.append(lineOf(row, "K", classOf));
    }
    return lines;
}

bool IsPaymentDirection(const OutsideRow& platv) {
    const auto iret = platv.integer(S("IRET"));
    return !iret || *iret == 1;
}

ControlSums ControlSumsOf(const UlmexNDatabase& db, const DeclarationRows& rows, const DatedRate& rateOn) {
    auto inRoubles = [&](const orv::Decimal& amount, const QString& currency) {
        if (!isForeignCurrency(currency)) return amount;
        return amount * rateOn(currency, S("643"));
    };
    ControlSums sums;
    const OutsideTable& platv = db.table(UlmexTable::DbrPlatv);
    for (int r : rows.boxB.rows()) {
        const OutsideRow row = platv.row(r);
        if (!IsPaymentDirection(row)) continue;
        sums.gbSum += inRoubles(row.decimalOrZero(S("GB2")), row.text(S("GB3")));
    }
    const OutsideTable& platr = db.table(UlmexTable::DbrPlatr);
    for (int r : rows.box47.rows()) {
        const OutsideRow row = platr.row(r);
        sums.g47Sum += inRoubles(row.decimalOrZero(S("G474")), row.text(S("G4741")));
    }
    return sums;
}

int FindFinalKts(const UlmexNDatabase& db, const TableRows& heads) {
    const OutsideTable& head = db.table(UlmexTable::KbrHead);
    const QList<int>& rows = heads.rows();
    if (rows.isEmpty()) return -1;
    if (rows.size() == 1) return rows.first();
    QSet<QString> named;
    QStringList blanks;
    for (int r : rows) {
        const OutsideRow row = head.row(r);
        const QString blank = row.text(S("NBLKTC1"));
        if (blank.isEmpty())
            throw orv::load::LoadError(QStringLiteral("Номер бланка (поле NBLKTC1) не заполнено.."));
        blanks.append(blank);
        named.insert(row.text(S("NBLKTC1P")));
    }
    for (const QString& blank : blanks) {
        if (named.contains(blank)) continue;
        for (int r = 0; r < head.rowCount(); ++r)
            if (head.row(r).text(S("NBLKTC1")) == blank) return r;
    }
    throw orv::load::LoadError(QStringLiteral(" КТС: нет окончательной КТС..."));
}

} // namespace orv::ulmex
