// The Vellumcrate account's session: activation, login with its waiting callers,
// logout, edits, connections and the logged-in and logged-out notices.
#include "account/VellumcrateAccount.h"

#include "lib/Logger.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/UT.h"
#include "lib/UserNotificationCenter.h"
#include "platform/Dispatch.h"

// The downloader is cancelled and the live socket disconnected before the members holding them are
// destroyed.
VellumcrateAccount::~VellumcrateAccount()
{
    if (m_notificationDownloader)
        m_notificationDownloader->cancel();
    if (m_notificationReceiver)
        m_notificationReceiver->socketIO().disconnect();
}

std::string VellumcrateAccount::logTitle() const
{
    // With id "42", a logged "activate" reads "vellumcrate-account:42 activate".
    return "vellumcrate-account:" + m_id + " ";
}

void VellumcrateAccount::log(const std::string& text, Logger::LogLevel level) const
{
    applicationLog(logTitle() + text, level);
}

VellumcrateAccount::Date VellumcrateAccount::now() const
{
    // Every session date comes from here, so a clock set through setClock drives the login remain
    // date.
    return m_clock ? m_clock() : std::chrono::system_clock::now();
}

std::string VellumcrateAccount::decodedPassword() const
{
    // Salt 0 matches the saltless encoding of the stored password.
    std::uint16_t salt = 0;
    // A stored password that no longer decodes is sent empty, so the service refuses it.
    return UT::decode(m_encodedPassword, salt).value_or("");
}

void VellumcrateAccount::postNotification(StringID key) const
{
    // No notice while the application terminates or without a notification center; the text is
    // taken in the effective language at post time, with @ACCOUNT replaced by the display name.
    if (applicationIsTerminating)
        return;
    const auto center = UserNotificationCenter::defaultUserNotificationCenter();
    if (!center)
        return;
    const Language language = SystemInfos::effectiveLanguage();
    const StringManager& strings = StringManager::shared();
    center->deliverNotification(UserNotification{
        .title = strings.string(language, StringID::vellumcrateAccountName),
        .informativeText = strings.string(language, key, {{"@ACCOUNT", displayName()}}),
        .userInfo = {},
    });
}

void VellumcrateAccount::activate()
{
    log("activate", Logger::LogLevel::debug);
    // Each activation makes a fresh state object for this id; deactivate saves it and drops it.
    m_accountState = std::make_shared<VellumcrateAccountState>(m_id);
    // The no-op completion discards the answer; success shows only as m_user being set.
    if (m_autoLogin)
        login(true, [](std::optional<StorageError>) {});
    std::weak_ptr<VellumcrateAccount> weakSelf = weak_from_this();
    // The block holds the account weakly, so a tick after the account is gone does nothing.
    m_timer = std::make_unique<ScheduledTimer>(m_timerInterval, [weakSelf](ScheduledTimer&) {
        if (const auto self = weakSelf.lock())
            self->processTimer();
    });
    m_timer->fire();
}

void VellumcrateAccount::deactivate()
{
    log("deactivate", Logger::LogLevel::debug);
    // Logging out first cancels the running requests and answers waiting callers before the state
    // is saved and the timer stopped.
    logout();
    if (m_accountState) {
        m_accountState->save();
        m_accountState.reset();
    }
    m_timer.reset();
}

void VellumcrateAccount::removeData()
{
    if (!m_accountState)
        return;
    m_accountState->removeFile();
    m_accountState.reset();
}

