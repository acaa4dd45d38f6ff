#include "import/framework/OutsideTables.h"

#include "platform/dbf/DbfReader.h"
#include "platform/dbf/FileLookup.h"
#include "platform/paradox/ParadoxTable.h"

#include <QDir>
#include <QFileInfo>

namespace orv::load {

void OutsideConnection::connect() {
    if (!m_path.isEmpty() && QFileInfo(m_path).isDir()) {
        m_connected = true;
        return;
    }
    const QString folder = m_title.isEmpty() ? QStringLiteral("базы данных") : m_title;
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
    return found.isEmpty() ? QDir(folder).filePath(m_fileName) : found;
}

QString OutsideTableSlot::existingFilePath() const {
    const QString path = filePath();
    if (!QFileInfo(path).isFile())
        throw OutsideTableMissing(QStringLiteral("Таблица не существует: %1").arg(path));
    return path;
}

void OutsideTableSlot::open() {
    if (m_table) return;
    const QString path = existingFilePath();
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
        if (m_table->rowCount() > 0)
            for (const QString& name : m_requiredFields)
                m_table->requireField(name);
    } catch (...) {
        m_table.reset();
        throw;
    }
}

const OutsideTable& OutsideTableSlot::table() const {
    if (!m_table) throw OutsideTableError(QStringLiteral("Таблица %1 не открыта").arg(m_fileName));
    return *m_table;
}

void OutsideTableGroup::open() {
    try {
        for (const Member& m : m_members) {
            try {
                m.slot->open();
            } catch (const OutsideTableMissing&) {
                if (!m.mayBeMissing) throw;
            }
        }
    } catch (...) {
        closeAll();
        m_count = 0;
        throw;
    }
    ++m_count;
}

void OutsideTableGroup::close() {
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
