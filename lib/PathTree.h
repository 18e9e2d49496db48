// The prefix tree of path components through which Path::reducePaths keeps the
// topmost paths of a list. A node with no children map is an end point, where an
// inserted path ends; a path that reaches an end point on its way is dropped, so
// paths must be inserted in byte order (a folder before what lies inside it).
// Made and used by one call on one thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class PathTree {
public:
    PathTree() = default;
    virtual ~PathTree() = default;
    PathTree(const PathTree&) = delete;
    PathTree& operator=(const PathTree&) = delete;

    void insert(std::string_view path);
    // The paths of all end points below the root's children, depth first, siblings
    // in byte order of their component.
    virtual std::vector<std::string> collect() const;
    // Appends prefix + "/" + key for each end point below this node.
    void collect(const std::string& prefix, std::vector<std::string>& result) const;

    // Keyed by the next component; ordered by bytes, never by a locale's collation.
    std::optional<std::map<std::string, std::unique_ptr<PathTree>>> children;
};
