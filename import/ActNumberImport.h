#pragma once
// The import of act numbers: a spreadsheet list of the customs authority's acts (date in
// column A, act number in B, declaration number in C, from row 2 down to the first empty C)
// is written into the declarations (GTD.AKT_NUM, GTD.AKT_DAT).
//
// The command's window part (choosing the file) lies with its caller; this class takes the
// file name and the database and tells the user everything through ActImportMessages.

#include "platform/fb/Attachment.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace orv {

// Shown when the spreadsheet application cannot be started.
inline const QString ExcelMissingMessage =
    QStringLiteral("Невозможно инициализировать Excel, возможно, он не установлен.");

class ActImportMessages {
public:
    virtual ~ActImportMessages() = default;
    virtual void warning(const QString& text) = 0;
    virtual void information(const QString& text) = 0;
    // The message list of the load, shown at its end.
    virtual void showErrorList(const QStringList& lines) = 0;
};

class ActNumberImport {
public:
    // One row of the act list as read (the buffer `mdGTD`).
    struct ActRow {
        QString G07;
        QString AKT_NUM;
        std::optional<QDate> AKT_DAT;
    };

    ActNumberImport(fb::Attachment& db, ActImportMessages& messages) : m_db(db), m_messages(messages) {}

    // The whole command for the chosen file.
    void run(const QString& fileName);

    int rowsRead() const { return int(m_rows.size()); }
    int rowsUpdated() const { return m_updated; }
    const QStringList& lines() const { return m_lines; }

    // A cell's value as a date: dates as they are, numbers as spreadsheet day numbers, texts in
    // the Russian short forms ("15.01.2024", "5.1.24") or ISO ("2024-01-15").
    static std::optional<QDate> cellDate(const QVariant& value);
    // A cell's value as the text the list means (numbers without a trailing ".0").
    static QString cellText(const QVariant& value);

private:
    bool readList(const QString& fileName);
    void updateDeclarations();

    fb::Attachment& m_db;
    ActImportMessages& m_messages;
    QList<ActRow> m_rows;
    QStringList m_lines;
    int m_updated = 0;
};

} // namespace orv
