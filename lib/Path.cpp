#include "lib/Path.h"

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <set>
#include <unistd.h>

#include "lib/PathTree.h"
#include "storage/StorageItem.h"

namespace {

constexpr char SEPARATOR = '/';

std::string joinComponents(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last)
{
    std::string result;
    for (auto it = first; it != last; ++it) {
        if (it != first)
            result += SEPARATOR;
        result += *it;
    }
    return result;
}

std::optional<std::string> homeFolderOf(const std::string& user)
{
    if (user.empty()) {
        if (const char* home = std::getenv("HOME"); home && *home)
            return std::string(home);
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    const int status = user.empty() ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                                     : getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (status != 0 || !found || !found->pw_dir)
        return std::nullopt;
    return std::string(found->pw_dir);
}

// "~" and "~user" at the start become that home folder; an unknown user stays as written.
std::string expandTilde(std::string_view path)
{
    if (path.empty() || path.front() != '~')
        return std::string(path);
    const auto slash = path.find(SEPARATOR);
    const auto user = std::string(path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1));
    const auto home = homeFolderOf(user);
    if (!home)
        return std::string(path);
    return *home + std::string(slash == std::string_view::npos ? std::string_view() : path.substr(slash));
}

// Lexical only: ".." climbs in absolute paths and stays in relative ones, as nothing
// tells what a relative path is relative to.
std::string standardize(std::string_view path)
{
    const std::string expanded = expandTilde(path);
    if (expanded.empty())
        return expanded;
    const bool absolute = expanded.front() == SEPARATOR;
    std::vector<std::string> kept;
    for (auto& component : Path::components(expanded)) {
        if (component.empty() || component == ".")
            continue;
        if (component == ".." && absolute) {
            if (!kept.empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(std::move(component));
    }
    const std::string joined = joinComponents(kept.begin(), kept.end());
    if (absolute)
        return SEPARATOR + joined;
    return joined.empty() ? std::string(".") : joined;
}

}  // namespace

std::vector<std::string> Path::components(std::string_view path)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    while (true) {
        const auto found = path.find(SEPARATOR, start);
        if (found == std::string_view::npos) {
            result.emplace_back(path.substr(start));
            break;
        }
        result.emplace_back(path.substr(start, found - start));
        start = found + 1;
    }
    if (result.size() >= 2 && result.back().empty())
        result.pop_back();
    return result;
}

std::string Path::join(std::string_view path, std::string_view name)
{
    std::string result(path);
    if (path.empty() || path.back() != SEPARATOR)
        result += SEPARATOR;
    result += name.empty() || name.front() != SEPARATOR ? name : name.substr(1);
    return result;
}

std::string Path::removeFirstSeparator(std::string_view path)
{
    if (!path.empty() && path.front() == SEPARATOR)
        path.remove_prefix(1);
    return std::string(path);
}

std::string Path::removeLastSeparator(std::string_view path)
{
    if (!path.empty() && path.back() == SEPARATOR)
        path.remove_suffix(1);
    return std::string(path);
}

std::string Path::parentPath(std::string_view path)
{
    const auto parts = components(path);
    if (parts.size() < 2)
        return {};
    return joinComponents(parts.begin(), parts.end() - 1);
}

std::string Path::lastComponents(std::string_view path, int count)
{
    if (count <= 0)
        return {};
    const auto parts = components(path);
    const auto k = std::min(static_cast<std::size_t>(count), parts.size());
    return joinComponents(parts.end() - static_cast<std::ptrdiff_t>(k), parts.end());
}

bool Path::isSamePath(std::string_view first, std::string_view second)
{
    return standardize(first) == standardize(second);
}

std::vector<std::string> Path::reducePaths(const std::vector<std::string>& paths)
{
    // A std::set orders by bytes, so a folder comes before everything inside it.
    const std::set<std::string> sorted(paths.begin(), paths.end());
    PathTree tree;
    for (const auto& path : sorted)
        tree.insert(path);
    return tree.collect();
}

std::string itemPathText(const StorageItem& item)
{
    std::string text = SEPARATOR + item.displayName();
    if (item.isFolder())
        text += SEPARATOR;
    for (auto ancestor = item.parent(); ancestor; ancestor = ancestor->parent())
        text = SEPARATOR + ancestor->displayName() + text;
    return text;
}
