/*
 * Holds the process-wide notification center in a shared pointer, which the two static accessors
 * read and replace; also defines the termination flag.
 */
#include "lib/UserNotificationCenter.h"

bool applicationIsTerminating = false;

namespace {
// Main thread only, so no lock.
std::shared_ptr<UserNotificationCenter> g_center;
}  // namespace

std::shared_ptr<UserNotificationCenter> UserNotificationCenter::defaultUserNotificationCenter()
{
    return g_center;
}

void UserNotificationCenter::setDefaultUserNotificationCenter(std::shared_ptr<UserNotificationCenter> center)
{
    g_center = std::move(center);
}
