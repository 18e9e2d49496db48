#include "s3storage/AmazonS3StorageChildItem.h"

#include <utility>

#include "Bucketry/S3Bucket.h"
#include "Bucketry/S3Util.h"
#include "s3storage/AmazonS3StorageRootItem.h"

AmazonS3StorageChildItem::AmazonS3StorageChildItem(const std::shared_ptr<AmazonS3StorageRootItem>& root,
                                                   const std::shared_ptr<AmazonS3StorageItem>& parent, S3File s3File,
                                                   std::shared_ptr<S3Bucket> s3Bucket)
    : AmazonS3StorageItem(root), m_parent(parent), m_s3File(std::move(s3File)), m_s3Bucket(std::move(s3Bucket))
{
}

bool AmazonS3StorageChildItem::isFolder() const
{
    return m_s3File.isDirectory;
}

std::string AmazonS3StorageChildItem::name() const
{
    return m_s3File.name;
}

std::optional<std::uint64_t> AmazonS3StorageChildItem::size() const
{
    return m_s3File.size;
}

std::optional<StorageItem::Date> AmazonS3StorageChildItem::date() const
{
    return m_s3File.modified;
}

std::shared_ptr<StorageItem> AmazonS3StorageChildItem::parent() const
{
    return m_parent.lock();
}

std::optional<StorageItem::Children> AmazonS3StorageChildItem::children() const
{
    if (!m_children)
        return std::nullopt;
    return Children(m_children->begin(), m_children->end());
}

StorageItemState AmazonS3StorageChildItem::state() const
{
    // The parent's state already includes its own ancestors'.
    if (const auto parent = this->parent(); parent && parent->state() == StorageItemState::deleting)
        return StorageItemState::deleting;
    return m_state;
}

std::optional<double> AmazonS3StorageChildItem::uploadProgress() const
{
    if (state() != StorageItemState::uploading || !m_uploadRequest)
        return std::nullopt;
    return 0.0;
}

std::optional<StoragePermission> AmazonS3StorageChildItem::permission() const
{
    return m_permission;
}

bool AmazonS3StorageChildItem::canUpload() const
{
    return m_s3File.isDirectory;
}

bool AmazonS3StorageChildItem::canCreateFolder() const
{
    return m_s3File.isDirectory;
}

std::string AmazonS3StorageChildItem::publicURL(bool secure) const
{
    const auto root = this->root();
    if (!root || !m_s3Bucket)
        return {};
    // No address rather than an invented host.
    const auto host = root->publicHost(*m_s3Bucket);
    if (!host)
        return {};
    return std::string(secure ? "https" : "http") + "://" + *host + "/" + m_s3Bucket->name() +
           S3Util::uriEncode(path(false));
}

void AmazonS3StorageChildItem::didDownload(const std::shared_ptr<StorageRequest>&,
                                           const std::shared_ptr<AmazonS3StorageItem>&,
                                           const std::optional<StorageError>&)
{
}

void AmazonS3StorageChildItem::didUpload(const std::shared_ptr<StorageRequest>&,
                                         const std::shared_ptr<AmazonS3StorageItem>&,
                                         const std::optional<StorageError>&)
{
}

void AmazonS3StorageChildItem::didDelete(const std::shared_ptr<StorageRequest>&,
                                         const std::shared_ptr<AmazonS3StorageItem>&,
                                         const std::optional<StorageError>&)
{
}
