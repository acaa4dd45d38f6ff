#pragma once
// Invoice lines and candidate lines (rows of BF_SOSTAV and of GET_DATA_FOR_BF) and the moving
// of lines between an invoice and its candidates.
//
// Each line bills one source row: a declaration's payments (ID_GTD), a commission item
// (ID_COMISSION) or a service of an outside storage organisation (NUM_BF_STORG + DATE_BF_STORG +
// ID_STORG). The source row carries ID_STAT: empty while unbilled, the line's key once billed.

#include "platform/core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace orv::fb {
class Attachment;
}
namespace orv::data {
class Record;
}

namespace orv::accounting::invoices {

struct InvoiceKey {
    QString numBf;
    QDate dateBf;
};

struct InvoiceLine {
    enum class Source { None, Declaration, Commission, Service };

    QVariant idStat; // the line's key; null on a candidate
    QString statia;
    QVariant sumRub; // orv::Decimal, or null
    int status = 0;
    QVariant idComission;
    QVariant numBfStorg;
    QVariant dateBfStorg;
    QVariant idStorg;
    QVariant idGtd;

    // From a row of the composition or of the candidates.
    static InvoiceLine fromRecord(const orv::data::Record& row);
    // Which source the line bills: the declaration first, then the commission item, then the
    // service; None when the line has no source key at all.
    Source source() const;
};

// Moves lines in one transaction:
// - every released composition line frees its source (ID_STAT emptied) and is deleted; a line of
//   a declaration takes every other line of that declaration off the invoice with it; a line
//   without a source key stays as it is;
// - every added candidate becomes a new line of the invoice (key from GENERATE_ID "BF_SOSTAV")
//   and its source is marked with the new key.
// Any error rolls the whole move back and is raised.
void MoveInvoiceLines(orv::fb::Attachment& db, const InvoiceKey& invoice, const QList<InvoiceLine>& released,
                      const QList<InvoiceLine>& added);

// The rows whose selection the space key toggles: `current` itself and, when its STATUS is 1 or
// 4, every other row of the same declaration with a different STATUS. Rows are (ID_GTD, STATUS).
struct SelectableRow {
    QString idGtd;
    int status = 0;
};
QList<int> DeclarationToggleRows(const QList<SelectableRow>& rows, int current);

} // namespace orv::accounting::invoices
