/*
 * Keeps dialog widgets and the fields of a dataset's current row in step both ways. Each bind call
 * records a Binding (widget, field name, kind and per-kind extras), connects the widget's
 * user-edit signals to write() and calls show() to fill the widget. The dataset's change signals
 * call show() or refresh() to push the row back into the widgets. While a value is written,
 * m_source names the writing widget so the dataset's echo does not redraw it, and m_updating marks
 * updates made by the binder itself so change handlers that check it ignore them. A before-post
 * hook runs flush(), so values typed but not yet taken are written first, and a text that does not
 * convert stops the post.
 */
#include "platform/data/FieldBinder.h"

#include "platform/data/DataError.h"
#include "platform/data/EditorCaption.h"
#include "platform/data/NullableDateEdit.h"
#include "platform/data/WholeNumbers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTextCursor>
#include <utility>

namespace orv::data {

namespace {

// What a number field's editor lets the user type: an optional minus, digits (blanks between
// groups allowed, as the field reads them) and one comma or point followed by at most as many
// digits as the field keeps. A whole-number field takes a fraction too, so that it is refused
// with a word rather than its comma silently dropped (12,5 read as 125).
QString numberPattern(int decimals) {
    // Example: decimals 2 gives "-?[0-9 ]*([.,][0-9]{0,2})?", so "1 234,56" is accepted and
    // "1,234" is refused as the user types.
    const QString whole = QStringLiteral("-?[0-9 ]*");
    // Whole-number fields (0) and Double fields (-1) allow any number of fraction digits; for a
    // whole number the conversion on write then refuses the fraction with a message.
    if (decimals <= 0) return whole + QStringLiteral("([.,][0-9]*)?");
    return whole + QStringLiteral("([.,][0-9]{0,%1})?").arg(decimals);
}

// Decimal places an editor allows: the scale of a Decimal, -1 (no limit) for a Double, 0 for every
// other type.
int decimalsOf(const Field& f) {
    switch (f.type()) {
    case FieldType::Decimal:
        return f.scale();
    case FieldType::Double:
        return -1;
    default:
        return 0;
    }
}

// For these fields a value of blanks counts as empty in checkRequired, and a conversion failure is
// reported as a text that is too long.
bool isTextField(const Field& f) {
    return f.type() == FieldType::Text || f.type() == FieldType::Memo;
}

} // namespace

FieldBinder::FieldBinder(Dataset* dataset, QObject* parent) : QObject(parent), m_dataset(dataset) {
    // Row moves, reloads and state changes can alter every field, so all bindings are redrawn.
    connect(dataset, &Dataset::dataSetChanged, this, &FieldBinder::refresh);
    connect(dataset, &Dataset::activeRowChanged, this, &FieldBinder::refresh);
    connect(dataset, &Dataset::stateChanged, this, [this](DatasetState) { refresh(); });
    // A single field's change redraws only the bindings of that name (compared without case); a
    // null field stands for the whole record.
    connect(dataset, &Dataset::recordChanged, this, [this](Field* f) {
        if (!f) {
            refresh();
            return;
        }
        for (auto& b : m_bindings)
            if (b->field.compare(f->name(), Qt::CaseInsensitive) == 0) show(*b);
    });
    // The hook id is kept so the destructor can remove the hook again.
    m_hook = dataset->addBeforePostHook([this] { flush(); });
}

FieldBinder::~FieldBinder() {
    // m_dataset is a QPointer, so a dataset destroyed first leaves it null and no removal is
    // tried.
    if (m_dataset) m_dataset->removeBeforePostHook(m_hook);
}

// Each Binding sits in its own heap block, so the returned reference stays valid when the vector
// grows.
FieldBinder::Binding& FieldBinder::add(QWidget* w, const QString& field, Binding::Kind kind) {
    auto b = std::make_unique<Binding>();
    b->widget = w;
    b->field = field;
    b->kind = kind;
    m_bindings.push_back(std::move(b));
    return *m_bindings.back();
}

// Handlers look their binding up by widget on each signal instead of capturing it; the first match
// wins.
FieldBinder::Binding* FieldBinder::bindingOf(const QWidget* w) {
    for (auto& b : m_bindings)
        if (b->widget == w) return b.get();
    return nullptr;
}

void FieldBinder::bind(QLineEdit* edit, const QString& fieldName) {
    Binding& b = add(edit, fieldName, Binding::Kind::Line);
    connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString&) {
        Binding* b = bindingOf(edit);
        if (!b) return;
        b->pending = true;
        Field* f = m_dataset ? m_dataset->findField(b->field) : nullptr;
        // Text fields are written on every keystroke with errors kept silent; other types only
        // wait, since a half-typed number does not convert yet.
        if (f && (f->type() == FieldType::Text || f->type() == FieldType::Memo)) write(*b, OnError::Keep);
    });
    // Remembered so reportOnLeaving can tell that Enter ended the editing.
    connect(edit, &QLineEdit::returnPressed, this, [this, edit] {
        if (Binding* b = bindingOf(edit)) b->returnPressed = true;
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        Binding* b = bindingOf(edit);
        // Only a pending change is written; whether a conversion error is shown now or left to the
        // button or post is decided by reportOnLeaving.
        if (b && b->pending) write(*b, reportOnLeaving(*b, edit) ? OnError::Report : OnError::Keep);
    });
    show(b);
}

