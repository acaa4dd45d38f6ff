#include "app/DBErrors.h"

#include "platform/data/DataError.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"

#include <QDate>
#include <QPair>
#include <QRegularExpression>
#include <QVariant>

#include <algorithm>
#include <utility>

namespace orv::app {

namespace {

constexpr std::int64_t kIscIoError = 335544344;
constexpr std::int64_t kIscUnavailable = 335544375;
constexpr std::int64_t kIscExcept = 335544517;
constexpr std::int64_t kIscConvertError = 335544334;
constexpr std::int64_t kIscStringTruncation = 335544914;
constexpr std::int64_t kIscTruncLimits = 335545033;

ColumnTitleLookup& titleLookup() {
    static ColumnTitleLookup lookup;
    return lookup;
}

int engineCodeOf(const orv::fb::Error& e);

constexpr std::int64_t kIscLogin = 335544472;
constexpr std::int64_t kIscNetworkError = 335544721;
constexpr std::int64_t kIscConnectReject = 335544421;

// The server ("host" or "host/port") of the attachment an error came from, empty when unknown.
QString attachedServer(const orv::fb::Error& e) {
    const QString prefix = QStringLiteral("attach ");
    if (!e.context().startsWith(prefix)) return {};
    orv::fb::ConnectParams p;
    p.database = e.context().mid(prefix.size());
    return p.server();
}

// Why a database could not be opened, from the status of the failed attachment.
QString openReasonOf(const orv::fb::Error& e) {
    QString file;
    for (const auto& entry : e.status())
        if (entry.code == kIscIoError && entry.args.size() >= 2) file = entry.args.at(1);
    const QString all = e.messageLines().join(QLatin1Char('\n'));
    const QString where = file.isEmpty() ? QString() : QStringLiteral(": ") + file;
    if (e.hasCode(kIscLogin) || e.category() == orv::fb::ErrorCategory::LoginFailed)
        return QStringLiteral("Сервер не принял имя пользователя или пароль.");
    if (all.contains(QLatin1String("incompatible with current")) ||
        all.contains(QLatin1String("\"lock\" operation")))
        return QStringLiteral("База данных занята другой программой") + where + QLatin1Char('.');
    if (all.contains(QLatin1String("No such file or directory")))
        return QStringLiteral("Файл базы данных не найден") + where + QLatin1Char('.');
    if (all.contains(QLatin1String("Permission denied")) ||
        all.contains(QLatin1String("Read-only file system")))
        return QStringLiteral("Нет прав на чтение и запись файла базы данных") + where + QLatin1Char('.');
    if (e.hasCode(kIscNetworkError) || e.category() == orv::fb::ErrorCategory::ConnectionLost)
        return QStringLiteral("Сервер базы данных недоступен.");
    return {};
}

// What the server found, from the parsed status of the Firebird error.
DBErrorCause causeOf(const orv::fb::Error& e) {
    using C = orv::fb::ErrorCategory;
    DBErrorCause c;
    c.table = e.table();
    c.column = e.column();
    if (engineCodeOf(e) == EngineCode::LoginFailed || engineCodeOf(e) == EngineCode::DatabaseNotFound)
        c.openReason = openReasonOf(e);
    // Something listens at the address, but no database server of this kind answered.
    if (e.hasCode(kIscConnectReject)) {
        c.kind = DBErrorCause::Kind::NotADatabaseServer;
        c.server = attachedServer(e);
        return c;
    }
    switch (e.category()) {
    case C::NotNull:
        c.kind = DBErrorCause::Kind::Required;
        break;
    case C::CheckViolation:
        c.kind = DBErrorCause::Kind::Check;
        break;
    case C::UserException:
        c.kind = DBErrorCause::Kind::UserException;
        break;
    case C::TruncationOrOverflow:
        c.kind = e.hasCode(kIscStringTruncation) ? DBErrorCause::Kind::TooLong : DBErrorCause::Kind::Overflow;
        for (const auto& entry : e.status())
            if (entry.code == kIscTruncLimits && !entry.args.isEmpty()) c.limit = entry.args.first().toInt();
        break;
    case C::Conversion:
        c.kind = DBErrorCause::Kind::BadValue;
        break;
    default:
        if (e.hasCode(kIscConvertError)) c.kind = DBErrorCause::Kind::BadValue;
        break;
    }
    return c;
}

// The field as a clerk knows it: its title, or a neutral word when the column has none.
QString fieldWords(const DBErrorCause& c) {
    const QString title = columnTitle(c.table, c.column);
    return title.isEmpty() ? QStringLiteral("одно из полей") : QStringLiteral("поле «%1»").arg(title);
}

// The Russian detail line of a fault the clerk can put right.
QString causeText(const DBErrorCause& c) {
    switch (c.kind) {
    case DBErrorCause::Kind::Required: {
        QString w = fieldWords(c);
        w[0] = w[0].toUpper();
        return w + QStringLiteral(" должно быть заполнено.");
    }
    case DBErrorCause::Kind::TooLong:
        return c.limit > 0
                   ? QStringLiteral("Слишком длинный текст: допускается не более %1 символов.").arg(c.limit)
                   : QStringLiteral("Слишком длинный текст для поля.");
    case DBErrorCause::Kind::Overflow:
        return QStringLiteral("Число слишком велико для поля.");
    case DBErrorCause::Kind::BadValue:
        return QStringLiteral("Неверное число или дата в одном из полей.");
    case DBErrorCause::Kind::Check: {
        QString w = fieldWords(c);
        return QStringLiteral("Недопустимое значение: проверьте ") + w + QLatin1Char('.');
    }
    case DBErrorCause::Kind::NotADatabaseServer:
        return (c.server.isEmpty() ? QStringLiteral("Сервер по этому адресу")
                                   : QStringLiteral("Сервер по адресу ") + c.server) +
               QStringLiteral(" не ответил как сервер базы данных.\n"
                              "Проверьте адрес и порт сервера базы данных.");
    default:
        return {};
    }
}

const QString kCrLf = QStringLiteral("\r\n");

int engineCodeOf(const orv::fb::Error& e) {
    using C = orv::fb::ErrorCategory;
    switch (e.category()) {
    case C::UniqueViolation:
        return EngineCode::KeyViolation;
    case C::NotNull:
        return EngineCode::RequiredField;
    case C::ForeignKeyParentMissing:
    case C::ForeignKeyChildrenPresent:
        return EngineCode::MasterMissing;
    case C::LockConflict:
        return EngineCode::LockConflict;
    case C::Deadlock:
        return EngineCode::Deadlock;
    case C::NoPermission:
        return EngineCode::NoRights;
    case C::LoginFailed:
        return EngineCode::LoginFailed;
    case C::ConnectionLost:
        return EngineCode::DatabaseNotFound;
    default:
        break;
    }
    if (e.hasCode(kIscIoError) || e.hasCode(kIscUnavailable)) return EngineCode::DatabaseNotFound;
    return EngineCode::GeneralSQL;
}

QString engineText(int code) {
    switch (code) {
    case EngineCode::KeyViolation:
        return QStringLiteral("Key violation.");
    case EngineCode::RequiredField:
        return QStringLiteral("Field value required.");
    case EngineCode::MasterMissing:
        return QStringLiteral("Master record missing.");
    case EngineCode::LockConflict:
        return QStringLiteral("Lock conflict.");
    case EngineCode::Deadlock:
        return QStringLiteral("Deadlock.");
    case EngineCode::NoRights:
        return QStringLiteral("Insufficient rights.");
    case EngineCode::LoginFailed:
        return QStringLiteral("Unable to connect to database.");
    case EngineCode::DatabaseNotFound:
        return QStringLiteral("Database not found or unavailable.");
    case EngineCode::RecordChanged:
        return QStringLiteral("Record changed by another user.");
    default:
        return QStringLiteral("General SQL error.");
    }
}

// The server's message as one entry. A procedure's user exception reads as its first line
// ("exception N") and then the exception's own text.
QString serverMessage(const orv::fb::Error& e) {
    if (e.category() == orv::fb::ErrorCategory::UserException) {
        QString head;
        for (const auto& entry : e.status()) {
            if (entry.code == kIscExcept && !entry.args.isEmpty()) {
                head = QStringLiteral("exception ") + entry.args.first();
                break;
            }
        }
        if (head.isEmpty()) head = e.messageLines().value(0, QStringLiteral("exception"));
        return head + QLatin1Char('\n') + e.exceptionText();
    }
    return e.messageLines().join(QLatin1Char('\n'));
}

// Whether the error carries a procedure's own exception (the program's message).
bool isUserException(const EDBEngineError& e) {
    return e.ErrorCount() > 1 && std::any_of(e.entries().begin(), e.entries().end(),
                                             [](const DBErrorEntry& x) { return x.nativeError == -836; });
}

// Cuts the text at every double quote, skipping empty pieces.
QStringList quotePieces(const QString& text) {
    return text.split(QLatin1Char('"'), Qt::SkipEmptyParts);
}

// The text up to the first blank, and the rest with leading blanks removed.
QString peelWord(QString& text) {
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    QString word;
    if (blank < 0) {
        word = text;
        text.clear();
    } else {
        word = text.left(blank);
        text = text.mid(blank + 1);
        qsizetype i = 0;
        while (i < text.size() && text.at(i) == QLatin1Char(' '))
            ++i;
        text = text.mid(i);
    }
    return word;
}

// A column reference as the server writes it: NAME, "NAME", TABLE.NAME or "TABLE"."NAME",
// followed by a comma. Gives the column's name alone.
QString columnFromReference(const QString& rest) {
    QStringList parts;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < rest.size() && rest.at(i + 1) == QLatin1Char('"')) {
                    current += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('.')) {
            parts << current;
            current.clear();
        } else if (c == QLatin1Char(',')) {
            break;
        } else {
            current += c;
        }
    }
    parts << current;
    return parts.last().trimmed();
}

