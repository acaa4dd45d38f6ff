#include "accounting/RecordContext.h"

#include "platform/office/OfficeError.h"
#include "platform/office/OfficeInstance.h"
#include "platform/office/TextDocument.h"

#include <QFileInfo>

namespace orv::accounting {

void OpenContractDocumentInOffice(const QString& path) {
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile())
        throw orv::office::OfficeError(QStringLiteral("Файл договора не найден: ") + path);
    auto office = orv::office::OfficeInstance::acquire(orv::office::OfficeInstance::Mode::ForUser);
    orv::office::TextDocument document = orv::office::TextDocument::fromTemplate(office, path, false);
    // Shown, the document is the user's; the dialog keeps no reference to it.
    document.setVisible(true);
}

} // namespace orv::accounting
