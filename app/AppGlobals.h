#pragma once

#include <QPointer>

class TfmTitle;
class TFormProgress;
class Tfulmexload;
class TfDateChos;

namespace orv::app {

// The windows start-up creates once and other parts of the program reach: the splash (until
// the first activation frees it), the progress window, the ULMEX folder dialog and the period
// chooser. Null before start-up created them (and in tests that make their own).
extern QPointer<TfmTitle> fmTitle;
extern QPointer<TFormProgress> FormProgress;
extern QPointer<Tfulmexload> fulmexload;
extern QPointer<TfDateChos> fDateChos;

} // namespace orv::app
