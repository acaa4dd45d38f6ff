#pragma once
// The program's files are its user's alone: on a workstation shared by several accounts no other
// account reads the brokerage's clients. New files are made 0600 and new folders 0700 (the
// process's file-creation mask, which the programs it starts inherit: gbak, LibreOffice); what
// earlier runs made with wider rights is narrowed at start.

#include <QString>
#include <QStringList>

namespace orv::app {

// Takes every right of group and others from the files and folders this process and its
// children make from now on; the mask the user started with stays for the documents he saves
// (orv::userFileMask).
void makeNewFilesPrivate();

// `path` and, for a folder, everything beneath it: group and others lose every right (folders
// 0700, files 0600, what the owner lacked he still lacks). Symbolic links are neither followed nor
// changed.
void restrictToOwner(const QString& path);

// At start: the new files' mask, then the program's own folders and files as they lie: the
// user's data folder (the embedded database, documents, logs) with all in it and the maker's
// folder above it ("Velmaro"), the settings folder's files (the settings, the layout, the alias
// file) and the folder itself when it is the program's own ("Velmaro"), and the logs
// (Protocol.txt, the error log) where they lie. A folder that is a link is narrowed where it
// leads, when that folder is the user's; otherwise it is left, and the message returned says so
// (empty list: nothing to say); so is a folder another account made beforehand. Only the user's
// own entries are changed.
QStringList keepOwnFilesPrivate();

} // namespace orv::app
