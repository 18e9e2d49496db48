#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include "application/ApplicationIdentity.h"
#include "lib/BundleIdentifier.h"

// The desktop shows the product's name, not the executable's, finds the installed desktop
// entry, and puts the logo in the title bars.
TEST(ApplicationIdentity, NamesTheApplicationAndGivesItsWindowsTheIcon)
{
    applyApplicationIdentity();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Quillmere");
    EXPECT_EQ(QGuiApplication::desktopFileName(), applicationBundleIdentifier);
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    const QMessageBox alert;
    EXPECT_EQ(alert.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}
