// An account on Vellumcrate, the maker's own storage service, reached with a user ID
// and a password. Once activated it keeps a session of its own: it logs in by itself
// when auto-login is on, keeps the session alive on a 60-second timer, follows the
// events of its buckets (live over Socket.IO, missed ones through the service's lists)
// and hands them to the application's history. Saved records of this kind are loaded
// and written back, but the application neither lists nor activates such accounts.
//
// Owner: the application (std::shared_ptr; the account must be made with make_shared).
// The account owns its state file object, requests, receiver, downloader, timer and
// root item; the receiver, downloader and root refer back weakly, the timer's block
// weakly, and a running request's callback holds the account until it has run.
// Threads: main thread only; no locks.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "account/AccountBase.h"
#include "lib/ScheduledTimer.h"
#include "vellumcrate/VellumcrateAccountState.h"
#include "vellumcrate/VellumcrateLoginRequest.h"
#include "vellumcrate/VellumcrateNotificationDownloader.h"
#include "vellumcrate/VellumcrateNotificationReceiver.h"
#include "vellumcrate/VellumcratePutSessionRequest.h"
#include "vellumcrate/VellumcrateStorageRootItem.h"
#include "vellumcrate/VellumcrateUser.h"

class VellumcrateAccount final : public AccountBase,
                                 public VellumcrateNotificationReceiverDelegate,
                                 public VellumcrateNotificationDownloaderDelegate,
                                 public std::enable_shared_from_this<VellumcrateAccount> {
public:
    using Date = std::chrono::system_clock::time_point;
    using Clock = std::function<Date()>;
    using LoginCompletion = std::function<void(std::optional<StorageError>)>;
    using RootCompletion =
        std::function<void(std::shared_ptr<VellumcrateStorageRootItem>, std::optional<StorageError>)>;

    static constexpr const char* ACCOUNT_TYPE = "vellumcrate";
    static constexpr const char* CONFIG_USER_ID = "userid";
    static constexpr const char* CONFIG_ENCODED_PASSWORD = "password";
    static constexpr const char* CONFIG_AUTO_LOGIN = "autologin";
    // A keep-alive goes out once the session has less than this left.
    static constexpr std::chrono::seconds KEEP_ALIVE_MARGIN{10 * 60};
    // The most events the downloader fetches, and the most handed to the history at once.
    static constexpr std::int64_t NOTIFICATION_DOWNLOAD_LIMIT = 1000;
    static constexpr std::size_t NOTIFICATION_HAND_OVER_LIMIT = 1000;

    static bool isConfig(const AccountConfig& config) { return hasType(config, ACCOUNT_TYPE); }

    explicit VellumcrateAccount(std::string id) : AccountBase(std::move(id)) {}
    explicit VellumcrateAccount(const AccountConfig& config) : AccountBase(config) { readConfig(config); }
    ~VellumcrateAccount() override;

    const char* accountType() const override { return ACCOUNT_TYPE; }
    std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor* accessor) const override;
    AccountConfig config() const override;
    // A changed user ID or password logs in again without notices (auto-login on) or
    // stays logged out; auto-login turned off with no storage window logs out.
    void applyConfig(const Account& account) override;
    void activate() override;
    void deactivate() override;
    // Deletes the state file; the next deactivate finds nothing to save.
    void removeData() override;
    // For a window: the account's own session, logging in first when needed, and one
    // root kept for the windows. Internal: a login and root of the caller's own.
    void connect(bool forInternal, ConnectCompletion completion) override;
    void close(const std::shared_ptr<StorageItem>& rootItem) override;

    // Logs the account's own session in; waiting callers join a running login and are
    // answered in call order. A login cancelled by logout() answers them with canceled.
    void login(bool forInternal, LoginCompletion completion);
    // Ends the account's own session; the root item stays.
    void logout();
    // A new root for the user record, once its buckets are listed.
    void makeRootStorageItem(bool forInternal, const VellumcrateRequest::User& user, RootCompletion completion);

    // One tick of the timer: the keep-alive when the account is logged in.
    void processTimer();
    // Sends a keep-alive when less than KEEP_ALIVE_MARGIN of the session is left.
    void updateSession();
    // The live event connection of the logged-in user.
    void startNotificationReceiver();

    void notificationReceiver(VellumcrateNotificationReceiver& receiver,
                              const std::shared_ptr<const VellumcrateNotify>& notify) override;
    void notificationDownloader(VellumcrateNotificationDownloader& downloader, const std::string& room,
                                std::int64_t lastNotificationID) override;
    void notificationDownloader(VellumcrateNotificationDownloader& downloader,
                                const VellumcrateNotifies& notifies) override;

    // "vellumcrate-account:" + id + " ": the start of every line the account logs.
    std::string logTitle() const;

    const std::string& userID() const { return m_userID; }
    void setUserID(std::string userID) { m_userID = std::move(userID); }
    // UT.encode of the password without a salt.
    const std::string& encodedPassword() const { return m_encodedPassword; }
    void setEncodedPassword(std::string encoded) { m_encodedPassword = std::move(encoded); }
    bool autoLogin() const { return m_autoLogin; }
    void setAutoLogin(bool autoLogin) { m_autoLogin = autoLogin; }

    // What the session holds now, for the application and the tests.
    const std::optional<VellumcrateRequest::User>& user() const { return m_user; }
    std::optional<Date> nextSessionRemainDate() const { return m_nextSessionRemainDate; }
    const std::shared_ptr<VellumcrateStorageRootItem>& rootStorageItem() const { return m_rootStorageItem; }
    const std::shared_ptr<VellumcrateAccountState>& accountState() const { return m_accountState; }
    const std::shared_ptr<VellumcrateNotificationDownloader>& notificationDownloader() const
    {
        return m_notificationDownloader;
    }
    const std::unique_ptr<VellumcrateNotificationReceiver>& notificationReceiver() const
    {
        return m_notificationReceiver;
    }
    bool isLoggingIn() const { return m_loginRequest != nullptr; }
    bool isUpdatingSession() const { return m_putSessionRequest != nullptr; }
    // The time source of the session dates; the system clock unless a test sets one.
    void setClock(Clock clock) { m_clock = std::move(clock); }

