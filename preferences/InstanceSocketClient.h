// Talks to the running application over its instance socket: one command line, then
// the answer line when the command has one. Blocking, bounded by `timeout`.
// Threads: any thread that has no other use for the calling thread meanwhile.
#pragma once

#include <chrono>
#include <optional>
#include <string>

class InstanceSocketClient {
public:
    InstanceSocketClient() = delete;

    // Sends `command` to the instance listening at `socketPath`. Answers the reply line
    // (without its line break) when `expectAnswer`, else "" once written; none when
    // nothing listens or the exchange fails.
    static std::optional<std::string> send(const std::string& socketPath, const std::string& command, bool expectAnswer,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(5));
};