void FieldBinder::bind(QPlainTextEdit* memo, const QString& fieldName, int maxLength) {
    Binding& b = add(memo, fieldName, Binding::Kind::Memo);
    b.maxLength = maxLength;
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
        // textChanged also fires for setPlainText in show() and for the cut below; m_updating
        // keeps both from being written back.
        if (m_updating) return;
        Binding* b = bindingOf(memo);
        if (!b) return;
        // Example: with maxLength 10 and 12 characters pasted, the first 10 stay and the cursor
        // goes to the end.
        if (b->maxLength > 0 && memo->toPlainText().size() > b->maxLength) {
            m_updating = true;
            memo->setPlainText(memo->toPlainText().left(b->maxLength));
            memo->moveCursor(QTextCursor::End);
            m_updating = false;
        }
        b->pending = true;
        // Memos are written on every change and errors are reported at once.
        write(*b, OnError::Report);
    });
    show(b);
}

void FieldBinder::bind(QCheckBox* box, const QString& fieldName, const QVariant& checkedValue,
                       const QVariant& uncheckedValue) {
    Binding& b = add(box, fieldName, Binding::Kind::Check);
    b.checkedValue = checkedValue;
    b.uncheckedValue = uncheckedValue;
    // clicked comes only from the user, so setChecked in show() does not write back.
    connect(box, &QCheckBox::clicked, this, [this, box](bool) {
        Binding* b = bindingOf(box);
        if (!b) return;
        b->pending = true;
        write(*b, OnError::Report);
    });
    show(b);
}

void FieldBinder::bind(NullableDateEdit* edit, const QString& fieldName) {
    Binding& b = add(edit, fieldName, Binding::Kind::Date);
    connect(edit, &NullableDateEdit::nullableDateChanged, this, [this, edit](const QDate&) {
        // Skips changes made while show() sets the date.
        if (m_updating) return;
        Binding* b = bindingOf(edit);
        if (!b) return;
        b->pending = true;
        write(*b, OnError::Report);
    });
    // A typed text is taken when the editor is left; until then it waits, and a post takes it.
    connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString&) {
        if (Binding* b = bindingOf(edit)) b->pending = true;
    });
    connect(edit, &QLineEdit::returnPressed, this, [this, edit] {
        if (Binding* b = bindingOf(edit)) b->returnPressed = true;
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        Binding* b = bindingOf(edit);
        if (b && b->pending) write(*b, reportOnLeaving(*b, edit) ? OnError::Report : OnError::Keep);
    });
    show(b);
}

void FieldBinder::bind(QLabel* label, const QString& fieldName) {
    Binding& b = add(label, fieldName, Binding::Kind::Label);
    show(b);
}

