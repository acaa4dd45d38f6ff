#pragma once
// Ties editors of a dialog to fields of a dataset's current row: line edits, memos, check boxes,
// nullable date edits, lookup combo boxes (a key field chosen from a list dataset) and labels.
// Widgets show the current row and follow it; what the user changes is written to the field
// (texts at once, typed values when the editor is left and, at the latest, before every post,
// where a text that does not convert stops the post). It also finds the editor of a named
// field, so a dialog can put the focus where a server error points.
//
// Editors take only what their field can hold: a line edit or memo of a text field no more
// characters than the column has, a line edit of a number field only a number (digits, a sign,
// one decimal comma or point and no more decimals than the field keeps). A message about an
// editor's value names the field by the caption the user sees beside the editor.

#include "platform/data/Dataset.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace orv::data {

class NullableDateEdit;

class FieldBinder : public QObject {
    Q_OBJECT
public:
    explicit FieldBinder(Dataset* dataset, QObject* parent = nullptr);
    ~FieldBinder() override;

    Dataset* dataset() const { return m_dataset; }

    void bind(QLineEdit* edit, const QString& fieldName);
    // maxLength > 0 limits the text (characters typed beyond it are dropped).
    void bind(QPlainTextEdit* memo, const QString& fieldName, int maxLength = 0);
    // Checked writes `checkedValue`, unchecked `uncheckedValue` (a null QVariant for NULL).
    void bind(QCheckBox* box, const QString& fieldName, const QVariant& checkedValue = 1,
              const QVariant& uncheckedValue = 0);
    void bind(NullableDateEdit* edit, const QString& fieldName);
    // Read-only display of the field's display text.
    void bind(QLabel* label, const QString& fieldName);
    // The combo lists `displayField` of every row of `list`; choosing one writes its `keyField`
    // into the bound field.
    void bindLookup(QComboBox* combo, const QString& fieldName, Dataset* list, const QString& keyField,
                    const QString& displayField);

    // The first editor bound to the field (names compared without regard to case), or nullptr.
    QWidget* widgetFor(const QString& fieldName) const;
    QString fieldFor(const QWidget* widget) const;
    QList<QWidget*> widgets() const;
    // What messages call the editor's field: the caption beside the editor (editorCaption), or
    // the field's display label when the form shows none.
    QString captionFor(const QWidget* widget) const;

    // Where errors raised while a widget's change is written go (a text that does not convert
    // when the editor is left, an error of a handler of the dataset's signals): the
    // application's error handler. Without one they are logged with qCritical.
    using ErrorHandler = std::function<void(const std::exception&)>;
    void setErrorHandler(ErrorHandler handler) { m_onError = std::move(handler); }

    // Off: changes made while the dataset browses are undone instead of starting an edit.
    void setAutoEdit(bool on) { m_autoEdit = on; }
    bool autoEdit() const { return m_autoEdit; }

    // Shows the current row in every widget.
    void refresh();
    // Writes texts still pending in editors to their fields; throws DataError(Conversion) after
    // putting the focus into the editor whose text does not convert.
    void flush();
    // A field the dataset requires that is still empty in the row: the focus goes into its
    // editor and DataError(Required) names it by its caption. Editors hidden or disabled are
    // passed over (the dataset's own check on post still applies to them).
    void checkRequired();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        QPointer<QWidget> widget;
        QString field;
        enum class Kind { Line, Memo, Check, Date, Label, Lookup } kind;
        QVariant checkedValue, uncheckedValue;
        int maxLength = 0;
        QPointer<Dataset> list;
        QString keyField, displayField;
        bool pending = false;
        bool constrained = false;   // the field's limits were put on the editor
        bool returnPressed = false; // Enter ended the editing
        bool leftByTab = false;     // Tab or Shift+Tab took the focus away
    };

    Binding& add(QWidget* w, const QString& field, Binding::Kind kind);
    Binding* bindingOf(const QWidget* w);
    bool prepareWrite(Binding& b);
    enum class OnError { Keep, Report, Throw };
    void write(Binding& b, OnError mode);
    void report(const std::exception& e) const;
    void refocus(Binding& b);
    void show(Binding& b);
    void constrain(Binding& b);
    bool reportOnLeaving(Binding& b, QWidget* editor);
    void fillLookup(Binding& b);
    QVariant fieldValue(const QString& field) const;

    QPointer<Dataset> m_dataset;
    ErrorHandler m_onError;
    std::vector<std::unique_ptr<Binding>> m_bindings;
    bool m_autoEdit = true;
    bool m_updating = false;
    QWidget* m_source = nullptr; // the widget whose change is being written
    int m_hook = 0;
};

// Lets the box take only a number: an optional minus, digits (blanks between groups allowed)
// and one comma or point with at most `decimals` digits after it (none for 0, any for -1).
// Bound editors of number fields get this from their field; boxes of amounts that are not bound
// take it from here.
void setNumberInput(QLineEdit* edit, int decimals);

} // namespace orv::data
