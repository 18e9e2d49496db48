/*
 * Resolves an internal path to a storage item and its root. The root is either a fresh local-files
 * root or the account root whose display name matches the path's second component; a
 * StorageItemMover then walks the remaining components from it. The result or an error is reported
 * on the main queue, and cancel() forwards to the mover's current request.
 */
#include "storage/InternalPathToStorageItem.h"

#include "lib/Path.h"
#include "platform/Dispatch.h"
#include "storage/InternalPathToStorageItemAccessor.h"
#include "storage/LocalFileStorageItem.h"
#include "storage/StorageItem.h"
#include "storage/StorageItemMover.h"
#include "storage/StorageItemUtil.h"
#include "storage/StorageRequest.h"

InternalPathToStorageItem::InternalPathToStorageItem(std::string path, bool fromLocalFiles,
                                                     std::shared_ptr<InternalPathToStorageItemAccessor> accessor)
    : m_path(std::move(path)), m_fromLocalFiles(fromLocalFiles), m_accessor(std::move(accessor))
{
}

void InternalPathToStorageItem::execute(Completion completion)
{
    std::shared_ptr<StorageItem> root;
    std::string walk;
    if (m_fromLocalFiles) {
        root = std::make_shared<LocalFileStorageRootItem>();
        walk = m_path;
    } else {
        // With components A, B, C and D, B picks the account root and the walk becomes "/C/D".
        const auto parts = Path::components(m_path);
        // Fewer than two components or no accessor leave root empty.
        if (parts.size() >= 2 && m_accessor) {
            for (const auto& account : m_accessor->accounts()) {
                const auto candidate = m_accessor->rootStorageItem(account);
                if (candidate && StorageItemUtil::sameName(candidate->displayName(), parts[1])) {
                    root = candidate;
                    break;
                }
            }
        }
        for (std::size_t i = 2; i < parts.size(); ++i)
            walk += "/" + parts[i];
    }
    // No matching root is reported as fileOrFolderRemoved, posted to the main queue rather than
    // called synchronously.
    if (!root) {
        platform::DispatchQueue::main()->async([completion = std::move(completion)] {
            if (completion)
                completion(nullptr, nullptr, StorageError(StorageError::Code::fileOrFolderRemoved, ""));
        });
        return;
    }
    // Kept in m_mover so cancel() can reach its current request.
    m_mover = std::make_shared<StorageItemMover>(root, walk, true);
    m_mover->execute([root, completion = std::move(completion)](std::shared_ptr<StorageItem> item,
                                                               std::optional<StorageError> error) {
        // Re-posted to the main queue, so the completion always runs there, after the mover's
        // callback has returned.
        platform::DispatchQueue::main()->async([root, item, error, completion] {
            if (!completion)
                return;
            if (error)
                completion(nullptr, nullptr, error);
            else
                completion(item, root, std::nullopt);
        });
    });
}

void InternalPathToStorageItem::cancel()
{
    if (m_mover && m_mover->currentRequest())
        m_mover->currentRequest()->cancel();
}
