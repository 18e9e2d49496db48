#include "s3storage/AmazonS3StorageRootItem.h"

#include <mutex>
#include <string>
#include <utility>

#include "Bucketry/S3EndPoints.h"
#include "lib/Logger.h"
#include "lib/StringManager.h"
#include "platform/Dispatch.h"
#include "lib/Path.h"
#include "s3storage/AmazonS3CreateBucketRequest.h"
#include "s3storage/AmazonS3DeleteBucketRequest.h"
#include "s3storage/AmazonS3DownloadRequest.h"
#include "s3storage/AmazonS3EnumChildrenRequest.h"
#include "s3storage/AmazonS3RenameRequest.h"
#include "s3storage/AmazonS3StorageBucketItem.h"
#include "s3storage/AmazonS3StorageError.h"
#include "storage/InvalidStorageRequest.h"
#include "storage/StorageItemDelegate.h"
#include "storage/StorageItemUtil.h"

namespace {

// What every S3 account offers: the access pane and both address forms.
constexpr StorageCapability BASE_CAPABILITIES{StorageCapability::aclConfiguration, StorageCapability::httpURL,
                                              StorageCapability::httpsURL};

// A compatible service's host carries no region of its own.
constexpr const char* COMPATIBLE_REGION = "us-east-1";

FolderOption makeBucketCreationOption(Language language, bool isCompatible)
{
    const StringManager& strings = StringManager::shared();
    FolderOption option;
    option.displayName = strings.string(language, StringID::amazonS3BucketDisplayName);
    option.menuTitle = strings.string(language, StringID::amazonS3CreateFolderMenuTitle);
    option.listExpandable = false;
    option.title = strings.string(language, StringID::amazonS3CreateFolderTitle);
    option.folderNameTitle = strings.string(language, StringID::amazonS3CreateFolderNameTitle);
    if (isCompatible)
        return option;

    const std::string code = name(language);
    FolderOption::Parameter region;
    region.type = FolderOption::Parameter::Type::list;
    region.name = strings.string(language, StringID::amazonS3CreateFolderRegionTitle);
    FolderOption::Parameter::List list;
    const auto& endPoints = S3EndPoints();
    for (std::size_t index = 0; index < endPoints.size(); ++index) {
        const S3EndPoint& endPoint = endPoints[index];
        list.items.push_back(language == Language::ja ? endPoint.jpName : endPoint.name);
        if (endPoint.languageDefault == code)
            list.default_ = static_cast<int>(index);
    }
    region.list = std::move(list);
    option.parameters.push_back(std::move(region));
    return option;
}

std::map<Language, FolderOption> makeBucketCreationOptions(bool isCompatible)
{
    return {{Language::en, makeBucketCreationOption(Language::en, isCompatible)},
            {Language::ja, makeBucketCreationOption(Language::ja, isCompatible)}};
}

}  // namespace

AmazonS3StorageRootItem::AmazonS3StorageRootItem(std::string rootName, bool isCompatible,
                                                 StorageCapability excludedCapabilities, std::string accessKeyID,
                                                 std::string secretAccessKey, std::string endPoint,
                                                 S3::SignVersion signVersion)
    : m_rootName(std::move(rootName))
{
    std::string regionName = isCompatible ? COMPATIBLE_REGION : S3::extractRegionNameFrom(endPoint);
    // The scheme of the endpoint text decides; a bare host name talks HTTPS.
    m_s3 = std::make_shared<S3>(isCompatible, std::move(accessKeyID), std::move(secretAccessKey), true, endPoint,
                                std::move(regionName), signVersion);
    StorageCapability capabilities = BASE_CAPABILITIES;
    if (m_s3->isSecure())
        capabilities.insert(StorageCapability::secureConnection);
    m_folderCapabilities = capabilities.subtracting(excludedCapabilities);
    m_fileCapabilities = m_folderCapabilities;
}

std::string AmazonS3StorageRootItem::name() const
{
    return m_rootName;
}

std::optional<StorageItem::Children> AmazonS3StorageRootItem::children() const
{
    if (!m_bucketItems)
        return std::nullopt;
    return Children(m_bucketItems->begin(), m_bucketItems->end());
}

bool AmazonS3StorageRootItem::canCreateFolder() const
{
    return true;
}

bool AmazonS3StorageRootItem::canDelete() const
{
    return false;
}

bool AmazonS3StorageRootItem::canRename() const
{
    return false;
}

