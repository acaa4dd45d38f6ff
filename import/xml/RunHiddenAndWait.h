#pragma once
// Starting an outside console program (the XML converter) and waiting for its end.

#include <QString>
#include <QStringList>

namespace orv::xmlimport {

// Starts `program` with `arguments` as a list (no shell: no text of them is interpreted) in the
// working folder `folder` (the current one when empty), with its output discarded, and waits
// for its end without a time limit. The exit code is not examined. Throws
// orv::load::LoadError with the system's reason when the program cannot be started.
void RunHiddenAndWait(const QString& program, const QStringList& arguments, const QString& folder);

} // namespace orv::xmlimport
