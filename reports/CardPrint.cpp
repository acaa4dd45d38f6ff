/*
 * Builds and shows the printout of one accounting card: printUchCard prepares a TfReports window
 * and either runs it modally or passes it to `show`, and uchCardPrinter wraps that call with db
 * and settings captured by reference.
 */
#include "reports/CardPrint.h"

#include "reports/TfReports.h"

#include <QCoreApplication>
#include <memory>

namespace orv::reports {

void printUchCard(orv::fb::Attachment& db, orv::SettingsIni& settings, QWidget* owner,
                  const QString& cardNumber, const QString& heading,
                  const std::function<void(TfReports&)>& show) {
    // The unique_ptr frees the window on every exit, also when PrepareUchCard throws.
    auto window = std::make_unique<TfReports>(db, settings, owner);
    window->PrepareUchCard(cardNumber, heading);
    if (show) {
        show(*window);
    } else {
        QCoreApplication::processEvents();
        window->exec();
    }
}

std::function<void(QWidget*, const QString&, const QString&)> uchCardPrinter(orv::fb::Attachment& db,
                                                                             orv::SettingsIni& settings) {
    return [&db, &settings](QWidget* owner, const QString& cardNumber, const QString& heading) {
        printUchCard(db, settings, owner, cardNumber, heading);
    };
}

} // namespace orv::reports
