/*
 * Defines the shared window pointers; each is null until set, and after its window is destroyed.
 */
#include "app/AppGlobals.h"

namespace orv::app {

QPointer<TfmTitle> fmTitle;
QPointer<TFormProgress> FormProgress;
QPointer<Tfulmexload> fulmexload;
QPointer<TfDateChos> fDateChos;

} // namespace orv::app
