// The root of a Vellumcrate account's storage: the S3 root over the service's storage,
// showing only the buckets the user record names, under the record's names (the hidden
// ones only in a root for the application's own background work). No bucket is made
// here; a finished download asked with the notify flag is posted to the service as the
// user's activity.
//
// Ownership: the account's connection holds the root (made with make()); the account
// is held weakly. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "s3storage/AmazonS3StorageRootItem.h"
#include "vellumcrate/VellumcrateUser.h"

class VellumcrateStorageRootItem : public AmazonS3StorageRootItem {
public:
    // `account` is any account object with `std::string id() const` (the accounts live
    // above this folder); only its id is read. `forInternal`: a root for the
    // application's own work, which shows hidden buckets and posts no activity.
    template <class AccountType>
    static std::shared_ptr<VellumcrateStorageRootItem> make(VellumcrateRequest::User user,
                                                            const std::shared_ptr<AccountType>& account,
                                                            bool forInternal)
    {
        return std::make_shared<VellumcrateStorageRootItem>(std::move(user), std::weak_ptr<const void>(account),
                                                            account ? account->id() : std::string(), forInternal);
    }

    // `accountID` is the id of `account`, which never changes.
    VellumcrateStorageRootItem(VellumcrateRequest::User user, std::weak_ptr<const void> account,
                               std::string accountID, bool forInternal);

    // False: no bucket can be made.
    bool canCreateFolder() const override;
    // Refused, like canCreateFolder.
    std::shared_ptr<StorageRequest> createFolderRequest(
        const std::string& name, const std::optional<std::vector<FolderOption::Value>>& options) override;
    std::string logTitle() const override;
    // The listed buckets that a record names, in listing order.
    std::vector<std::shared_ptr<AmazonS3StorageBucketItem>> makeBucketItems(
        const std::vector<std::shared_ptr<S3Bucket>>& s3Buckets) override;

    // Posts the download of `item` as the user's activity, fire-and-forget; nothing
    // after an error, on an internal root, for a folder or for a bucket no record's
    // mount point names.
    void putNotify(const std::shared_ptr<AmazonS3StorageItem>& item, const std::optional<StorageError>& error);

    const VellumcrateRequest::User& user() const { return m_user; }
    bool isForInternal() const { return m_forInternal; }

private:
    const VellumcrateRequest::User m_user;
    const std::weak_ptr<const void> m_account;
    const std::string m_accountID;
    const bool m_forInternal;
};
