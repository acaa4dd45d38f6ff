/*
 * Edits the code catalogue through three list widgets backed by CodeCatalog: the groups, the codes
 * of the current group, and the free codes, which the code keeps as group 0. Each list gets Ins,
 * Del and F4 actions that lead to N1Click to N9Click. After every catalogue change, the affected
 * lists are reloaded from CodeCatalog and a selection is restored, either by name or at the old
 * row minus one. Each item carries its catalogue ID in Qt::UserRole, and idOf gives -1 when a list
 * has no current item. m_filling mutes the group-change handler while the group list is rebuilt,
 * and every text prompt goes through the replaceable m_ask.
 */
#include "accounting/cargo/TfCodesEdit.h"

#include "ui_TfCodesEdit.h"

#include "accounting/UserQuestions.h"
#include "app/AppException.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <array>

namespace orv::accounting {

namespace {

// Shown by warnInUse when CodeCatalog::deleteCode returns false; the \r\n splits it into two lines
// in the message.
const QString kCodeInUse = QStringLiteral("     Нельзя удалить код\r\nприсвоенный хотя бы одной УК");

// Enter closes the input window with OK, Esc with Cancel.
class AskTextKeys : public QObject {
public:
    // Parented to the dialog, so it is destroyed with it; it reacts only to the object named
    // getSimpleTextEdit, which is the line edit AskText creates.
    explicit AskTextKeys(QDialog* dialog) : QObject(dialog), m_dialog(dialog) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            watched->objectName() == QLatin1String("getSimpleTextEdit")) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Returning true eats the key, so the line edit does not also handle it.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_dialog->accept();
                return true;
            }
            if (key == Qt::Key_Escape) {
                m_dialog->reject();
                return true;
            }
        }
        // Every other event, and keys on other objects, go on to normal handling.
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* m_dialog;
};

} // namespace

TfCodesEdit::TfCodesEdit(orv::fb::Attachment& db, UserQuestions* questions, QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfCodesEdit>()), m_catalog(db), m_questions(questions),
      m_ask(&AskText) {
    m_ui->setupUi(this);
    // Only a system menu and a close button are asked for in the title bar.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    using orv::app::guarded;
    // Creates three actions per list and pairs them by position with Ins, Del and F4.
    // Qt::WidgetShortcut makes a key fire only while its own list has focus, so the same three
    // keys can live on all three lists without clashing. Each handler is wrapped by guarded with
    // the list as its sender.
    const auto menu = [this](QListWidget* list,
                             const std::array<std::pair<QString, std::function<void()>>, 3>& items) {
        const QKeySequence keys[] = {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_Delete),
                                     QKeySequence(Qt::Key_F4)};
        for (int i = 0; i < 3; ++i) {
            auto* action = new QAction(items[size_t(i)].first, list);
            action->setShortcut(keys[i]);
            action->setShortcutContext(Qt::WidgetShortcut);
            connect(action, &QAction::triggered, this, guarded(list, items[size_t(i)].second));
            list->addAction(action);
        }
    };
    menu(m_ui->ListBoxGroups, {{{QStringLiteral("Добавить группу"), [this] { N1Click(); }},
                                {QStringLiteral("Удалить группу"), [this] { N2Click(); }},
                                {QStringLiteral("Изменить название"), [this] { N3Click(); }}}});
    menu(m_ui->ListBoxGroupCodes, {{{QStringLiteral("Добавить код"), [this] { N4Click(); }},
                                    {QStringLiteral("Удалить код"), [this] { N5Click(); }},
                                    {QStringLiteral("Изменить название"), [this] { N6Click(); }}}});
    menu(m_ui->ListBoxFreeCodes, {{{QStringLiteral("Добавить код"), [this] { N7Click(); }},
                                   {QStringLiteral("Удалить код"), [this] { N8Click(); }},
                                   {QStringLiteral("Изменить название"), [this] { N9Click(); }}}});
    // currentRowChanged also fires while fillGroups clears and refills the list; m_filling drops
    // those signals so that codes are not loaded for a half-built group list.
    connect(m_ui->ListBoxGroups, &QListWidget::currentRowChanged, this, guarded(m_ui->ListBoxGroups, [this] {
                if (!m_filling) ListBoxGroupsClick();
            }));
    connect(m_ui->ListBoxGroupCodes, &QListWidget::itemDoubleClicked, this,
            guarded(m_ui->ListBoxGroupCodes, [this] { ListBoxGroupCodesDblClick(); }));
    connect(m_ui->ListBoxFreeCodes, &QListWidget::itemDoubleClicked, this,
            guarded(m_ui->ListBoxFreeCodes, [this] { ListBoxFreeCodesDblClick(); }));
    // Loads the lists only after every signal is connected, so the first selection of a group is
    // handled like a user's click.
    FormCreate();
}

