#include "s3storage/AmazonS3StorageItem.h"

#include <algorithm>

#include <QString>

#include "lib/Constants.h"
#include "lib/Path.h"
#include "s3storage/AmazonS3StorageChildItem.h"
#include "s3storage/AmazonS3StorageRootItem.h"
#include "storage/InvalidStorageRequest.h"

AmazonS3StorageItem::AmazonS3StorageItem(const std::shared_ptr<AmazonS3StorageRootItem>& root) : m_root(root) {}

std::shared_ptr<StorageRequest> AmazonS3StorageItem::refusedRequest()
{
    return InvalidStorageRequest::make();
}

bool AmazonS3StorageItem::isValidNewName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::shared_ptr<StorageRequest> AmazonS3StorageItem::refuseNewName(const std::string& name)
{
    if (isValidNewName(name))
        return nullptr;
    return InvalidStorageRequest::make(StorageError(StorageError::Code::invalidPath, ""));
}

bool AmazonS3StorageItem::isSameName(const std::string& first, const std::string& second)
{
    if (first == second)
        return true;
    return QString::fromStdString(first).normalized(QString::NormalizationForm_C) ==
           QString::fromStdString(second).normalized(QString::NormalizationForm_C);
}

bool AmazonS3StorageItem::isFolder() const
{
    return true;
}

std::string AmazonS3StorageItem::name() const
{
    return {};
}

std::string AmazonS3StorageItem::displayName() const
{
    return name();
}

std::optional<std::uint64_t> AmazonS3StorageItem::size() const
{
    return std::nullopt;
}

std::optional<StorageItem::Date> AmazonS3StorageItem::date() const
{
    return std::nullopt;
}

std::shared_ptr<StorageItem> AmazonS3StorageItem::parent() const
{
    return nullptr;
}

std::optional<StorageItem::Children> AmazonS3StorageItem::children() const
{
    return std::nullopt;
}

StorageItemState AmazonS3StorageItem::state() const
{
    return m_state;
}

std::optional<double> AmazonS3StorageItem::uploadProgress() const
{
    return std::nullopt;
}

std::optional<StoragePermission> AmazonS3StorageItem::permission() const
{
    return std::nullopt;
}

StorageCapability AmazonS3StorageItem::capabilities() const
{
    const auto root = this->root();
    if (!root)
        return {};
    return isFolder() ? root->m_folderCapabilities : root->m_fileCapabilities;
}

bool AmazonS3StorageItem::canUpload() const
{
    return false;
}

bool AmazonS3StorageItem::canCreateFolder() const
{
    return false;
}

bool AmazonS3StorageItem::canDelete() const
{
    return true;
}

bool AmazonS3StorageItem::canRename() const
{
    return true;
}

std::optional<FolderOption> AmazonS3StorageItem::folderOption() const
{
    return std::nullopt;
}

void AmazonS3StorageItem::addDelegate(const std::shared_ptr<StorageItemDelegate>& delegate)
{
    const auto root = this->root();
    if (!root || !delegate)
        return;
    // Observers that went away have stopped hearing; drop their entries.
    std::erase_if(root->m_delegates, [](const auto& entry) { return entry.expired(); });
    // A view that registers again must not hear every notice twice.
    const auto known = std::find_if(root->m_delegates.begin(), root->m_delegates.end(),
                                    [&](const auto& entry) { return entry.lock() == delegate; });
    if (known == root->m_delegates.end())
        root->m_delegates.push_back(delegate);
}

void AmazonS3StorageItem::removeDelegate(const StorageItemDelegate* delegate)
{
    const auto root = this->root();
    if (!root)
        return;
    auto& delegates = root->m_delegates;
    const auto found = std::find_if(delegates.begin(), delegates.end(),
                                    [delegate](const auto& entry) { return entry.lock().get() == delegate; });
    if (found != delegates.end())
        delegates.erase(found);
}

std::shared_ptr<StorageRequest> AmazonS3StorageItem::enumChildrenRequest()
{
    return refusedRequest();
}

void AmazonS3StorageItem::clearChildren() {}

std::shared_ptr<StorageRequest> AmazonS3StorageItem::downloadRequest(const std::optional<std::string>&,
                                                                     std::shared_ptr<StorageWriteStream>,
                                                                     const std::string&, bool)
{
    return refusedRequest();
}

std::shared_ptr<StorageRequest> AmazonS3StorageItem::uploadRequest(std::shared_ptr<StorageReadStream>,
                                                                   const std::string&, const std::string&, bool)
{
    return refusedRequest();
}

std::shared_ptr<StorageRequest> AmazonS3StorageItem::createFolderRequest(
    const std::string&, const std::optional<std::vector<FolderOption::Value>>&)
{
    return refusedRequest();
}

std::shared_ptr<StorageRequest> AmazonS3StorageItem::deleteRequest(bool)
{
    return refusedRequest();
}

std::shared_ptr<StorageRequest> AmazonS3StorageItem::deleteIfEmptyRequest(bool)
{
    return refusedRequest();
}

std::shared_ptr<StorageRequest> AmazonS3StorageItem::renameRequest(const std::string&)
{
    return refusedRequest();
}

std::shared_ptr<StorageRequest> AmazonS3StorageItem::getPermissionRequest()
{
    return refusedRequest();
}

std::shared_ptr<StorageRequest> AmazonS3StorageItem::setPermissionRequest(StoragePermission)
{
    return refusedRequest();
}

std::string AmazonS3StorageItem::publicURL(bool) const
{
    return {};
}

std::shared_ptr<AmazonS3StorageChildItem> AmazonS3StorageItem::makeChildItem(
    const std::shared_ptr<AmazonS3StorageRootItem>& root, const S3File& s3File,
    const std::shared_ptr<AmazonS3StorageItem>& parent, const std::shared_ptr<S3Bucket>& s3Bucket) const
{
    return std::make_shared<AmazonS3StorageChildItem>(root, parent, s3File, s3Bucket);
}

std::shared_ptr<S3Request> AmazonS3StorageItem::enumChildren(EnumChildrenCompletion)
{
    return nullptr;
}

std::string AmazonS3StorageItem::path(bool includeBucket) const
{
    const auto parent = this->parent();
    std::string prefix = "/";
    // Up from the parent: the root ends the walk, and the item right below it is the
    // bucket, whose name only the account path carries.
    for (auto ancestor = parent; ancestor;) {
        const auto above = ancestor->parent();
        if (!above)
            break;
        if (!above->parent()) {
            if (includeBucket)
                prefix = "/" + ancestor->name() + prefix;
            break;
        }
        prefix = "/" + ancestor->name() + prefix;
        ancestor = above;
    }
    const bool isBucketOrOrphan = !parent || !parent->parent();
    if (isBucketOrOrphan && !includeBucket)
        return prefix;
    return Path::join(prefix, "/" + name() + (isFolder() ? "/" : ""));
}

std::string AmazonS3StorageItem::logTitle() const
{
    return LOG_AMAZONS3;
}

std::shared_ptr<AmazonS3StorageRootItem> AmazonS3StorageItem::root() const
{
    return m_root.lock();
}
