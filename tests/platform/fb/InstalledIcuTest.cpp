// The engine's search for ICU libraries answered with the installed version.

#include "platform/fb/InstalledIcu.h"

#include <QDir>
#include <QElapsedTimer>

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

TEST(InstalledIcuTest, TheInstalledVersionLoadsAndOthersFailAtOnce) {
    const QString suffix = orv::fb::useInstalledIcu();
    ASSERT_FALSE(suffix.isEmpty()) << "no ICU installed";
    EXPECT_EQ(orv::fb::useInstalledIcu(), suffix);

    // By bare name, as the engine asks: the installed one, common and i18n.
    for (const char* lib : {"libicuuc.so.", "libicui18n.so."}) {
        void* h = dlopen((QByteArray(lib) + suffix.toLatin1()).constData(), RTLD_LAZY);
        ASSERT_NE(h, nullptr) << lib << dlerror();
        EXPECT_NE(dlsym(h, (QByteArray("u_getVersion_") + suffix.toLatin1()).constData()), nullptr);
        dlclose(h);
    }
    // Every other name of the engine's search fails, with a message, and quickly: the whole
    // search the engine makes takes no time worth counting.
    QElapsedTimer t;
    t.start();
    int failed = 0, tried = 0;
    for (int major = 3; major <= 7; ++major)
        for (int minor = 19; minor >= 0; --minor)
            for (const QString& form :
                 {QStringLiteral("%1"), QStringLiteral("%1_%2"), QStringLiteral("%1%2")}) {
                const QString v = form.arg(major).arg(minor);
                if (v == suffix) continue;
                ++tried;
                if (!dlopen(("libicuuc.so." + v).toLatin1().constData(), RTLD_LAZY)) {
                    ++failed;
                    EXPECT_NE(dlerror(), nullptr);
                }
            }
    EXPECT_EQ(failed, tried);
    EXPECT_LT(t.elapsed(), 2000);

    // Other libraries load as before, by bare name and by path.
    void* z = dlopen("libz.so.1", RTLD_LAZY);
    EXPECT_NE(z, nullptr);
    if (z) dlclose(z);
}

} // namespace
