// Small helpers over file descriptors. Any thread.
#pragma once

#include <cstddef>

namespace platform {

// Writes all `size` bytes, going on after short writes and interrupts; false on an error.
bool writeAll(int fd, const void* data, size_t size);

}  // namespace platform
