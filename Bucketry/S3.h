// The service object of one storage account: it turns the account's settings into
// the connection record every other object copies, and runs the service-level
// operations (the bucket list with each bucket's region, bucket creation and
// deletion). Bucket and object operations go through the `S3Bucket`s it hands out.
//
// Every completion runs on the main queue, asynchronously, after the call has
// returned. The object never changes after construction, so any thread may call it
// and running operations need nothing of it (each keeps a copy of the record).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Bucketry/S3Bucket.h"
#include "Bucketry/S3Error.h"
#include "Bucketry/S3Info.h"
#include "Bucketry/S3ListBucketsRequest.h"
#include "Bucketry/S3Request.h"

class S3 {
public:
    using SignVersion = S3SignVersion;

    // After an error the list is empty.
    using BucketsCompletion = std::function<void(std::vector<std::shared_ptr<S3Bucket>>, std::optional<S3Error>)>;
    using CreateBucketCompletion = std::function<void(std::shared_ptr<S3Bucket>, std::optional<S3Error>)>;
    using DeleteBucketCompletion = std::function<void(std::optional<S3Error>)>;

    // `endPoint` with a scheme ("http://host:9000") gives host, port and the secure
    // flag ("http" alone is not secure; `useSecure` is then ignored); without one it
    // is taken as the host as it stands, secure unless `useSecure` says otherwise.
    S3(bool isCompatible, std::string accessKeyID, std::string secretAccessKey, std::optional<bool> useSecure,
       std::string_view endPoint, std::string regionName, SignVersion signVersion);
    virtual ~S3() = default;

    virtual bool isSecure() const { return m_s3Info.useSecure; }
    virtual bool isCompatible() const { return m_s3Info.isCompatible; }
    // The host as stored, not the text given.
    virtual std::string endPoint() const { return m_s3Info.endPoint; }
    const S3Info& s3Info() const { return m_s3Info; }

    // The account's buckets in the service's order. For Amazon S3 each bucket's
    // region is asked, one bucket after the other; a bucket whose region cannot be
    // had gets the account's region, and that is no error. Cannot be cancelled.
    virtual void buckets(BucketsCompletion completion);
    // `bucketRegionName` absent: the account's region.
    virtual std::shared_ptr<S3Request> createBucket(const std::string& bucketName,
                                                    const std::optional<std::string>& bucketRegionName,
                                                    CreateBucketCompletion completion);
    // Empties the bucket, then deletes it. Cancelling stops the step that runs.
    virtual std::shared_ptr<S3Request> deleteBucket(const std::string& bucketName, const std::string& bucketRegionName,
                                                    DeleteBucketCompletion completion);

    // The region code in an Amazon S3 endpoint host ("s3-eu-west-1.amazonaws.com",
    // "s3.eu-west-1.amazonaws.com", "s3.dualstack.eu-west-1.amazonaws.com");
    // "us-east-1" when there is none.
    static std::string extractRegionNameFrom(std::string_view endPoint);

private:
    // One region discovery: the bucket list and what its location requests answered.
    // Touched by one exchange's delegate queue at a time; no lock.
    class RegionState {
    public:
        std::vector<S3ListBucketsRequest::BucketInfo> bucketInfos;
        std::map<std::string, std::string> regions;
        std::size_t nextIndex = 0;
    };

    static void askNextLocation(const S3Info& s3Info, std::shared_ptr<RegionState> state,
                                BucketsCompletion completion);
    static void finishBuckets(const S3Info& s3Info, const std::vector<S3ListBucketsRequest::BucketInfo>& bucketInfos,
                              const std::map<std::string, std::string>& regions, std::optional<S3Error> error,
                              BucketsCompletion completion);

    const S3Info m_s3Info;
};
