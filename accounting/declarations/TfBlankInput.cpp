/*
 * Runs the blank-receipt dialog. The kind combo is rebuilt from the blank-kind table and mirrors
 * its current row. The kind buttons change that table through TfBlankTypes and then refill the
 * combo. OK passes the trimmed range and an optional write-off date to AddDropBlanks. The kind
 * sent is read from the table's current row, not from the combo, which is why activating an item
 * moves the table to the same row. Cancelling goes through reject, which asks before typed input
 * is dropped.
 */
#include "accounting/declarations/TfBlankInput.h"

#include "ui_TfBlankInput.h"

#include "accounting/UserQuestions.h"
#include "accounting/declarations/BlankOperations.h"
#include "accounting/declarations/TfBlankTypes.h"
#include "app/AppException.h"
#include "app/AppMessages.h"
#include "platform/data/Dataset.h"
#include "platform/data/NullableDateEdit.h"

#include <QFocusEvent>
#include <QTimer>

namespace orv::accounting {

using orv::data::Dataset;

TfBlankInput::TfBlankInput(const DeclarationContext& context, QWidget* owner)
    : QDialog(owner), m_context(context), m_ui(std::make_unique<Ui::TfBlankInput>()) {
    m_ui->setupUi(this);
    // Up to ten digits, one of them required; blanks are not kept.
    for (QLineEdit* e : {m_ui->edFirst, m_ui->edLast}) {
        e->setInputMask(QStringLiteral("0999999999; "));
        // The filter lets the focus and click handling below place the caret in both number boxes.
        e->installEventFilter(this);
    }
    m_ui->deDropDate->setDate(QDate::currentDate());
    fillKinds();

    using orv::app::guarded;
    connect(m_ui->cbBlankType, qOverload<int>(&QComboBox::activated), this,
            guarded(m_ui->cbBlankType, [this](int i) {
                // Combo index i is table row i, because fillKinds adds one item per record in
                // record order.
                if (Dataset* t = m_context.tBlankTypes; t && t->isActive()) t->moveTo(i);
            }));
    connect(m_ui->bAddType, &QToolButton::clicked, this,
            guarded(m_ui->bAddType, [this] { bAddTypeClick(); }));
    connect(m_ui->bEditType, &QToolButton::clicked, this,
            guarded(m_ui->bEditType, [this] { bEditTypeClick(); }));
    connect(m_ui->bDelType, &QToolButton::clicked, this,
            guarded(m_ui->bDelType, [this] { bDelTypeClick(); }));
    connect(m_ui->bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(m_ui->bCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TfBlankInput::~TfBlankInput() = default;

void TfBlankInput::fillKinds() {
    QComboBox* combo = m_ui->cbBlankType;
    combo->clear();
    const Dataset* t = m_context.tBlankTypes;
    // With no table, or a closed one, the combo stays empty.
    if (!t || !t->isActive()) return;
    for (int r = 0; r < t->recordCount(); ++r) {
        const orv::data::Record rec = t->record(r);
        combo->addItem(rec.displayText(QStringLiteral("BLANK_NAME")), rec.value(QStringLiteral("ID_BLANK")));
    }
    // Selects the item of the table's current row; a recNo of -1 leaves no item selected.
    combo->setCurrentIndex(t->recNo());
}

void TfBlankInput::reopenKinds() {
    // The reopen comes first so that rows changed by TfBlankTypes are picked up before the combo
    // is rebuilt from them.
    if (m_context.tBlankTypes) m_context.tBlankTypes->reopenKeepBookmark();
    fillKinds();
}

bool TfBlankInput::runKindDialog(bool add) {
    TfBlankTypes dialog(m_context, this);
    if (add)
        dialog.PrepareAdd();
    else
        dialog.PrepareEdit();
    return dialog.exec() == QDialog::Accepted;
}

void TfBlankInput::bAddTypeClick() {
    if (!m_context.tBlankTypes) return;
    if (runKindDialog(true)) reopenKinds();
}

void TfBlankInput::bEditTypeClick() {
    Dataset* t = m_context.tBlankTypes;
    if (!t) return;
    // A closed or empty table has no row to edit, so the kind dialog opens in add mode instead.
    const bool empty = !t->isActive() || t->isEmpty();
    if (runKindDialog(empty)) reopenKinds();
}

void TfBlankInput::bDelTypeClick() {
    Dataset* t = m_context.tBlankTypes;
    if (!t || !t->isActive() || t->isEmpty()) return;
    if (m_context.records.questions &&
        !m_context.records.questions->ConfirmAction(
            orv::app::deletionWhat(QStringLiteral("тип бланка «%1»").arg(m_ui->cbBlankType->currentText()))))
        return;
    // A failed delete still refreshes the combo before the error is passed on, so the list matches
    // whatever the table now holds.
    try {
        t->deleteRecord();
    } catch (...) {
        reopenKinds();
        throw;
    }
    reopenKinds();
}

void TfBlankInput::bOKClick() {
    const QString first = m_ui->edFirst->text().trimmed();
    const QString last = m_ui->edLast->text().trimmed();
    // Either number empty does nothing at all: no message, and the dialog stays open.
    if (first.isEmpty() || last.isEmpty()) return;
    // The date box is checked only when the write-off is on. A refused date stops before any
    // database work.
    if (m_ui->cbDrop->isChecked() &&
        !orv::app::checkDateInputs({{m_ui->deDropDate, QStringLiteral("Дата списания")}}, this))
        return;
    const bool done = orv::app::runGuarded(orv::app::ErrorSender::of(this), [&] {
        const Dataset* t = m_context.tBlankTypes;
        // With no active table or no current row a null kind is sent, so the procedure's refusal
        // reaches the user through runGuarded.
        const QVariant kind = t && t->isActive() && t->recNo() >= 0
                                  ? t->currentRecord().value(QStringLiteral("ID_BLANK"))
                                  : QVariant();
        const QDate drop = m_ui->cbDrop->isChecked() ? m_ui->deDropDate->date() : QDate();
        AddDropBlanks(*m_context.records.db, kind, first, last, drop);
    });
    // The dialog closes with OK only when the whole operation ran without error.
    if (done) QDialog::accept();
}

bool TfBlankInput::hasInput() const {
    // A checked write-off box counts as input even when both numbers are empty.
    return !m_ui->edFirst->text().trimmed().isEmpty() || !m_ui->edLast->text().trimmed().isEmpty() ||
           m_ui->cbDrop->isChecked();
}

void TfBlankInput::reject() {
    if (hasInput() && m_context.records.questions &&
        !m_context.records.questions->ConfirmAction(orv::app::unsavedInputWhat(windowTitle())))
        return;
    QDialog::reject();
}

bool TfBlankInput::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (edit == m_ui->edFirst || edit == m_ui->edLast)) {
        if (event->type() == QEvent::FocusIn) {
            // Entered from the keyboard: the caret goes to the start once the focus has settled
            // (a click places the caret itself, see below).
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
                QTimer::singleShot(0, edit, [edit] { edit->setCursorPosition(0); });
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // A click past the typed digits, into the mask's blank positions, puts the caret right
            // after the last digit. For example, with 123 typed, a click at position 7 moves the
            // caret to 3.
            const int typed = edit->text().length();
            if (edit->cursorPosition() > typed) edit->setCursorPosition(typed);
        }
    }
    // Nothing is consumed here; every event still reaches the base handling.
    return QDialog::eventFilter(watched, event);
}

} // namespace orv::accounting
