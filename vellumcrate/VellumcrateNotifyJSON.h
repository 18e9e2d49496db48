// Reads the service's events into history records: one event object, or the "notify"
// list of a notification answer or a live message. Pure functions; any thread; never
// log.
#pragma once

#include <memory>
#include <optional>

#include "lib/JSON.h"
#include "storage/VellumcrateNotify.h"

class VellumcrateNotifyJSON {
public:
    VellumcrateNotifyJSON() = delete;

    // One event; throws (a JSON::Error, or std::runtime_error for an unknown "act" or a
    // meta date that does not parse) when it cannot be read.
    static std::shared_ptr<const VellumcrateNotify> init(const JSON& json);
    // The events under "notify" in order, or the object itself as one event when it has
    // no "notify"; none when any event cannot be read.
    static std::optional<VellumcrateNotifies> notifies(const JSON& from);
    // The text with its percent-escapes decoded as UTF-8 ("+" stays "+"); the text
    // unchanged when an escape is malformed or the bytes are no UTF-8.
    static std::string percentDecoded(const std::string& text);
    // The whole part of a meta length toward zero when it lies in 0 to 2^64 - 1.
    static std::optional<std::uint64_t> metaLength(const JSON& value);
};
