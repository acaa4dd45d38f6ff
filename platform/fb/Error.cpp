/*
 * Builds Error in two ways: from the client side, with one message line and a given category, or
 * from a captured Firebird status that is then classified. parse looks for GDS codes in a fixed
 * order of precedence. The first match sets the category, fills the table, column, constraint,
 * exception or privilege fields from that entry's arguments, and returns. what() is always the
 * context and the message lines joined together, and withContext rebuilds it whenever context is
 * added.
 */
#include "platform/fb/Error.h"

#include <ibase.h>
#include <iberror.h>

namespace orv::fb {

namespace {

// The context goes first when there is one: context "prepare" with lines ["a", "b"] gives
// "prepare: a\nb".
std::string whatText(const QString& context, const QStringList& lines) {
    QString s = lines.join(QLatin1Char('\n'));
    if (!context.isEmpty()) s = context + QStringLiteral(": ") + s;
    return s.toStdString();
}

// Splits `"TABLE"."COLUMN"` (or TABLE.COLUMN) into its two names; quotes doubled inside are undone.
QStringList splitQualified(const QString& text) {
    // A dot inside quotes stays part of the name. For example, `"MY""T"."C.D"` gives ["MY\"T",
    // "C.D"], and text with no dot gives a single part.
    QStringList parts;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cur.append(c);
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cur.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('.')) {
            parts.append(cur);
            cur.clear();
        } else {
            cur.append(c);
        }
    }
    parts.append(cur);
    return parts;
}

// Firebird prints this as the value when the rejected value is NULL; it tells NotNull apart from
// CheckViolation below.
const QString nullMarker = QStringLiteral("*** null ***");

} // namespace

Error::Error(ErrorCategory category, const QString& message)
    : std::runtime_error(message.toStdString()), m_category(category), m_lines{message} {}

Error::Error(QList<StatusEntry> status, QStringList messageLines, int sqlCode, QString sqlState,
             const QString& context)
    : std::runtime_error(whatText(context, messageLines)), m_status(std::move(status)),
      m_lines(std::move(messageLines)), m_sqlCode(sqlCode), m_sqlState(std::move(sqlState)),
      m_context(context) {
    // Runs last because it reads m_status, which has to be moved in first.
    parse();
}

QList<std::int64_t> Error::gdsCodes() const {
    QList<std::int64_t> codes;
    for (const auto& e : m_status)
        if (e.code != 0) codes.append(e.code);
    return codes;
}

bool Error::hasCode(std::int64_t gdsCode) const {
    for (const auto& e : m_status)
        if (e.code == gdsCode) return true;
    return false;
}

std::int64_t Error::primaryCode() const {
    for (const auto& e : m_status)
        if (e.code != 0) return e.code;
    return 0;
}

QString Error::message() const {
    return m_lines.join(QLatin1Char('\n'));
}

Error Error::withContext(const QString& context) const {
    Error e = *this;
    // New context goes in front of the old: "file.sql:12" with "create" added becomes "create:
    // file.sql:12".
    const QString full = m_context.isEmpty() ? context : context + QStringLiteral(": ") + m_context;
    e.m_context = full;
    // The runtime_error base is rebuilt so that what() shows the combined context; everything else
    // in the copy stays as it was.
    static_cast<std::runtime_error&>(e) = std::runtime_error(whatText(full, m_lines));
    return e;
}