TfCodesEdit::~TfCodesEdit() = default;

QString TfCodesEdit::AskText(const QString& prompt, const QString& initial) {
    // The form lives on the stack and runs modally through exec; the edit, the button and the key
    // filter are its children, so the text is read in the return expression while the form still
    // exists.
    QDialog form(QApplication::activeWindow());
    form.setObjectName(QStringLiteral("getSimpleTextForm"));
    form.setWindowTitle(prompt);
    form.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The 330×70 size fits the 200-pixel edit at x=10 with the button at x=220.
    form.setFixedSize(330, 70);
    auto* edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("getSimpleTextEdit"));
    edit->setGeometry(10, 10, 200, edit->sizeHint().height());
    edit->setText(initial);
    auto* button = new QPushButton(QStringLiteral("OK"), &form);
    button->setObjectName(QStringLiteral("getSimpleTextButton"));
    button->move(220, 8);
    QObject::connect(button, &QPushButton::clicked, &form, &QDialog::accept);
    edit->installEventFilter(new AskTextKeys(&form));
    // Anything but accept gives an empty string, and every caller treats an empty answer as
    // cancelled, so accepting an empty text also does nothing.
    return form.exec() == QDialog::Accepted ? edit->text() : QString();
}

void TfCodesEdit::FormCreate() {
    // The explicit fillGroupCodes after selecting row 0 also covers an empty group list, where
    // selectRow does nothing and no row-change signal fires.
    fillGroups();
    selectRow(m_ui->ListBoxGroups, 0);
    fillGroupCodes();
    fillFreeCodes();
}

// The list is rebuilt from scratch, which drops the current item, so every caller restores a
// selection afterwards.
void TfCodesEdit::fill(QListWidget* list, const QList<CatalogItem>& items) {
    list->clear();
    for (const CatalogItem& i : items) {
        auto* item = new QListWidgetItem(i.name, list);
        item->setData(Qt::UserRole, i.id);
    }
}

void TfCodesEdit::fillGroups() {
    m_filling = true;
    fill(m_ui->ListBoxGroups, m_catalog.groups());
    m_filling = false;
}

void TfCodesEdit::fillGroupCodes() {
    // With no group chosen there are no codes of a group to show.
    const int group = selectedGroup();
    // -1 comes from idOf when the group list has no current item.
    if (group < 0)
        m_ui->ListBoxGroupCodes->clear();
    else
        fill(m_ui->ListBoxGroupCodes, m_catalog.codesOfGroup(group));
}

void TfCodesEdit::fillFreeCodes() {
    fill(m_ui->ListBoxFreeCodes, m_catalog.freeCodes());
}

void TfCodesEdit::selectRow(QListWidget* list, int row) {
    if (list->count() == 0) return;
    // qBound keeps the handlers' "row - 1" inside the list. Example: removing row 0 asks for row
    // -1 and selects row 0; a row past the end selects the last row; an empty list keeps no
    // selection.
    list->setCurrentRow(qBound(0, row, list->count() - 1));
}

void TfCodesEdit::selectName(QListWidget* list, const QString& name) {
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    // If no item matches, for example when the new name was not found after the reload, the
    // selection stays as the reload left it.
    if (!found.isEmpty()) list->setCurrentItem(found.first());
}

