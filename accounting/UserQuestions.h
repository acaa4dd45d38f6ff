#pragma once
// The questions and messages the record dialogs and commands put to the user, behind a small
// interface so that they run headless in tests. The main window answers them in the program.

#include <QString>

class QWidget;

namespace orv {
class SettingsIni;
}

namespace orv::accounting {

class UserQuestions {
public:
    virtual ~UserQuestions() = default;
    // "Вы уверены?" after `what` (what will be deleted or lost: deletionWhat, unsavedInputWhat),
    // with OK and Cancel, Cancel focused; true without asking when Settings\DoQueries is off.
    virtual bool ConfirmAction(const QString& what) = 0;
    // A yes/no question with its own text, always asked (irreversible operations).
    virtual bool askYesNo(const QString& question) = 0;
    // A plain message box.
    virtual void message(const QString& text) = 0;
};

// The questions as message boxes over a parent window, with Settings\DoQueries read from the
// store.
class MessageBoxQuestions : public UserQuestions {
public:
    MessageBoxQuestions(orv::SettingsIni& settings, QWidget* parent)
        : m_settings(settings), m_parent(parent) {}
    bool ConfirmAction(const QString& what) override;
    bool askYesNo(const QString& question) override;
    void message(const QString& text) override;

private:
    orv::SettingsIni& m_settings;
    QWidget* m_parent;
};

} // namespace orv::accounting
