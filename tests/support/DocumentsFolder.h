#pragma once
// Points the user's documents folder at a temporary folder while it lives: XDG_CONFIG_HOME names
// a folder whose user-dirs.dirs names the documents folder, as a desktop's does.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace orv::test {

class TemporaryDocumentsFolder {
public:
    TemporaryDocumentsFolder()
        : m_saved(qgetenv("XDG_CONFIG_HOME")), m_hadValue(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        QFile dirs(m_dir.filePath(QStringLiteral("config/user-dirs.dirs")));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(path()) + "\"\n");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    }
    ~TemporaryDocumentsFolder() {
        if (m_hadValue)
            qputenv("XDG_CONFIG_HOME", m_saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    TemporaryDocumentsFolder(const TemporaryDocumentsFolder&) = delete;
    TemporaryDocumentsFolder& operator=(const TemporaryDocumentsFolder&) = delete;

    // The documents folder (made by the program when it first saves there).
    QString path() const { return m_dir.filePath(QStringLiteral("Документы")); }
    QString filePath(const QString& name) const { return QDir(path()).filePath(name); }
    // The names of the files in it.
    QStringList files() const { return QDir(path()).entryList(QDir::Files | QDir::System); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
    bool m_hadValue;
};

} // namespace orv::test