void FieldBinder::bindLookup(QComboBox* combo, const QString& fieldName, Dataset* list,
                             const QString& keyField, const QString& displayField) {
    // Lookup bindings also keep the list and the key and display field names used by fillLookup
    // and show.
    Binding& b = add(combo, fieldName, Binding::Kind::Lookup);
    b.list = list;
    b.keyField = keyField;
    b.displayField = displayField;
    // When the list reloads, the combo is refilled and the current key selected again.
    connect(list, &Dataset::dataSetChanged, this, [this, combo] {
        if (Binding* b = bindingOf(combo)) {
            fillLookup(*b);
            show(*b);
        }
    });
    connect(combo, &QComboBox::activated, this, [this, combo](int) {
        Binding* b = bindingOf(combo);
        if (!b) return;
        b->pending = true;
        write(*b, OnError::Report);
    });
    fillLookup(b);
    show(b);
}

// Each item shows the display field's text and carries the key as item data, which show() matches
// with sameValue. An inactive or vanished list leaves the combo empty.
void FieldBinder::fillLookup(Binding& b) {
    auto* combo = qobject_cast<QComboBox*>(b.widget.data());
    if (!combo) return;
    m_updating = true;
    combo->clear();
    if (b.list && b.list->isActive()) {
        for (int r = 0; r < b.list->recordCount(); ++r) {
            const Record rec = b.list->record(r);
            combo->addItem(rec.displayText(b.displayField), rec.value(b.keyField));
        }
    }
    m_updating = false;
}

QWidget* FieldBinder::widgetFor(const QString& fieldName) const {
    // Labels are passed over, since a focus target must take input.
    for (const auto& b : m_bindings)
        if (b->kind != Binding::Kind::Label && b->widget &&
            b->field.compare(fieldName, Qt::CaseInsensitive) == 0)
            return b->widget;
    return nullptr;
}

QString FieldBinder::fieldFor(const QWidget* widget) const {
    for (const auto& b : m_bindings)
        if (b->widget == widget) return b->field;
    return {};
}

QList<QWidget*> FieldBinder::widgets() const {
    QList<QWidget*> out;
    for (const auto& b : m_bindings)
        if (b->widget) out << b->widget;
    return out;
}

QVariant FieldBinder::fieldValue(const QString& field) const {
    // Null when there is no dataset, it is closed, or it has no current row.
    if (!m_dataset || !m_dataset->isActive() || m_dataset->recNo() < 0) return {};
    return m_dataset->currentRecord().value(field);
}

bool FieldBinder::reportOnLeaving(Binding& b, QWidget* editor) {
    // A push button of the form took the focus (a click on OK or Cancel), or Enter goes on to
    // the form's default button: that button deals with a text that does not convert (OK
    // stops with the message once, Cancel drops the text), so nothing is said twice.
    const bool enter = std::exchange(b.returnPressed, false);
    QWidget* window = editor->window();
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != editor && focus->window() == window && qobject_cast<QPushButton*>(focus))
        return false;
    if (enter) {
        for (const QPushButton* button : window->findChildren<QPushButton*>())
            if (button->isDefault() && button->isVisible() && button->isEnabled()) return false;
    }
    return true;
}

void setNumberInput(QLineEdit* edit, int decimals) {
    // The validator is parented to the edit and goes with it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(numberPattern(decimals)), edit));
}

QString FieldBinder::captionFor(const QWidget* widget) const {
    // The caption beside the editor comes first, then the field's display label, then the bare
    // field name when the field is unknown.
    const QString caption = editorCaption(widget);
    if (!caption.isEmpty()) return caption;
    const QString field = fieldFor(widget);
    const Field* f = m_dataset && !field.isEmpty() ? m_dataset->findField(field) : nullptr;
    return f ? f->displayLabel() : field;
}

void FieldBinder::constrain(Binding& b) {
    // Runs once per binding, from show(), and only after the field is found.
    if (b.constrained || !b.widget || !m_dataset) return;
    const Field* f = m_dataset->findField(b.field);
    if (!f) return; // the dataset's fields are not known yet: the next show tries again
    b.constrained = true;
    if (b.kind == Binding::Kind::Line) {
        auto* e = static_cast<QLineEdit*>(b.widget.data());
        if (f->type() == FieldType::Text && f->size() > 0) {
            // A smaller limit the form set stays.
            e->setMaxLength(qMin(e->maxLength(), f->size()));
        } else if (isNumericType(f->type()) && !e->validator()) {
            setNumberInput(e, decimalsOf(*f));
        }
    } else if (b.kind == Binding::Kind::Memo && f->type() == FieldType::Text && f->size() > 0) {
        // Example: maxLength 500 bound on a 200-character column gives 200.
        b.maxLength = b.maxLength > 0 ? qMin(b.maxLength, f->size()) : f->size();
    }
}

