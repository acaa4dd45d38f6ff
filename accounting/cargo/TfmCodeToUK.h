#pragma once
// "Кодирование учетных карточек (УК)": one code of the catalogue, chosen by group, attached with
// a date and time to every card of a typed list of card numbers; the outcome of each number is
// listed under "Результат:". The time follows the clock once a second until the user clicks the
// time box (a further click lets it follow again).

#include "accounting/cargo/CodeToCards.h"

#include <QDialog>
#include <QList>
#include <memory>

class QListWidgetItem;
class QTimer;

namespace Ui {
class TfmCodeToUK;
}
namespace orv::fb {
class Attachment;
}

namespace orv::accounting {

class TfmCodeToUK : public QDialog {
    Q_OBJECT
public:
    TfmCodeToUK(orv::fb::Attachment& db, QWidget* owner);
    ~TfmCodeToUK() override;

    // Fills the groups, reads the codes, sets the date to today.
    void FormShow();
    // "Занести".
    void Button2Click();
    // A group chosen (click or key): its codes, when it is not the group shown already.
    void lTreeClick();
    void Timer1Timer();
    // A click on the time box: stops the clock, or starts it again.
    void TimeClick();
    // "Очистить" of the card list and of the result.
    void NClearClick();
    void NClearUKResClick();

    // The checked code (one at a time), if any.
    std::optional<ChosenCode> checkedCode() const;
    bool clockRunning() const;

    Ui::TfmCodeToUK* ui() const { return m_ui.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Code {
        int id;
        QString name;
        int group;
    };
    void codeChanged(QListWidgetItem* item);

    std::unique_ptr<Ui::TfmCodeToUK> m_ui;
    orv::fb::Attachment& m_db;
    QTimer* m_timer;
    QList<Code> m_codes;
    int m_shownGroup = -1;
    bool m_shown = false;
    bool m_checking = false;
};

// The main window's "Кодирование": the window without owner, shown modally, freed.
void ShowCodeToUK(orv::fb::Attachment& db);

} // namespace orv::accounting
