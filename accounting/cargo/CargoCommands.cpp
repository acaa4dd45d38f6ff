/*
 * Builds the main window's cargo-code handlers; each lambda holds a copy of the attachment's
 * address.
 */
#include "accounting/cargo/CargoCommands.h"

#include "accounting/cargo/TfCodesEdit.h"
#include "accounting/cargo/TfmCodeToUK.h"

namespace orv::accounting {

QList<CargoHandler> cargoHandlers(orv::fb::Attachment& db, UserQuestions* questions, QWidget* mainWindow) {
    orv::fb::Attachment* d = &db;
    return {
        {QStringLiteral("N36Click"), [d] { ShowCodeToUK(*d); }},
        {QStringLiteral("N39Click"),
         [d, questions, mainWindow] {
             // The editor lives on the stack, so it is destroyed as soon as exec() returns.
             TfCodesEdit editor(*d, questions, mainWindow);
             editor.exec();
         }},
    };
}

} // namespace orv::accounting
