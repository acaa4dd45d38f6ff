/*
 * Shows the main window, waits until it is exposed, and checks its caption and visibility.
 */
#include "app/TfSheets.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(MainWindow, ShowsWithItsCaption) {
    TfSheets w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ливорт"));
    EXPECT_TRUE(w.isVisible());
}
