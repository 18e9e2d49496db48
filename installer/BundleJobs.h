// The installer's file work: copy the bundle from the folder that holds it into
// `applicationDir`, and remove the installed bundle. Links are never followed: a copy
// recreates a link with its target text, a removal deletes the link itself.
//
// Install copies into a hidden staging sibling first and swaps it in by rename, so a
// failed copy leaves the old install as it was. Runs on one work thread; the result
// and progress callbacks are called on it, in the order of the work.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace installer {

// One entry of a bundle tree. `path` is relative to the folder that holds the bundle and
// starts with the bundle's name ("quillmere/bin/quillmere"); a folder's has no final "/".
struct File {
    enum class Kind { directory, file, symbolicLink };
    Kind kind;
    std::string path;
    bool isDirectory() const { return kind == Kind::directory; }
    bool operator==(const File&) const = default;
};

// The result line of an install whose source is the installed bundle or lies inside it.
inline constexpr const char* SOURCE_IS_INSTALLED_COPY = "source is the installed copy";

class BundleJobs {
public:
    using AppendResult = std::function<void(const std::string& line)>;
    // Step index and step count.
    using Progress = std::function<void(size_t step, size_t count)>;
    // An error's text, as the file system words it, after the path it concerns.
    using Error = std::optional<std::string>;

    // `applicationDir` ends with "/".
    BundleJobs(std::string applicationDir, std::string bundleDir, AppendResult appendResult);

    // `sourceDir` is the folder holding the bundle, ending with "/".
    Error install(const std::string& sourceDir, const Progress& progress);
    Error uninstall(const Progress& progress);

    enum class Links {
        // A link to nothing is skipped, a looping one is an error (listing a source).
        checkTargets,
        // Every link is an entry as it stands (listing a tree to remove).
        asEntries,
    };
    // Lists folder `dir` with the relative prefix `prefix` (both ending with "/") in
    // pre-order, every folder before its content, names in the order the folder gives.
    static Error collectFiles(const std::string& dir, const std::string& prefix, Links links, std::vector<File>& files);
    // Removes the installed bundle's content, deepest first, and the bundle's own folder
    // when `withBundleDir`. Nothing installed is no error.
    Error removeBundle(bool withBundleDir, const Progress& progress);

    std::string installedPath() const { return m_applicationDir + m_bundleDir; }
    // Where an install builds the new tree, and where a swap that cannot exchange puts
    // the old one; both are left only by a crash and go first on the next install.
    std::string stagingPath() const { return m_applicationDir + "." + m_bundleDir + ".staging"; }
    std::string retiredPath() const { return m_applicationDir + "." + m_bundleDir + ".old"; }

private:
    Error copyEntries(const std::string& sourceDir, const std::vector<File>& entries, const Progress& progress);
    Error swapIn(std::optional<std::string>& oldTree);
    // Removes the tree at `root`, which holds what `rootName` held; with lines when `report`.
    Error removeTree(const std::string& root, bool report, bool withRoot, const Progress& progress);
    Error refuseInstalledSource(const std::string& sourceBundle) const;

    const std::string m_applicationDir;
    const std::string m_bundleDir;
    const AppendResult m_appendResult;
};

}  // namespace installer
