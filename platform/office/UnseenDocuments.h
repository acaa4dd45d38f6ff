#pragma once
// A document the program leaves open for the user is shown in the office's window. An office
// that cannot show windows (no display, or an office installed without its user interface)
// would keep it hidden in a process nobody sees: such a document is saved in the user's
// documents folder instead, and the user is told where it lies.

#include <QString>

namespace orv::office {

class Workbook;

// The user's documents folder (the desktop's "Documents" folder), made when missing. Throws
// OfficeError when there is none or it cannot be made.
QString userDocumentsFolder();

// A path in `folder` for a new file named `baseName` + `suffix` that names nothing there yet (no
// file, folder or link): "Отчет.xls", else "Отчет (2).xls", "Отчет (3).xls", ...
QString freeFilePath(const QString& folder, const QString& baseName, const QString& suffix);

// Where a document the office cannot show is saved: a free path in the user's documents folder
// for `baseName` + `suffix` (see freeFilePath).
QString unseenSavePath(const QString& baseName, const QString& suffix);

// The path `book` is to be saved at for the user ("<baseName>.xls", or the next free name, in
// the documents folder) when its office cannot show it; empty when it can (or `book` has no
// office). The caller saves it there (as "MS Excel 97") and closes it: a save the user stops is
// the caller's to undo, and the path is known before the save starts.
QString unseenWorkbookPath(const Workbook& book, const QString& baseName);

// What the user is told about a document saved at `path` because the office could not show it.
QString savedUnseenMessage(const QString& path);

} // namespace orv::office
