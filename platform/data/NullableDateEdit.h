#pragma once
// A date editor that can be empty: an empty editor stands for a null date. Delete or
// Backspace over the whole text empties it.

#include <QDateEdit>

namespace orv::data {

class NullableDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit NullableDateEdit(QWidget* parent = nullptr);

    // Invalid when empty.
    QDate nullableDate() const;
    // An invalid date empties the editor.
    void setNullableDate(const QDate& date);
    bool isNull() const { return !nullableDate().isValid(); }

signals:
    void nullableDateChanged(const QDate& date); // invalid date when emptied

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    static QDate nullSentinel();
};

} // namespace orv::data
