#pragma once
// The page archive: generated pages as bytes (a stored copy of a printed document) and back.
// Versioned binary format written with QDataStream, ending with a SHA-256 of the bytes before it
// (version 2); reading refuses a foreign or newer archive and one that fails its digest, and
// reads a version 1 archive (no digest) unchecked.

#include "platform/report/ReportPage.h"

#include <QByteArray>
#include <stdexcept>

namespace orv::report {

class PageArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PageArchive {
public:
    static constexpr quint32 Magic = 0x4F525650; // "ORVP"
    static constexpr quint16 Version = 2;

    static QByteArray save(const ReportPages& pages);
    // Throws PageArchiveError on a damaged, foreign or newer archive.
    static ReportPages load(const QByteArray& stored);
    // One page in the same form, without the archive's header.
    static QByteArray savePage(const ReportPage& page);
    static ReportPage loadPage(const QByteArray& bytes);
};

} // namespace orv::report
