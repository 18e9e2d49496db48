// File steps the installer's jobs share, with errors worded as the jobs report them:
// the path, a colon and the file system's own message. Any thread.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace installer {

inline constexpr mode_t MODE_BITS = 07777;

std::string errorText(const std::string& path, int error);
// With the current errno.
std::string errorText(const std::string& path);

// Copies the regular file `from` (never through a link) to the new file `to`, with its
// mode bits; the error text on failure.
std::optional<std::string> copyFile(const std::string& from, const std::string& to);

}  // namespace installer
