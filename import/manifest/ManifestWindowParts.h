#pragma once
// What the two manifest windows do alike: their command buttons wired to their commands,
// reading a file into the row list, writing the rows as cards, the protocol, and the grid's
// keys that move to a chooser. Both forms name their widgets alike; each window keeps its own
// choosers, captions and layout.

#include "app/AppException.h"
#include "import/manifest/ManifestList.h"

#include <QPushButton>
#include <QString>
#include <functional>

class QComboBox;
class QKeyEvent;
class QTableView;
class QWidget;
namespace orv::data {
class NullableDateEdit;
}

namespace orv::manifest {

class ManifestGridModel;

// Reads the file into the list under a wait cursor; `afterOpen` runs also when reading fails.
void LoadManifestFile(ManifestList& list, const QString& fileName, const std::function<void()>& afterOpen);

// "Занести текущую УК в БД" (`all` false) or "Занести все УК в БД" (true): nothing on an empty
// list or when "Дата УК" (`date`, its label `dateLabel`) holds no date; otherwise the rows
// written with `common` and the messages shown.
void WriteManifestCards(QWidget* window, ManifestList& list, const ManifestContext& env,
                        orv::data::NullableDateEdit* date, const QString& dateLabel,
                        const CardCommonData& common, bool all);

// "Распечатать протокол": a pending edit stored, the protocol sheets of the rows previewed.
void PrintManifestProtocol(QWidget* window, ManifestList& list, const ManifestContext& env);

// The grid takes the focus on the current row's cell in `field`'s column.
void FocusManifestGridColumn(QTableView* grid, const ManifestGridModel& model, ManifestList& list,
                             const QString& field);

// A printable key typed in the grid without Ctrl or Alt: the chooser of the current column
// (`receivers` in RECEIVER, `dogovors` in NumBrokerDog); null for any other key or column.
QComboBox* ChooserForGridKey(QTableView* grid, const ManifestGridModel& model, const QKeyEvent& key,
                             QComboBox* receivers, QComboBox* dogovors);

// The command buttons of `form` to the commands of `window`, each guarded as sent by its button;
// "Закрыть" accepts the window.
template <class Window, class Form> void ConnectManifestButtons(Window* window, Form* form) {
    const auto wire = [window](QPushButton* button, void (Window::*command)()) {
        QObject::connect(button, &QPushButton::clicked, window, [window, button, command] {
            orv::app::runGuarded(orv::app::ErrorSender::of(button),
                                 [window, command] { (window->*command)(); });
        });
    };
    wire(form->Button4, &Window::Button4Click);
    wire(form->btnAddCurrUK, &Window::btnAddCurrUKClick);
    wire(form->btnAddAllUK, &Window::btnAddAllUKClick);
    wire(form->ButtonPrintManifest, &Window::ButtonPrintManifestClick);
    wire(form->ButtonCreateOrganiz, &Window::ButtonCreateOrganizClick);
    wire(form->ButtonCreateDogovor, &Window::ButtonCreateDogovorClick);
    QObject::connect(form->btnClose, &QPushButton::clicked, window, &Window::accept);
}

} // namespace orv::manifest
