// The framework's debug printer: "[debug]" and the message as one line on
// standard output. The framework never writes to the application's log.
#pragma once

#include <string_view>

class S3Logger {
public:
    static void debug(std::string_view message);
};
