#pragma once
// The invoice dialog's check of the exchange rates its candidate lines need on a date.

#include <QDate>
#include <QString>
#include <functional>

namespace orv::fb {
class Attachment;
}

namespace orv::accounting::invoices {

// The main window's rate check (CheckKursOnDate): true when the currency has a rate on the date,
// possibly after the user agreed to take an earlier one.
using RateCheck = std::function<bool(const QString& currency, const QDate& date)>;

// The currencies of the contract's commission items not yet on an invoice, each checked in turn
// until one check fails; the US dollar "840" is always checked last when all others passed and
// it was not the last one listed. True when every check made passed. Rouble items ("", "643",
// "810") need no rate and are not checked.
bool CheckInvoiceRates(orv::fb::Attachment& db, int idDog, const QDate& date, const RateCheck& check);

} // namespace orv::accounting::invoices
