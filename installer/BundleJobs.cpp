#include "installer/BundleJobs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "installer/FileCopy.h"

namespace installer {

namespace {

File::Kind kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return File::Kind::directory;
    if (S_ISLNK(mode))
        return File::Kind::symbolicLink;
    return File::Kind::file;
}

}  // namespace

BundleJobs::BundleJobs(std::string applicationDir, std::string bundleDir, AppendResult appendResult)
    : m_applicationDir(std::move(applicationDir)), m_bundleDir(std::move(bundleDir)), m_appendResult(std::move(appendResult))
{
}

BundleJobs::Error BundleJobs::collectFiles(const std::string& dir, const std::string& prefix, Links links,
                                           std::vector<File>& files)
{
    DIR* folder = ::opendir(dir.c_str());
    if (!folder)
        return errorText(dir);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const int readError = errno;
    ::closedir(folder);
    if (readError != 0)
        return errorText(dir, readError);

    for (const auto& name : names) {
        const std::string at = dir + name;
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno == ENOENT)
                continue;
            return errorText(at);
        }
        const File::Kind kind = kindOf(st.st_mode);
        if (kind == File::Kind::symbolicLink && links == Links::checkTargets) {
            struct stat target {};
            if (::stat(at.c_str(), &target) != 0) {
                if (errno == ENOENT || errno == ENOTDIR)
                    continue;  // a link to nothing
                return errorText(at);  // a looping link ends the listing
            }
        }
        files.push_back(File {kind, prefix + name});
        if (kind == File::Kind::directory) {
            if (auto error = collectFiles(at + "/", prefix + name + "/", links, files))
                return error;
        }
    }
    return std::nullopt;
}

BundleJobs::Error BundleJobs::removeTree(const std::string& root, bool report, bool withRoot, const Progress& progress)
{
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0)
        return errno == ENOENT ? std::nullopt : Error(errorText(root));
    std::vector<File> entries;
    if (withRoot)
        entries.push_back(File {kindOf(st.st_mode), m_bundleDir});
    if (S_ISDIR(st.st_mode)) {
        if (auto error = collectFiles(root + "/", m_bundleDir + "/", Links::asEntries, entries))
            return error;
    }
    const size_t count = entries.size();
    for (size_t k = 0; k < count; ++k) {
        const File& entry = entries[count - 1 - k];
        if (report)
            m_appendResult("remove " + m_applicationDir + entry.path + (entry.isDirectory() ? "/" : ""));
        const std::string at = root + entry.path.substr(m_bundleDir.size());
        // unlink never follows a link: removal stays inside the tree.
        if ((entry.isDirectory() ? ::rmdir(at.c_str()) : ::unlink(at.c_str())) != 0)
            return errorText(at);
        if (progress)
            progress(k, count);
    }
    return std::nullopt;
}

BundleJobs::Error BundleJobs::removeBundle(bool withBundleDir, const Progress& progress)
{
    return removeTree(installedPath(), true, withBundleDir, progress);
}

BundleJobs::Error BundleJobs::uninstall(const Progress& progress) { return removeBundle(true, progress); }

BundleJobs::Error BundleJobs::refuseInstalledSource(const std::string& sourceBundle) const
{
    // An unresolvable source fails at the listing, with the file system's own error.
    std::unique_ptr<char, decltype(&std::free)> source(::realpath(sourceBundle.c_str(), nullptr), &std::free);
    std::unique_ptr<char, decltype(&std::free)> target(::realpath(installedPath().c_str(), nullptr), &std::free);
    if (!source || !target)
        return std::nullopt;
    const std::string s = source.get(), t = target.get();
    if (s == t || s.starts_with(t + "/"))
        return std::string(SOURCE_IS_INSTALLED_COPY);
    return std::nullopt;
}

