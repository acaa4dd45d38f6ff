#pragma once
// "Редактирование кодов": the groups of the code catalogue, the codes of the chosen group and
// the codes in no group. A double click moves a code between the chosen group and the free
// codes; each list's pop-up menu adds (Ins), deletes (Del) and renames (F4) its items. Every
// change is written at once.

#include "accounting/cargo/CodeCatalog.h"

#include <QDialog>
#include <functional>
#include <memory>

class QListWidget;

namespace Ui {
class TfCodesEdit;
}

namespace orv::accounting {

class UserQuestions;

class TfCodesEdit : public QDialog {
    Q_OBJECT
public:
    // Asks for a text: the typed text, or empty when the user cancelled.
    using TextAsker = std::function<QString(const QString& prompt, const QString& initial)>;

    // `questions` shows the warning of a code that cannot be deleted (a message box over the
    // window when null).
    TfCodesEdit(orv::fb::Attachment& db, UserQuestions* questions, QWidget* owner);
    ~TfCodesEdit() override;

    // The small text-input window of the editor ("getSimpleTextForm"): Enter or "OK" give the
    // text, Esc or closing give the empty text.
    static QString AskText(const QString& prompt, const QString& initial);
    // Tests answer the editor's questions themselves.
    void setTextAsker(TextAsker asker) { m_ask = std::move(asker); }

    void FormCreate();
    void ListBoxGroupsClick();
    void ListBoxGroupCodesDblClick();
    void ListBoxFreeCodesDblClick();
    // Pop-up menus: groups N1 add, N2 delete, N3 rename; codes of the group N4 add, N5 delete,
    // N6 rename; free codes N7 add, N8 delete, N9 rename.
    void N1Click();
    void N2Click();
    void N3Click();
    void N4Click();
    void N5Click();
    void N6Click();
    void N7Click();
    void N8Click();
    void N9Click();

    // The chosen group's ID, or -1 when none.
    int selectedGroup() const;

    Ui::TfCodesEdit* ui() const { return m_ui.get(); }

private:
    void fillGroups();
    void fillGroupCodes();
    void fillFreeCodes();
    static void fill(QListWidget* list, const QList<CatalogItem>& items);
    static void selectRow(QListWidget* list, int row);
    static void selectName(QListWidget* list, const QString& name);
    static int idOf(const QListWidget* list);
    void addCode(QListWidget* list, int group);
    void deleteCode(QListWidget* list);
    void renameCode(QListWidget* list);
    void warnInUse();

    std::unique_ptr<Ui::TfCodesEdit> m_ui;
    CodeCatalog m_catalog;
    UserQuestions* m_questions;
    TextAsker m_ask;
    bool m_filling = false;
};

} // namespace orv::accounting
