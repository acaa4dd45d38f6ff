/*
 * Reads an act list from a spreadsheet and writes each act's number and date into the matching
 * declaration. run resets the counters and checks the file and the spreadsheet application;
 * readList then turns sheet rows into ActRow entries in m_rows, and updateDeclarations writes each
 * entry in its own load transaction. Every problem and every success goes into m_lines, which the
 * caller's message sink shows in one list at the end. cellText and cellDate turn raw cell values
 * into the text and date the list means.
 */
#include "import/ActNumberImport.h"

#include "app/dm/LoadSession.h"
#include "app/excel/ExcelFunc.h"
#include "import/framework/DeclarationStore.h"
#include "platform/fb/Error.h"

#include <QDateTime>
#include <QFileInfo>
#include <cmath>

namespace orv {

namespace {

// A number of any other length is reported and skipped during reading, so it never reaches the
// database lookup.
constexpr int kCustomsNumberLength = 23;

// Quits the spreadsheet application however the reading ends.
class ExcelSession {
public:
    // Declared first in readList, so this runs on every return from it: the workbook is closed
    // only if it was opened, and the application is always quit after that.
    ~ExcelSession() {
        if (m_workbookOpen) ExcelCloseWorkbook();
        ExcelQuit();
    }
    void workbookOpened() { m_workbookOpen = true; }

private:
    bool m_workbookOpen = false;
};

// QDate::fromString reads "yy" as 1900 to 1999, so a year below 1930 came from 00-29: "5.1.24"
// gives 1924, which becomes 2024.
QDate withCentury(QDate d, bool twoDigitYear) {
    // Two-digit years as the desktop reads them: 00-29 in this century, 30-99 in the last.
    if (twoDigitYear && d.isValid() && d.year() < 1930) d = d.addYears(100);
    return d;
}

} // namespace

QString ActNumberImport::cellText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double d = value.toDouble();
        // A whole number below 1e15 prints without a fraction (12345.0 gives "12345"); any other
        // prints with 15 significant digits (1.5 gives "1.5").
        if (d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    default:
        return value.toString();
    }
}

std::optional<QDate> ActNumberImport::cellDate(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().isValid() ? std::optional<QDate>(value.toDate()) : std::nullopt;
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? std::optional<QDate>(value.toDateTime().date()) : std::nullopt;
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const double days = value.toDouble();
        // A day number counts from 30.12.1899, and the fraction (the time of day) is dropped:
        // 45306.75 gives 15.01.2024. Numbers below 1 are no date.
        if (days < 1 || days > 2958465) return std::nullopt; // 31.12.9999
        return QDate(1899, 12, 30).addDays(qint64(std::floor(days)));
    }
    default:
        break;
    }
    // Strings and any other type not handled above are read as text.
    const QString text = value.toString().trimmed();
    // The time part of a date-and-time text is ignored (the column keeps a date).
    const QString datePart = text.section(QLatin1Char(' '), 0, 0);
    struct Form {
        const char* pattern;
        bool twoDigitYear;
    };
    // The forms are tried in order, and the first that gives a valid date wins.
    static const Form forms[] = {{"d.M.yyyy", false}, {"d.M.yy", true}, {"yyyy-MM-dd", false}};
    for (const auto& f : forms) {
        const QDate d =
            withCentury(QDate::fromString(datePart, QString::fromLatin1(f.pattern)), f.twoDigitYear);
        if (d.isValid()) return d;
    }
    return std::nullopt;
}

void ActNumberImport::run(const QString& fileName) {
    // The state is reset first, so an early return leaves no rows, lines or count from an earlier
    // run.
    m_rows.clear();
    m_lines.clear();
    m_updated = 0;

    if (!QFileInfo::exists(fileName)) {
        m_messages.warning(QStringLiteral("Файл ") + fileName + QStringLiteral(" не найден."));
        return;
    }
    if (!ExcelCreate()) {
        m_messages.warning(ExcelMissingMessage);
        return;
    }
    // A list that cannot be opened has already been reported inside readList, so no summary is
    // shown.
    if (!readList(fileName)) return;
    updateDeclarations();
    // The total counts every row of the right length, including rows that had no readable date or
    // were later refused.
    m_messages.information(QStringLiteral("Обновлено ") + QString::number(m_updated) +
                           QStringLiteral(" из ") + QString::number(m_rows.size()) +
                           QStringLiteral(" деклараций"));
    m_messages.showErrorList(m_lines);
    // The rows are dropped once the summary is shown; the message lines stay available through
    // lines().
    m_rows.clear();
}

bool ActNumberImport::readList(const QString& fileName) {
    ExcelSession session;
    ExcelSetVisible(false);
    if (!ExcelOpenWorkbook(fileName)) {
        // A list that cannot be opened stops the command: nothing is read, nothing updated.
        m_messages.warning(QStringLiteral("Не удалось открыть файл ") + fileName + QStringLiteral("."));
        return false;
    }
    session.workbookOpened();
    ExcelSelectSheet(1);
    // Row 1 holds the headings. Reading stops at the first row whose column C is empty, even if
    // rows below it are filled.
    for (int row = 2;; ++row) {
        const QString r = QString::number(row);
        const QString number = cellText(ExcelGetCell(1, QStringLiteral("C") + r)).trimmed();
        if (number.isEmpty()) break;
        if (number.size() != kCustomsNumberLength) {
            m_lines.append(number + QStringLiteral(" неверная длина таможенного номера."));
            continue;
        }
        ActRow act;
        act.G07 = number;
        act.AKT_NUM = cellText(ExcelGetCell(1, QStringLiteral("B") + r)).trimmed();
        const QVariant dateCell = ExcelGetCell(1, QStringLiteral("A") + r);
        act.AKT_DAT = cellDate(dateCell);
        // A row without a readable date is still kept, with no date, and the raw cell text is
        // named in the message.
        if (!act.AKT_DAT)
            m_lines.append(number + QStringLiteral(" невозможно преобразовать в дату значение ") +
                           cellText(dateCell).trimmed());
        m_rows.append(act);
    }
    return true;
}

void ActNumberImport::updateDeclarations() {
    for (const ActRow& act : m_rows) {
        // A declaration is found only when its ID_GTD equals the list's number exactly.
        const fb::Value found = m_db.scalar(QStringLiteral("select ID_GTD from GTD where ID_GTD = :ID_GTD"),
                                            {{QStringLiteral("ID_GTD"), act.G07}});
        if (found.isNull()) {
            m_lines.append(act.G07 + QStringLiteral(" не найдена в базе."));
            continue;
        }
        if (act.AKT_NUM.isEmpty()) {
            m_lines.append(act.G07 + QStringLiteral(" пустой номер акта."));
            continue;
        }
        // Each declaration gets its own transaction, so a database error rolls back only that one
        // and the loop goes on. Errors that are not fb::Error are not caught here.
        load::LoadSession session(m_db);
        try {
            session.StartLoadTransaction();
            load::DeclarationStore(session).setAct(act.G07, act.AKT_NUM, act.AKT_DAT);
            session.CommitLoadTransaction();
            ++m_updated;
            m_lines.append(act.G07 + QStringLiteral(" обновлена успешно."));
        } catch (const fb::Error& e) {
            session.RollbackLoadTransaction();
            m_lines.append(act.G07 + QStringLiteral(" ошибка при обновлении номера и даты акта ДТ: ") +
                           e.message());
        }
    }
}

} // namespace orv
