#pragma once
// Errors of the dataset layer: wrong state, unknown field, value that does not convert,
// missing required value, a macro text the program did not register, and the optimistic
// update that found its row changed or gone.

#include <QString>
#include <stdexcept>

namespace orv::data {

class DataError : public std::runtime_error {
public:
    enum class Kind {
        State,         // operation not allowed in the dataset's state (closed, editing ...)
        UnknownField,  // no field of that name
        Conversion,    // a value or text the field cannot take
        Required,      // a required field left empty on post
        MacroRefused,  // a macro text outside the registered set, or an unknown macro
        RecordChanged, // UPDATE/DELETE touched no row: the row was changed by another user
        RecordDeleted, // UPDATE/DELETE touched no row: another user deleted the row
        NotEditable,   // no write target, or a read-only field
    };

    DataError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message) {}

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }

    // The engine code the Windows program reported for this condition (10259 for a record
    // changed by another user), 0 when there is none.
    int engineCode() const { return m_kind == Kind::RecordChanged ? 10259 : 0; }

    // The message of the changed-record condition, as users of the program know it.
    static QString recordChangedText() {
        return QStringLiteral(
            "Запись изменена другим пользователем.\r\nПеречитайте данные и повторите операцию.");
    }

    // The row an edit was to be saved to, or that was to be deleted, is gone: another user
    // deleted it. Reading the data again cannot bring it back.
    static QString recordDeletedText(bool deleting) {
        return deleting ? QStringLiteral("Запись уже удалена другим пользователем.\r\nОбновите список.")
                        : QStringLiteral("Запись удалена другим пользователем: изменения в ней сохранить "
                                         "нельзя.\r\nЗакройте окно и обновите список.");
    }

private:
    Kind m_kind;
    QString m_message;
};

} // namespace orv::data
