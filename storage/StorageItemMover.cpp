#include "storage/StorageItemMover.h"

#include "lib/Path.h"
#include "platform/Dispatch.h"
#include "storage/LocalFileStorageItem.h"
#include "storage/StorageItem.h"
#include "storage/StorageItemUtil.h"
#include "storage/StorageRequest.h"

StorageItemMover::StorageItemMover(std::shared_ptr<StorageItem> root, const std::string& path, bool useDisplayName)
    : m_root(std::move(root)), m_pathParts(Path::components(path)), m_useDisplayName(useDisplayName)
{
}

void StorageItemMover::execute(Completion completion)
{
    m_storageItem = m_root;
    m_completion = std::move(completion);
    step();
}

void StorageItemMover::step()
{
    if (m_pathIndex >= m_pathParts.size()) {
        finish(m_storageItem, std::nullopt);
        return;
    }
    // Every level is listed, cached or not: whether that goes to the storage again is
    // the storage's affair. A local path may name a hidden entry, so every entry counts.
    m_currentRequest = LocalFileStorageItem::enumEveryChildRequest(*m_storageItem);
    auto self = shared_from_this();
    m_currentRequest->execute([self](std::optional<StorageError> error) { self->listed(error); });
}

void StorageItemMover::listed(const std::optional<StorageError>& error)
{
    if (error) {
        finish(nullptr, error);
        return;
    }
    const std::string& part = m_pathParts[m_pathIndex];
    // A storage that answers no children after a successful listing has nothing to
    // find in them either.
    if (const auto children = LocalFileStorageItem::everyChildren(*m_storageItem)) {
        for (const auto& child : *children) {
            const std::string name = m_useDisplayName ? child->displayName() : child->name();
            if (StorageItemUtil::sameName(name, part)) {
                m_storageItem = child;
                ++m_pathIndex;
                step();
                return;
            }
        }
    }
    finish(nullptr, StorageError(StorageError::Code::fileOrFolderRemoved, ""));
}

void StorageItemMover::finish(std::shared_ptr<StorageItem> item, std::optional<StorageError> error)
{
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (!completion)
        return;
    platform::DispatchQueue::main()->async(
        [completion = std::move(completion), item = std::move(item), error = std::move(error)] {
            completion(item, error);
        });
}