std::shared_ptr<StorageRequest> AmazonS3StorageRootItem::enumChildrenRequest()
{
    return std::make_shared<AmazonS3EnumChildrenRequest>(root());
}

std::shared_ptr<StorageRequest> AmazonS3StorageRootItem::downloadRequest(const std::optional<std::string>& relativePath,
                                                                        std::shared_ptr<StorageWriteStream> stream,
                                                                        const std::string& streamName, bool notifies)
{
    if (!relativePath)
        return refusedRequest();
    const auto invalidPath = [] {
        return InvalidStorageRequest::make(StorageError(StorageError::Code::invalidPath, ""));
    };
    // "" first (before the leading "/"), then the bucket, then the path inside it.
    const auto components = Path::components(Path::join("/", *relativePath));
    if (components.size() < 2 || !m_bucketItems)
        return invalidPath();
    const auto bucketItem =
        std::find_if(m_bucketItems->begin(), m_bucketItems->end(),
                     [&](const auto& item) { return isSameName(item->s3File().name, components[1]); });
    if (bucketItem == m_bucketItems->end())
        return invalidPath();
    std::string rest;
    for (std::size_t i = 2; i < components.size(); ++i)
        rest += (i > 2 ? "/" : "") + components[i];
    // A bucket alone names no object: its listing would arrive as the file's bytes.
    if (rest.empty())
        return invalidPath();
    const std::shared_ptr<AmazonS3StorageChildItem> item = *bucketItem;
    return std::make_shared<AmazonS3DownloadRequest>(
        item, item->s3Bucket(), Path::join(item->path(false), rest), std::move(stream), streamName, nullptr,
        [item, notifies](const std::shared_ptr<AmazonS3DownloadRequest>& request,
                         const std::optional<StorageError>& error) { item->downloadDidFinish(request, error, notifies); });
}

std::shared_ptr<StorageRequest> AmazonS3StorageRootItem::createFolderRequest(
    const std::string& name, const std::optional<std::vector<FolderOption::Value>>& options)
{
    if (auto refusal = refuseNewName(name))
        return refusal;
    std::optional<std::string> regionName;
    if (options && !options->empty() && !m_s3->isCompatible()) {
        // An index outside the table sends no region: the account's own is used.
        const auto& endPoints = S3EndPoints();
        if (const auto index = options->front().list; index && *index >= 0 && std::size_t(*index) < endPoints.size())
            regionName = endPoints[std::size_t(*index)].regionName;
    }
    const auto self = root();
    return std::make_shared<AmazonS3CreateBucketRequest>(
        self, m_s3, name, std::move(regionName),
        [self](const std::shared_ptr<AmazonS3CreateBucketRequest>&, const std::shared_ptr<S3Bucket>& s3Bucket) {
            self->bucketCreateDidFinish(s3Bucket);
        });
}

std::shared_ptr<StorageRequest> AmazonS3StorageRootItem::deleteBucketRequest(
    const std::shared_ptr<AmazonS3StorageBucketItem>& bucketItem)
{
    if (!m_bucketItems || std::find(m_bucketItems->begin(), m_bucketItems->end(), bucketItem) == m_bucketItems->end())
        return refusedRequest();
    const auto self = root();
    return std::make_shared<AmazonS3DeleteBucketRequest>(
        self, m_s3, bucketItem->s3Bucket(),
        [self, bucketItem](const std::shared_ptr<AmazonS3DeleteBucketRequest>&) {
            self->bucketDeleteDidStart(bucketItem);
        },
        [self, bucketItem](const std::shared_ptr<AmazonS3DeleteBucketRequest>&, bool deleted) {
            self->bucketDeleteDidFinish(deleted, bucketItem);
        });
}

void AmazonS3StorageRootItem::bucketDeleteDidStart(const std::shared_ptr<AmazonS3StorageBucketItem>& bucketItem)
{
    bucketItem->m_state = StorageItemState::deleting;
    const std::shared_ptr<StorageItem> changed = bucketItem;
    notifyDelegates([&](StorageItemDelegate& delegate) { delegate.storageItemDidChange(changed); });
}

void AmazonS3StorageRootItem::bucketDeleteDidFinish(bool deleted,
                                                    const std::shared_ptr<AmazonS3StorageBucketItem>& bucketItem)
{
    const std::shared_ptr<StorageItem> item = bucketItem;
    if (!deleted) {
        bucketItem->m_state = StorageItemState::normal;
        notifyDelegates([&](StorageItemDelegate& delegate) { delegate.storageItemDidChange(item); });
        return;
    }
    if (!m_bucketItems)
        return;
    const auto found = std::find(m_bucketItems->begin(), m_bucketItems->end(), bucketItem);
    if (found == m_bucketItems->end())
        return;
    const auto index = static_cast<std::size_t>(found - m_bucketItems->begin());
    m_bucketItems->erase(found);
    const std::shared_ptr<StorageItem> self = root();
    notifyDelegates([&](StorageItemDelegate& delegate) { delegate.storageItemDidRemoveChild(self, item, index); });
}

