// What the S3 storage tests against the test S3 server share: roots made for the
// server, waiting for a bucket list or a request, reading captured log lines, and
// an observer that records the notices it gets.
#pragma once

#include <algorithm>
#include <future>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Bucketry/S3RawListBucketRequest.h"
#include "lib/Logger.h"
#include "s3storage/AmazonS3StorageBucketItem.h"
#include "s3storage/AmazonS3StorageRootItem.h"
#include "storage/StorageItemDelegate.h"
#include "storage/StorageRequest.h"
#include "support/LogCapture.h"
#include "support/S3TestServer.h"
#include "support/TestSupport.h"

namespace s3storagetest {

using testsupport::S3TestServer;

// A compatible-service root talking plain HTTP to the server, or an Amazon S3 root
// whose hosts the test points at the server with testsupport::LoopbackAmazonHosts.
inline std::shared_ptr<AmazonS3StorageRootItem> serverRoot(const S3TestServer& server, bool isCompatible = true,
                                                           const std::string& secretAccessKey =
                                                               S3TestServer::secretAccessKey(),
                                                           const std::string& accessKeyID = S3TestServer::accessKeyId())
{
    const std::string host = isCompatible ? "localhost" : "s3.localhost";
    return std::make_shared<AmazonS3StorageRootItem>("R", isCompatible, StorageCapability(), accessKeyID,
                                                     secretAccessKey, "http://" + host + ":" +
                                                                          std::to_string(server.port()),
                                                     S3::SignVersion::v4);
}

// Every key the server stores in the bucket, in key order (one listing page, no
// delimiter); empty after a failure, which fails the test.
inline std::vector<std::string> storedKeys(const AmazonS3StorageRootItem& root, const std::string& bucket)
{
    struct Listing {
        std::mutex mutex;
        std::vector<std::string> keys;
        std::optional<S3Error> error;
    };
    const auto listing = std::make_shared<Listing>();
    std::promise<void> done;
    auto finished = done.get_future();
    const auto request = std::make_shared<S3RawListBucketRequest>(root.s3()->s3Info());
    request->request(
        bucket, std::nullopt, "", std::nullopt, false,
        [listing](const std::string& key, std::optional<std::uint64_t>, std::optional<S3Date>) {
            const std::lock_guard lock(listing->mutex);
            listing->keys.push_back(key);
        },
        [listing, &done](std::optional<S3Error> error) {
            {
                const std::lock_guard lock(listing->mutex);
                listing->error = std::move(error);
            }
            done.set_value();
        });
    if (finished.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "no listing of " << bucket << " in time";
        request->cancel();
        finished.wait();
        return {};
    }
    const std::lock_guard lock(listing->mutex);
    EXPECT_FALSE(listing->error) << listing->error->code;
    return listing->error ? std::vector<std::string>{} : listing->keys;
}

// One completion's outcome, counted.
struct Outcome {
    int calls = 0;
    std::optional<StorageError> error;

    std::function<void(std::optional<StorageError>)> recorder()
    {
        return [this](std::optional<StorageError> e) {
            ++calls;
            error = std::move(e);
        };
    }
    bool wait() const
    {
        return testsupport::pumpUntil([this] { return calls > 0; }, std::chrono::seconds(30));
    }
};

inline std::optional<StorageError> listBuckets(AmazonS3StorageRootItem& root)
{
    Outcome outcome;
    root.requestBucketList(outcome.recorder());
    EXPECT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.calls, 1);
    return outcome.error;
}

inline std::optional<StorageError> run(StorageRequest& request)
{
    Outcome outcome;
    request.execute(outcome.recorder());
    EXPECT_EQ(outcome.calls, 0) << "completed inside execute";
    EXPECT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.calls, 1);
    return outcome.error;
}

// The bucket item of that name, after a bucket list; null when there is none.
inline std::shared_ptr<AmazonS3StorageBucketItem> bucketItem(const AmazonS3StorageRootItem& root,
                                                             const std::string& name)
{
    for (const auto& child : root.children().value_or(StorageItem::Children{}))
        if (child->name() == name)
            return std::dynamic_pointer_cast<AmazonS3StorageBucketItem>(child);
    return nullptr;
}

