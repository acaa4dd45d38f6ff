/*
 * Implements the common life cycle of a record dialog on one shared dataset. The constructor
 * creates a FieldBinder that ties the form's editors to that dataset. beginAdd or beginEdit then
 * put the row into edit state. OK (bOKClick) flushes the editors, runs the required-editor checks
 * and the dialog's own checkInput, takes a key and posts. Closing without OK goes through reject
 * and FormClose; they cancel the row and ask the user first only when the row differs from the
 * snapshot keepPreparedValues took. The destructor cancels any row still being edited, and every
 * error goes to the application's handler instead of escaping a Qt slot.
 */
#include "accounting/RecordDialog.h"

#include "accounting/KeyProcedures.h"
#include "accounting/UserQuestions.h"
#include "app/AppException.h"
#include "app/AppMessages.h"
#include "app/DBErrors.h"
#include "app/HelpViewer.h"
#include "platform/data/Dataset.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/RejectedInput.h"
#include "platform/fb/Error.h"

#include "platform/data/DataError.h"
#include "platform/data/NullableDateEdit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShortcut>

namespace orv::accounting {

RecordDialog::RecordDialog(const RecordContext& context, orv::data::Dataset* dataset, const QString& keyField,
                           const QString& keyString, QWidget* owner)
    : QDialog(owner), m_context(context), m_dataset(dataset), m_keyField(keyField), m_keyString(keyString) {
    // The binder is a child of the form, so the error-column search finds its editors.
    m_binder = new orv::data::FieldBinder(dataset, this);
    // The handler ignores the reference it is given and passes the exception in flight, taken with
    // std::current_exception, on with this dialog as sender.
    m_binder->setErrorHandler([this](const std::exception&) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(this), std::current_exception());
    });
}

void RecordDialog::setHelpContext(int context) {
    // The F1 shortcut is made only while m_helpContext is still 0, so it is made once. The lambda
    // reads the topic at press time: setHelpContext(51) followed by setHelpContext(60) gives one
    // shortcut that opens topic 60.
    if (m_helpContext == 0) {
        auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
        connect(f1, &QShortcut::activated, this, [this] { orv::app::showHelpContext(m_helpContext); });
    }
    m_helpContext = context;
}

RecordDialog::~RecordDialog() {
    // A dialog that goes away without OK or Cancel (its preparation or its showing failed)
    // leaves no half-edited row behind.
    try {
        // cancel may throw, and nothing may leave a destructor. The error is therefore reported
        // under a plain name instead of the dialog object, which is already being taken down.
        if (m_dataset && m_dataset->isEditing()) m_dataset->cancel();
    } catch (...) {
        orv::app::handleApplicationException(orv::app::ErrorSender::plain(QStringLiteral("RecordDialog")),
                                             std::current_exception());
    }
}

void RecordDialog::connectButtons(QAbstractButton* ok, QAbstractButton* cancel) {
    // A null button is skipped. Cancel goes through reject, so it takes the same FormClose path as
    // Esc and the close box.
    if (ok) connect(ok, &QAbstractButton::clicked, this, [this] { bOKClick(); });
    if (cancel) connect(cancel, &QAbstractButton::clicked, this, [this] { reject(); });
}

void RecordDialog::requireInput(QWidget* editor, const QString& title) {
    // Editors are held by QPointer, so one destroyed later drops out of the checks. The order of
    // the calls is the order in which OK checks the editors.
    m_required.append({editor, title});
}

QList<QWidget*> RecordDialog::requiredEditors() const {
    QList<QWidget*> out;
    for (const auto& [editor, title] : m_required)
        if (editor) out << editor.data();
    return out;
}

QString RecordDialog::captionOf(const QWidget* editor) const {
    // An explicit title wins; without one the binder supplies the caption beside the editor.
    for (const auto& [w, title] : m_required)
        if (w == editor && !title.isEmpty()) return title;
    return m_binder->captionFor(editor);
}

void RecordDialog::checkRequiredInput() {
    for (const auto& [editor, title] : m_required) {
        // Hidden or disabled editors are never required, so an editor the user cannot reach does
        // not block OK.
        if (!editor || !editor->isVisible() || !editor->isEnabled()) continue;
        bool empty = false;
        // Emptiness depends on the editor type. A date counts as empty only when it holds no date
        // and its text is blank, and a combo only when nothing is selected and no text is typed.
        // Editors of other types never count as empty.
        if (auto* date = qobject_cast<orv::data::NullableDateEdit*>(editor.data()))
            empty = date->isNull() && date->text().trimmed().isEmpty();
        else if (auto* line = qobject_cast<QLineEdit*>(editor.data()))
            empty = line->text().trimmed().isEmpty();
        else if (auto* combo = qobject_cast<QComboBox*>(editor.data()))
            empty = combo->currentIndex() < 0 && combo->currentText().trimmed().isEmpty();
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor.data()))
            empty = memo->toPlainText().trimmed().isEmpty();
        if (!empty) continue;
        // The focus moves first and the DataError is thrown afterwards. When bOKClick's catch
        // reports the error, the cursor already sits in that editor.
        editor->setFocus(Qt::OtherFocusReason);
        throw orv::data::DataError(orv::data::DataError::Kind::Required,
                                   QStringLiteral("Поле «%1» должно быть заполнено.").arg(captionOf(editor)));
    }
}

