/*
 * Reads outside program tables whole from a connection's folder and keeps them in slots until
 * closed. A connection only checks that its folder exists. A slot resolves its file name
 * case-insensitively, reads it as dBASE or Paradox and checks its key fields. OpenTogether reads
 * several slots as one consistent state of their files and closes them all on failure.
 * OutsideTableGroup adds a use count on top of OpenTogether.
 */
#include "import/framework/OutsideTables.h"

#include "platform/dbf/DbfReader.h"
#include "platform/dbf/FileLookup.h"
#include "platform/dbf/OneState.h"
#include "platform/paradox/ParadoxTable.h"

#include <QDir>
#include <QFileInfo>

namespace orv::load {

void OutsideConnection::connect() {
    // Only the existence of the folder is checked; no file is opened here.
    if (!m_path.isEmpty() && QFileInfo(m_path).isDir()) {
        m_connected = true;
        return;
    }
    const QString folder = m_title.isEmpty() ? QStringLiteral("базы данных") : m_title;
    // An empty title falls back to a generic name, and an empty path gets a "not set" text instead
    // of "not found".
    QString text = m_path.isEmpty() ? QStringLiteral("Не указана папка %1.").arg(folder)
                                    : QStringLiteral("Папка %1 не найдена: %2.").arg(folder, m_path);
    if (!m_settingPlace.isEmpty()) text += QStringLiteral("\r\n") + m_settingPlace;
    throw OutsideTableError(text);
}

OutsideTableSlot::OutsideTableSlot(OutsideConnection& connection, QString fileName, Format format)
    : m_connection(&connection), m_fileName(std::move(fileName)), m_format(format) {}

QString OutsideTableSlot::filePath() const {
    const QString folder = m_connection->path();
    const QString found = findFileNoCase(
        folder, m_fileName, m_format == Format::Dbf ? QStringLiteral("dbf") : QStringLiteral("db"));
    // When no file matches, the expected path is returned anyway, so the missing-file message
    // names the file sought.
    return found.isEmpty() ? QDir(folder).filePath(m_fileName) : found;
}

QString OutsideTableSlot::existingFilePath() const {
    const QString path = filePath();
    if (!QFileInfo(path).isFile())
        throw OutsideTableMissing(QStringLiteral("Таблица не существует: %1").arg(path));
    return path;
}

QStringList OutsideTableSlot::files() const {
    const QString path = filePath();
    QStringList files{path};
    // Empty memo paths are left out, so a table without memo yields its own file alone.
    const QStringList memos = m_format == Format::Dbf
                                  ? QStringList{DbfReader::memoPath(path), DbfReader::foxMemoPath(path)}
                                  : QStringList{ParadoxTable::memoPath(path)};
    for (const QString& memo : memos)
        if (!memo.isEmpty()) files << memo;
    return files;
}

void OutsideTableSlot::open() {
    OpenTogether({this});
}

QString OutsideTableSlot::prepare() {
    return existingFilePath();
}

void OutsideTableSlot::read(const QString& path) {
    // Cleared first, so a read that throws leaves the slot closed.
    m_table.reset();
    if (m_format == Format::Dbf) {
        DbfReadOptions options;
        // The connection's language driver "dBASE RUS cp866".
        if (!m_languageByteRead || !m_languageByteRead()) options.codePage = CodePage::Cp866;
        OutsideTable table = DbfReader::read(path, options);
        for (const QString& name : m_textFields)
            table.checkTextField(name);
        m_table = std::move(table);
    } else {
        ParadoxReadOptions options;
        options.expectedCodePage = CodePage::Cp1251; // the connection's language driver "Pdox ANSI Cyrillic"
        m_table = ParadoxTable::read(path, options);
    }
    try {
        // An empty table opens even when it lacks the required fields.
        if (m_table->rowCount() > 0)
            for (const QString& name : m_requiredFields)
                m_table->requireField(name);
    } catch (...) {
        m_table.reset();
        throw;
    }
}

void OpenTogether(const QList<OutsideTableSlot*>& tables, const QList<OutsideTableSlot*>& mayBeMissing) {
    QList<std::pair<OutsideTableSlot*, QString>> toRead;
    for (OutsideTableSlot* t : tables) {
        // Tables already open are not read again and are not part of the consistent state.
        if (t->isOpen()) continue;
        try {
            // Every file is located before any read, so a missing file fails before anything is
            // read.
            toRead.append({t, t->prepare()});
        } catch (const OutsideTableMissing&) {
            if (!mayBeMissing.contains(t)) throw;
        }
    }
    if (toRead.isEmpty()) return;
    // Closes only the tables this call was about to read; tables that were already open are left
    // untouched.
    const auto closeAll = [&toRead] {
        for (const auto& [t, path] : toRead)
            t->close();
    };
    try {
        orv::ReadAsOneState(
            [&toRead] {
                QStringList files;
                for (const auto& [t, path] : toRead)
                    files << t->files();
                return files;
            },
            [&] {
                // Each attempt starts from closed slots, so a retried read does not keep rows of
                // the earlier state.
                closeAll();
                for (const auto& [t, path] : toRead) {
                    t->read(path);
                    // The observer is called after each table, before the next one is read.
                    t->connection().tableRead(t->fileName());
                }
            });
    } catch (...) {
        closeAll();
        throw;
    }
}

const OutsideTable& OutsideTableSlot::table() const {
    if (!m_table) throw OutsideTableError(QStringLiteral("Таблица %1 не открыта").arg(m_fileName));
    return *m_table;
}

// Members already open are skipped by OpenTogether but still counted as one more use.
void OutsideTableGroup::open() {
    QList<OutsideTableSlot*> members, mayBeMissing;
    for (const Member& m : m_members) {
        members << m.slot;
        if (m.mayBeMissing) mayBeMissing << m.slot;
    }
    try {
        OpenTogether(members, mayBeMissing);
    } catch (...) {
        // On failure, every member and every close-also table is closed, including ones opened by
        // an earlier successful open().
        closeAll();
        m_count = 0;
        throw;
    }
    ++m_count;
}

void OutsideTableGroup::close() {
    // A count of 1 or 0 falls through, so close() on a group that was never opened still closes
    // all its tables.
    if (m_count >= 2) {
        --m_count;
        return;
    }
    closeAll();
    m_count = 0;
}

void OutsideTableGroup::closeAll() {
    for (const Member& m : m_members)
        m.slot->close();
    for (OutsideTableSlot* s : m_closeAlso)
        s->close();
}

} // namespace orv::load