// The key values of a key violation as the server lists them after "Problematic key value is"
// ('("PP_NUMBER" = '12', "PP_DATE" = '2026-01-05')'), in the key's order.
QList<QPair<QString, QString>> problematicKey(const EDBEngineError& e) {
    QList<QPair<QString, QString>> out;
    if (e.ErrorCount() < 2) return out;
    const QString marker = QStringLiteral("Problematic key value is (");
    const QString text = e.Errors(1).message;
    qsizetype i = text.indexOf(marker);
    if (i < 0) return out;
    i += marker.size();
    const qsizetype n = text.size();
    auto quoted = [&](QChar q) {
        // At an opening quote: the text up to its closing one, doubled quotes as one.
        QString v;
        for (++i; i < n; ++i) {
            if (text.at(i) == q) {
                if (i + 1 < n && text.at(i + 1) == q) {
                    v += q;
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
            v += text.at(i);
        }
        return v;
    };
    while (i < n) {
        while (i < n && text.at(i) == QLatin1Char(' '))
            ++i;
        if (i >= n || text.at(i) != QLatin1Char('"')) break;
        const QString column = quoted(QLatin1Char('"'));
        while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('=')))
            ++i;
        QString value;
        if (i < n && text.at(i) == QLatin1Char('\'')) {
            // The server does not double a quote inside the value: the value ends at the quote
            // that the next column or the closing bracket follows.
            qsizetype end = i + 1;
            while (end < n && !(text.at(end) == QLatin1Char('\'') &&
                                (QStringView(text).mid(end + 1).startsWith(u", \"") ||
                                 QStringView(text).mid(end + 1).startsWith(u")"))))
                ++end;
            value = text.mid(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < n && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char(')'))
                value += text.at(i++);
            value = value.trimmed();
        }
        out << qMakePair(column, value);
        if (i >= n || text.at(i) != QLatin1Char(',')) break;
        ++i;
    }
    return out;
}

