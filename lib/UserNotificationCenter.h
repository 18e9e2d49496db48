// User notifications: the one process-wide notification center that posts a short
// message to the desktop, and the program-wide flag that silences it while the
// application terminates.
//
// The application shell plugs in a center backed by the desktop's notification service;
// tests plug in one that records. Without a center nothing is posted.
//
// Threads: main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

struct UserNotification {
    std::string title;
    std::string informativeText;
    // Empty for notifications that do nothing when clicked.
    std::map<std::string, std::string> userInfo;

    bool operator==(const UserNotification&) const = default;
};

class UserNotificationCenter {
public:
    virtual ~UserNotificationCenter() = default;

    // The center in use; none until one is plugged in.
    static std::shared_ptr<UserNotificationCenter> defaultUserNotificationCenter();
    // Plugs a center in (nullptr unplugs it).
    static void setDefaultUserNotificationCenter(std::shared_ptr<UserNotificationCenter> center);

    // Shows the notification at once.
    virtual void deliverNotification(const UserNotification& notification) = 0;
};

// Set once when the application starts to terminate, never cleared: from then on no
// user notification is posted.
extern bool applicationIsTerminating;
