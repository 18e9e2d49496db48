// Splitting, joining and trimming "/"-separated path texts: local file paths, remote
// paths and the internal paths that name a storage item across all accounts. There
// is no escaping: a name that holds "/" cannot be expressed. Pure; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class StorageItem;

class Path {
public:
    Path() = delete;

    // The texts between separators, empty ones kept; never an empty list. One trailing
    // separator adds no component ("/a/" gives "", "a"; "" gives "").
    static std::vector<std::string> components(std::string_view path);
    // path + "/" + name, with no doubled separator where path ends or name starts with
    // one (only one leading "/" of name is dropped).
    static std::string join(std::string_view path, std::string_view name);
    static std::string removeFirstSeparator(std::string_view path);
    static std::string removeLastSeparator(std::string_view path);
    // All components but the last, joined; empty for fewer than two ("/a" gives "").
    static std::string parentPath(std::string_view path);
    // The last count components joined with "/"; empty for a count of 0 or less.
    static std::string lastComponents(std::string_view path, int count);
    // Compares after expanding "~" and removing ".", ".." and repeated separators
    // lexically; letter case matters and symbolic links are not followed.
    static bool isSamePath(std::string_view first, std::string_view second);
    // The topmost paths of a list of absolute paths: a path inside another one of the
    // list and duplicates drop out. Each comes back as "/" and its components, in
    // depth-first order of the components' byte order.
    static std::vector<std::string> reducePaths(const std::vector<std::string>& paths);
};

// The internal path of an item: "/" and the display names from its storage root down,
// ending in "/" for a folder ("/R/b/f/x.txt", "/R/b/f/", "/R/").
std::string itemPathText(const StorageItem& item);
