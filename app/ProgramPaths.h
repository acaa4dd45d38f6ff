#pragma once

#include <QString>

namespace orv::app {

// Where the program's files lie. Three layouts are known:
// - the program's folder, as on Windows: the executable's folder holds help/, NSI/, TEMPLATE/,
//   DOTS/ and db/ itself (or in "resources/");
// - an installed program: the executable in <prefix>/bin, the shipped files in
//   <prefix>/share/orv; its writable files (logs, DOCS) go to the user's data folder;
// - a build folder: the build writes "orv-build-tree.txt" naming its source folder into its
//   top folder, and the program run from there (or a test below it) takes db/ and resources/
//   from that source folder.
// When that folder cannot be written to, the writable parts go to the user's data folder.
class ProgramPaths {
public:
    enum class Kind { ProgramFolder, Installed, BuildTree };

    // The name of the marker file a build folder holds (its first line: the source folder).
    static const char* buildTreeMarker();

    struct Layout {
        Kind kind = Kind::ProgramFolder;
        // The folder of the shipped files: help, NSI, TEMPLATE, DOTS.
        QString resources;
        // The folder of the database scripts.
        QString dbScripts;
    };
    // The layout around an executable in `exeDir`.
    static Layout layoutFor(const QString& exeDir);
    static Layout layout() { return layoutFor(programDir()); }

    // The executable's folder, without a trailing separator.
    static QString programDir();
    // The folder for logs and other files the program writes: `dir` when it can be written
    // to, else the user's data folder (created when missing).
    static QString writableDir(const QString& dir);
    // The program's own writable folder: the user's data folder for an installed program,
    // else the program's folder when it can be written to.
    static QString writableDir();
    // The folder of the logs (Protocol.txt, the error log): the program's folder, as on Windows,
    // when it is not an installed program's and no other account may write to it (a link planted
    // there could lead a log line anywhere); else the user's data folder.
    static QString logDir() { return logDirFor(programDir()); }
    static QString logDirFor(const QString& exeDir);
    // The program's folder as recorded in the settings for other programs: the folder where
    // its logs and documents lie (the user's data folder for an installed program).
    static QString recordedProgramDir();
    // The user's data folder (QStandardPaths::AppDataLocation), created when missing.
    static QString userDataDir();
    // The folder of the shipped files (help, NSI, TEMPLATE, DOTS).
    static QString resourcesDir() { return layout().resources; }
    // The folder of the database scripts.
    static QString dbScriptsDir() { return layout().dbScripts; }
};

} // namespace orv::app
