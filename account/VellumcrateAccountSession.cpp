// The Vellumcrate account's timer and session keep-alive, its live event connection,
// and the events it hands to the application's history.
#include <QUrl>

#include "account/VellumcrateAccount.h"
#include "lib/DateUtil.h"
#include "lib/Logger.h"
#include "storage/Application.h"

void VellumcrateAccount::processTimer()
{
    log("process timer", Logger::LogLevel::trace);
    if (m_nextSessionRemainDate)
        updateSession();
}

void VellumcrateAccount::updateSession()
{
    const Date sendDate = now();
    if (!m_user || !m_nextSessionRemainDate)
        return;
    if (!(*m_nextSessionRemainDate - KEEP_ALIVE_MARGIN < sendDate) || m_putSessionRequest)
        return;
    auto request = std::make_shared<VellumcratePutSessionRequest>(m_id);
    m_putSessionRequest = request;
    request->execute(m_user->authorization_token,
                     [self = shared_from_this(), sendDate](std::optional<VellumcrateRequest::PutSession> answer,
                                                           std::optional<StorageError> error) {
                         self->putSessionDidFinish(sendDate, answer, error);
                     });
}

void VellumcrateAccount::putSessionDidFinish(Date sendDate,
                                             const std::optional<VellumcrateRequest::PutSession>& answer,
                                             const std::optional<StorageError>& error)
{
    if (!error && answer) {
        // The session time the service had left when it answered.
        m_nextSessionRemainDate = sendDate + std::chrono::seconds(answer->login_session_time - answer->current_time);
        log("session updated next=" + DateUtil::string(m_nextSessionRemainDate).value_or(""),
            Logger::LogLevel::information);
    } else if (error) {
        log("session update failed(" + error->description() + ")", Logger::LogLevel::warning);
    }
    m_putSessionRequest.reset();
}

void VellumcrateAccount::startNotificationReceiver()
{
    if (!m_user)
        return;
    const QUrl url(QString::fromStdString(m_user->socketio_url), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) {
        log("invalid room url " + m_user->socketio_url, Logger::LogLevel::error);
        return;
    }
    std::vector<std::string> rooms;
    for (const auto& bucket : m_user->bucket) {
        if (bucket.visible)
            rooms.push_back(bucket.socketio_room);
    }
    if (m_notificationReceiver)
        m_notificationReceiver->socketIO().disconnect();
    m_notificationReceiver =
        std::make_unique<VellumcrateNotificationReceiver>(m_id, url, std::move(rooms), weak_from_this());
}

void VellumcrateAccount::notificationReceiver(VellumcrateNotificationReceiver&,
                                              const std::shared_ptr<const VellumcrateNotify>& notify)
{
    addHistories({notify});
}

void VellumcrateAccount::notificationDownloader(VellumcrateNotificationDownloader& downloader,
                                                const std::string& room, std::int64_t lastNotificationID)
{
    // A downloader of an earlier login, or one reporting after the state was dropped.
    if (&downloader != m_notificationDownloader.get() || !m_accountState)
        return;
    m_accountState->m_lastNotifacionID[room] = lastNotificationID;
}

void VellumcrateAccount::notificationDownloader(VellumcrateNotificationDownloader& downloader,
                                                const VellumcrateNotifies& notifies)
{
    if (&downloader != m_notificationDownloader.get() || !m_accountState)
        return;
    if (notifies.size() <= NOTIFICATION_HAND_OVER_LIMIT) {
        addHistories(notifies);
        return;
    }
    addHistories(VellumcrateNotifies(notifies.end() - NOTIFICATION_HAND_OVER_LIMIT, notifies.end()));
}

void VellumcrateAccount::addHistories(const VellumcrateNotifies& notifies)
{
    if (const auto application = Application::shared())
        application->addHistories(shared_from_this(), notifies);
}
