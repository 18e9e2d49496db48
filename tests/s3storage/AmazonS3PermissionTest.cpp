// Reading and setting an object's permission against the test S3 server, which keeps
// object access lists.
#include <gtest/gtest.h>

#include "Bucketry/S3ACL.h"
#include "Bucketry/S3Bucket.h"
#include "s3storage/AmazonS3GetPermissionRequest.h"
#include "s3storage/AmazonS3SetPermissionRequest.h"
#include "s3storage/S3StorageServerSupport.h"
#include "support/HttpCall.h"

namespace {

using namespace s3storagetest;
using Grant = S3ACL::Grant;
using Group = S3ACL::GranteeGroupType;
using Permission = S3ACL::Permission;

Grant groupGrant(Group group, Permission permission)
{
    return Grant(std::make_shared<S3ACL::GranteeGroup>(group), permission);
}

std::vector<std::string> described(const std::vector<Grant>& grants)
{
    std::vector<std::string> texts;
    for (const auto& grant : grants)
        texts.push_back(grant.debugDescription());
    return texts;
}

class AmazonS3PermissionTest : public S3StorageServerTest {
protected:
    void SetUp() override
    {
        S3StorageServerTest::SetUp();
        ASSERT_TRUE(server().putObject(bucket, "p.txt", "p"));
        item = listed(bucketItem, "p.txt");
        ASSERT_TRUE(item);
    }

    std::shared_ptr<const S3ACL> readACL()
    {
        std::shared_ptr<const S3ACL> result;
        bool done = false;
        item->s3Bucket()->getACL("/p.txt", [&](std::shared_ptr<const S3ACL> acl, std::optional<S3Error> error) {
            EXPECT_EQ(error, std::nullopt);
            result = std::move(acl);
            done = true;
        });
        EXPECT_TRUE(testsupport::pumpUntil([&] { return done; }));
        return result;
    }
    // The owner's own grant (as a new object has it) followed by `extra`.
    void writeGrants(const std::vector<Grant>& extra)
    {
        const auto acl = readACL();
        ASSERT_TRUE(acl);
        std::vector<Grant> grants = {acl->grants().front()};
        grants.insert(grants.end(), extra.begin(), extra.end());
        bool done = false;
        item->s3Bucket()->setACL("/p.txt", S3ACL(acl->owner(), grants), [&](std::optional<S3Error> error) {
            EXPECT_EQ(error, std::nullopt);
            done = true;
        });
        ASSERT_TRUE(testsupport::pumpUntil([&] { return done; }));
    }
    std::optional<StoragePermission> getPermission(std::optional<StorageError>& error)
    {
        std::optional<StoragePermission> read;
        int calls = 0;
        const auto request = std::make_shared<AmazonS3GetPermissionRequest>(
            item, item->s3Bucket(), item->path(false),
            [&](const auto&, const std::optional<StoragePermission>& permission) {
                read = permission;
                ++calls;
            });
        EXPECT_EQ(request->title(), "[internal]get permission");
        error = run(*request);
        EXPECT_EQ(calls, 1);
        return read;
    }
    std::optional<StorageError> setPermission(StoragePermission permission)
    {
        const auto request =
            std::make_shared<AmazonS3SetPermissionRequest>(item, item->s3Bucket(), item->path(false), permission);
        EXPECT_EQ(request->title(), "[internal]set permission");
        const auto error = run(*request);
        EXPECT_EQ(request->progress(), 100.0);
        return error;
    }
    long anonymousGet()
    {
        return testsupport::httpCall("GET", server().baseUrl() + "/" + bucket + "/p.txt").status;
    }