void AmazonS3StorageRootItem::bucketCreateDidFinish(const std::shared_ptr<S3Bucket>& s3Bucket)
{
    // Without a loaded list the next bucket list brings the new bucket.
    if (!s3Bucket || !m_bucketItems)
        return;
    const auto self = root();
    const auto bucketItem =
        std::make_shared<AmazonS3StorageBucketItem>(self, self, S3File(true, s3Bucket->name()), s3Bucket);
    m_bucketItems->push_back(bucketItem);
    const std::shared_ptr<StorageItem> parent = self;
    const std::shared_ptr<StorageItem> child = bucketItem;
    notifyDelegates([&](StorageItemDelegate& delegate) { delegate.storageItemDidAddChild(parent, child); });
}

void AmazonS3StorageRootItem::clearChildren()
{
    if (!m_bucketItems)
        return;
    for (const auto& bucketItem : *m_bucketItems)
        bucketItem->clearChildren();
    const std::shared_ptr<StorageItem> self = root();
    const Children buckets(m_bucketItems->begin(), m_bucketItems->end());
    notifyDelegates([&](StorageItemDelegate& delegate) { delegate.storageItemDidRemoveChildren(self, buckets); });
}

std::shared_ptr<S3Request> AmazonS3StorageRootItem::enumChildren(EnumChildrenCompletion completion)
{
    platform::DispatchQueue::main()->async([completion = std::move(completion)] { completion(std::nullopt); });
    return nullptr;
}

void AmazonS3StorageRootItem::requestBucketList(EnumChildrenCompletion completion)
{
    const auto self = root();
    std::string startText = StorageItemUtil::logItemRequest(logTitle(), "bucket list", *self);
    applicationLog(logTitle() + ":request bucket list...", Logger::LogLevel::debug);
    m_s3->buckets([self, startText = std::move(startText), completion = std::move(completion)](
                      std::vector<std::shared_ptr<S3Bucket>> s3Buckets, std::optional<S3Error> s3Error) mutable {
        const auto listCompletion = std::move(completion);
        self->bucketListAnswered(startText, std::move(s3Buckets), s3Error, listCompletion);
    });
}

void AmazonS3StorageRootItem::bucketListAnswered(const std::string& startText,
                                                 std::vector<std::shared_ptr<S3Bucket>> s3Buckets,
                                                 const std::optional<S3Error>& s3Error,
                                                 const EnumChildrenCompletion& completion)
{
    std::optional<StorageError> error;
    if (s3Error)
        error = storageError(*s3Error);
    StorageItemUtil::logItemRequestFailure(logTitle(), startText, error, *this);
    if (s3Error) {
        applicationLog(logTitle() + ":request bucket list failed(" + s3Error->message + ").", Logger::LogLevel::debug);
        completion(std::move(error));
        return;
    }
    std::string entries = "[";
    for (std::size_t i = 0; i < s3Buckets.size(); ++i) {
        if (i > 0)
            entries += ", ";
        entries += "\"" + bucketLogEntry(*s3Buckets[i]) + "\"";
    }
    entries += "]";
    applicationLog(logTitle() + ":response bucket list " + entries + ".", Logger::LogLevel::debug);
    m_bucketItems = makeBucketItems(s3Buckets);
    completion(std::nullopt);
}

std::string AmazonS3StorageRootItem::bucketLogEntry(const S3Bucket& s3Bucket)
{
    return s3Bucket.name() + ":" + s3Bucket.regionName();
}

std::string AmazonS3StorageRootItem::renamingKey(const AmazonS3StorageItem& item)
{
    return Path::removeFirstSeparator(item.path(true));
}

std::string AmazonS3StorageRootItem::renamingKey(const AmazonS3StorageItem& parent, const std::string& newName,
                                                 bool isFolder)
{
    return Path::removeFirstSeparator(Path::join(parent.path(true), newName)) + (isFolder ? "/" : "");
}

void AmazonS3StorageRootItem::startRenaming(const std::string& key, std::shared_ptr<RenamingItem> renaming)
{
    m_renamings.try_emplace(key, std::move(renaming));
}