void VellumcrateAccount::login(bool forInternal, LoginCompletion completion)
{
    // The completion is queued before the running-request check, so a caller joining a login in
    // progress gets that login's result.
    m_loginCompletions.push_back(std::move(completion));
    // Consumed by every call, also one that only joins the running login.
    const bool disableLoginPopup = m_disableLoginPopup;
    // Example: applyConfig sets the flag and calls login while a login runs; the flag is cleared,
    // but the running login keeps the popup choice it captured when it started.
    m_disableLoginPopup = false;
    if (m_loginRequest)
        return;

    auto request = std::make_shared<VellumcrateLoginRequest>(m_id, forInternal);
    m_loginRequest = request;
    // The answer never comes inside execute, so the request is stored before it is handled.
    request->execute(m_userID, decodedPassword(),
                     [self = shared_from_this(), weakRequest = std::weak_ptr<VellumcrateLoginRequest>(request),
                      disableLoginPopup](std::optional<VellumcrateRequest::User> user,
                                         std::optional<StorageError> error) {
                         // The callback holds the account; the request is held weakly, so an
                         // answer from a request no longer stored arrives as null or a different
                         // pointer and is dropped.
                         self->loginDidFinish(weakRequest.lock(), user, error, disableLoginPopup);
                     });
}

void VellumcrateAccount::loginDidFinish(const std::shared_ptr<VellumcrateLoginRequest>& request,
                                        const std::optional<VellumcrateRequest::User>& user,
                                        const std::optional<StorageError>& error, bool disableLoginPopup)
{
    // A login that logout() cancelled still answers; its waiters were answered then, and
    // its user must not log in an account that has moved on.
    if (!request || request != m_loginRequest)
        return;

    if (!error && user) {
        m_user = *user;
        // Example: a login_session_remain of 3600 puts the remain date one hour ahead; with the
        // 10-minute KEEP_ALIVE_MARGIN a keep-alive becomes due after about 50 minutes.
        m_nextSessionRemainDate = now() + std::chrono::seconds(user->login_session_remain);
        startNotificationReceiver();
        // The downloader needs the state file, which only an active account has.
        if (m_accountState)
            m_notificationDownloader = VellumcrateNotificationDownloader::make(
                m_id, *user, m_accountState, NOTIFICATION_DOWNLOAD_LIMIT, weak_from_this());
        if (!disableLoginPopup)
            postNotification(StringID::notifyVellumcrateLoggedin);
    }

    // The request is cleared and the waiters moved out before any is answered, so a waiter that
    // calls login starts a fresh request instead of joining this one; all get the same error, none
    // on success.
    m_loginRequest.reset();
    auto completions = std::move(m_loginCompletions);
    m_loginCompletions.clear();
    for (const auto& completion : completions)
        completion(error);
}

void VellumcrateAccount::logout()
{
    // The logged-out notice needs a session with a user, and is suppressed while applyConfig logs
    // in again.
    if (m_user && !m_disableLogoutPopup)
        postNotification(StringID::notifyVellumcrateLoggedout);
    if (m_loginRequest)
        m_loginRequest->cancel();
    if (m_notificationDownloader)
        m_notificationDownloader->cancel();
    if (m_notificationReceiver)
        m_notificationReceiver->socketIO().disconnect();
    m_user.reset();
    m_loginRequest.reset();
    m_notificationDownloader.reset();
    m_notificationReceiver.reset();
    // Waiters are moved out here but answered only after every session field is reset, so one that
    // reacts by connecting sees the account logged out.
    auto waiting = std::move(m_loginCompletions);
    m_loginCompletions.clear();
    m_nextSessionRemainDate.reset();
    if (m_putSessionRequest)
        m_putSessionRequest->cancel();
    m_putSessionRequest.reset();

    // Callers of the cancelled login (a storage window's connect among them) would wait
    // for ever: they hear of it once the logout is done.
    for (const auto& completion : waiting)
        completion(StorageError(StorageError::Code::canceled, ""));
}