// A key value as the clerk typed it: a date the server wrote as yyyy-MM-dd in Russian order.
QString shownKeyValue(const QString& value) {
    static const QRegularExpression isoDate(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})( 00:00:00(\\.0+)?)?$"));
    const QRegularExpressionMatch m = isoDate.match(value);
    if (!m.hasMatch()) return value;
    const QDate d = QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : value;
}

// The table a key violation names (the fourth quoted piece of the server's message).
QString keyViolationTable(const EDBEngineError& e) {
    return e.ErrorCount() > 1 ? quotePieces(e.Errors(1).message).value(3) : QString();
}

// "Номер П/П «12», Дата П/П «05.01.2026»": the key's fields by their titles; empty when a field
// has no title the clerk knows.
QString keyViolationFields(const EDBEngineError& e) {
    const QString table = keyViolationTable(e);
    QStringList parts;
    const auto key = problematicKey(e);
    for (const auto& [column, value] : key) {
        const QString title = columnTitle(table, column);
        if (title.isEmpty()) return {};
        parts << QStringLiteral("%1 «%2»").arg(title, shownKeyValue(value));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

EDBEngineError::EDBEngineError(QList<DBErrorEntry> entries, QString message)
    : std::runtime_error("database engine error"), entries_(std::move(entries)) {
    setMessage(message);
}

void EDBEngineError::setMessage(const QString& message) {
    message_ = message;
    utf8_ = message.toUtf8();
}

const char* EDBEngineError::what() const noexcept {
    return utf8_.constData();
}

EDBEngineError EDBEngineError::fromFirebird(const orv::fb::Error& e) {
    const int code = engineCodeOf(e);
    QList<DBErrorEntry> entries;
    entries << DBErrorEntry{code, 0, engineText(code)};
    const QString server = serverMessage(e);
    if (!server.isEmpty()) entries << DBErrorEntry{EngineCode::GeneralSQL, e.sqlCode(), server};
    QString message = engineText(code);
    if (!server.isEmpty()) message += QLatin1Char('\n') + server;
    EDBEngineError out(entries, message);
    out.setCause(causeOf(e));
    return out;
}

EDBEngineError EDBEngineError::fromDataError(const orv::data::DataError& e) {
    const int code = e.engineCode();
    QList<DBErrorEntry> entries;
    entries << DBErrorEntry{code, 0, e.message()};
    return EDBEngineError(entries, e.message());
}

void setColumnTitleLookup(ColumnTitleLookup lookup) {
    titleLookup() = std::move(lookup);
}

QString columnTitle(const QString& table, const QString& column) {
    if (column.isEmpty() || !titleLookup()) return {};
    return titleLookup()(table, column);
}

namespace {

// The detail lines a clerk is shown: a procedure's own text as DBErrorDetails gives it, the
// Russian line of a known fault, or, for anything else, a general line (the engine text goes
// only to the error log).
QString shownDetails(const EDBEngineError& e) {
    for (const DBErrorEntry& entry : e.entries()) {
        if (entry.nativeError == -836) {
            const qsizetype lf = entry.message.indexOf(QLatin1Char('\n'));
            return kCrLf + (lf < 0 ? entry.message : entry.message.mid(lf + 1));
        }
    }
    DBErrorCause cause = e.cause();
    if (cause.kind == DBErrorCause::Kind::None && e.Errors(0).errorCode == EngineCode::RequiredField) {
        // Seen without the parsed status (an error rebuilt from its entries): the column
        // still comes from the server's validation message.
        cause.kind = DBErrorCause::Kind::Required;
        cause.column = validationErrorColumn(e);
    }
    const QString text = causeText(cause);
    if (!text.isEmpty()) return kCrLf + text;
    if (e.ErrorCount() < 2) return {};
    return kCrLf + QStringLiteral("Ошибка при обращении к базе данных.");
}

} // namespace

void TranslateDBError(EDBEngineError& e) {
    if (e.ErrorCount() == 0) return;
    const int code = e.Errors(0).errorCode;
    QString text;
    switch (code) {
    case 8708:
        text = QStringLiteral("Запись не может быть отредактирована или удалена.") + kCrLf +
               QStringLiteral("Снимите наложенный фильтр или перечитайте данные.");
        break;
    case 9729: {
        // The clerk is told the values that are taken, by the fields' titles; where a key field
        // has no title the table comes from the server's message (fourth quoted piece).
        const QString fields = keyViolationFields(e);
        if (!fields.isEmpty()) {
            text = QStringLiteral("Запись с такими значениями уже есть: ") + fields + QLatin1Char('.');
            break;
        }
        const QString table = keyViolationTable(e);
        // Without the server's message the table is unknown: only the sentence is shown.
        text = QStringLiteral("Запись с такими ключевыми полями уже существует..");
        if (!table.isEmpty()) text = QStringLiteral("Таблица ") + table + kCrLf + text;
        break;
    }
    case 9733:
        // A move of a card or contract met the place row of a declaration or invoice another
        // workstation is writing on it (or the other way round): the two met, as writers do.
        if (e.ErrorCount() > 1 && (e.Errors(1).message.contains(QLatin1String("\"FK_VB_GTD_PLACE_")) ||
                                   e.Errors(1).message.contains(QLatin1String("\"FK_VB_BF_PLACE_")))) {
            text = QStringLiteral("Обнаружены взаимозависимые блокировки.") + kCrLf +
                   QStringLiteral("Попробуйте еще раз.");
            break;
        }
        if (e.ErrorCount() > 1 && e.Errors(1).message.contains(QLatin1String("references are present"))) {
            text = QStringLiteral("Запись нельзя удалить: к ней привязаны другие записи.");
            break;
        }
        text = QStringLiteral(
            "Отсутствует мастер-запись. Возможно, Вы пытаетесь удалить запись, к которой привязаны "
            "другие записи");
        break;
    case 9732:
        text =
            QStringLiteral("В поле пустое значение или ссылка на несуществующую запись.") + shownDetails(e);
        break;
    case 10014:
    case 10036:
        text = QStringLiteral("Неверное имя пользователя или пароль") + kCrLf +
               QStringLiteral("или невозможно найти базу данных.");
        if (!e.cause().openReason.isEmpty()) text += kCrLf + e.cause().openReason;
        break;
    case 10255:
    case 10261:
        text = QStringLiteral("Обнаружены взаимозависимые блокировки.") + kCrLf +
               QStringLiteral("Попробуйте еще раз.");
        break;
    case 10259:
        text = QStringLiteral("Запись изменена другим пользователем.") + kCrLf +
               QStringLiteral("Перечитайте данные и повторите операцию.");
        break;
    case 10504:
        text = QStringLiteral("Недостаточно прав для выполнения операции над данными");
        break;
    default: {
        const QString cause = causeText(e.cause());
        const QString details = shownDetails(e);
        if (!cause.isEmpty()) text = cause;
        // A procedure's own exception is the program's message: shown alone.
        else if (isUserException(e))
            text = details.mid(kCrLf.size());
        // The code is never shown alone: without the server's lines the general line follows.
        else
            text =
                QStringLiteral("Ошибка: %1").arg(code) +
                (details.isEmpty() ? kCrLf + QStringLiteral("Ошибка при обращении к базе данных.") : details);
        break;
    }
    }
    e.setMessage(text);
}

QString TranslateDBError(const orv::fb::Error& e) {
    EDBEngineError engine = EDBEngineError::fromFirebird(e);
    TranslateDBError(engine);
    return engine.Message();
}

QString DescribeDBErrorForProtocol(const orv::fb::Error& e) {
    EDBEngineError engine = EDBEngineError::fromFirebird(e);
    const bool general = engine.Errors(0).errorCode == EngineCode::GeneralSQL &&
                         causeText(engine.cause()).isEmpty() && !isUserException(engine);
    if (!general) {
        TranslateDBError(engine);
        return engine.Message();
    }
    QStringList lines;
    for (const QString& line : e.messageLines())
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
    if (lines.isEmpty()) return QStringLiteral("Ошибка при обращении к базе данных.");
    return QStringLiteral("Ошибка базы данных: ") + lines.join(QLatin1Char(' '));
}

QString DBErrorDetails(const EDBEngineError& e) {
    QString details;
    for (const DBErrorEntry& entry : e.entries()) {
        if (entry.nativeError == -836) {
            const qsizetype lf = entry.message.indexOf(QLatin1Char('\n'));
            details += kCrLf + (lf < 0 ? entry.message : entry.message.mid(lf + 1));
            break;
        }
        const QString trimmed = entry.message.trimmed();
        if (!trimmed.isEmpty()) details += kCrLf + trimmed;
    }
    return details;
}

QStringList keyViolationColumns(const EDBEngineError& e) {
    QStringList out;
    if (e.ErrorCount() == 0 || e.Errors(0).errorCode != EngineCode::KeyViolation) return out;
    for (const auto& entry : problematicKey(e))
        out << entry.first;
    return out;
}

QString validationErrorColumn(const EDBEngineError& e) {
    if (e.ErrorCount() < 2 || e.Errors(1).errorCode != EngineCode::GeneralSQL) return {};
    QString rest = e.Errors(1).message;
    for (const char* expected : {"validation", "error", "for", "column"}) {
        if (peelWord(rest) != QLatin1String(expected)) return {};
    }
    return columnFromReference(rest);
}

} // namespace orv::app
