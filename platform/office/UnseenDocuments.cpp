/*
 * Finds where a document goes when its office can show no window: the user's documents folder,
 * made if missing, and the first free name there ("Report.xls", then "Report (2).xls" and so on).
 * savedUnseenMessage then tells the user where the file went.
 */
#include "platform/office/UnseenDocuments.h"

#include "platform/office/OfficeError.h"
#include "platform/office/OfficeInstance.h"
#include "platform/office/Workbook.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orv::office {

QString userDocumentsFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw OfficeError(QStringLiteral("Не удалось открыть папку документов пользователя: ") +
                          QDir::toNativeSeparators(folder));
    return folder;
}

QString freeFilePath(const QString& folder, const QString& baseName, const QString& suffix) {
    const QDir dir(folder);
    // The loop ends only at a free name.
    for (int n = 1;; ++n) {
        const QString name =
            n == 1 ? baseName + suffix : QStringLiteral("%1 (%2)%3").arg(baseName).arg(n).arg(suffix);
        const QString path = dir.filePath(name);
        // A link counts as taken even when it leads nowhere: the office would write through it.
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink()) return path;
    }
}

QString unseenSavePath(const QString& baseName, const QString& suffix) {
    return freeFilePath(userDocumentsFolder(), baseName, suffix);
}

QString unseenWorkbookPath(const Workbook& book, const QString& baseName) {
    const auto office = book.office();
    // Gives an empty path when the workbook has no office or its office can show windows, so the
    // caller does not save it unseen.
    if (!office || office->canShowWindows()) return {};
    return unseenSavePath(baseName, QStringLiteral(".xls"));
}

QString savedUnseenMessage(const QString& path) {
    return QStringLiteral("LibreOffice не может показать окно на этом компьютере, поэтому документ "
                          "сохранён в файле:\n") +
           QDir::toNativeSeparators(path);
}

} // namespace orv::office
