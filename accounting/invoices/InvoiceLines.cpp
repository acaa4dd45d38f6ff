/*
 * Reads invoice lines from composition or candidate records, decides which source row each line
 * bills, and moves lines between an invoice and its candidates inside one transaction.
 * MoveInvoiceLines first handles released lines: it clears ID_STAT on the GTD, COMISSION or
 * OKAZALA_USLUGU row, then deletes from BF_SOSTAV. Added lines come next: each gets a GENERATE_ID
 * key, is inserted into BF_SOSTAV, and has that key written back to its source row. Both loops
 * classify lines through InvoiceLine::source(). DeclarationToggleRows is a pure helper over plain
 * row data and touches no database.
 */
#include "accounting/invoices/InvoiceLines.h"

#include "accounting/KeyProcedures.h"
#include "platform/data/Dataset.h"
#include "platform/fb/Attachment.h"

namespace orv::accounting::invoices {

namespace {

// A null value and a value that is only whitespace both count as empty. This stops a blank ID_GTD
// or NUM_BF_STORG from selecting a source.
bool hasText(const QVariant& v) {
    return !v.isNull() && !v.toString().trimmed().isEmpty();
}

orv::fb::Value valueOf(const QVariant& v) {
    return orv::fb::Value::fromVariant(v);
}

} // namespace

// Copies the nine columns by name. STATUS goes through QVariant::toInt, so a null STATUS becomes
// 0. The key columns stay QVariant so that a null can be told apart from an empty value.
InvoiceLine InvoiceLine::fromRecord(const orv::data::Record& row) {
    InvoiceLine l;
    l.idStat = row.value(QStringLiteral("ID_STAT"));
    l.statia = row.value(QStringLiteral("STATIA")).toString();
    l.sumRub = row.value(QStringLiteral("SUM_RUB"));
    l.status = row.value(QStringLiteral("STATUS")).toInt();
    l.idComission = row.value(QStringLiteral("ID_COMISSION"));
    l.numBfStorg = row.value(QStringLiteral("NUM_BF_STORG"));
    l.dateBfStorg = row.value(QStringLiteral("DATE_BF_STORG"));
    l.idStorg = row.value(QStringLiteral("ID_STORG"));
    l.idGtd = row.value(QStringLiteral("ID_GTD"));
    return l;
}

// The checks run in priority order, and the first match wins. Example: ID_GTD "  " with
// ID_COMISSION 7 gives Commission, because the blank declaration key fails hasText. Any one of the
// three service keys is enough for Service.
InvoiceLine::Source InvoiceLine::source() const {
    if (hasText(idGtd)) return Source::Declaration;
    if (!idComission.isNull()) return Source::Commission;
    if (hasText(numBfStorg) || !dateBfStorg.isNull() || !idStorg.isNull()) return Source::Service;
    return Source::None;
}

void MoveInvoiceLines(orv::fb::Attachment& db, const InvoiceKey& invoice, const QList<InvoiceLine>& released,
                      const QList<InvoiceLine>& added) {
    // Every statement below runs on tx. The commit comes only after both loops, so the releases
    // and additions land together or not at all.
    orv::fb::TransactionGuard tx(db);
    // The invoice key is copied once. It is bound into the declaration-wide delete and into every
    // insert.
    const QString numBf = invoice.numBf;
    const QDate dateBf = invoice.dateBf;

    for (const InvoiceLine& l : released) {
        switch (l.source()) {
        case InvoiceLine::Source::None:
            // The continue skips both the source update and the BF_SOSTAV delete for this line.
            continue; // neither released nor deleted
        case InvoiceLine::Source::Declaration:
            db.exec(tx, QStringLiteral("UPDATE GTD SET ID_STAT = NULL WHERE ID_GTD = :ID_GTD"),
                    {{QStringLiteral("ID_GTD"), valueOf(l.idGtd)}});
            break;
        case InvoiceLine::Source::Commission:
            db.exec(tx,
                    QStringLiteral("UPDATE COMISSION SET ID_STAT = NULL WHERE ID_COMISSION = :ID_COMISSION"),
                    {{QStringLiteral("ID_COMISSION"), valueOf(l.idComission)}});
            break;
        case InvoiceLine::Source::Service:
            db.exec(tx,
                    QStringLiteral("UPDATE OKAZALA_USLUGU SET ID_STAT = NULL WHERE NUM_BF_STORG = :N"
                                   " AND DATE_BF_STORG = :D AND ID_STOR_ORGANIZ = :S"),
                    {{QStringLiteral("N"), valueOf(l.numBfStorg)},
                     {QStringLiteral("D"), valueOf(l.dateBfStorg)},
                     {QStringLiteral("S"), valueOf(l.idStorg)}});
            break;
        }
        // Deletes the released line by its own key, ID_STAT.
        db.exec(tx, QStringLiteral("DELETE FROM BF_SOSTAV WHERE ID_STAT = :ID_STAT"),
                {{QStringLiteral("ID_STAT"), valueOf(l.idStat)}});
        // A declaration line also removes every line of this invoice with the same ID_GTD,
        // including lines that were not in released.
        if (l.source() == InvoiceLine::Source::Declaration)
            db.exec(tx,
                    QStringLiteral("DELETE FROM BF_SOSTAV WHERE NUM_BF = :NUM_BF AND DATE_BF = :DATE_BF"
                                   " AND ID_GTD = :ID_GTD"),
                    {{QStringLiteral("NUM_BF"), numBf},
                     {QStringLiteral("DATE_BF"), dateBf},
                     {QStringLiteral("ID_GTD"), valueOf(l.idGtd)}});
    }

    for (const InvoiceLine& l : added) {
        // The key is fetched before the insert. The same value then becomes the new line's ID_STAT
        // and the mark on its source row.
        const int key = GenerateID(db, QStringLiteral("BF_SOSTAV"));
        db.exec(tx,
                QStringLiteral("INSERT INTO BF_SOSTAV (NUM_BF, DATE_BF, STATIA, SUM_RUB, STATUS, ID_STAT, "
                               "ID_COMISSION, NUM_BF_STORG,"
                               " DATE_BF_STORG, ID_STORG, ID_GTD) VALUES (:NUM_BF, :DATE_BF, :STATIA, "
                               ":SUM_RUB, :STATUS, :ID_STAT,"
                               " :ID_COMISSION, :NUM_BF_STORG, :DATE_BF_STORG, :ID_STORG, :ID_GTD)"),
                {{QStringLiteral("NUM_BF"), numBf},
                 {QStringLiteral("DATE_BF"), dateBf},
                 {QStringLiteral("STATIA"), l.statia},
                 {QStringLiteral("SUM_RUB"), valueOf(l.sumRub)},
                 {QStringLiteral("STATUS"), l.status},
                 {QStringLiteral("ID_STAT"), key},
                 {QStringLiteral("ID_COMISSION"), valueOf(l.idComission)},
                 {QStringLiteral("NUM_BF_STORG"), valueOf(l.numBfStorg)},
                 {QStringLiteral("DATE_BF_STORG"), valueOf(l.dateBfStorg)},
                 {QStringLiteral("ID_STORG"), valueOf(l.idStorg)},
                 {QStringLiteral("ID_GTD"), valueOf(l.idGtd)}});
        // The source is marked only after the line row exists. The key written here is the one
        // just inserted.
        switch (l.source()) {
        case InvoiceLine::Source::Declaration:
            db.exec(tx, QStringLiteral("UPDATE GTD SET ID_STAT = :K WHERE ID_GTD = :ID_GTD"),
                    {{QStringLiteral("K"), key}, {QStringLiteral("ID_GTD"), valueOf(l.idGtd)}});
            break;
        case InvoiceLine::Source::Commission:
            db.exec(tx,
                    QStringLiteral("UPDATE COMISSION SET ID_STAT = :K WHERE ID_COMISSION = :ID_COMISSION"),
                    {{QStringLiteral("K"), key}, {QStringLiteral("ID_COMISSION"), valueOf(l.idComission)}});
            break;
        case InvoiceLine::Source::Service:
        case InvoiceLine::Source::None:
            db.exec(tx,
                    QStringLiteral("UPDATE OKAZALA_USLUGU SET ID_STAT = :K WHERE NUM_BF_STORG = :N"
                                   " AND DATE_BF_STORG = :D AND ID_STOR_ORGANIZ = :S"),
                    {{QStringLiteral("K"), key},
                     {QStringLiteral("N"), valueOf(l.numBfStorg)},
                     {QStringLiteral("D"), valueOf(l.dateBfStorg)},
                     {QStringLiteral("S"), valueOf(l.idStorg)}});
            break;
        }
    }
    tx.commit();
}

// An out-of-range current returns an empty list. Otherwise current comes first. The declaration
// comparison is exact string equality, so rows with an empty idGtd match one another. Example:
// rows (A,1), (A,2), (B,3), (A,1) with current 0 give [0, 1].
QList<int> DeclarationToggleRows(const QList<SelectableRow>& rows, int current) {
    QList<int> out;
    if (current < 0 || current >= rows.size()) return out;
    out << current;
    const SelectableRow& cur = rows.at(current);
    // Any STATUS other than 1 or 4 toggles only the current row.
    if (cur.status != 1 && cur.status != 4) return out;
    for (int r = 0; r < rows.size(); ++r) {
        if (r == current) continue;
        if (rows.at(r).idGtd == cur.idGtd && rows.at(r).status != cur.status) out << r;
    }
    return out;
}

} // namespace orv::accounting::invoices
