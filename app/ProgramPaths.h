#pragma once

#include <QString>

namespace orv::app {

// Where the program's files lie. The program's folder is the executable's folder, as on
// Windows; when it cannot be written to (an installed program) the writable parts go to
// the user's data folder.
class ProgramPaths {
public:
    // The executable's folder, without a trailing separator.
    static QString programDir();
    // The folder for logs and other files the program writes: `dir` when it can be written
    // to, else the user's data folder (created when missing).
    static QString writableDir(const QString& dir);
    static QString writableDir() { return writableDir(programDir()); }
    // The user's data folder (QStandardPaths::AppDataLocation), created when missing.
    static QString userDataDir();
    // The folder of the shipped files (help, NSI, TEMPLATE, db): the program's folder when it
    // holds them, else the source tree's resources folder.
    static QString resourcesDir();
    // The folder of the database scripts: "db" beside the program, in the resources, or the
    // source tree's db/.
    static QString dbScriptsDir();
};

} // namespace orv::app
