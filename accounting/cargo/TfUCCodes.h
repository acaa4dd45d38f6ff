#pragma once
// "Выбор кодов": the search for accounting cards by their codes. The upper picker chooses codes
// the cards must have, the lower one ("Исключить с кодами:") codes they must not have; each
// picker is a list of groups and a check list of the chosen group's codes, and keeps its checked
// codes while the user moves between groups. "Далее" fills MemUchcard with the cards found and
// closes with OK (also when the search failed: the error has then been shown, and MemUchcard
// holds what it holds).

#include "accounting/cargo/CodeSearch.h"

#include <QDialog>
#include <QList>
#include <memory>

class QListWidget;
class QListWidgetItem;

namespace Ui {
class TfUCCodes;
}

namespace orv::accounting {

class TfUCCodes : public QDialog {
    Q_OBJECT
public:
    // `memUchcard` is the data module's MemUchcard (its fields declared by DefineMemUchcard).
    TfUCCodes(orv::fb::Attachment& db, orv::data::MemoryDataset& memUchcard, QWidget* owner);
    ~TfUCCodes() override;

    void FormCreate();
    // "Далее".
    void bApplyClick();
    // A group chosen in the upper (lTree) or lower (lTree1) picker.
    void lTreeClick();
    void lTree1Click();

    // The criteria the window's controls hold now.
    CodeSearchCriteria criteria() const;
    // Picks a group of a picker by its row and checks or unchecks a code by its name (tests and
    // the keyboard go through the same path as a click).
    void setCodeChecked(bool upper, const QString& codeName, bool checked);

    Ui::TfUCCodes* ui() const { return m_ui.get(); }

private:
    struct Picker {
        QListWidget* groups;
        QListWidget* codes;
        QList<int> chosen; // checked code IDs, in the order they were checked
        bool filling = false;
    };
    struct Code {
        int id;
        QString name;
        int group;
    };
    void fillCodes(Picker& p);
    void codeStateChange(Picker& p, QListWidgetItem* item);

    std::unique_ptr<Ui::TfUCCodes> m_ui;
    orv::fb::Attachment& m_db;
    orv::data::MemoryDataset& m_mem;
    Picker m_upper;
    Picker m_lower;
    QList<Code> m_codes;
};

// The main window's "По кодам" up to the results: the chooser with `owner`, modally. On OK
// `memUchcard` holding the cards found; null when the chooser closed otherwise.
orv::data::Dataset* ChooseCardsByCodes(orv::fb::Attachment& db, orv::data::MemoryDataset& memUchcard,
                                       QWidget* owner);

} // namespace orv::accounting
