/*
 * Runs the first manifest window: a dialog whose row list is read from a file and shown in a grid,
 * where each row gets a receiver and a contract through two combo boxes, and whose rows are
 * written or printed through the shared manifest helpers. Row-list events drive the choosers:
 * opening enables or disables them, and scrolling selects the row's receiver, refills its
 * contracts and selects the row's contract. A choice reaches the current row only when the user
 * confirms it, by activation or by Enter in the key handling. The dialog filters keys on the combo
 * boxes, their line edits and their popups for a type-ahead search and Enter/Escape focus moves,
 * and keys on the grid to jump into a chooser. ReceiverLabels stays parallel to the receiver
 * chooser's items, so every fill and insert updates both.
 */
#include "import/manifest/TfmManifest.h"

#include "ui_TfmManifest.h"

#include "import/manifest/ManifestGrid.h"
#include "import/manifest/ManifestProtocol.h"
#include "import/manifest/ManifestWindowParts.h"

#include "app/AppException.h"
#include "app/AppMessages.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/NullableDateEdit.h"
#include "platform/dbf/CodePage.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

using orv::manifest::CardCommonData;
using orv::manifest::ManifestList;

namespace orv::manifest {

// A linear scan, so with duplicates or overlapping prefixes the earliest item in list order wins.
int FindItemByPrefix(const QString& prefix, const QStringList& items) {
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).startsWith(prefix, Qt::CaseSensitive)) return i;
    return -1;
}

// Runs modally on the stack; after it closes, cardsWritten fires only if a callback is set and at
// least one card was written.
void ShowManifest(const ManifestContext& env, QWidget* owner) {
    TfmManifest window(env, owner);
    window.exec();
    if (window.list().writtenCount() > 0 && env.cardsWritten) env.cardsWritten();
}

} // namespace orv::manifest

namespace {

// The item texts in index order, so an index found in this list is also valid for the combo box
// and for ReceiverLabels.
QStringList itemTexts(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

TfmManifest::TfmManifest(const orv::manifest::ManifestContext& env, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TfmManifest>()), m_env(env),
      m_list(std::make_unique<ManifestList>(env)) {
    m_ui->setupUi(this);

    // The menu "Выбрать" with the focus shortcuts.
    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* choose = menuBar->addMenu(QStringLiteral("Выбрать"));
    auto addItem = [this, choose](const char* name, const QString& caption, Qt::Key key,
                                  void (TfmManifest::*slot)()) {
        QAction* a = choose->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        // Each item answers to Ctrl and to Alt with the same letter, e.g. Ctrl+O and Alt+O both
        // focus the receiver chooser; WindowShortcut keeps them active whichever widget of the
        // dialog has focus.
        a->setShortcuts({QKeySequence(Qt::CTRL | key), QKeySequence(Qt::ALT | key)});
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, slot, a] { run(a, [this, slot] { (this->*slot)(); }); });
    };
    addItem("nChooseOrg", QStringLiteral("Получатель"), Qt::Key_O, &TfmManifest::nChooseOrgClick);
    addItem("nChooseDog", QStringLiteral("Договор"), Qt::Key_D, &TfmManifest::nChooseDogClick);
    addItem("nChooseList", QStringLiteral("Список"), Qt::Key_M, &TfmManifest::nChooseListClick);
    layout()->setMenuBar(menuBar);

    // A click on the RECEIVER or NumBrokerDog header reaches DBGridEh1TitleBtnClick under the
    // guard, with the grid as sender.
    m_model = orv::manifest::SetupManifestGrid(
        m_ui->DBGridEh1, *m_list, {100, 70, 0, 100, 42, 150, 150, 120, 50}, [this](const QString& field) {
            run(m_ui->DBGridEh1, [this, field] { DBGridEh1TitleBtnClick(field); });
        });

    orv::manifest::ConnectManifestButtons(this, m_ui.get());
    // activated fires only on a user's choice, not on setCurrentIndex, so the fills and row
    // scrolls that select items never write into the current row.
    connect(m_ui->ComboBoxReceivers, &QComboBox::activated, this,
            [this] { run(m_ui->ComboBoxReceivers, [this] { ComboBoxReceiversChange(); }); });
    connect(m_ui->ComboBoxDogovors, &QComboBox::activated, this,
            [this] { run(m_ui->ComboBoxDogovors, [this] { ComboBoxDogovorsChange(); }); });

