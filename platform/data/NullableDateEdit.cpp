#include "platform/data/NullableDateEdit.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace orv::data {

QDate NullableDateEdit::nullSentinel() { return QDate(1752, 9, 14); }

NullableDateEdit::NullableDateEdit(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    setMinimumDate(nullSentinel());
    setSpecialValueText(QStringLiteral(" "));
    setDate(nullSentinel());
    connect(this, &QDateEdit::dateChanged, this, [this](const QDate&) { emit nullableDateChanged(nullableDate()); });
}

QDate NullableDateEdit::nullableDate() const {
    const QDate d = date();
    return d == nullSentinel() ? QDate() : d;
}

void NullableDateEdit::setNullableDate(const QDate& date) { setDate(date.isValid() ? date : nullSentinel()); }

void NullableDateEdit::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        (lineEdit()->selectedText() == lineEdit()->text() || isNull())) {
        setNullableDate(QDate());
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

} // namespace orv::data
