// One entry of the history: a finished download, upload or deletion, or a message of
// the storage service, with its account, paths, date, messages and the storage path of
// its thumbnail image.
//
// Ownership: shared (std::shared_ptr<History>) by the history store, the history
// list's rows, the thumbnail downloaders and the user-notification code. Every field
// is set once when the entry is made and never changes, so any thread may read an
// entry; entries are made and handed around on the main thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class History {
public:
    using Date = std::chrono::system_clock::time_point;

    enum class Action {
        download,
        upload,
        delete_,  // a trailing underscore: "delete" is a keyword
        message,
    };

    struct Message {
        std::string en;
        std::string ja;

        bool operator==(const Message&) const = default;
    };

    History(std::optional<std::string> notificationID, Action action, std::string accountID,
            std::optional<std::string> remotePath, Date date, std::optional<std::string> thumbnailPath,
            Message message, std::optional<std::string> localPath);
    virtual ~History() = default;
    History& operator=(const History&) = delete;

    // The entry's identifier in the history store; the empty text for an entry that
    // the store did not make.
    virtual std::string id() const;

    // The service notification it was made from; none for events without one.
    const std::optional<std::string> notificationID;
    const Action action;
    const std::string accountID;
    const std::optional<std::string> remotePath;
    const Date date;
    // The storage path of the thumbnail image; none means no thumbnail download.
    const std::optional<std::string> thumbnailPath;
    const Message message;
    // The local file of the transfer.
    const std::optional<std::string> localPath;

protected:
    // For the store's entries, which copy the fields of a plain one.
    History(const History&) = default;
};

// The stored text of an action: "download", "upload", "delete", "message".
const char* rawValue(History::Action action);
// The action whose stored text is exactly `text` (letter case counts); none otherwise.
std::optional<History::Action> historyAction(std::string_view text);