// Checks run in a fixed order and the first match returns, so a status that carries both an
// exception code and a unique violation is classified as UserException.
void Error::parse() {
    auto entry = [this](std::int64_t code) -> const StatusEntry* {
        for (const auto& e : m_status)
            if (e.code == code) return &e;
        return nullptr;
    };
    // Returns an empty string for a missing entry or an index out of range, so the fields stay
    // empty rather than failing.
    auto arg = [](const StatusEntry* e, int i) {
        return e && i < e->args.size() ? e->args.at(i) : QString();
    };

    if (const StatusEntry* e = entry(isc_except2); e || hasCode(isc_except)) {
        // Firebird 3 sends "exception <number>" followed by one string entry with the exception's
        // name and one with its text (isc_except2 carries the name itself where it is used).
        m_category = ErrorCategory::UserException;
        QStringList strings;
        bool seen = false;
        // Collects the first argument of each isc_random entry that follows the exception code.
        for (const auto& s : m_status) {
            if (s.code == isc_except || s.code == isc_except2) {
                seen = true;
                continue;
            }
            if (seen && s.code == isc_random && !s.args.isEmpty()) strings.append(s.args.first());
        }
        // With isc_except2, the name comes from its own argument and the text from the first
        // string. Otherwise the first string is the name and the second is the text.
        if (e) {
            m_exceptionName = arg(e, 0);
            m_exceptionText = strings.value(0);
        } else {
            m_exceptionName = strings.value(0);
            m_exceptionText = strings.value(1);
        }
        return;
    }
    if (const StatusEntry* e = entry(isc_unique_key_violation)) {
        m_category = ErrorCategory::UniqueViolation;
        // For a unique key violation the arguments are the constraint and then the table;
        // isc_no_dup below carries only the constraint.
        m_constraint = arg(e, 0);
        m_table = arg(e, 1);
        return;
    }
    if (const StatusEntry* e = entry(isc_no_dup)) {
        m_category = ErrorCategory::UniqueViolation;
        m_constraint = arg(e, 0);
        return;
    }
    if (const StatusEntry* e = entry(isc_foreign_key)) {
        // ForeignKeyChildrenPresent is chosen only when the status also carries
        // isc_foreign_key_references_present.
        m_category = hasCode(isc_foreign_key_references_present) ? ErrorCategory::ForeignKeyChildrenPresent
                                                                 : ErrorCategory::ForeignKeyParentMissing;
        m_constraint = arg(e, 0);
        m_table = arg(e, 1);
        return;
    }
    for (std::int64_t code : {std::int64_t(isc_not_valid_for), std::int64_t(isc_not_valid),
                              std::int64_t(isc_not_valid_for_var)}) {
        if (const StatusEntry* e = entry(code)) {
            const bool isNull = arg(e, 1) == nullMarker;
            m_category = isNull ? ErrorCategory::NotNull : ErrorCategory::CheckViolation;
            // For a variable, argument 0 is the bare name. Otherwise the qualified name is split
            // and its last two parts become table and column: "T"."C" gives table T and column C,
            // while a single part gives only the column.
            if (code == isc_not_valid_for_var) {
                m_column = arg(e, 0);
            } else {
                const QStringList parts = splitQualified(arg(e, 0));
                if (parts.size() >= 2) {
                    m_table = parts.at(parts.size() - 2);
                    m_column = parts.last();
                } else {
                    m_column = parts.value(0);
                }
            }
            return;
        }
    }
    if (const StatusEntry* e = entry(isc_check_constraint)) {
        m_category = ErrorCategory::CheckViolation;
        m_constraint = arg(e, 0);
        m_table = arg(e, 1);
        return;
    }
    // Conflicts are tested before deadlock, so a status with both a deadlock and an update
    // conflict ends up as LockConflict.
    if (hasCode(isc_lock_conflict) || hasCode(isc_lock_timeout) || hasCode(isc_update_conflict) ||
        hasCode(isc_concurrent_transaction)) {
        m_category = ErrorCategory::LockConflict;
        return;
    }
    if (hasCode(isc_deadlock)) {
        m_category = ErrorCategory::Deadlock;
        return;
    }
    // The arguments are the privilege, the object type and the object name; the table is filled
    // only when the object is a TABLE or a VIEW.
    if (const StatusEntry* e = entry(isc_no_priv)) {
        m_category = ErrorCategory::NoPermission;
        m_privilege = arg(e, 0);
        m_objectType = arg(e, 1);
        m_objectName = arg(e, 2);
        if (m_objectType == QLatin1String("TABLE") || m_objectType == QLatin1String("VIEW"))
            m_table = m_objectName;
        return;
    }
    if (hasCode(isc_login) || hasCode(isc_login_error)) {
        m_category = ErrorCategory::LoginFailed;
        return;
    }
    for (std::int64_t code :
         {std::int64_t(isc_network_error), std::int64_t(isc_net_read_err), std::int64_t(isc_net_write_err),
          std::int64_t(isc_lost_db_connection), std::int64_t(isc_conn_lost), std::int64_t(isc_att_shutdown),
          std::int64_t(isc_shutdown), std::int64_t(isc_net_connect_err)}) {
        // Any one of these codes anywhere in the status makes the error ConnectionLost.
        if (hasCode(code)) {
            m_category = ErrorCategory::ConnectionLost;
            return;
        }
    }
    if (hasCode(isc_string_truncation) || hasCode(isc_numeric_out_of_range) || hasCode(isc_arith_except) ||
        hasCode(isc_exception_integer_overflow)) {
        m_category = ErrorCategory::TruncationOrOverflow;
        return;
    }
    // Nothing matched, so the error keeps only its codes and lines.
    m_category = ErrorCategory::Other;
}

QString Error::categoryName(ErrorCategory c) {
    switch (c) {
    case ErrorCategory::Other:
        return QStringLiteral("Other");
    case ErrorCategory::UniqueViolation:
        return QStringLiteral("UniqueViolation");
    case ErrorCategory::ForeignKeyParentMissing:
        return QStringLiteral("ForeignKeyParentMissing");
    case ErrorCategory::ForeignKeyChildrenPresent:
        return QStringLiteral("ForeignKeyChildrenPresent");
    case ErrorCategory::NotNull:
        return QStringLiteral("NotNull");
    case ErrorCategory::CheckViolation:
        return QStringLiteral("CheckViolation");
    case ErrorCategory::UserException:
        return QStringLiteral("UserException");
    case ErrorCategory::LockConflict:
        return QStringLiteral("LockConflict");
    case ErrorCategory::Deadlock:
        return QStringLiteral("Deadlock");
    case ErrorCategory::NoPermission:
        return QStringLiteral("NoPermission");
    case ErrorCategory::LoginFailed:
        return QStringLiteral("LoginFailed");
    case ErrorCategory::TruncationOrOverflow:
        return QStringLiteral("TruncationOrOverflow");
    case ErrorCategory::ConnectionLost:
        return QStringLiteral("ConnectionLost");
    case ErrorCategory::Conversion:
        return QStringLiteral("Conversion");
    case ErrorCategory::Usage:
        return QStringLiteral("Usage");
    }
    // Reached only when c holds a value outside the listed enumerators.
    return QStringLiteral("Other");
}

} // namespace orv::fb
