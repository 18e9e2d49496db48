#include "storage/MultiStoragesRequestSteps.h"

#include "lib/Path.h"
#include "platform/Dispatch.h"
#include "storage/InternalPathToStorageItem.h"
#include "storage/StorageItem.h"
#include "storage/StorageRequest.h"

MultiStoragesRequestSteps::MultiStoragesRequestSteps(std::vector<std::string> paths, bool fromLocalFiles,
                                                     std::shared_ptr<InternalPathToStorageItemAccessor> accessor)
    : m_paths(std::move(paths)), m_fromLocalFiles(fromLocalFiles), m_accessor(std::move(accessor))
{
}

std::shared_ptr<MultiStoragesRequestSteps> MultiStoragesRequestSteps::steps()
{
    // Shares the request's ownership, so a queued block keeps the whole request.
    return std::shared_ptr<MultiStoragesRequestSteps>(stepsOwner(), this);
}

bool MultiStoragesRequestSteps::reducePaths()
{
    const bool named = !m_paths.empty();
    m_paths = Path::reducePaths(m_paths);
    if (named && m_paths.empty()) {
        endLater(StorageError(StorageError::Code::invalidPath, ""));
        return false;
    }
    return true;
}

bool MultiStoragesRequestSteps::endIfCanceled()
{
    if (!canceled())
        return false;
    endLater(StorageError(StorageError::Code::canceled, ""));
    return true;
}

void MultiStoragesRequestSteps::resolvePath(std::function<void()> next, std::function<void()> resolvedAll)
{
    if (endIfCanceled())
        return;
    if (m_pathIndex >= m_paths.size()) {
        platform::DispatchQueue::main()->async(std::move(resolvedAll));
        return;
    }
    auto me = steps();
    m_internalPathToStorageItem =
        std::make_shared<InternalPathToStorageItem>(m_paths[m_pathIndex], m_fromLocalFiles, m_accessor);
    m_internalPathToStorageItem->execute([me, next = std::move(next)](std::shared_ptr<StorageItem> item,
                                                                      std::shared_ptr<StorageItem> root,
                                                                      std::optional<StorageError> error) {
        if (!item) {
            me->endLater(error.value_or(StorageError(StorageError::Code::fileOrFolderRemoved, "")));
            return;
        }
        me->addResolved(std::move(item), std::move(root));
        platform::DispatchQueue::main()->async([me, next] {
            ++me->m_pathIndex;
            next();
        });
    });
}

void MultiStoragesRequestSteps::runInTurn(const std::shared_ptr<StorageRequest>& request,
                                          std::function<void()> ended, std::function<void()> next)
{
    auto me = steps();
    request->execute([me, ended = std::move(ended), next = std::move(next)](std::optional<StorageError> error) {
        if (ended)
            ended();
        if (error) {
            me->endLater(std::move(error));
            return;
        }
        next();
    });
}

void MultiStoragesRequestSteps::cancelResolution()
{
    if (m_internalPathToStorageItem)
        m_internalPathToStorageItem->cancel();
}
