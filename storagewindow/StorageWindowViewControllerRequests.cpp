// StorageWindowViewController's commands that become queued requests, the remove
// question, the error alert and the queue panel's buttons.
#include <QPointer>
#include <algorithm>

#include "lib/FileInfo.h"
#include "lib/Path.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/ViewUtil.h"
#include "storage/MultiStoragesCopyOrMoveRequest.h"
#include "storage/MultiStoragesDeleteRequest.h"
#include "storage/SingleFileStorageCopyRequest.h"
#include "storage/StorageItem.h"
#include "storage/StorageRequestQueue.h"
#include "storagewindow/StorageWindowTitlebarAccessoryViewController.h"
#include "storagewindow/StorageWindowViewController.h"
#include "storagewindow/StorageWindowViewControllerAccessor.h"

namespace {

QString text(StringID id, const StringManager::Replacements& replacements = {})
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id, replacements));
}

std::vector<std::string> internalPaths(const StorageViewAccessor::Items& items)
{
    std::vector<std::string> paths;
    for (const auto& item : items)
        paths.push_back(itemPathText(*item));
    return paths;
}

}  // namespace

std::shared_ptr<InternalPathToStorageItemAccessor> StorageWindowViewController::requestPathAccessor() const
{
    return m_accessor ? m_accessor->requestPathAccessor() : nullptr;
}

bool StorageWindowViewController::addRequest(const std::shared_ptr<StorageRequest>& request)
{
    if (!m_strageRequestQueue)
        return false;
    m_strageRequestQueue->add(request);
    return true;
}

void StorageWindowViewController::downloadItems(const Items& items, const std::string& localFolderPath)
{
    const auto accessor = requestPathAccessor();
    if (items.empty() || localFolderPath.empty() || !accessor)
        return;
    addRequest(std::make_shared<MultiStoragesCopyOrMoveRequest>(internalPaths(items), false, localFolderPath, accessor,
                                                                 m_copyRequestDelegate, false, true));
}

void StorageWindowViewController::copyLocalFiles(const std::vector<std::string>& localPaths,
                                                 const std::shared_ptr<StorageItem>& target)
{
    copyOrMoveLocalFiles(localPaths, target, false);
}

void StorageWindowViewController::moveLocalFiles(const std::vector<std::string>& localPaths,
                                                 const std::shared_ptr<StorageItem>& target)
{
    copyOrMoveLocalFiles(localPaths, target, true);
}

void StorageWindowViewController::copyOrMoveLocalFiles(const std::vector<std::string>& localPaths,
                                                       const std::shared_ptr<StorageItem>& target, bool moves)
{
    const auto accessor = requestPathAccessor();
    if (localPaths.empty() || !target || !target->isFolder() || !accessor)
        return;
    addRequest(std::make_shared<MultiStoragesCopyOrMoveRequest>(localPaths, true, target, accessor,
                                                                 m_copyRequestDelegate, moves, true));
}

void StorageWindowViewController::copyOrMoveItems(const std::vector<std::string>& internalPaths,
                                                  const std::shared_ptr<StorageItem>& target, bool moves)
{
    const auto accessor = requestPathAccessor();
    if (internalPaths.empty() || !target || !accessor)
        return;
    addRequest(std::make_shared<MultiStoragesCopyOrMoveRequest>(internalPaths, false, target, accessor,
                                                                 m_copyRequestDelegate, moves, true));
}