// Checks the bindings in the order they were added and throws at the first empty required field;
// check boxes and labels are skipped.
void FieldBinder::checkRequired() {
    if (!m_dataset || !m_dataset->isEditing()) return;
    for (auto& b : m_bindings) {
        if (!b->widget || b->kind == Binding::Kind::Label || b->kind == Binding::Kind::Check) continue;
        if (!b->widget->isVisible() || !b->widget->isEnabled()) continue;
        const Field* f = m_dataset->findField(b->field);
        if (!f || !f->required() || f->readOnly()) continue;
        const QVariant v = f->value();
        if (!v.isNull() && !(isTextField(*f) && v.toString().trimmed().isEmpty())) continue;
        b->widget->setFocus(Qt::OtherFocusReason);
        throw DataError(DataError::Kind::Required,
                        QStringLiteral("Поле «%1» должно быть заполнено.").arg(captionFor(b->widget)));
    }
}

void FieldBinder::refresh() {
    for (auto& b : m_bindings)
        show(*b);
}

void FieldBinder::show(Binding& b) {
    // The widget being written is skipped, so the echo of its own write does not overwrite what
    // the user is typing.
    if (!b.widget || b.widget == m_source || !m_dataset) return;
    constrain(b);
    // A typed value not yet taken stays while the row is edited (a failed post keeps it).
    if (b.pending && m_dataset->isEditing()) return;
    Field* f = m_dataset->findField(b.field);
    const QVariant v = f ? fieldValue(b.field) : QVariant();
    m_updating = true;
    switch (b.kind) {
    case Binding::Kind::Line: {
        auto* e = static_cast<QLineEdit*>(b.widget.data());
        const QString text = f ? f->formatEdit(v) : QString();
        if (e->text() != text) e->setText(text);
        break;
    }
    case Binding::Kind::Memo: {
        auto* m = static_cast<QPlainTextEdit*>(b.widget.data());
        const QString text = f ? f->formatEdit(v) : QString();
        if (m->toPlainText() != text) m->setPlainText(text);
        break;
    }
    case Binding::Kind::Check: {
        auto* c = static_cast<QCheckBox*>(b.widget.data());
        // Checked only when the value equals checkedValue after conversion; null or any other
        // value shows unchecked.
        c->setChecked(f && !v.isNull() && f->sameValue(v, b.checkedValue));
        break;
    }
    case Binding::Kind::Date: {
        auto* d = static_cast<NullableDateEdit*>(b.widget.data());
        QDate date;
        // A Timestamp shows its date part; null and other types give an invalid date, shown as
        // empty.
        if (v.metaType().id() == QMetaType::QDateTime)
            date = v.toDateTime().date();
        else if (v.metaType().id() == QMetaType::QDate)
            date = v.toDate();
        d->setNullableDate(date);
        break;
    }
    case Binding::Kind::Label:
        static_cast<QLabel*>(b.widget.data())->setText(f ? f->formatDisplay(v) : QString());
        break;
    case Binding::Kind::Lookup: {
        auto* c = static_cast<QComboBox*>(b.widget.data());
        int found = -1;
        if (f && !v.isNull()) {
            for (int i = 0; i < c->count(); ++i) {
                if (f->sameValue(v, c->itemData(i))) {
                    found = i;
                    break;
                }
            }
        }
        // A key found in no item leaves the combo with no selection (index -1).
        c->setCurrentIndex(found);
        break;
    }
    }
    // The widget now shows the row, so nothing typed is waiting.
    b.pending = false;
    m_updating = false;
}

// True when the dataset is editing or could be put into editing. m_source covers edit() so its
// signals do not redraw this widget, and it is cleared before a failure goes on to write's
// handler. With auto-edit off or the dataset not modifiable, the change is undone by redrawing the
// row's value.
bool FieldBinder::prepareWrite(Binding& b) {
    if (!m_dataset || !m_dataset->isActive()) return false;
    if (m_dataset->isEditing()) return true;
    if (m_autoEdit && m_dataset->canModify()) {
        m_source = b.widget;
        try {
            m_dataset->edit();
        } catch (...) {
            m_source = nullptr;
            throw;
        }
        m_source = nullptr;
        return m_dataset->isEditing();
    }
    b.pending = false;
    show(b); // undo the change: this dataset is not edited from here
    return false;
}