protected:
    void readConfig(const AccountConfig& config) override;
    std::string fallbackName() const override { return m_userID; }
    StringID typeNameID() const override { return StringID::vellumcrateAccountName; }
    ImageID imageID() const override { return ImageID::vellumcrate; }

private:
    void loginDidFinish(const std::shared_ptr<VellumcrateLoginRequest>& request,
                        const std::optional<VellumcrateRequest::User>& user, const std::optional<StorageError>& error,
                        bool disableLoginPopup);
    void putSessionDidFinish(Date sendDate, const std::optional<VellumcrateRequest::PutSession>& answer,
                             const std::optional<StorageError>& error);
    // The root for a window, with the logged-in user; kept on success.
    void connectLoggedIn(ConnectCompletion completion);
    void postNotification(StringID key) const;
    void addHistories(const VellumcrateNotifies& notifies);
    std::string decodedPassword() const;
    Date now() const;
    void log(const std::string& text, Logger::LogLevel level) const;

    std::string m_userID;
    std::string m_encodedPassword;
    bool m_autoLogin = true;

    std::shared_ptr<VellumcrateAccountState> m_accountState;
    std::shared_ptr<VellumcrateLoginRequest> m_loginRequest;
    std::optional<VellumcrateRequest::User> m_user;
    std::vector<LoginCompletion> m_loginCompletions;
    std::optional<Date> m_nextSessionRemainDate;
    std::shared_ptr<VellumcratePutSessionRequest> m_putSessionRequest;
    std::shared_ptr<VellumcrateNotificationDownloader> m_notificationDownloader;
    std::unique_ptr<VellumcrateNotificationReceiver> m_notificationReceiver;
    std::shared_ptr<VellumcrateStorageRootItem> m_rootStorageItem;
    bool m_disableLoginPopup = false;
    bool m_disableLogoutPopup = false;
    std::unique_ptr<ScheduledTimer> m_timer;
    double m_timerInterval = 60.0;
    Clock m_clock;
};
