// The error of every storage operation: a code that decides the text the user sees,
// and the native message of the layer that failed (a file-system or S3 message),
// shown as detail and written to the log.
//
// A plain, immutable value: made on any thread, handed to the main thread with a
// completion. Completions carry std::optional<StorageError>; none means success.
//
// The foundation includes this header for the codes alone; description() and
// showAlertSheet() live in the storage library.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

class QWidget;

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

    // Callers without a native message pass the empty text.
    StorageError(Code code, std::string nativeMessage) : m_code(code), m_nativeMessage(std::move(nativeMessage)) {}

    Code code() const { return m_code; }
    const std::string& nativeMessage() const { return m_nativeMessage; }
    bool isCanceled() const { return m_code == Code::canceled; }

    // "StorageError(" + the code's text + ":" + native message + ")"; the code text of
    // `nothing` is "no message". Every log line that reports an error uses it.
    std::string description() const;

    // Shows the error in a message box modal to `window` (null: an application-modal
    // box), the code's text as message and the native message as detail. The callback
    // runs once when the box ends. For `nothing` no box is shown and the callback runs
    // at once, so a caller that closes its sheet from it never hangs. Main thread only.
    void showAlertSheet(QWidget* window, std::function<void()> callback = {}) const;

    bool operator==(const StorageError&) const = default;

private:
    Code m_code;
    std::string m_nativeMessage;
};

// The message every storage item's refusal of an unsupported operation carries.
inline constexpr const char* STORAGE_INVALID_REQUEST_MESSAGE = "invalid request";
