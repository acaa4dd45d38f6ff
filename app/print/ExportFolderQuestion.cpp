/*
 * Shows the folder chooser; cancelling gives an empty text, which the export takes as the user
 * declining.
 */
#include "app/print/ExportFolderQuestion.h"

#include <QFileDialog>

namespace orv::print {

QString DialogExportFolderQuestion::askFolder() {
    return QFileDialog::getExistingDirectory(m_parent, QStringLiteral("Папка для экспорта в dbf"));
}

} // namespace orv::print