    orv::data::MemoryDataset* rows = m_list->RxMD();
    connect(rows, &orv::data::Dataset::afterOpen, this, [this] { RxMDAfterOpen(); });
    connect(rows, &orv::data::Dataset::afterScroll, this,
            [this] { run(m_ui->DBGridEh1, [this] { RxMDAfterScroll(); }); });

    // The filters on the box, on its line edit when it is editable, and on its popup view all
    // reach eventFilter, which maps each of them back to its box.
    for (QComboBox* box : {m_ui->ComboBoxReceivers, m_ui->ComboBoxDogovors}) {
        box->installEventFilter(this);
        if (box->lineEdit()) box->lineEdit()->installEventFilter(this);
        box->view()->installEventFilter(this);
    }
    m_ui->DBGridEh1->installEventFilter(this);

    // Creation.
    FillComboBoxReceivers();
    m_ui->DateEditUKDate->setDate(QDate::currentDate());
    // Called once here so the choosers start enabled or disabled according to the list's present
    // state instead of waiting for the first afterOpen.
    RxMDAfterOpen();
}

TfmManifest::~TfmManifest() = default;

template <typename F> void TfmManifest::run(QObject* sender, F&& f) {
    orv::app::runGuarded(orv::app::ErrorSender::of(sender), std::forward<F>(f));
}

// Protocol lines are dropped when the context supplies no logProtocol.
void TfmManifest::trace(const QString& line) const {
    if (m_env.logProtocol) m_env.logProtocol(line);
}

CardCommonData TfmManifest::commonData() const {
    return CardCommonData::of(*m_ui);
}

// ---- reading and writing ----

void TfmManifest::Button4Click() {
    // Nothing is loaded without a chooseFile callback or when it returns an empty name.
    const QString fileName = m_env.chooseFile ? m_env.chooseFile(this) : QString();
    if (!fileName.isEmpty()) LoadManifest(fileName);
}

void TfmManifest::LoadManifest(const QString& fileName) {
    // The helper runs the afterOpen callback even when reading fails, so the choosers' enabled
    // state follows the list either way.
    orv::manifest::LoadManifestFile(*m_list, fileName, [this] { RxMDAfterOpen(); });
}

void TfmManifest::btnAddCurrUKClick() {
    // Both write commands differ only in the last flag (false for the current row, true for all
    // rows); Label4's text is passed as the caption of the date field for the messages.
    orv::manifest::WriteManifestCards(this, *m_list, m_env, m_ui->DateEditUKDate, m_ui->Label4->text(),
                                      commonData(), false);
}

void TfmManifest::btnAddAllUKClick() {
    orv::manifest::WriteManifestCards(this, *m_list, m_env, m_ui->DateEditUKDate, m_ui->Label4->text(),
                                      commonData(), true);
}

void TfmManifest::ButtonPrintManifestClick() {
    orv::manifest::PrintManifestProtocol(this, *m_list, m_env);
}

// ---- new organisations and contracts ----

void TfmManifest::ButtonCreateOrganizClick() {
    trace(QStringLiteral("Перед занесением новой организации"));
    // Stops when the context has no addOrganiz or its dialog returns false; otherwise the new
    // organisation is read from qOrganiz's current record.
    if (!m_env.addOrganiz || !m_env.addOrganiz(this)) return;
    const orv::data::Record org = m_env.qOrganiz->currentRecord();
    const int key = org.value(QStringLiteral("ID_ORGANIZ")).toInt();
    const QString name = org.value(QStringLiteral("NAME_ORGANIZ")).toString();
    const QString address = org.value(QStringLiteral("ADR_ORGANIZ")).toString();
    trace(QStringLiteral("Перед AddComboBoxReceivers)"));
    // This label is name, a space, then address; FillComboBoxReceivers builds its labels by
    // joining the two with nothing between them.
    AddComboBoxReceivers(key, name, name + QLatin1Char(' ') + address);
    trace(QStringLiteral("После AddComboBoxReceivers)"));
    // Only selected: the row takes it when the user confirms the choice.
    m_ui->ComboBoxReceivers->setCurrentIndex(m_ui->ComboBoxReceivers->findData(key));
}

