#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/qt/QtMainQueueDriver.h"

int main(int argc, char** argv)
{
    // CTest sets it too; this keeps a test program run by hand off the display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    platform::QtMainQueueDriver::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
