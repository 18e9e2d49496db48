// One history event: a service event of the maker's storage service, or a transfer
// that finished on this machine (S3 storages, the local storage). The application
// makes its history entries and user notifications from these records.
//
// A record is set once when made and never changes: it is handed around as
// std::shared_ptr<const VellumcrateNotify> and shared between lists without copying.
// Made with designated initialisers that name every field; the service client reads
// the service's JSON form into it. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct VellumcrateNotify {
    using Date = std::chrono::system_clock::time_point;

    enum class Action {
        download,
        put,  // an upload
        delete_,  // a trailing underscore: "delete" is a keyword
        message,
    };

    struct Message {
        std::string en;
        std::string ja;

        bool operator==(const Message&) const = default;
    };

    // Details of an uploaded file, as the service gives them.
    struct Meta {
        std::optional<std::string> etag;
        std::optional<Date> date;
        std::optional<std::uint64_t> length;
        // "/" followed by the service's thumbnail text.
        std::optional<std::string> thumbnailPath;

        bool operator==(const Meta&) const = default;
    };

    // False only when the service marks the event as not for the history.
    bool valid = true;
    // The service's event identifier; none for messages and records made here.
    std::optional<std::string> id;
    // The service's bucket room; empty for records made here.
    std::string room;
    Action action = Action::message;
    // "/" + path in the storage (a local path in the local storage's records); none
    // for messages.
    std::optional<std::string> path;
    // When it happened, or when a record made here was made.
    Date date;
    Message message;
    std::optional<Meta> meta;
    // The local file written on this machine; set only by the local storage.
    std::optional<std::string> localPath;

    // "action=put room=r1 path=/docs/a.txt"; a missing path reads "nil".
    std::string description() const;

    bool operator==(const VellumcrateNotify&) const = default;
};

// The case name of an action ("download", "put", "delete", "message").
const char* name(VellumcrateNotify::Action action);

using VellumcrateNotifies = std::vector<std::shared_ptr<const VellumcrateNotify>>;
