/*
 * Builds the S3 root from the user record's credentials and endpoint, and turns the bucket listing
 * into items only for buckets that some record's mount point names. A hidden record counts only on
 * an internal root. Bucket and child items call putNotify when a download finishes. putNotify
 * finds the item's bucket by climbing its parents, matches it to a record, and sends a
 * fire-and-forget request to that record's room. Folder creation is refused.
 */
#include "vellumcrate/VellumcrateStorageRootItem.h"

#include <map>

#include "lib/Constants.h"
#include "lib/StringManager.h"
#include "vellumcrate/VellumcratePutNotificationRequest.h"
#include "vellumcrate/VellumcrateStorageBucketItem.h"
#include "vellumcrate/VellumcrateStorageChildItem.h"

namespace {

// The service's storage has no access pane and no web addresses.
constexpr StorageCapability EXCLUDED_CAPABILITIES{StorageCapability::aclConfiguration, StorageCapability::httpURL,
                                                  StorageCapability::httpsURL};

// A mount point without its one leading "/"; anything else as it stands.
std::string bucketKey(const std::string& mountPoint)
{
    // rfind('/', 0) only checks position 0: "/photos" gives "photos", "photos" stays "photos", and
    // "//a" gives "/a".
    return mountPoint.rfind('/', 0) == 0 ? mountPoint.substr(1) : mountPoint;
}

// The name of the bucket that holds the item: climbs from its parent to the item just
// below the root. Empty for an item without a parent.
std::string bucketNameOf(const AmazonS3StorageItem& item)
{
    std::shared_ptr<StorageItem> current = item.parent();
    if (!current)
        return {};
    // The loop stops at the item whose parent has no parent, which is the bucket. For a file in
    // bucket B under folders a/b: current = b, then a, then B, where B's parent, the root, has no
    // parent, so the result is B's name.
    for (auto parent = current->parent(); parent && parent->parent(); parent = current->parent())
        current = parent;
    return current->name();
}

}  // namespace

// Base classes are built before members, so the base reads the user's key, secret and endpoint
// before m_user moves from `user`.
VellumcrateStorageRootItem::VellumcrateStorageRootItem(VellumcrateRequest::User user,
                                                       std::weak_ptr<const void> account, std::string accountID,
                                                       bool forInternal)
    : AmazonS3StorageRootItem(accountID, true, EXCLUDED_CAPABILITIES, user.aws_access_key_id,
                              user.aws_secret_access_key, user.aws_endpoint, S3::SignVersion::v4),
      m_user(std::move(user)),
      m_account(std::move(account)),
      m_accountID(std::move(accountID)),
      m_forInternal(forInternal)
{
}

bool VellumcrateStorageRootItem::canCreateFolder() const
{
    return false;
}

std::shared_ptr<StorageRequest> VellumcrateStorageRootItem::createFolderRequest(
    const std::string&, const std::optional<std::vector<FolderOption::Value>>&)
{
    // Matches canCreateFolder: every folder request at this level is refused.
    return refusedRequest();
}

std::string VellumcrateStorageRootItem::logTitle() const
{
    return LOG_VELLUMCRATE;
}

std::vector<std::shared_ptr<AmazonS3StorageBucketItem>> VellumcrateStorageRootItem::makeBucketItems(
    const std::vector<std::shared_ptr<S3Bucket>>& s3Buckets)
{
    // A later record of the same mount point wins.
    std::map<std::string, const VellumcrateRequest::User::Bucket*> records;
    // Keys drop the leading "/" so they compare directly with S3 bucket names. The pointers point
    // into m_user, which is const and lives as long as this root.
    for (const auto& record : m_user.bucket)
        records[bucketKey(record.mount_point)] = &record;

    const auto self = std::static_pointer_cast<VellumcrateStorageRootItem>(root());
    std::vector<std::shared_ptr<AmazonS3StorageBucketItem>> items;
    for (const auto& s3Bucket : s3Buckets) {
        const auto found = records.find(s3Bucket->name());
        if (found == records.end())
            continue;
        // A hidden record is skipped unless this is an internal root.
        if (!found->second->visible && !m_forInternal)
            continue;
        // The bucket item gets the matching record along with this root in its own class.
        items.push_back(std::make_shared<VellumcrateStorageBucketItem>(self, s3Bucket, *found->second));
    }
    return items;
}

void VellumcrateStorageRootItem::putNotify(const std::shared_ptr<AmazonS3StorageItem>& item,
                                           const std::optional<StorageError>& error)
{
    // Nothing is posted after an error, on an internal root, for a null item or for a folder.
    if (error || m_forInternal || !item || item->isFolder())
        return;
    const std::string bucketName = bucketNameOf(*item);
    // The match is exact against "/" + bucket name, and the first matching record is used, not the
    // last one as in makeBucketItems.
    const auto record = std::find_if(m_user.bucket.begin(), m_user.bucket.end(),
                                     [&](const auto& bucket) { return bucket.mount_point == "/" + bucketName; });
    if (record == m_user.bucket.end())
        return;
    // If the account object is gone, an empty account id is sent.
    const std::string accountID = m_account.expired() ? std::string() : m_accountID;
    const auto& strings = StringManager::shared();
    const std::string key = "/" + bucketName + item->path(false);
    // The completion ignores both the result and the error, so a failed post is not retried or
    // reported.
    std::make_shared<VellumcratePutNotificationRequest>(accountID, m_user.authorization_token)
        ->execute(record->socketio_room, "download", key,
                  strings.string(Language::ja, StringID::downloadNotificationMessage),
                  strings.string(Language::en, StringID::downloadNotificationMessage),
                  [](std::optional<bool>, std::optional<StorageError>) {});
}
