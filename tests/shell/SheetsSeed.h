#pragma once
// A small office's data for the main window: three clients, contracts, two accounting cards
// with goods and documents, a declaration with rouble payments from two payment orders and
// goods, a commission item, an invoice and an incoming payment.

namespace orv::fb {
class Attachment;
}

namespace sheetsdemo {
// Writes the rows (and an empty DO_BF when the schema lacks it) in one transaction.
void seed(orv::fb::Attachment& db);
} // namespace sheetsdemo