void StorageWindowViewController::confirmRemove(const Items& items, std::function<void(bool)> completion)
{
    if (!completion)
        completion = [](bool) {};
    const auto undeletable = std::find_if(items.begin(), items.end(), [](const auto& item) { return !item->canDelete(); });
    if (undeletable != items.end()) {
        // Nothing goes, not even the items that could.
        showAlertSheet(text(StringID::errorMessageCanNotRemoveItem, {{"@TARGET", (*undeletable)->displayName()}}),
                       QString(), [completion] { completion(false); });
        return;
    }
    if (m_closed)
        return;
    if (items.empty()) {
        completion(false);
        return;
    }
    QString question;
    if (items.size() == 1 && !items.front()->isFolder()) {
        question = text(StringID::confirmRemoveFileNoRestore, {{"@FILE", items.front()->displayName()}});
    } else if (items.size() == 1) {
        question = text(StringID::confirmRemoveFolderNoRestore, {{"@FOLDER", items.front()->displayName()},
                                                                 {"@DISPLAYNAME", FileInfo::kindText(items.front().get())}});
    } else {
        const auto folders = std::count_if(items.begin(), items.end(), [](const auto& item) { return item->isFolder(); });
        const StringID id = folders == 0 ? StringID::confirmRemoveFilesNoRestore
                            : folders == static_cast<std::ptrdiff_t>(items.size()) ? StringID::confirmRemoveFoldersNoRestore
                                                                                   : StringID::confirmRemoveFilesFoldersNoRestore;
        question = text(id);
    }
    ViewUtil::showConfirmSheet(question, window(), std::move(completion));
}

void StorageWindowViewController::removeItems(const Items& items)
{
    const auto accessor = requestPathAccessor();
    if (items.empty() || !accessor)
        return;
    addRequest(std::make_shared<MultiStoragesDeleteRequest>(internalPaths(items), accessor, true));
}

void StorageWindowViewController::showError(const StorageError& error, std::function<void()> completion)
{
    const auto message = StringManager::shared().errorText(error.code());
    if (!message)
        return;
    showAlertSheet(QString::fromStdString(*message), QString::fromStdString(error.nativeMessage()), std::move(completion));
}

void StorageWindowViewController::queueCancelButtonClicked()
{
    if (!m_strageRequestQueue)
        return;
    // The walk reads the live queue, so it follows what each cancel changes.
    auto iterator = m_strageRequestQueue->makeIterator();
    while (const auto request = iterator.next()) {
        const auto state = m_strageRequestQueue->state(*request);
        if (state == StorageRequestState::waiting || state == StorageRequestState::processing)
            m_strageRequestQueue->cancel(request);
    }
}

void StorageWindowViewController::queueClearButtonClicked()
{
    if (!m_strageRequestQueue)
        return;
    std::vector<std::shared_ptr<StorageRequest>> finished;
    for (const auto& request : m_strageRequestQueue->requests()) {
        const auto state = m_strageRequestQueue->state(*request);
        if (state != StorageRequestState::waiting && state != StorageRequestState::processing)
            finished.push_back(request);
    }
    for (const auto& request : finished)
        m_strageRequestQueue->remove(request);
}

void StorageWindowViewController::downloadSelectedItemsToDesktop()
{
    const auto items = selectedItems();
    if (!items || !m_panels)
        return;
    downloadItems(*items, m_panels->desktopPath());
}

void StorageWindowViewController::chooseDestinationAndDownload()
{
    const auto items = selectedItems();
    if (!items || !m_panels)
        return;
    // The answers use the items of this moment, whatever is selected by then.
    QPointer<StorageWindowViewController> self(this);
    if (items->size() == 1 && !items->front()->isFolder()) {
        const auto item = items->front();
        m_panels->chooseSaveFile(this, item->displayName(), [self, item](std::optional<std::string> path) {
            if (self && path)
                self->downloadFileAs(item, *path);
        });
        return;
    }
    m_panels->chooseFolder(this, [self, items = *items](std::optional<std::string> path) {
        if (self && path)
            self->downloadItems(items, *path);
    });
}

void StorageWindowViewController::downloadFileAs(const std::shared_ptr<StorageItem>& item, const std::string& path)
{
    const auto accessor = requestPathAccessor();
    if (!accessor)
        return;
    // The save chooser has asked about replacing already.
    addRequest(std::make_shared<SingleFileStorageCopyRequest>(item, Path::parentPath(path), accessor,
                                                               Path::lastComponents(path, 1), m_copyRequestDelegate,
                                                               true, false, true));
}

void StorageWindowViewController::chooseFilesAndUpload()
{
    const auto target = targetFolder();
    if (!target || !target->canUpload() || !m_panels)
        return;
    QPointer<StorageWindowViewController> self(this);
    m_panels->chooseUploadSources(this, [self, target](std::optional<std::vector<std::string>> paths) {
        if (self && paths)
            self->copyLocalFiles(*paths, target);
    });
}
