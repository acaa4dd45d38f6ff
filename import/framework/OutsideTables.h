#pragma once
// Tables of the outside programs' databases as the loaders open them: a connection is a folder,
// a table is one file of it read whole when opened. Groups of tables open and close together
// with a use count, so nested opens need as many closes.

#include "platform/dbf/OutsideTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

namespace orv::load {

// The file of a table does not exist in its folder (the database engine's "table does not
// exist", 10024).
class OutsideTableMissing : public OutsideTableError {
public:
    using OutsideTableError::OutsideTableError;
};

// A folder of outside tables ("PATH" of a dBASE or Paradox connection).
class OutsideConnection {
public:
    // `title`: the folder as the clerk is told of it ("базы Мирдекса"); `settingPlace`: where in
    // the program the folder is set, a sentence the messages end with (empty when it is chosen
    // each time).
    explicit OutsideConnection(QString name, QString title = {}, QString settingPlace = {})
        : m_name(std::move(name)), m_title(std::move(title)), m_settingPlace(std::move(settingPlace)) {}
    const QString& name() const { return m_name; }
    void setPath(const QString& path) { m_path = path; }
    const QString& path() const { return m_path; }
    // Connecting checks that the folder exists (OutsideTableError otherwise, saying which folder
    // is missing or not set and where it is set).
    void connect();
    void disconnect() { m_connected = false; }
    bool connected() const { return m_connected; }

    // Told the name of each table of the folder once it is read into a set, before the next one
    // is read (where a test writes the files as another program would between two reads).
    void setReadObserver(std::function<void(const QString& fileName)> observer) {
        m_readObserver = std::move(observer);
    }
    void tableRead(const QString& fileName) const {
        if (m_readObserver) m_readObserver(fileName);
    }

private:
    QString m_name;
    QString m_title;
    QString m_settingPlace;
    QString m_path;
    bool m_connected = false;
    std::function<void(const QString&)> m_readObserver;
};

class OutsideTableSlot {
public:
    enum class Format { Dbf, Paradox };
    OutsideTableSlot(OutsideConnection& connection, QString fileName, Format format);

    const QString& fileName() const { return m_fileName; }
    OutsideConnection& connection() const { return *m_connection; }
    // Whether the language byte of a dBASE table's header names the code page of its texts (cp866
    // when it names none). Without the rule, or while it says no, they are read as cp866 whatever
    // the byte says: as the connection's language driver reads a table whose byte is cleared.
    // The outside program's files are never written.
    void setLanguageByteRead(std::function<bool()> rule) { m_languageByteRead = std::move(rule); }
    // Fields of a dBASE table read as text (keys, codes): a table that has one of them as
    // another type fails to open (OutsideTable::checkTextField).
    void setTextFields(QStringList names) { m_textFields = std::move(names); }
    // Fields every row of the table is read by (its keys): a table with rows that lacks one of
    // them fails to open, naming the file and the field.
    void setRequiredFields(QStringList names) { m_requiredFields = std::move(names); }

    // The path of the file in the connection's folder, its name's case ignored.
    QString filePath() const;
    // The same for a file that must be there: OutsideTableMissing when there is none.
    QString existingFilePath() const;
    // The files the table is read from: its own and its memo file when it has one.
    QStringList files() const;
    // Reads the file (OpenTogether with this table alone); OutsideTableMissing when there is
    // none, OutsideTableError when it cannot be read. A table already open stays as it is.
    void open();
    void close() { m_table.reset(); }
    bool isOpen() const { return m_table.has_value(); }
    // The rows read; throws OutsideTableError when the table is closed.
    const OutsideTable& table() const;

private:
    friend void OpenTogether(const QList<OutsideTableSlot*>&, const QList<OutsideTableSlot*>&);
    // The path of the file that must be there (OutsideTableMissing when there is none).
    QString prepare();
    // Reads the file at `path` as the table.
    void read(const QString& path);

    OutsideConnection* m_connection;
    QString m_fileName;
    Format m_format;
    std::function<bool()> m_languageByteRead;
    QStringList m_requiredFields;
    QStringList m_textFields;
    std::optional<OutsideTable> m_table;
};

// Opens the tables of `tables` that are not open as one state of their files (ReadAsOneState):
// they are read one after another, all again when another program changed one of them
// meanwhile. A table of `mayBeMissing` whose file is not there stays
// closed. A failure closes the tables opened here and goes on to the caller.
void OpenTogether(const QList<OutsideTableSlot*>& tables, const QList<OutsideTableSlot*>& mayBeMissing = {});

// Tables opened and closed together: open() opens the members not open as one state
// (OpenTogether); a failure (other
// than the missing file of a member that may be missing) closes them all, resets the count to
// 0 and goes on to the caller; success adds one to the count. close() with a count of 2 or more
// only takes one off; otherwise it closes every member (and the extra tables given) and resets
// the count.
class OutsideTableGroup {
public:
    void add(OutsideTableSlot* slot, bool mayBeMissing = false) { m_members.append({slot, mayBeMissing}); }
    // Closed with the group but not opened by it.
    void addClosedAlso(OutsideTableSlot* slot) { m_closeAlso.append(slot); }
    void open();
    void close();
    int useCount() const { return m_count; }

private:
    void closeAll();
    struct Member {
        OutsideTableSlot* slot;
        bool mayBeMissing;
    };
    QList<Member> m_members;
    QList<OutsideTableSlot*> m_closeAlso;
    int m_count = 0;
};

} // namespace orv::load
