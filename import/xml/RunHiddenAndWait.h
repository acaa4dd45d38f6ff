#pragma once
// Starting an outside console program (the XML converter) and waiting for its end.

#include <QString>
#include <QStringList>

namespace orv::xmlimport {

// Starts `program` with `arguments` as a list (no shell: no text of them is interpreted) in the
// working folder `folder` (the current one when empty), with its output discarded, and waits
// for its end at most `timeoutSeconds` (0: without a limit) while the windows repaint. Throws
// orv::load::LoadError with the reason when the program cannot be started, ran past its time
// (it is then ended), crashed or ended with an exit code other than 0.
void RunHiddenAndWait(const QString& program, const QStringList& arguments, const QString& folder,
                      int timeoutSeconds = 0);

} // namespace orv::xmlimport