void VellumcrateAccount::applyConfig(const Account& account)
{
    const AccountConfig record = account.config();
    if (!hasType(record, ACCOUNT_TYPE))
        return;
    const auto foundUserID = record.find(CONFIG_USER_ID);
    std::uint16_t salt = 0;
    const std::optional<std::string> newPassword = UT::decode(value(record, CONFIG_ENCODED_PASSWORD), salt);
    // A record without a user ID counts as a changed one; the password is compared only when the
    // user ID is the same.
    const bool userIDChanged = foundUserID == record.end() || foundUserID->second != m_userID;
    // Compared decoded: the same password under another salt is no change.
    const bool passwordChanged = !userIDChanged && newPassword != UT::decode(m_encodedPassword, salt);

    // The record is read before the logout and login below, so the new login uses the new user ID
    // and password.
    readConfig(record);

    // Example: same user ID, new password gives a silent logout and, with auto-login on and the
    // account active, a silent login; same credentials, auto-login turned off and no window root
    // gives a plain logout with its notice.
    if (userIDChanged || passwordChanged) {
        log("relogin", Logger::LogLevel::debug);
        m_disableLogoutPopup = true;
        logout();
        m_disableLogoutPopup = false;
        // Only an active account keeps a session of its own.
        if (m_autoLogin && m_timer) {
            m_disableLoginPopup = true;
            login(true, [](std::optional<StorageError>) {});
        }
    } else if (!m_autoLogin && !m_rootStorageItem) {
        logout();
    }
}

void VellumcrateAccount::connect(bool forInternal, ConnectCompletion completion)
{
    if (forInternal) {
        // The caller's own login and root: the account's session is left alone.
        auto request = std::make_shared<VellumcrateLoginRequest>(m_id, true);
        request->execute(m_userID, decodedPassword(),
                         [self = shared_from_this(), completion = std::move(completion)](
                             std::optional<VellumcrateRequest::User> user, std::optional<StorageError> error) {
                             if (error || !user) {
                                 completion(nullptr, error);
                                 return;
                             }
                             self->makeRootStorageItem(
                                 true, *user,
                                 [completion](std::shared_ptr<VellumcrateStorageRootItem> root,
                                              std::optional<StorageError> error) { completion(root, error); });
                         });
        return;
    }

    if (m_user) {
        if (m_rootStorageItem) {
            // A kept root is handed over on a later main-queue turn, so this caller is never
            // answered before connect returns.
            platform::DispatchQueue::main()->async(
                [root = m_rootStorageItem, completion = std::move(completion)] { completion(root, std::nullopt); });
            return;
        }
        connectLoggedIn(std::move(completion));
        return;
    }

    // Not logged in: the caller joins the account's login and gets its root once that succeeds.
    login(false, [self = shared_from_this(), completion = std::move(completion)](std::optional<StorageError> error) {
        if (error) {
            completion(nullptr, error);
            return;
        }
        self->connectLoggedIn(completion);
    });
}

void VellumcrateAccount::connectLoggedIn(ConnectCompletion completion)
{
    // An earlier caller of the same login may have logged out again.
    if (!m_user) {
        completion(nullptr, StorageError(StorageError::Code::canceled, ""));
        return;
    }
    makeRootStorageItem(false, *m_user,
                        [self = shared_from_this(), completion = std::move(completion)](
                            std::shared_ptr<VellumcrateStorageRootItem> root, std::optional<StorageError> error) {
                            // Only a successful root is kept for later windows; an error leaves
                            // any earlier root in place.
                            if (root)
                                self->m_rootStorageItem = root;
                            completion(root, error);
                        });
}

void VellumcrateAccount::makeRootStorageItem(bool forInternal, const VellumcrateRequest::User& user,
                                             RootCompletion completion)
{
    auto root = VellumcrateStorageRootItem::make(user, shared_from_this(), forInternal);
    // The lambda's copy of root keeps it alive until its bucket list answers; a listing error
    // yields a null root.
    root->requestBucketList([root, completion = std::move(completion)](std::optional<StorageError> error) {
        if (error)
            completion(nullptr, error);
        else
            completion(root, std::nullopt);
    });
}

void VellumcrateAccount::close(const std::shared_ptr<StorageItem>&)
{
    log("closed", Logger::LogLevel::debug);
    // The next window connect builds a fresh root; with auto-login off the session ends with its
    // window.
    m_rootStorageItem.reset();
    if (!m_autoLogin)
        logout();
}
