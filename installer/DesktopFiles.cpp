#include "installer/DesktopFiles.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "installer/FileCopy.h"
#include "installer/InstallerLogger.h"
#include "lib/InstallLayout.h"
#include "platform/ChildProcess.h"

namespace installer {

namespace {

constexpr const char* ICON_CACHE_FILE = "icon-theme.cache";
// Where a copy is written before it replaces the file of its name in one rename.
constexpr const char* PARTIAL_SUFFIX = ".quillmere-partial";

bool isFolderNotLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether share/ and each folder of `relative` below it is a folder and none a link: a
// link there could make the list name the desktop's own files.
bool isOwnFolder(const std::string& shareDir, const std::string& relative)
{
    std::string path = shareDir.substr(0, shareDir.size() - 1);
    if (!isFolderNotLink(path))
        return false;
    for (const auto& part : std::filesystem::path(relative)) {
        path += "/" + part.string();
        if (!isFolderNotLink(path))
            return false;
    }
    return true;
}

// Makes the folders of `relative` below `dataDir` that are missing, readable by every
// user whatever the installer's umask.
BundleJobs::Error makeFolders(const std::string& dataDir, const std::string& relative)
{
    std::filesystem::path path = dataDir;
    for (const auto& part : std::filesystem::path(relative)) {
        path /= part;
        std::error_code ec;
        if (std::filesystem::create_directory(path, ec))
            std::filesystem::permissions(path, std::filesystem::perms(0755), ec);
        if (ec)
            return errorText(path.string(), ec.value());
    }
    return std::nullopt;
}

}  // namespace

DesktopFiles::DesktopFiles(std::string treePath, std::string dataDir, std::string iconCacheProgram,
                           BundleJobs::AppendResult appendResult)
    : m_shareDir(treePath + "/" + installlayout::SHARE_IN_ROOT), m_dataDir(std::move(dataDir)),
      m_iconCacheProgram(std::move(iconCacheProgram)), m_appendResult(std::move(appendResult))
{
}

DesktopFiles::Error DesktopFiles::list(std::vector<std::string>& files) const
{
    for (const std::string folder : {installlayout::DESKTOP_ENTRY_FOLDER, installlayout::ICON_THEME_FOLDER}) {
        if (!isOwnFolder(m_shareDir, folder))
            continue;
        std::vector<File> entries;
        if (auto error = BundleJobs::collectFiles(m_shareDir + folder + "/", folder + "/", BundleJobs::Links::asEntries, entries))
            return error;
        for (const File& entry : entries)
            if (entry.kind == File::Kind::file)
                files.push_back(entry.path);
    }
    return std::nullopt;
}

DesktopFiles::Error DesktopFiles::lay()
{
    std::vector<std::string> files;
    if (auto error = list(files))
        return error;
    for (const std::string& file : files) {
        const std::string to = m_dataDir + file;
        m_appendResult(" copy " + to);
        if (auto error = makeFolders(m_dataDir, std::filesystem::path(file).parent_path().string()))
            return error;
        const std::string partial = to + PARTIAL_SUFFIX;
        ::unlink(partial.c_str());  // a leftover of a crashed run
        if (auto error = copyFile(m_shareDir + file, partial)) {
            ::unlink(partial.c_str());
            return error;
        }
        if (::rename(partial.c_str(), to.c_str()) != 0) {
            const int error = errno;
            ::unlink(partial.c_str());
            return errorText(to, error);
        }
    }
    refreshIconCache();
    return std::nullopt;
}

DesktopFiles::Error DesktopFiles::remove()
{
    std::vector<std::string> files;
    if (auto error = list(files))
        return error;
    for (const std::string& file : files) {
        const std::string at = m_dataDir + file;
        m_appendResult("remove " + at);
        if (::unlink(at.c_str()) != 0 && errno != ENOENT)
            return errorText(at);
    }
    refreshIconCache();
    return std::nullopt;
}

void DesktopFiles::refreshIconCache() const
{
    const std::string theme = m_dataDir + installlayout::ICON_THEME_FOLDER;
    if (::access((theme + "/" + ICON_CACHE_FILE).c_str(), F_OK) != 0 || ::access(m_iconCacheProgram.c_str(), X_OK) != 0)
        return;
    // The files are in place either way: a cache that fails to rebuild is only logged.
    const auto result = platform::runChildProcess({m_iconCacheProgram, "--force", "--quiet", theme});
    if (!result.started || result.status != 0)
        installerLogger().log("icon cache " + theme + " not rebuilt: " + std::to_string(result.status) + " " +
                                  platform::lastNonBlankLine(result.errorOutput),
                              Logger::LogLevel::normal);
}

}  // namespace installer
