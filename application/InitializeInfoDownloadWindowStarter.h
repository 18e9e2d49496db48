// What the shell asks of the window registered as "InitializeInfoDownloadWindow": start
// downloading the initialization information and report the user's answer once, on the
// main thread (true: the agreement was accepted).
#pragma once

#include <functional>
#include <memory>

class InitializeInfo;

class InitializeInfoDownloadWindowStarter {
public:
    virtual ~InitializeInfoDownloadWindowStarter() = default;
    virtual void start(const std::shared_ptr<InitializeInfo>& initializeInfo, std::function<void(bool accepted)> completion) = 0;
};
