#include "storage/Application.h"

namespace {
// Main thread only, so no lock.
std::weak_ptr<Application> g_application;
}  // namespace

std::shared_ptr<Application> Application::shared()
{
    return g_application.lock();
}

void Application::setShared(const std::shared_ptr<Application>& application)
{
    g_application = application;
}
