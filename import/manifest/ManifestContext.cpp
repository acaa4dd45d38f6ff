/*
 * Builds the manifest windows' environment from the data module. It takes the module's connection
 * and datasets, and adds functions that route messages, file choice, protocol preview, logging and
 * card refresh to the program's own windows and log. addOrganiz and addDogovor are left empty.
 */
#include "import/manifest/ManifestContext.h"

#include "import/manifest/TfManifestPreview.h"

#include "app/AppMessages.h"
#include "app/LogProtocol.h"
#include "app/dm/TDM.h"
#include "import/framework/TErrorListFrm.h"

#include <QFileDialog>
#include <memory>

namespace orv::manifest {

ManifestContext programEnvironment(orv::dm::TDM& dm) {
    ManifestContext env;
    env.db = &dm.dbORV();
    env.qOrganizLookup = dm.qOrganizLookup;
    env.qOrganiz = dm.qOrganiz;
    env.qDogovor = dm.qDogovor;
    env.qUchCard = dm.qUchCard;

    env.showMessages = [](const QStringList& lines) { orv::load::ShowErrorList(lines); };
    env.showMessage = [](const QString& text, QWidget* owner) { orv::app::showPlainMessage(text, owner); };
    env.chooseFile = [](QWidget* owner) { return QFileDialog::getOpenFileName(owner); };
    env.previewProtocol = [](const orv::report::ReportPages& pages, QWidget* owner) {
        PreviewManifestProtocol(pages, owner);
    };
    env.logProtocol = [](const QString& line) { orv::app::LogProtocol(line); };
    orv::dm::TDM* module = &dm;
    // The data module is captured by pointer, so it must outlive the returned context. The card
    // list is reopened with its bookmark kept only when the dataset exists and is open.
    env.cardsWritten = [module] {
        if (module->qUchCard && module->qUchCard->isActive())
            orv::dm::TDM::ReopenKeepBookmark(*module->qUchCard);
    };
    return env;
}

} // namespace orv::manifest
