#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/Bundle.h"
#include "support/TestSupport.h"

int main(int argc, char** argv)
{
    // CTest sets it too; this keeps a test program run by hand off the display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testsupport::installQtMainQueue();
    // Test programs live apart from the programs; point them at the built resources.
    platform::Bundle::setResourcePath(QUILLMERE_RESOURCE_DIR);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