void RecordDialog::digitsOnly(std::initializer_list<QLineEdit*> edits) {
    for (QLineEdit* edit : edits) {
        if (!edit) continue;
        // The pattern also accepts the empty string, so the box can still be cleared; whether it
        // must be filled is checked separately.
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        edit->setToolTip(QStringLiteral("Только цифры"));
        orv::data::tellRejectedInput(edit);
    }
}

void RecordDialog::beginAdd(const QString& caption) {
    setWindowTitle(caption);
    m_dataset->append();
    // -1 marks a key not yet taken. takeKey looks for it on OK.
    if (!m_keyField.isEmpty()) m_dataset->fieldByName(m_keyField).setValue(-1);
}

void RecordDialog::beginEdit(const QString& caption) {
    setWindowTitle(caption);
    m_dataset->edit();
}

void RecordDialog::takeKey() {
    if (m_keyField.isEmpty() || m_keyString.isEmpty() || !m_context.db) return;
    orv::data::Field& key = m_dataset->fieldByName(m_keyField);
    // Only a key still holding -1 gets a new one. A key taken before a failed post (say 1057)
    // stays in the row and is reused, so pressing OK twice never draws two keys. A null key is
    // left alone.
    if (key.isNull() || key.asInteger() != -1) return;
    key.setValue(GenerateID(*m_context.db, m_keyString));
}

void RecordDialog::bOKClick() {
    try {
        // A row not in edit state has nothing to post, and OK simply accepts.
        if (m_dataset->isEditing()) {
            // Texts still pending in editors reach the row first, so a key is not taken for a
            // row that cannot be posted anyway.
            m_binder->flush();
            // The checks run in a fixed order: the dialog's required editors, then the binder's
            // required fields, then checkInput. Any throw lands in a catch below and the dialog
            // stays open.
            checkRequiredInput();
            m_binder->checkRequired();
            if (!checkInput()) return;
            takeKey();
            m_dataset->post();
        }
    } catch (const orv::fb::Error& e) {
        if (m_focusErrorColumn) orv::app::FocusErrorColumn(this, e);
        orv::app::handleApplicationException(orv::app::ErrorSender::of(this), std::current_exception());
        return;
    } catch (...) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(this), std::current_exception());
        return;
    }
    // Reached only after a successful post or when no row was being edited.
    QDialog::accept();
}

void RecordDialog::keepPreparedValues() {
    // The snapshot is taken by field index, and readsAsPrepared compares by index too.
    m_prepared.clear();
    for (int i = 0; i < m_dataset->fieldCount(); ++i)
        m_prepared << m_dataset->field(i)->value();
    m_hasPrepared = true;
}

bool RecordDialog::readsAsPrepared() const {
    // Without a snapshot, or with a different field count, the row counts as changed and closing
    // asks.
    if (!m_hasPrepared || m_prepared.size() != m_dataset->fieldCount()) return false;
    // A text typed and erased again leaves an empty text where there was none: nothing to lose.
    const auto blank = [](const QVariant& v) {
        return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    for (int i = 0; i < m_dataset->fieldCount(); ++i) {
        const QVariant now = m_dataset->field(i)->value();
        const QVariant& was = m_prepared.at(i);
        // Example: a field prepared NULL and now "" counts as unchanged; prepared NULL and now "A"
        // counts as changed.
        if (now != was && !(blank(now) && blank(was))) return false;
    }
    return true;
}

bool RecordDialog::FormClose() {
    if (m_dataset->isEditing()) {
        // With no questions object the row is cancelled without asking.
        if (m_dataset->modified() && !readsAsPrepared() && m_context.questions &&
            !m_context.questions->ConfirmAction(orv::app::unsavedInputWhat(windowTitle())))
            return false;
        m_dataset->cancel();
        // Runs only when a row was actually cancelled.
        afterCancel();
    }
    return true;
}

void RecordDialog::reject() {
    bool mayClose = true;
    // When FormClose throws, runGuarded reports the error and returns false; the dialog then stays
    // open, just as after a refusal.
    const bool ok = orv::app::runGuarded(orv::app::ErrorSender::of(this), [&] { mayClose = FormClose(); });
    if (ok && mayClose) QDialog::reject();
}

} // namespace orv::accounting