bool AmazonS3StorageRootItem::isRenamingTarget(const AmazonS3StorageItem& item) const
{
    return !m_renamings.empty() && m_renamings.contains(renamingKey(item));
}

bool AmazonS3StorageRootItem::isRenamingOldItem(const AmazonS3StorageItem& item) const
{
    return std::any_of(m_renamings.begin(), m_renamings.end(),
                       [&](const auto& entry) { return entry.second->oldItem.get() == &item; });
}

void AmazonS3StorageRootItem::setRenamingNewItem(const std::shared_ptr<AmazonS3StorageChildItem>& item)
{
    if (const auto found = m_renamings.find(renamingKey(*item)); found != m_renamings.end())
        found->second->newItem = item;
}

std::shared_ptr<AmazonS3RenameRequest> AmazonS3StorageRootItem::renamingRequest(const AmazonS3StorageItem& item) const
{
    return renamingRequest(renamingKey(item));
}

std::shared_ptr<AmazonS3RenameRequest> AmazonS3StorageRootItem::renamingRequest(const std::string& key) const
{
    const auto found = m_renamings.find(key);
    return found == m_renamings.end() ? nullptr : found->second->request;
}

std::shared_ptr<AmazonS3StorageChildItem> AmazonS3StorageRootItem::finishRenaming(const AmazonS3StorageItem& parent,
                                                                                  const std::string& newName,
                                                                                  bool isFolder,
                                                                                  const AmazonS3RenameRequest& request)
{
    const auto found = m_renamings.find(renamingKey(parent, newName, isFolder));
    if (found == m_renamings.end() || found->second->request.get() != &request)
        return nullptr;
    const auto newItem = found->second->newItem;
    m_renamings.erase(found);
    return newItem;
}

void AmazonS3StorageRootItem::notifyDelegates(const std::function<void(StorageItemDelegate&)>& notice) const
{
    // A copy: an observer may register or leave while it is told.
    const auto delegates = m_delegates;
    for (const auto& entry : delegates)
        if (const auto delegate = entry.lock())
            notice(*delegate);
}

std::optional<FolderOption> AmazonS3StorageRootItem::folderOption() const
{
    const auto& options = bucketCreationOptions(m_s3->isCompatible());
    const auto found = options.find(SystemInfos::effectiveLanguage());
    if (found == options.end())
        return std::nullopt;
    return found->second;
}

std::shared_ptr<AmazonS3StorageRootItem> AmazonS3StorageRootItem::root() const
{
    // The root's weak reference to itself.
    return std::static_pointer_cast<AmazonS3StorageRootItem>(
        std::const_pointer_cast<StorageItem>(weak_from_this().lock()));
}

std::vector<std::shared_ptr<AmazonS3StorageBucketItem>> AmazonS3StorageRootItem::makeBucketItems(
    const std::vector<std::shared_ptr<S3Bucket>>& s3Buckets)
{
    const auto self = root();
    std::vector<std::shared_ptr<AmazonS3StorageBucketItem>> items;
    items.reserve(s3Buckets.size());
    for (const auto& s3Bucket : s3Buckets)
        items.push_back(
            std::make_shared<AmazonS3StorageBucketItem>(self, self, S3File(true, s3Bucket->name()), s3Bucket));
    return items;
}

std::optional<std::string> AmazonS3StorageRootItem::publicHost(const S3Bucket& s3Bucket) const
{
    if (m_s3->isCompatible()) {
        // The address must reach the service: a port the endpoint names stays.
        const auto& port = m_s3->s3Info().port;
        return port ? m_s3->endPoint() + ":" + std::to_string(*port) : m_s3->endPoint();
    }
    const std::string regionName = s3Bucket.regionName();
    for (const S3EndPoint& endPoint : S3EndPoints())
        if (endPoint.regionName == regionName)
            return endPoint.endPoint;
    return std::nullopt;
}

const std::map<Language, FolderOption>& AmazonS3StorageRootItem::bucketCreationOptions(bool isCompatible)
{
    static std::once_flag compatibleOnce, amazonOnce;
    static std::map<Language, FolderOption> compatibleOptions, amazonOptions;
    if (isCompatible) {
        std::call_once(compatibleOnce, [] { compatibleOptions = makeBucketCreationOptions(true); });
        return compatibleOptions;
    }
    std::call_once(amazonOnce, [] { amazonOptions = makeBucketCreationOptions(false); });
    return amazonOptions;
}
