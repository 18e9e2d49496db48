// What one account has taken in of the service's notifications: per bucket name, the
// last notification id, so that the next login asks only for newer ones. Kept in
// "<application data>/account/<account ID>.dat" as {"lastNotificationID":{name: id}};
// read when made, written only by save().
//
// Owner: the account, by std::shared_ptr, from its activation to its deactivation; the
// notification downloader shares it and only reads it.
// Threads: main thread only; no lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class VellumcrateAccountState {
public:
    static constexpr const char* logTitle = "vellumcrate-account";
    static constexpr const char* JSON_LAST_NOTIFICATION_ID = "lastNotificationID";
    static constexpr const char* FOLDER = "/account";
    static constexpr const char* FILE_EXTENSION = ".dat";

    // Creates the folder and loads the file; never fails: a missing file leaves the map
    // empty without a word, an unreadable one keeps the entries read before the fault.
    explicit VellumcrateAccountState(std::string accountID);
    virtual ~VellumcrateAccountState() = default;
    VellumcrateAccountState(const VellumcrateAccountState&) = delete;
    VellumcrateAccountState& operator=(const VellumcrateAccountState&) = delete;

    // Replaces the file with the map as one step; a failure leaves the old file and is
    // not reported.
    virtual void save();
    // Deletes the file; a failure is not reported. The map stays.
    virtual void removeFile();

    std::optional<std::int64_t> lastNotificationID(const std::string& bucketName) const;

    const std::string& filePath() const { return m_filePath; }

    // Bucket name (never its room) to the last id taken in. The owner sets entries
    // directly; nothing reaches the file before save().
    std::map<std::string, std::int64_t> m_lastNotifacionID;

private:
    void load();

    const std::string m_accountID;
    const std::string m_filePath;
};