void TfmManifest::ButtonCreateDogovorClick() {
    trace(QStringLiteral("Перед занесением нового договора"));
    const QVariant receiver = m_list->currentReceiver();
    // With no receiver on the current row, the dialog gets id 0 and an empty name.
    const int idOrganiz = receiver.isNull() ? 0 : receiver.toInt();
    const QString name = receiver.isNull() ? QString() : m_list->currentReceiverName();
    if (!m_env.addDogovor || !m_env.addDogovor(this, idOrganiz, name)) return;
    trace(QStringLiteral("Перед FillComboBoxDogovors"));
    // FillComboBoxDogovors returns without clearing when the row has no receiver, so in that case
    // the old contract items stay.
    FillComboBoxDogovors();
    trace(QStringLiteral("После FillComboBoxDogovors"));
    const QVariant idDog = m_env.qDogovor->currentRecord().value(QStringLiteral("ID_DOG"));
    // Nothing is selected when the new contract's state keeps it out of the list.
    m_ui->ComboBoxDogovors->setCurrentIndex(idDog.isNull() ? -1
                                                           : m_ui->ComboBoxDogovors->findData(idDog.toInt()));
}

// Only the RECEIVER and NumBrokerDog columns have a command; a click on any other title does
// nothing.
void TfmManifest::DBGridEh1TitleBtnClick(const QString& field) {
    if (field == QLatin1String("RECEIVER"))
        ButtonCreateOrganizClick();
    else if (field == QLatin1String("NumBrokerDog"))
        ButtonCreateDogovorClick();
}

// ---- choosers ----

void TfmManifest::FillComboBoxReceivers() {
    QComboBox* box = m_ui->ComboBoxReceivers;
    // Items take the name as text and the id as data, and ReceiverLabels gets the concatenated
    // name and address at the same index; the selection is then cleared, so no receiver shows
    // until a row scroll or a user's choice.
    box->clear();
    ReceiverLabels.clear();
    for (const orv::manifest::ReceiverEntry& e : m_list->receivers(true)) {
        box->addItem(e.name, e.id);
        ReceiverLabels << e.name + e.address;
    }
    box->setCurrentIndex(-1);
}

void TfmManifest::AddComboBoxReceivers(int key, const QString& name, const QString& label) {
    // Before the first item greater than the name, comparing the texts byte by byte as the
    // workstation's code page writes them; else at the end.
    QComboBox* box = m_ui->ComboBoxReceivers;
    // Each pass re-encodes the item's text and compares the byte arrays lexicographically. With
    // items "A" and "C" and the name "B", the loop stops at index 1. A name equal to an existing
    // one is inserted after it, because the test is strictly greater.
    const QByteArray bytes = orv::encodeText(orv::CodePage::Cp1251, name);
    int at = box->count();
    for (int i = 0; i < box->count(); ++i) {
        if (orv::encodeText(orv::CodePage::Cp1251, box->itemText(i)) > bytes) {
            at = i;
            break;
        }
    }
    box->insertItem(at, name, key);
    // Inserted at the same position so the labels stay parallel to the items.
    ReceiverLabels.insert(at, label);
}

void TfmManifest::FillComboBoxDogovors() {
    // Returns early, keeping the old items, when the current row has no receiver; otherwise the
    // receiver's contracts are listed with the number as text and the id as data, and nothing is
    // selected.
    const QVariant receiver = m_list->currentReceiver();
    if (receiver.isNull()) return;
    QComboBox* box = m_ui->ComboBoxDogovors;
    box->clear();
    for (const orv::manifest::ContractEntry& e : m_list->contractsOf(receiver.toInt(), true))
        box->addItem(e.number, e.id);
    box->setCurrentIndex(-1);
}

void TfmManifest::ComboBoxReceiversChange() {
    QComboBox* box = m_ui->ComboBoxReceivers;
    const int i = box->currentIndex();
    // Index -1 (nothing chosen) changes nothing.
    if (i < 0) return;
    trace(QStringLiteral("Перед RxMD.FieldByName(RECEIVER_ID) Edit"));
    m_list->applyReceiver(box->itemData(i), box->itemText(i));
    m_ui->LabelReceiver->setText(ReceiverLabels.value(i));
    trace(QStringLiteral("Перед FillComboBoxDogovors"));
    FillComboBoxDogovors();
    trace(QStringLiteral("После FillComboBoxDogovors"));
    const QVariant idDog = m_list->currentContract();
    // If the row already holds a contract it is selected; findData gives -1, which clears the
    // selection, when that contract is not listed for this receiver.
    if (!idDog.isNull())
        m_ui->ComboBoxDogovors->setCurrentIndex(m_ui->ComboBoxDogovors->findData(idDog.toInt()));
}

