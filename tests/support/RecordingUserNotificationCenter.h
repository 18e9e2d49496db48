// A user-notification center that keeps what it is given, plugged in as the process's
// center while it lives (the previous one comes back when it goes). Header-only: the
// tests that use it link the foundation. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "lib/UserNotificationCenter.h"

namespace testsupport {

class RecordingUserNotificationCenter final : public UserNotificationCenter {
public:
    std::vector<UserNotification> delivered;

    void deliverNotification(const UserNotification& notification) override { delivered.push_back(notification); }
};

// Installs a recorder for the scope of a test.
class UserNotificationRecording {
public:
    UserNotificationRecording() : m_previous(UserNotificationCenter::defaultUserNotificationCenter())
    {
        UserNotificationCenter::setDefaultUserNotificationCenter(m_center);
    }
    ~UserNotificationRecording() { UserNotificationCenter::setDefaultUserNotificationCenter(m_previous); }
    UserNotificationRecording(const UserNotificationRecording&) = delete;
    UserNotificationRecording& operator=(const UserNotificationRecording&) = delete;

    std::vector<UserNotification>& delivered() { return m_center->delivered; }

private:
    std::shared_ptr<RecordingUserNotificationCenter> m_center = std::make_shared<RecordingUserNotificationCenter>();
    std::shared_ptr<UserNotificationCenter> m_previous;
};

}  // namespace testsupport
