// Small helpers over file descriptors and whole files. Any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Writes all `size` bytes, going on after short writes and interrupts; false on an error.
bool writeAll(int fd, const void* data, size_t size);

// Replaces the file at `path` with `bytes` as one step: they go to a temporary file
// (mode 0600) beside it, which is synced and renamed over the old one. On failure the
// old file stays as it was and no temporary file is left; false then.
bool replaceFile(const std::string& path, std::string_view bytes);

// The whole content of the file at `path`; none when it cannot be opened or read.
std::optional<std::string> readFile(const std::string& path);

}  // namespace platform
