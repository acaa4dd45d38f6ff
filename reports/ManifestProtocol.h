#pragma once
// The manifest protocol of an accounting card ("Печать протокола" of the card menu): one A4 page
// with the card's number as a Code 128 barcode, its number and the print date, the receiver
// (the client of the card's contract) with its phone and address, the employee of the contract,
// and a ruled form of five numbered rows.

#include <QString>
#include <functional>

class QWidget;
namespace orv {
class SettingsIni;
}
namespace orv::fb {
class Attachment;
}

namespace orv::reports {

class ReportSession;
class TfReports;

// What the page of the card with the contract `idDog` (empty: none) shows in its four labels.
struct ManifestReceiver {
    QString receiver, phone, address, employee;
};
// The contract's employee and its organisation's name, address and phone; empty texts where the
// card has no contract or a row is missing.
ManifestReceiver manifestReceiver(orv::fb::Attachment& db, const QString& idDog);

// Binds the protocol of the card `idUchCard` ("ppReportManifest"); its labels are filled at
// the start of the page (ppReportManifestStartPage).
void PrepareManifestProtocol(ReportSession& session, const QString& idUchCard);

// The command: the protocol of the card in a report window owned by `owner`, shown modally
// (through `show` when given) and freed, also when the build fails (the error goes on).
void printManifestProtocol(orv::fb::Attachment& db, orv::SettingsIni& settings, QWidget* owner,
                           const QString& idUchCard, const std::function<void(TfReports&)>& show = {});

} // namespace orv::reports