int TfCodesEdit::idOf(const QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    // IDs come from the Qt::UserRole data that fill stored.
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

int TfCodesEdit::selectedGroup() const {
    return idOf(m_ui->ListBoxGroups);
}

void TfCodesEdit::ListBoxGroupsClick() {
    fillGroupCodes();
}

void TfCodesEdit::ListBoxFreeCodesDblClick() {
    const int group = selectedGroup();
    const int code = idOf(m_ui->ListBoxFreeCodes);
    // A free code can only move into a group that is chosen.
    if (group < 0 || code < 0) return;
    // The row is read before the reload, because fill clears the list and loses the current item.
    const int row = m_ui->ListBoxFreeCodes->currentRow();
    // Both code lists are reloaded, since the code leaves one list and joins the other.
    m_catalog.moveCode(code, group);
    fillGroupCodes();
    fillFreeCodes();
    // The highlight goes to the item above the moved one. Example: moving row 3 of 5 leaves 4 rows
    // and selects row 2.
    selectRow(m_ui->ListBoxFreeCodes, row - 1);
}

void TfCodesEdit::ListBoxGroupCodesDblClick() {
    const int code = idOf(m_ui->ListBoxGroupCodes);
    if (code < 0) return;
    const int row = m_ui->ListBoxGroupCodes->currentRow();
    // Group 0 puts the code back among the free codes.
    m_catalog.moveCode(code, 0);
    fillGroupCodes();
    fillFreeCodes();
    selectRow(m_ui->ListBoxGroupCodes, row - 1);
}

void TfCodesEdit::N1Click() {
    // An empty answer (cancel) adds nothing.
    const QString name = m_ask(QStringLiteral("Задайте название группы кодов"), QString());
    if (name.isEmpty()) return;
    m_catalog.addGroup(name);
    fillGroups();
    // Making the new group current fires currentRowChanged, which shows that group's codes.
    selectName(m_ui->ListBoxGroups, name);
}

void TfCodesEdit::N2Click() {
    const int group = selectedGroup();
    if (group < 0) return;
    const int row = m_ui->ListBoxGroups->currentRow();
    m_catalog.deleteGroup(group);
    // fillGroupCodes runs last, after the new current group is set, so the code list matches it,
    // or is cleared when no group is left.
    fillFreeCodes();
    fillGroups();
    selectRow(m_ui->ListBoxGroups, row - 1);
    fillGroupCodes();
}

void TfCodesEdit::N3Click() {
    const int group = selectedGroup();
    if (group < 0) return;
    const QString name =
        m_ask(QStringLiteral("Задайте новое имя группы"), m_ui->ListBoxGroups->currentItem()->text());
    if (name.isEmpty()) return;
    m_catalog.renameGroup(group, name);
    fillGroups();
    selectName(m_ui->ListBoxGroups, name);
}

void TfCodesEdit::addCode(QListWidget* list, int group) {
    const QString name = m_ask(QStringLiteral("Задайте имя кода"), QString());
    if (name.isEmpty()) return;
    m_catalog.addCode(name, group);
    // The group picks the list to reload: 0 means the free codes, any other value the current
    // group's codes; `list` should be the matching widget for selectName to find the new name.
    if (group == 0)
        fillFreeCodes();
    else
        fillGroupCodes();
    selectName(list, name);
}

void TfCodesEdit::deleteCode(QListWidget* list) {
    const int code = idOf(list);
    if (code < 0) return;
    const int row = list->currentRow();
    // A false return means the catalogue kept the code; the list is reloaded and the selection
    // moves back one row either way.
    if (!m_catalog.deleteCode(code)) warnInUse();
    if (list == m_ui->ListBoxFreeCodes)
        fillFreeCodes();
    else
        fillGroupCodes();
    selectRow(list, row - 1);
}

void TfCodesEdit::renameCode(QListWidget* list) {
    const int code = idOf(list);
    if (code < 0) return;
    // The prompt starts from the current name; currentItem is non-null because idOf found an ID.
    const QString name = m_ask(QStringLiteral("Задайте новое имя кода"), list->currentItem()->text());
    if (name.isEmpty()) return;
    m_catalog.renameCode(code, name);
    if (list == m_ui->ListBoxFreeCodes)
        fillFreeCodes();
    else
        fillGroupCodes();
    selectName(list, name);
}

void TfCodesEdit::warnInUse() {
    // With no UserQuestions object, a warning box over this dialog takes its place.
    if (m_questions)
        m_questions->message(kCodeInUse);
    else
        QMessageBox::warning(this, QApplication::applicationName(), kCodeInUse, QMessageBox::Ok);
}

void TfCodesEdit::N4Click() {
    // A code of a group needs a group to go to.
    const int group = selectedGroup();
    if (group < 0) return;
    addCode(m_ui->ListBoxGroupCodes, group);
}

void TfCodesEdit::N5Click() {
    deleteCode(m_ui->ListBoxGroupCodes);
}

void TfCodesEdit::N6Click() {
    renameCode(m_ui->ListBoxGroupCodes);
}

// Group 0 makes the new code a free code.
void TfCodesEdit::N7Click() {
    addCode(m_ui->ListBoxFreeCodes, 0);
}

void TfCodesEdit::N8Click() {
    deleteCode(m_ui->ListBoxFreeCodes);
}

void TfCodesEdit::N9Click() {
    renameCode(m_ui->ListBoxFreeCodes);
}

} // namespace orv::accounting
