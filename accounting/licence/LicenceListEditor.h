#pragma once
// One nested list of the licence record edited as a grid: a column per field, pick lists as
// editable combo boxes, dates typed as dd.MM.yyyy, and buttons to add and delete rows.

#include "accounting/licence/LicenceRecord.h"

#include <QWidget>

class QLineEdit;
class QTableWidget;
class QToolButton;

namespace orv::accounting::licence {

class LicenceListEditor : public QWidget {
    Q_OBJECT
public:
    LicenceListEditor(const FieldDef& list, QWidget* parent = nullptr);

    const FieldDef& definition() const { return m_def; }
    void setRows(const QList<LicenceRow>& rows);
    // The rows as typed; throws std::invalid_argument naming the list, row and field of a value
    // that is no date or number.
    QList<LicenceRow> rows() const;
    QTableWidget* grid() const { return m_grid; }
    void appendRow();
    void deleteCurrentRow();

signals:
    void changed();

private:
    FieldDef m_def;
    QTableWidget* m_grid;
    QToolButton* m_add;
    QToolButton* m_delete;
};

// A value as shown in an editor: dates as dd.MM.yyyy, numbers with two decimals and a comma.
QString DisplayValue(const FieldDef& field, const QVariant& value);
// Typed text back to a value of the field; an empty text is no value. Throws
// std::invalid_argument for a text that is no date or number.
QVariant ParseDisplayValue(const FieldDef& field, const QString& text);

// Text fields that hold digits only (ИНН, ОКПО, account numbers): typing takes digits only; a
// value read from a file is shown as it stands.
bool IsDigitsField(const FieldDef& field);
void SetDigitsOnly(QLineEdit* edit);

} // namespace orv::accounting::licence
