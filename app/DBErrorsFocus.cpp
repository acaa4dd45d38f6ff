// Moving the focus to the editor of the column a database error names.

#include "app/DBErrors.h"

#include "platform/data/FieldBinder.h"
#include "platform/fb/Error.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

namespace orv::app {

namespace {

bool isDataEditor(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
}

// The column an editor is bound to: by one of the form's field binders, or by its
// "dataField" property.
QString boundField(const QWidget* w, const QList<orv::data::FieldBinder*>& binders) {
    for (const orv::data::FieldBinder* binder : binders) {
        const QString field = binder->fieldFor(w);
        if (!field.isEmpty()) return field;
    }
    return w->property("dataField").toString();
}

} // namespace

QWidget* FocusErrorColumn(QWidget* form, const EDBEngineError& e) {
    if (!form) return nullptr;
    QStringList columns;
    if (const QString column = validationErrorColumn(e); !column.isEmpty())
        columns << column;
    else
        columns = keyViolationColumns(e);
    const QList<orv::data::FieldBinder*> binders = form->findChildren<orv::data::FieldBinder*>();
    const QList<QWidget*> widgets = form->findChildren<QWidget*>();
    for (const QString& column : columns) {
        for (QWidget* w : widgets) {
            if (!isDataEditor(w)) continue;
            if (boundField(w, binders).compare(column, Qt::CaseInsensitive) == 0) {
                w->setFocus(Qt::OtherFocusReason);
                return w;
            }
        }
    }
    return nullptr;
}

QWidget* FocusErrorColumn(QWidget* form, const orv::fb::Error& e) {
    return FocusErrorColumn(form, EDBEngineError::fromFirebird(e));
}

} // namespace orv::app
