// The error of every storage operation, by the code that decides the text the user sees.
#pragma once

#include <optional>

class StorageError {
public:
    enum class Code : int {
        nothing = 0,
        canceled = 1,
        loginFailed = 2,
        invalidSession = 3,
        quotaExceeded = 4,
        networkError = 5,
        fileCreationError = 6,
        invalidPath = 7,
        fileOrFolderRemoved = 8,
        duplicateNewName = 9,
    };

    // The code of a raw value, or none outside 0 to 9.
    static constexpr std::optional<Code> makeCode(int rawValue)
    {
        if (rawValue < static_cast<int>(Code::nothing) || rawValue > static_cast<int>(Code::duplicateNewName))
            return std::nullopt;
        return static_cast<Code>(rawValue);
    }
};
