#pragma once
// A shared library opened at its first use rather than with the program: one that brings many
// others, or that few sessions need, would otherwise be mapped and relocated at every start. A
// wrapper defines the library's C functions the program calls under their own names and forwards
// each to the library through here; the program is not linked with it (the package names it as a
// dependency of its own).

#include <dlfcn.h>
#include <mutex>

namespace orv {

class LateLibrary {
public:
    explicit LateLibrary(const char* soname) : m_soname(soname) {}
    LateLibrary(const LateLibrary&) = delete;
    LateLibrary& operator=(const LateLibrary&) = delete;

    // The library, opened on the first call; nullptr when it cannot be opened.
    void* handle() {
        std::call_once(m_once, [this] { m_handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL); });
        return m_handle;
    }
    // The library's function `name`, nullptr when the library or the function is missing.
    template <typename F> F function(const char* name) {
        void* library = handle();
        return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    }

private:
    const char* m_soname;
    std::once_flag m_once;
    void* m_handle = nullptr;
};

} // namespace orv

// In a forwarding function: `real`, the library's own function of the same name (or nullptr),
// looked up once.
#define ORV_LATE_FUNCTION(library, name) static const auto real = (library).function<decltype(&::name)>(#name)
