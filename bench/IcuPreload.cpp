// liborv_icu_preload.so: the program's answer to the engine's ICU search (platform/fb/
// InstalledIcu.cpp) put into another program through LD_PRELOAD, so that startup_large can
// also show isql-fb without that search.

#include "platform/fb/InstalledIcu.h"

namespace {

[[maybe_unused]] const bool g_installed = !orv::fb::useInstalledIcu().isEmpty();

} // namespace
