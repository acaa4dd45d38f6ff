#pragma once
// The protocol every record dialog follows.
//
// A dialog edits the current row of one shared dataset through bound editors:
// - prepare to add: the dialog's add caption, a new row appended, its key set to -1 (and the
//   parent keys), then the dialog's own initial values and the field defaults;
// - prepare to edit: the edit caption, the current row into edit state;
// - OK: when the key still holds -1 a new key is taken from GENERATE_ID (and stays in the row,
//   so a repeated OK after a failed post reuses it), then the row is posted. A database error
//   keeps the dialog open, puts the focus into the editor of the column the server's message
//   names and goes to the application's error handler; any other error goes there unchanged
//   and the dialog stays open as well;
// - closing without OK (Cancel, Esc, the close box): when the row has unposted changes (other
//   than the values a dialog marked as prepared) the user is asked ConfirmAction; a refusal keeps the dialog
//   open, otherwise the row is cancelled (an appended row disappears).
// The opener shows the dialog modally and, after OK, reopens the list and moves to the row.

#include "accounting/RecordContext.h"
#include "platform/data/Dataset.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <initializer_list>

class QAbstractButton;
class QLineEdit;

namespace orv::data {
class Dataset;
class FieldBinder;
} // namespace orv::data

namespace orv::accounting {

class RecordDialog : public QDialog {
    Q_OBJECT
public:
    // `keyField` holds -1 in a new row until OK takes a key of `keyString` (empty key string:
    // the user types the key and none is taken).
    RecordDialog(const RecordContext& context, orv::data::Dataset* dataset, const QString& keyField,
                 const QString& keyString, QWidget* owner);
    ~RecordDialog() override;

    orv::data::Dataset* dataset() const { return m_dataset; }
    orv::data::FieldBinder* binder() const { return m_binder; }
    const RecordContext& context() const { return m_context; }

    // The OK button's handler: takes the key when needed and posts; closes with OK on success.
    void bOKClick();
    // Closing without OK: true when the dialog may close (the row was cancelled).
    bool FormClose();

    void reject() override;

    // Off: a database error on OK keeps the dialog open and goes on without moving the focus
    // (the payment dialogs and a few others).
    void setFocusErrorColumn(bool on) { m_focusErrorColumn = on; }

    // The help topic F1 opens.
    void setHelpContext(int context);
    int helpContext() const { return m_helpContext; }

protected:
    // Append a new row / edit the current one, with the caption.
    void beginAdd(const QString& caption);
    void beginEdit(const QString& caption);
    // Takes a new key when the key field holds -1.
    virtual void takeKey();
    // After the row was cancelled on closing without OK.
    virtual void afterCancel() {}
    // The row as prepared (an add's master row and defaults) holds nothing the user typed:
    // closing while it still reads so asks no question.
    void keepPreparedValues();
    // Connects the standard OK and Cancel buttons of the form.
    void connectButtons(QAbstractButton* ok, QAbstractButton* cancel);

    // An editor that must not be left empty: OK stops at the first empty one, puts the focus
    // there and says "Поле «title» должно быть заполнено.". Without a title the field is called
    // by the caption beside the editor.
    void requireInput(QWidget* editor, const QString& title = QString());
    // Throws DataError(Required) for the first empty required editor, after focusing it.
    void checkRequiredInput();
    // The dialog's own checks of what was typed, run on OK after the required editors and
    // before a key is taken: throw to report a fault, return false to stay open silently (the
    // user declined a question).
    virtual bool checkInput() { return true; }

public:
    // The editors OK requires, in the order it checks them.
    QList<QWidget*> requiredEditors() const;
    // What messages call the editor's field (the caption beside it, see FieldBinder).
    QString captionOf(const QWidget* editor) const;

protected:
    // The edit boxes take digits only (ИНН, КПП, БИК, account numbers, ОКПО).
    static void digitsOnly(std::initializer_list<QLineEdit*> edits);

private:
    RecordContext m_context;
    QPointer<orv::data::Dataset> m_dataset;
    orv::data::FieldBinder* m_binder;
    QString m_keyField;
    QString m_keyString;
    int m_helpContext = 0;
    QList<QPair<QPointer<QWidget>, QString>> m_required;
    bool m_focusErrorColumn = true;
    QVector<QVariant> m_prepared; // the row as keepPreparedValues() found it
    bool m_hasPrepared = false;
    bool readsAsPrepared() const;
};

} // namespace orv::accounting
