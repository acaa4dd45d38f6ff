#pragma once
// Starting an outside console program (the XML converter) and waiting for its end.

#include "app/dm/LoadError.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace orv::xmlimport {

// The user ended a run (or the conversion around it) before its end.
class ConversionCancelled : public orv::load::LoadError {
public:
    ConversionCancelled() : LoadError(QStringLiteral("Преобразование прервано пользователем")) {}
};

// Starts `program` with `arguments` as a list (no shell: no text of them is interpreted) in the
// working folder `folder` (the current one when empty), with its output discarded, in a process
// group of its own, and waits for its end at most `timeoutSeconds` (0: without a limit) while
// the windows repaint. A run past its time, or one `cancelRequested` (asked a few times a
// second) answers true for, ends with the whole group: the program and whatever it started.
// Without `cancelRequested` the user's input waits until the run ends; with it, input goes on,
// and the caller's window lets through only what cancels. Throws orv::load::LoadError with the
// reason when the program cannot be started, ran past its time, crashed or ended with an exit
// code other than 0, and ConversionCancelled when it was cancelled.
void RunHiddenAndWait(const QString& program, const QStringList& arguments, const QString& folder,
                      int timeoutSeconds = 0, const std::function<bool()>& cancelRequested = {});

} // namespace orv::xmlimport
