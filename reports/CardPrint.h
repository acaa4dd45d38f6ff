#pragma once
// The printout of one accounting card, for the print button "Печать" of the card dialog.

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

class TfReports;

// Creates a report window owned by `owner`, builds the printout of the card `cardNumber` titled
// `heading` ("Учетная карточка" when empty), shows it modally (through `show` when given) and
// frees it, also when the builder fails; the error then goes on to the caller.
void printUchCard(orv::fb::Attachment& db, orv::SettingsIni& settings, QWidget* owner,
                  const QString& cardNumber, const QString& heading,
                  const std::function<void(TfReports&)>& show = {});

// The card dialog's hook printCard (accounting/card/CardContext.h) over `db` and `settings`, which
// must outlive it.
std::function<void(QWidget* owner, const QString& cardNumber, const QString& heading)>
uchCardPrinter(orv::fb::Attachment& db, orv::SettingsIni& settings);

} // namespace orv::reports
