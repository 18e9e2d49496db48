/*
 * Keeps only the topmost paths. insert walks or creates one node per component and stops as soon
 * as it meets an end point. collect rebuilds the path of each childless node. The key of each root
 * child is left out of the rebuilt text, so the empty first component of an absolute path adds
 * nothing: "/a/b" splits into "", "a", "b" and comes back as "/a/b".
 */
#include "lib/PathTree.h"

#include "lib/Path.h"

void PathTree::insert(std::string_view path)
{
    PathTree* node = this;
    for (auto& component : Path::components(path)) {
        if (!node->children)
            node->children.emplace();
        auto& map = *node->children;
        const auto found = map.find(component);
        if (found != map.end()) {
            // An end point on the way: the path equals or lies inside an earlier one.
            if (!found->second->children)
                return;
            node = found->second.get();
            continue;
        }
        // A new node has no children map, so it stays an end point unless a later path continues
        // through it.
        node = map.emplace(std::move(component), std::make_unique<PathTree>()).first->second.get();
    }
}

std::vector<std::string> PathTree::collect() const
{
    std::vector<std::string> result;
    if (children) {
        for (const auto& [key, child] : *children)
            child->collect(std::string(), result);
    }
    return result;
}

void PathTree::collect(const std::string& prefix, std::vector<std::string>& result) const
{
    if (!children)
        return;
    for (const auto& [key, child] : *children) {
        std::string path = prefix + "/" + key;
        if (!child->children)
            result.push_back(path);
        child->collect(path, result);
    }
}
