#pragma once
// What the manifest windows reach outside themselves: the main database, the data module's
// organisation lookup and its organisation, contract and card lists, the record dialogs of
// client accounting and the windows that show messages, files and the protocol. The program's
// environment comes from the data module, its record dialogs from the program's wiring; tests
// give their own.

#include "platform/report/ReportPage.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace orv::fb {
class Attachment;
}
namespace orv::data {
class Dataset;
}
namespace orv::dm {
class TDM;
}

namespace orv::manifest {

struct ManifestContext {
    orv::fb::Attachment* db = nullptr;            // the main connection (dbORV)
    orv::data::Dataset* qOrganizLookup = nullptr; // receivers found by name when a file is read
    orv::data::Dataset* qOrganiz = nullptr;       // the organisation just added by its dialog
    orv::data::Dataset* qDogovor = nullptr;       // the contract just added by its dialog
    orv::data::Dataset* qUchCard = nullptr;       // the cards are appended and posted here

    // The organisation dialog prepared for adding, shown modally over `owner`; true on OK
    // (qOrganiz's current row is then the new organisation).
    std::function<bool(QWidget* owner)> addOrganiz;
    // The contract dialog prepared for adding for the organisation; true on OK (qDogovor's
    // current row is then the new contract).
    std::function<bool(QWidget* owner, int idOrganiz, const QString& nameOrganiz)> addDogovor;
    // The message list of a write command ("Процесс загрузки деклараций").
    std::function<void(const QStringList& lines)> showMessages;
    // A plain message box.
    std::function<void(const QString& text, QWidget* owner)> showMessage;
    // The file dialog of "Подгрузить манифест"; empty when cancelled.
    std::function<QString(QWidget* owner)> chooseFile;
    // The protocol: preview first, printing from there.
    std::function<void(const orv::report::ReportPages& pages, QWidget* owner)> previewProtocol;
    // The debug log (the first window's trace lines).
    std::function<void(const QString& line)> logProtocol;
    // A window closed after it wrote cards: the main window's card list is read again.
    std::function<void()> cardsWritten;
};

// The program's environment: the data module's datasets and connection, ShowErrorList, the
// file dialog, the protocol preview window and LogProtocol. The record dialogs (addOrganiz,
// addDogovor) are left to the program's wiring, which knows client accounting.
ManifestContext programEnvironment(orv::dm::TDM& dm);

} // namespace orv::manifest
