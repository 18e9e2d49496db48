/*
 * Finds the resource folder once, under a mutex, and answers lookups relative to it.
 * setResourcePath replaces the cached folder at any time, and later lookups use the new one. The
 * information file is parsed without exceptions, so a bad file simply yields none.
 */
#include "platform/Bundle.h"

#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

namespace platform {

namespace {

std::mutex g_mutex;
std::optional<std::filesystem::path> g_resourcePath;

std::filesystem::path findResourcePath()
{
    std::error_code ec;
    // The program's path comes from the Linux proc link. If that cannot be read, the current
    // directory is used instead.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto programDir = ec ? std::filesystem::current_path(ec) : program.parent_path();
    const std::filesystem::path candidates[] = {
        programDir / "resources",
        (programDir / ".." / "share" / "quillmere").lexically_normal(),
    };
    for (const auto& candidate : candidates) {
        if (std::filesystem::is_directory(candidate, ec))
            return candidate;
    }
    // When neither folder exists, the first candidate is still returned, so each later lookup
    // reports the file as missing.
    return candidates[0];
}

}  // namespace

std::filesystem::path Bundle::resourcePath()
{
    std::lock_guard lock(g_mutex);
    if (!g_resourcePath)
        g_resourcePath = findResourcePath();
    return *g_resourcePath;
}

void Bundle::setResourcePath(std::filesystem::path path)
{
    std::lock_guard lock(g_mutex);
    g_resourcePath = std::move(path);
}

std::optional<std::filesystem::path> Bundle::pathForResource(const std::string& name, const std::string& type)
{
    // An empty type gives the bare name: ("Info", "") is <resources>/Info.
    const auto path = resourcePath() / (type.empty() ? name : name + "." + type);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return std::nullopt;
    return path;
}

std::optional<std::string> Bundle::infoString(const std::string& key)
{
    std::ifstream in(resourcePath() / "Info.json", std::ios::binary);
    if (!in)
        return std::nullopt;
    // The false argument makes parse return a discarded value instead of throwing. That value is
    // not an object, so it gives none.
    const auto info = nlohmann::json::parse(in, nullptr, false);
    if (!info.is_object())
        return std::nullopt;
    const auto it = info.find(key);
    if (it == info.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

}  // namespace platform