// The child of that name in the item's cache; null when there is none.
inline std::shared_ptr<AmazonS3StorageChildItem> childNamed(const StorageItem& folder, const std::string& name)
{
    for (const auto& child : folder.children().value_or(StorageItem::Children{}))
        if (child->name() == name)
            return std::dynamic_pointer_cast<AmazonS3StorageChildItem>(child);
    return nullptr;
}

inline std::vector<std::string> namesOf(const StorageItem::Children& children)
{
    std::vector<std::string> names;
    for (const auto& child : children)
        names.push_back(child->name());
    return names;
}

// A text as a log line shows it: line breaks escaped.
inline std::string logged(const std::string& text)
{
    std::string result;
    for (const char c : text)
        result += c == '\n' ? std::string("\\n") : std::string(1, c);
    return result;
}

// The texts of the captured lines.
inline std::vector<std::string> logTexts(testsupport::LogCapture& log)
{
    std::vector<std::string> texts;
    for (const auto& line : log.lines())
        texts.push_back(line.text);
    return texts;
}

// How many captured lines read exactly `text`.
inline int countLines(testsupport::LogCapture& log, const std::string& text)
{
    const auto texts = logTexts(log);
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

// A test against the shared server with a fresh bucket, its root and its bucket item
// (after a bucket list). Fill the bucket, then list it with listed().
class S3StorageServerTest : public testsupport::S3ServerTest {
protected:
    void SetUp() override
    {
        S3ServerTest::SetUp();
        root = serverRoot(server());
        ASSERT_EQ(listBuckets(*root), std::nullopt);
        bucketItem = s3storagetest::bucketItem(*root, bucket);
        ASSERT_TRUE(bucketItem);
    }

    // The child of that name after listing the folder (once; a listed folder answers
    // from its cache).
    std::shared_ptr<AmazonS3StorageChildItem> listed(const std::shared_ptr<AmazonS3StorageItem>& folder,
                                                     const std::string& name)
    {
        EXPECT_EQ(run(*folder->enumChildrenRequest()), std::nullopt);
        return childNamed(*folder, name);
    }

    std::shared_ptr<AmazonS3StorageRootItem> root;
    std::shared_ptr<AmazonS3StorageBucketItem> bucketItem;
};

// The order in which a request's callbacks ran: "execution", "completion" (the
// tree's) and "caller".
using Events = std::vector<std::string>;

// Executes the request with a completion that records "caller" in `events`, waits for
// it and answers its error.
inline std::optional<StorageError> runRecorded(StorageRequest& request, Events& events)
{
    Outcome outcome;
    request.execute([&outcome, &events](std::optional<StorageError> error) {
        events.push_back("caller");
        outcome.recorder()(std::move(error));
    });
    EXPECT_EQ(outcome.calls, 0) << "completed inside execute";
    EXPECT_TRUE(outcome.wait());
    testsupport::pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(outcome.calls, 1);
    return outcome.error;
}

// Records every notice as a line of text, with the items by name.
class RecordingDelegate : public StorageItemDelegate {
public:
    std::vector<std::string> notices;
    std::vector<std::vector<Item>> removedLists;
    // By name: held items would outlive the tree that dropped them.
    std::vector<std::vector<std::string>> addedNames;

    void storageItemDidChange(const Item& item) override { notices.push_back("change " + item->name()); }
    void storageItemDidAddChild(const Item& parent, const Item& child) override
    {
        notices.push_back("add " + parent->name() + " " + child->name());
    }
    // A listing's page: "adds <folder> <count>".
    void storageItemDidAddChildren(const Item& parent, const std::vector<Item>& children) override
    {
        notices.push_back("adds " + parent->name() + " " + std::to_string(children.size()));
        addedNames.emplace_back();
        for (const auto& child : children)
            addedNames.back().push_back(child->name());
    }
    void storageItemDidRemoveChild(const Item& parent, const Item& child, std::size_t index) override
    {
        notices.push_back("remove " + parent->name() + " " + child->name() + " " + std::to_string(index));
    }
    void storageItemDidReplaceChild(const Item& parent, const Item& oldChild, const Item& newChild) override
    {
        notices.push_back("replace " + parent->name() + " " + oldChild->name() + " " + newChild->name());
    }
    void storageItemDidRemoveChildren(const Item& parent, const std::vector<Item>& children) override
    {
        notices.push_back("removeChildren " + parent->name() + " " + std::to_string(children.size()));
        removedLists.push_back(children);
    }
};

}  // namespace s3storagetest
