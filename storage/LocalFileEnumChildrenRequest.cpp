/*
 * Lists a local folder in two passes: first the names, then each entry's attributes. It turns the
 * result into child items of the folder's item. execute runs the static readFolder on the global
 * queue, then on the main queue builds one LocalFileStorageItem per entry, hands them to
 * setChildren, and calls the completion with the listing's error. readFolder touches no item, so
 * it can be called on its own.
 */
#include "storage/LocalFileEnumChildrenRequest.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "lib/Constants.h"
#include "lib/Logger.h"
#include "lib/Path.h"
#include "lib/StringManager.h"
#include "platform/Dispatch.h"

namespace fs = std::filesystem;

namespace {

// A missing folder maps to fileOrFolderRemoved; every other failure, such as a permission refusal,
// maps to fileCreationError.
StorageError listingError(const std::error_code& ec)
{
    const auto code = ec == std::errc::no_such_file_or_directory ? StorageError::Code::fileOrFolderRemoved
                                                                 : StorageError::Code::fileCreationError;
    return StorageError(code, ec.message());
}

}  // namespace

LocalFileEnumChildrenRequest::Listing LocalFileEnumChildrenRequest::readFolder(
    const std::string& path, const std::function<void(const std::string&)>& beforeAttributes, bool everyEntry)
{
    Listing listing;
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms never throw; a failed open or a failed step sets ec and ends the loop.
    fs::directory_iterator it(path, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        // An empty filename is skipped; dot names are kept only when everyEntry is set.
        if (!name.empty() && (everyEntry || !LocalFileStorageItem::isHiddenName(name)))
            names.push_back(std::move(name));
    }
    // Any failure while iterating discards the names read so far, so a partly read folder never
    // passes for a complete one.
    if (ec) {
        listing.error = listingError(ec);
        return listing;
    }
    for (const auto& name : names) {
        if (beforeAttributes)
            beforeAttributes(name);
        const std::string entryPath = Path::join(path, name);
        struct stat own {};
        // lstat looks at the entry itself, so a dangling link still answers, with its own
        // attributes.
        if (::lstat(entryPath.c_str(), &own) != 0) {
            // Gone since the names were read: not part of the folder any more.
            if (errno == ENOENT)
                continue;
            // Any other failure ends the whole listing: entries gathered so far are cleared and
            // only the error is returned.
            listing.error = StorageError(StorageError::Code::fileCreationError, std::strerror(errno));
            listing.entries.clear();
            return listing;
        }
        // A link that resolves stands for its target: its own size is the length of
        // the target's path, which no copy of the target's bytes would match.
        if (S_ISLNK(own.st_mode)) {
            struct stat target {};
            // If the target cannot be read, the link keeps its own size and date.
            if (::stat(entryPath.c_str(), &target) == 0)
                own = target;
        }
        std::error_code ignored;
        // Seconds plus nanoseconds become a system_clock time point; for example, tv_sec 10 with
        // tv_nsec 500000000 gives 10.5 s after the epoch.
        const auto date = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(own.st_mtim.tv_sec) + std::chrono::nanoseconds(own.st_mtim.tv_nsec)));
        // is_directory follows links, so a link to a folder lists as a folder; if that check
        // fails, isFolder is simply false.
        listing.entries.push_back({.name = name,
                                   .isFolder = fs::is_directory(entryPath, ignored),
                                   .size = static_cast<std::uint64_t>(own.st_size),
                                   .date = date});
    }
    return listing;
}

std::string LocalFileEnumChildrenRequest::title() const
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), StringID::storageEnumChildrenRequest,
                                          {{"@TARGET", m_storageItem->name()}});
}

void LocalFileEnumChildrenRequest::execute(Completion completion)
{
    if (m_executed)
        return;
    m_executed = true;
    applicationLog(std::string(LOG_LOCALFILE) + ":list " + m_path, Logger::LogLevel::debug);
    auto self = std::static_pointer_cast<LocalFileEnumChildrenRequest>(shared_from_this());
    platform::DispatchQueue::global()->async([self, completion = std::move(completion)]() mutable {
        // The listing is captured by shared pointer, so the main-queue block shares it instead of
        // copying the entries.
        auto listing = std::make_shared<Listing>(readFolder(self->m_path, {}, self->m_everyEntry));
        platform::DispatchQueue::main()->async([self, listing, completion = std::move(completion)] {
            // Child items are created only on the main thread, each holding the listed folder's
            // item as its weak parent.
            StorageItem::Children children;
            for (const auto& entry : listing->entries) {
                children.push_back(std::make_shared<LocalFileStorageItem>(self->m_storageItem, entry.isFolder,
                                                                          entry.name, entry.size, entry.date));
            }
            self->m_storageItem->setChildren(std::move(children), self->m_everyEntry);
            // Setting m_completed flips progress to 100 before the completion runs.
            self->m_completed = true;
            if (completion)
                completion(listing->error);
        });
    });
}
