#pragma once

#include <QString>

#include <functional>
#include <initializer_list>

class QWidget;

namespace orv::data {
class NullableDateEdit;
}
namespace orv {
class SettingsIni;
}

namespace orv::app {

// The application's title, the caption of plain message boxes.
QString applicationTitle();

// Shows a plain message box captioned with the application's title.
void showPlainMessage(const QString& text, QWidget* parent = nullptr);

// Where plain messages go instead of a box (a test collects them); an empty function
// restores the box. Returns the previous sink.
using PlainMessageSink = std::function<void(const QString&)>;
PlainMessageSink setPlainMessageSink(PlainMessageSink sink);
// Whether plain messages go to a sink.
bool hasPlainMessageSink();

// From now on a number or flag of the settings file that holds letters is announced to the
// user once per setting, naming the setting, its section and the default used instead. The
// message comes when the event loop next runs, not in the middle of the read.
void announceUnreadableSettings(orv::SettingsIni& settings);

// The confirmation the program asks before a deletion, before unsaved input is dropped and
// before it ends: the sentence saying what will be deleted or lost, then "Вы уверены?".
QString confirmationText(const QString& what);
// What a deletion takes away: "Будет удалено: <what>."
QString deletionWhat(const QString& what);
// What closing a window without OK loses: its unsaved input, the window named by its title.
QString unsavedInputWhat(const QString& windowTitle);
// The confirmation box ("Подтвердите", OK and Cancel): true for OK. The focused button is Cancel
// unless `okFocused` (a question whose OK destroys nothing).
bool askConfirmationBox(const QString& what, QWidget* parent, bool okFocused = false);

// A date editor whose date a command is about to use, with the title the clerk knows it by.
struct DateInput {
    orv::data::NullableDateEdit* edit;
    QString title;
    bool required = true;
};

// Checks the date editors before a command uses their dates: the first one holding a text
// that is no date, or empty where a date is required, gets the focus and the clerk a plain
// message naming the field; false then. Hidden and disabled editors are not checked.
bool checkDateInputs(std::initializer_list<DateInput> inputs, QWidget* parent = nullptr);

} // namespace orv::app
