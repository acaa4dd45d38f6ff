#pragma once
// The main window's commands over cargo codes, by handler name:
//   "N36Click" ("Учетные карточки" > "Кодирование"): the batch coding window, without owner;
//   "N39Click" ("Учетные карточки" > "Редактирование кодов"): the catalogue editor, owned by
//   the main window.
// The search by codes ("По кодам") belongs to the main window's searches; they reach the code
// chooser through ChooseCardsByCodes (TfUCCodes.h).

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace orv::fb {
class Attachment;
}

namespace orv::accounting {

class UserQuestions;

struct CargoHandler {
    QString name;
    std::function<void()> run;
};

// `db`, `questions` and `mainWindow` must outlive the handlers.
QList<CargoHandler> cargoHandlers(orv::fb::Attachment& db, UserQuestions* questions, QWidget* mainWindow);

} // namespace orv::accounting
