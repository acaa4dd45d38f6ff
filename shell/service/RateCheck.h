#pragma once
// The main window's rate check (CheckKursOnDate), which the invoice dialog asks for each
// currency of an invoice: does the currency have a rate on the date?
//   - a rate on that very date: yes, without a word;
//   - only an earlier rate: the user may take it over as the rate of the date (stored, yes) or
//     refuse (no, and the rate window on request);
//   - no rate at all up to the date: no, and the rate window on request.

#include <QDate>
#include <QString>
#include <functional>

namespace orv::fb {
class Attachment;
}

namespace orv::service {

class ServiceQuestions;

bool CheckKursOnDate(orv::fb::Attachment& db, ServiceQuestions& questions,
                     const std::function<void()>& showKursWindow, const QString& valCode,
                     const QDate& onDate);

} // namespace orv::service
