/*
 * Shows the main window against a throwaway configuration directory with error logging off, and
 * checks that it is exposed, visible and captioned "Ливорт". It then puts the previous
 * ORV_CONFIG_DIR value back.
 */
#include "platform/settings/SettingsIni.h"
#include "shell/TfSheets.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(MainWindow, ShowsWithItsCaption) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray savedConfig = qgetenv("ORV_CONFIG_DIR");
    qputenv("ORV_CONFIG_DIR", dir.path().toUtf8());
    orv::SettingsIni settings(QDir(dir.path()).filePath(QStringLiteral("ORV.ini")));
    settings.writeBool(QStringLiteral("Settings"), QStringLiteral("ErrorLog"), false);
    {
        TfSheets w(settings);
        // A no-op what's-new hook, so showing the window opens nothing beside it.
        w.showWhatsNew = [] {};
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Ливорт"));
        EXPECT_TRUE(w.isVisible());
    }
    qputenv("ORV_CONFIG_DIR", savedConfig);
}