// Without a handler the message goes to qCritical.
void FieldBinder::report(const std::exception& e) const {
    if (m_onError)
        m_onError(e);
    else
        qCritical("%s", e.what());
}

void FieldBinder::write(Binding& b, OnError mode) {
    // A field not found writes nothing and leaves the binding pending.
    if (!b.widget || !m_dataset) return;
    Field* f = m_dataset->findField(b.field);
    if (!f) return;
    try {
        if (!prepareWrite(b)) return;
        // Covers the setValue or setText below, so the dataset's recordChanged does not redraw
        // this widget.
        m_source = b.widget;
        switch (b.kind) {
        case Binding::Kind::Line:
        case Binding::Kind::Memo: {
            const QString text = b.kind == Binding::Kind::Line
                                     ? static_cast<QLineEdit*>(b.widget.data())->text()
                                     : static_cast<QPlainTextEdit*>(b.widget.data())->toPlainText();
            try {
                f->setText(text);
            } catch (const DataError& e) {
                // Other DataErrors pass unchanged; a conversion failure is said again in words
                // naming the editor's caption.
                if (e.kind() != DataError::Kind::Conversion) throw;
                // Said of the editor as the user sees it, not of the column.
                const QString caption = captionFor(b.widget);
                if (isTextField(*f))
                    throw DataError(
                        DataError::Kind::Conversion,
                        QStringLiteral("Значение поля «%1» длиннее %2 символов").arg(caption).arg(f->size()));
                // A whole-number field may get a message of its own from wholeNumberProblem;
                // otherwise the trimmed text is quoted.
                const QString problem = wholeNumberProblem(*f, text, caption);
                if (!problem.isEmpty()) throw DataError(DataError::Kind::Conversion, problem);
                throw DataError(DataError::Kind::Conversion,
                                QStringLiteral("\"%1\" не является допустимым значением поля «%2»")
                                    .arg(text.trimmed(), caption));
            }
            break;
        }
        case Binding::Kind::Check:
            f->setValue(static_cast<QCheckBox*>(b.widget.data())->isChecked() ? b.checkedValue
                                                                              : b.uncheckedValue);
            break;
        case Binding::Kind::Date: {
            auto* edit = static_cast<NullableDateEdit*>(b.widget.data());
            if (edit->hasInvalidText())
                throw DataError(DataError::Kind::Conversion, edit->inputProblem(captionFor(edit), false));
            const QDate d = edit->nullableDate();
            f->setValue(d.isValid() ? QVariant(d) : QVariant());
            break;
        }
        case Binding::Kind::Lookup: {
            auto* c = static_cast<QComboBox*>(b.widget.data());
            f->setValue(c->currentIndex() < 0 ? QVariant() : c->itemData(c->currentIndex()));
            break;
        }
        case Binding::Kind::Label:
            break;
        }
        // Cleared only on success, so a text that failed is written again by flush.
        b.pending = false;
        m_source = nullptr;
    } catch (const DataError& e) {
        // The typed text stays in the editor and pending; the next post reports it again.
        m_source = nullptr;
        // Keep drops a DataError silently; any other exception is still reported in Keep mode.
        if (mode == OnError::Throw) throw;
        if (mode == OnError::Report) report(e);
    } catch (const std::exception& e) {
        m_source = nullptr;
        if (mode == OnError::Throw) throw;
        report(e);
    }
}

// Writes pending bindings in order with errors thrown; the first failure focuses its editor if
// visible and ends the loop, so later pending texts wait, and the exception leaves the before-post
// hook.
void FieldBinder::flush() {
    for (auto& b : m_bindings) {
        if (!b->pending) continue;
        try {
            write(*b, OnError::Throw);
        } catch (const DataError&) {
            // The user corrects the text where it stands.
            if (b->widget && b->widget->isVisible()) b->widget->setFocus(Qt::OtherFocusReason);
            throw;
        }
    }
}

} // namespace orv::data