void TfmManifest::ComboBoxDogovorsChange() {
    QComboBox* box = m_ui->ComboBoxDogovors;
    const int i = box->currentIndex();
    if (i < 0) return;
    trace(QStringLiteral("Перед RxMD.FieldByName(ID_DOG) Edit"));
    // Writes the chosen contract's id and number into the current row.
    m_list->applyContract(box->itemData(i), box->itemText(i));
    trace(QStringLiteral("После"));
}

void TfmManifest::IncrementalSearch(QChar ch, QComboBox* chooser) {
    const ushort code = ch.unicode();
    // Tab (9) and Escape (27) reset the search text; every other control code except Backspace (8)
    // is ignored.
    if (code == 9 || code == 27) {
        SearchText.clear();
        return;
    }
    if (code != 8 && code < 32) return;
    QString next;
    // Backspace drops the last character, e.g. "AB" becomes "A". A printable character is appended
    // only below 32 characters; at 32, next stays empty, which then empties SearchText.
    if (code == 8)
        next = SearchText.left(std::max<qsizetype>(0, SearchText.size() - 1));
    else if (SearchText.size() < 32)
        next = SearchText + ch;
    bool found = false;
    if (!next.isEmpty()) {
        // The text is uppercased before a case-sensitive match, so only items whose beginning is
        // in upper case, or has no case, can match.
        const int i = orv::manifest::FindItemByPrefix(next.toUpper(), itemTexts(chooser));
        if (i >= 0) {
            found = true;
            chooser->setCurrentIndex(i);
            // Only the receiver chooser has a label. Moving its index here does not apply the
            // receiver to the row; that waits for Enter or activation.
            if (chooser == m_ui->ComboBoxReceivers) m_ui->LabelReceiver->setText(ReceiverLabels.value(i));
        }
    }
    // The text grows only on a match: with SearchText "AB" and the key C, "ABC" is kept if an item
    // starts with it, otherwise SearchText stays "AB". An empty result is always kept.
    if (found || next.isEmpty()) SearchText = next;
    // In an editable chooser the matched prefix is selected in the line edit, e.g. the first 3
    // characters after "ABC".
    if (QLineEdit* edit = chooser->lineEdit()) edit->setSelection(0, int(SearchText.size()));
}

// ---- the row list's events ----

void TfmManifest::RxMDAfterOpen() {
    orv::data::MemoryDataset* rows = m_list->RxMD();
    // The choosers are usable only while the row list is open and has at least one row.
    const bool any = rows->isActive() && !rows->isEmpty();
    m_ui->ComboBoxReceivers->setEnabled(any);
    m_ui->ComboBoxDogovors->setEnabled(any);
}

void TfmManifest::RxMDAfterScroll() {
    const QVariant receiver = m_list->currentReceiver();
    // A row without a receiver leaves both choosers as they were.
    if (receiver.isNull()) return;
    // An unlisted id gives -1 and clears the selection; none of these setCurrentIndex calls emits
    // activated, so nothing is written back to the row, and the receiver label is not updated.
    m_ui->ComboBoxReceivers->setCurrentIndex(m_ui->ComboBoxReceivers->findData(receiver.toInt()));
    FillComboBoxDogovors();
    const QVariant idDog = m_list->currentContract();
    m_ui->ComboBoxDogovors->setCurrentIndex(idDog.isNull() ? -1
                                                           : m_ui->ComboBoxDogovors->findData(idDog.toInt()));
}

// ---- focus and keys ----

void TfmManifest::nChooseOrgClick() {
    QComboBox* box = m_ui->ComboBoxReceivers;
    // Focus moves only when it is elsewhere and the chooser can take it; the FocusIn filter then
    // drops the chooser's list.
    if (!box->hasFocus() && box->isEnabled() && box->isVisible()) box->setFocus(Qt::ShortcutFocusReason);
}

void TfmManifest::nChooseDogClick() {
    QComboBox* box = m_ui->ComboBoxDogovors;
    if (!box->hasFocus() && box->isEnabled() && box->isVisible()) box->setFocus(Qt::ShortcutFocusReason);
}

