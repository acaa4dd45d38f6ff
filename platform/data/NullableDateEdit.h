#pragma once
// A date editor that can be empty: an empty editor stands for a null date. The clerk types the
// date with or without separators ("01.12.2026", "01122026", "1.12.26", "011226"); the text is
// taken when the editor is left (Tab, mouse, Enter) and shown again as dd.MM.yyyy. Clearing the
// text empties the date. A text that is no date stays in the editor, marked, until corrected;
// the editor's date keeps its last valid value meanwhile. The button at the right opens a
// calendar at the editor's date, or at today when it is empty.

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

namespace orv::data {

class NullableDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NullableDateEdit(QWidget* parent = nullptr);

    // Invalid when empty. A typed text not yet taken counts once it reads as a date.
    QDate nullableDate() const;
    // An invalid date empties the editor.
    void setNullableDate(const QDate& date);
    bool isNull() const { return !m_date.isValid(); }

    // Same as nullableDate()/setNullableDate(), for callers written against a plain date editor.
    QDate date() const { return nullableDate(); }
    void setDate(const QDate& date) { setNullableDate(date); }

    // True while the editor holds a text that is no date (an impossible day, a wrong shape).
    bool hasInvalidText() const;

    // What keeps the editor's date from being used, as the clerk is told it, naming the field by
    // its title: a text that is no date, or an empty editor where a date is required. Empty when
    // the date may be used.
    QString inputProblem(const QString& title, bool required = true) const;

    // Reads a typed date: day, month and year with or without separators ('.', ',', '/', '-',
    // space); a two-digit year means the nearest century (yy <= current yy + 20: this century);
    // day and month without a year take the current year. Empty text gives a null date with ok
    // true; a text that is no date gives ok false.
    static QDate parseText(const QString& text, bool* ok, const QDate& today = QDate::currentDate());

    // Opens the calendar (the button at the right does the same).
    void showCalendar();
    QCalendarWidget* calendar() const { return m_calendar; }

    QSize sizeHint() const override;

signals:
    void nullableDateChanged(const QDate& date); // invalid date when emptied

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void commitText();
    void applyDate(const QDate& date, bool rewriteText);
    void markInvalid(bool invalid);

    QDate m_date;
    bool m_invalid = false;
    QWidget* m_popup = nullptr;
    QCalendarWidget* m_calendar = nullptr;
};

} // namespace orv::data