BundleJobs::Error BundleJobs::copyEntries(const std::string& sourceDir, const std::vector<File>& entries,
                                          const Progress& progress)
{
    const std::string staging = stagingPath();
    // Folders get their modes last, deepest first, so a read-only folder can still be filled.
    std::vector<std::pair<std::string, mode_t>> folderModes;
    for (size_t i = 0; i < entries.size(); ++i) {
        const File& entry = entries[i];
        const std::string from = sourceDir + entry.path;
        const std::string to = staging + entry.path.substr(m_bundleDir.size());
        switch (entry.kind) {
        case File::Kind::directory: {
            m_appendResult("mkdir " + m_applicationDir + entry.path);
            struct stat st {};
            if (::stat(from.c_str(), &st) != 0)
                return errorText(from);
            if (::mkdir(to.c_str(), 0700) != 0 && errno != EEXIST)
                return errorText(to);
            folderModes.emplace_back(to, st.st_mode & MODE_BITS);
            break;
        }
        case File::Kind::file:
            m_appendResult(" copy " + m_applicationDir + entry.path);
            if (auto error = copyFile(from, to))
                return error;
            break;
        case File::Kind::symbolicLink: {
            m_appendResult(" copy " + m_applicationDir + entry.path);
            std::string target(4096, '\0');
            const ssize_t length = ::readlink(from.c_str(), target.data(), target.size());
            if (length < 0)
                return errorText(from);
            if (size_t(length) >= target.size())
                return errorText(from, ENAMETOOLONG);
            target.resize(size_t(length));
            if (::symlink(target.c_str(), to.c_str()) != 0)
                return errorText(to);
            break;
        }
        }
        if (progress)
            progress(i, entries.size());
    }
    for (auto it = folderModes.rbegin(); it != folderModes.rend(); ++it) {
        if (::chmod(it->first.c_str(), it->second) != 0)
            return errorText(it->first);
    }
    return std::nullopt;
}

BundleJobs::Error BundleJobs::swapIn(std::optional<std::string>& oldTree)
{
    const std::string target = installedPath();
    const std::string staging = stagingPath();
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return errorText(target);
        if (::rename(staging.c_str(), target.c_str()) != 0)
            return errorText(target);
        return std::nullopt;
    }
    // One atomic exchange: there is an install at every moment.
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        oldTree = staging;
        return std::nullopt;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return errorText(target);
    // A file system without the exchange: two renames.
    const std::string retired = retiredPath();
    if (::rename(target.c_str(), retired.c_str()) != 0)
        return errorText(target);
    if (::rename(staging.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::rename(retired.c_str(), target.c_str());
        return errorText(target, error);
    }
    oldTree = retired;
    return std::nullopt;
}

BundleJobs::Error BundleJobs::install(const std::string& sourceDir, const Progress& progress)
{
    const std::string sourceBundle = sourceDir + m_bundleDir;
    if (auto error = refuseInstalledSource(sourceBundle))
        return error;
    std::vector<File> entries {File {File::Kind::directory, m_bundleDir}};
    if (auto error = collectFiles(sourceBundle + "/", m_bundleDir + "/", Links::checkTargets, entries))
        return error;

    // Leftovers of a crashed run go first.
    for (const auto& leftover : {stagingPath(), retiredPath()}) {
        if (auto error = removeTree(leftover, false, true, {}))
            return error;
    }
    if (auto error = copyEntries(sourceDir, entries, progress)) {
        removeTree(stagingPath(), false, true, {});
        return error;
    }
    std::optional<std::string> oldTree;
    if (auto error = swapIn(oldTree)) {
        removeTree(stagingPath(), false, true, {});
        return error;
    }
    if (!oldTree)
        return std::nullopt;
    // The old tree's lines name the places it had; its own folder goes without one.
    if (auto error = removeTree(*oldTree, true, false, {}))
        return error;
    struct stat st {};
    if (::lstat(oldTree->c_str(), &st) == 0 && (S_ISDIR(st.st_mode) ? ::rmdir(oldTree->c_str()) : ::unlink(oldTree->c_str())) != 0)
        return errorText(*oldTree);
    return std::nullopt;
}

}  // namespace installer