void TfmManifest::nChooseListClick() {
    QTableView* grid = m_ui->DBGridEh1;
    if (!grid->hasFocus() && grid->isEnabled() && grid->isVisible()) grid->setFocus(Qt::ShortcutFocusReason);
}

void TfmManifest::focusGridColumn(const QString& field) {
    orv::manifest::FocusManifestGridColumn(m_ui->DBGridEh1, *m_model, *m_list, field);
}

// Returns true when the key is consumed and must not reach the widget.
bool TfmManifest::chooserKey(QComboBox* chooser, QKeyEvent* key) {
    const bool receivers = chooser == m_ui->ComboBoxReceivers;
    QAbstractItemView* view = chooser->view();
    const bool open = view->isVisible();
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With the popup open, Enter first makes the highlighted row the current index. With it
        // closed, Enter applies whatever is current.
        if (open) {
            if (view->currentIndex().isValid()) chooser->setCurrentIndex(view->currentIndex().row());
            chooser->hidePopup();
        }
        run(chooser, [this, receivers] {
            // Enter on receivers then moves to the contract chooser, and Enter on contracts moves
            // to the grid's NumBrokerDog cell.
            if (receivers) {
                ComboBoxReceiversChange();
                m_ui->ComboBoxDogovors->setFocus(Qt::OtherFocusReason);
            } else {
                ComboBoxDogovorsChange();
                focusGridColumn(QStringLiteral("NumBrokerDog"));
            }
        });
        return true;
    case Qt::Key_Escape:
        // The first Escape closes an open popup. A second Escape steps back: from receivers to the
        // grid's RECEIVER cell, and from contracts to receivers.
        if (open)
            chooser->hidePopup();
        else if (receivers)
            focusGridColumn(QStringLiteral("RECEIVER"));
        else
            m_ui->ComboBoxReceivers->setFocus(Qt::OtherFocusReason);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab resets the search but is not consumed, so the normal focus move still happens.
        SearchText.clear();
        return false;
    case Qt::Key_Backspace:
        IncrementalSearch(QChar(8), chooser);
        return true;
    default:
        break;
    }
    const QString text = key->text();
    // Only a single printable character without Ctrl or Alt feeds the search; combinations with
    // Ctrl or Alt fall through unconsumed.
    if (text.size() == 1 && text.at(0).unicode() >= 32 &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        IncrementalSearch(text.at(0), chooser);
        return true;
    }
    return false;
}

bool TfmManifest::eventFilter(QObject* watched, QEvent* event) {
    QComboBox* chooser = nullptr;
    for (QComboBox* box : {m_ui->ComboBoxReceivers, m_ui->ComboBoxDogovors})
        if (watched == box || watched == box->lineEdit() || watched == box->view()) chooser = box;
    if (chooser) {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (watched != chooser->view() && !chooser->view()->isVisible()) {
                // Focus entering the box or its line edit while the popup is closed resets the
                // search. The popup opens through a queued call after the focus change completes,
                // and not when focus returns from the popup or the chooser is empty.
                SearchText.clear();
                // The list drops down when the chooser gets the focus.
                if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
                    chooser->count() > 0)
                    QMetaObject::invokeMethod(
                        chooser,
                        [chooser] {
                            // Checked again when the queued call runs, because focus may have
                            // moved on by then.
                            if (chooser->hasFocus()) chooser->showPopup();
                        },
                        Qt::QueuedConnection);
            }
            break;
        case QEvent::KeyPress:
            // Every key press on any part of a chooser goes through chooserKey.
            return chooserKey(chooser, static_cast<QKeyEvent*>(event));
        case QEvent::KeyRelease:
            // After Delete the search text is set to the edit's current text, so further typing
            // extends what remains.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) SearchText = chooser->currentText();
            break;
        default:
            break;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == m_ui->DBGridEh1 && event->type() == QEvent::KeyPress) {
        // A grid key that ChooserForGridKey maps to a chooser moves the focus there and is
        // consumed, so the character does not also start the search.
        if (QComboBox* next =
                orv::manifest::ChooserForGridKey(m_ui->DBGridEh1, *m_model, *static_cast<QKeyEvent*>(event),
                                                 m_ui->ComboBoxReceivers, m_ui->ComboBoxDogovors)) {
            next->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
