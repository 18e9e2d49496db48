#include "installer/FileCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/FileIO.h"

namespace installer {

namespace {

constexpr size_t COPY_BUFFER_SIZE = 256 * 1024;

}  // namespace

std::string errorText(const std::string& path, int error)
{
    return path + ": " + std::generic_category().message(error);
}

std::string errorText(const std::string& path) { return errorText(path, errno); }

std::optional<std::string> copyFile(const std::string& from, const std::string& to)
{
    // O_NONBLOCK: a FIFO in the source must fail here, not hang the copy.
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return errorText(from);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISREG(st.st_mode) ? errno : ENOTSUP;
        ::close(in);
        return errorText(from, error);
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return errorText(to, error);
    }
    const auto buffer = std::make_unique<char[]>(COPY_BUFFER_SIZE);
    std::optional<std::string> failure;
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), COPY_BUFFER_SIZE);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failure = errorText(from);
            break;
        }
        if (n == 0)
            break;
        if (!platform::writeAll(out, buffer.get(), size_t(n))) {
            failure = errorText(to);
            break;
        }
    }
    if (!failure && ::fchmod(out, st.st_mode & MODE_BITS) != 0)
        failure = errorText(to);
    ::close(in);
    if (::close(out) != 0 && !failure)
        failure = errorText(to);
    return failure;
}

}  // namespace installer
