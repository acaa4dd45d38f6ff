/*
 * Turns exceptions that escape event delivery into calls to the program's exception handler.
 */
#include "app/OrvApplication.h"

#include "app/AppException.h"
#include "app/KeyboardHabits.h"

OrvApplication::OrvApplication(int& argc, char** argv) : QApplication(argc, argv) {
    orv::app::installKeyboardHabits(this);
}

bool OrvApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The sender is derived from the receiver. Returning false reports the event as unhandled.
        orv::app::handleApplicationException(orv::app::ErrorSender::of(receiver), std::current_exception());
        return false;
    }
}
