#pragma once
// The protocol of a manifest (ppReportManifest): one A4 page per row still in the list, with
// the card number as two Code 128 barcodes, the number, the print date, the receiver as the
// manifest writes it, the phone and address of the contract's organisation and the contract's
// employee, above a ruled sheet of five numbered sections.

#include "platform/report/ReportPage.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>

namespace orv::fb {
class Attachment;
}
namespace orv::data {
class Dataset;
}
namespace orv::report {
class Report;
class MemoryDataSource;
} // namespace orv::report

namespace orv::manifest {

// What a page shows of the row's contract: its employee and its organisation's address and
// phone. Empty when the row has no contract or the contract is not found.
struct ProtocolPageData {
    QString sotrudnik;
    QString address;
    QString phone;
};
ProtocolPageData ReadProtocolPageData(orv::fb::Attachment& db, const QVariant& idDog);

// The layout over `rows` (NumberUK, POLUCHAT, ID_DOG of each row); each page start reads its
// row's contract data from `db`. `rows` and `db` must outlive the layout.
std::unique_ptr<orv::report::Report> BuildManifestProtocol(const orv::report::MemoryDataSource& rows,
                                                           orv::fb::Attachment& db);

// The rows of the list as the layout reads them.
std::unique_ptr<orv::report::MemoryDataSource> ProtocolRows(const orv::data::Dataset& list);

// The pages of the protocol for the rows of the list.
orv::report::ReportPages GenerateManifestProtocol(const orv::data::Dataset& list, orv::fb::Attachment& db,
                                                  const QDateTime& printTime = QDateTime::currentDateTime());

} // namespace orv::manifest
