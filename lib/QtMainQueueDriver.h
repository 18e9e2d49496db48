// Runs platform/'s main queue inside the Qt event loop of the main thread. The
// application and the test main install it once a QCoreApplication exists.
#pragma once

#include "platform/Dispatch.h"

class QtMainQueueDriver final : public platform::MainQueueDriver {
public:
    // Marks the calling thread (the one that owns the QCoreApplication) as the main
    // thread and plugs the driver into the main queue.
    static void install();
    void wake() override;
};