    std::shared_ptr<AmazonS3StorageChildItem> item;
};

TEST_F(AmazonS3PermissionTest, ReadsPublicOnlyWhenEverybodyMayRead)
{
    struct Case {
        const char* label;
        std::vector<Grant> extra;
        StoragePermission expected;
    };
    const Case cases[] = {
        {"all users READ", {groupGrant(Group::allUsers, Permission::read)}, StoragePermission::public_},
        {"owner only", {}, StoragePermission::private_},
        {"all users WRITE", {groupGrant(Group::allUsers, Permission::write)}, StoragePermission::private_},
        {"authenticated users READ", {groupGrant(Group::authenticatedUsers, Permission::read)},
         StoragePermission::private_},
        // Full control includes reading: the object is public.
        {"all users FULL_CONTROL", {groupGrant(Group::allUsers, Permission::fullControl)}, StoragePermission::public_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeGrants(c.extra);
        std::optional<StorageError> error;
        EXPECT_EQ(getPermission(error), c.expected);
        EXPECT_EQ(error, std::nullopt);
        EXPECT_EQ(anonymousGet() == 200, c.expected == StoragePermission::public_);
    }
}

TEST_F(AmazonS3PermissionTest, SettingPrivateDropsEveryPublicGrantAndKeepsTheRest)
{
    writeGrants({groupGrant(Group::allUsers, Permission::read), groupGrant(Group::authenticatedUsers, Permission::read),
                 groupGrant(Group::allUsers, Permission::fullControl), groupGrant(Group::allUsers, Permission::write),
                 groupGrant(Group::allUsers, Permission::read)});
    ASSERT_EQ(anonymousGet(), 200);
    const auto before = readACL();
    testsupport::LogCapture log;
    EXPECT_EQ(setPermission(StoragePermission::private_), std::nullopt);
    EXPECT_EQ(countLines(log, "AmazonS3 public -> private"), 3);

    const auto after = readACL();
    ASSERT_TRUE(after);
    EXPECT_EQ(described(after->grants()),
              described({before->grants()[0], groupGrant(Group::authenticatedUsers, Permission::read),
                         groupGrant(Group::allUsers, Permission::write)}));
    EXPECT_EQ(anonymousGet(), 403);
    std::optional<StorageError> error;
    EXPECT_EQ(getPermission(error), StoragePermission::private_);
}

TEST_F(AmazonS3PermissionTest, SettingPublicAppendsOneGrantOrWritesThePublicListBack)
{
    writeGrants({groupGrant(Group::authenticatedUsers, Permission::read)});
    const auto before = readACL();
    EXPECT_EQ(setPermission(StoragePermission::public_), std::nullopt);
    const auto after = readACL();
    ASSERT_TRUE(after);
    auto expected = before->grants();
    expected.push_back(groupGrant(Group::allUsers, Permission::read));
    EXPECT_EQ(described(after->grants()), described(expected));
    EXPECT_EQ(after->owner().id(), before->owner().id());
    EXPECT_EQ(anonymousGet(), 200);

    // Already public: the same list goes back, with no second public grant.
    ASSERT_TRUE(server().clearLog());
    testsupport::LogCapture log;
    EXPECT_EQ(setPermission(StoragePermission::public_), std::nullopt);
    EXPECT_EQ(described(readACL()->grants()), described(expected));
    int puts = 0;
    for (const auto& record : server().requestLog())
        puts += record.method == "PUT" && record.query == "acl";
    EXPECT_EQ(puts, 1);
    const auto lines = logTexts(log);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "AmazonS3:R prepare set permission /" + bucket + "/p.txt"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "AmazonS3:R set permission public /" + bucket + "/p.txt"),
              lines.end());
    EXPECT_EQ(countLines(log, "AmazonS3 public -> private"), 0);
}

TEST_F(AmazonS3PermissionTest, AFailedReadChangesNothing)
{
    const auto gone = bucketItem->makeChildItem(root, S3File(false, "gone.txt"), bucketItem, bucketItem->s3Bucket());
    ASSERT_TRUE(server().clearLog());
    for (const bool setting : {false, true}) {
        SCOPED_TRACE(setting);
        std::optional<StorageError> error;
        if (setting) {
            error = run(*std::make_shared<AmazonS3SetPermissionRequest>(gone, gone->s3Bucket(), "/gone.txt",
                                                                        StoragePermission::public_));
        } else {
            std::optional<StoragePermission> read = StoragePermission::public_;
            error = run(*std::make_shared<AmazonS3GetPermissionRequest>(
                gone, gone->s3Bucket(), "/gone.txt",
                [&](const auto&, const std::optional<StoragePermission>& permission) { read = permission; }));
            EXPECT_EQ(read, std::nullopt);
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), StorageError::Code::networkError);
        EXPECT_TRUE(error->nativeMessage().starts_with("NoSuchKey\n")) << error->nativeMessage();
    }
    for (const auto& record : server().requestLog())
        EXPECT_FALSE(record.method == "PUT") << record.path << "?" << record.query;
}

}  // namespace
