// The S3 item tree without a server: the root's client and capabilities, the simple
// operations of the four kinds of item, paths, public addresses, the bucket dialog
// and the bucket items. Making the client sends nothing.
#include <gtest/gtest.h>

#include "Bucketry/S3Bucket.h"
#include "Bucketry/S3EndPoints.h"
#include "lib/StringManager.h"
#include "storage/StorageRequest.h"
#include "s3storage/AmazonS3StorageBucketItem.h"
#include "s3storage/AmazonS3StorageRootItem.h"
#include "s3storage/S3StorageTestTree.h"
#include "support/MemoryStreams.h"
#include "support/TestSupport.h"

namespace {

using s3storagetest::Tree;
using s3storagetest::makeRoot;
using s3storagetest::makeTree;

TEST(AmazonS3StorageRootItem, MakesItsClientAndCapabilitiesFromTheEndpoint)
{
    struct Case {
        const char* label;
        bool isCompatible;
        const char* endPoint;
        std::int64_t excluded;
        const char* regionName;
        bool secure;
        std::int64_t capabilities;
    };
    const Case cases[] = {
        {"compatible endpoint naming a region", true, "s3-eu-west-1.amazonaws.com", 0, "us-east-1", true, 0x1E},
        {"Amazon endpoint naming a region", false, "s3-eu-west-1.amazonaws.com", 0, "eu-west-1", true, 0x1E},
        {"Amazon endpoint without a region", false, "s3.amazonaws.com", 0, "us-east-1", true, 0x1E},
        {"scheme http", true, "http://h:9000", 0, "us-east-1", false, 0x0E},
        {"scheme https", true, "https://h", 0, "us-east-1", true, 0x1E},
        {"bare host", true, "h", 0, "us-east-1", true, 0x1E},
        {"secure connection excluded, https", true, "https://h", 0x10, "us-east-1", true, 0x0E},
        {"secure connection excluded, http", true, "http://h:9000", 0x10, "us-east-1", false, 0x0E},
        {"access pane excluded", false, "s3.amazonaws.com", 0x02, "us-east-1", true, 0x1C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto root = std::make_shared<AmazonS3StorageRootItem>("R", c.isCompatible,
                                                                    StorageCapability(c.excluded), "AK", "SK",
                                                                    c.endPoint, S3::SignVersion::v2);
        EXPECT_EQ(root->s3()->s3Info().regionName, c.regionName);
        EXPECT_EQ(root->s3()->isSecure(), c.secure);
        EXPECT_EQ(root->s3()->isCompatible(), c.isCompatible);
        EXPECT_EQ(root->s3()->s3Info().signVersion, S3::SignVersion::v2);
        EXPECT_EQ(root->folderCapabilities().rawValue(), c.capabilities);
        EXPECT_EQ(root->fileCapabilities().rawValue(), c.capabilities);
    }
}

TEST(AmazonS3StorageItem, SimpleOperationsOfEachKindOfItem)
{
    const Tree tree = makeTree(true, "http://h:9000");
    struct Case {
        const char* label;
        std::shared_ptr<AmazonS3StorageItem> item;
        bool isFolder;
        const char* name;
        std::optional<std::uint64_t> size;
        bool hasDate;
        bool canUpload, canCreateFolder, canDelete, canRename;
        std::shared_ptr<StorageItem> parent;
    };
    const Case cases[] = {
        {"root", tree.root, true, "R", std::nullopt, false, false, true, false, false, nullptr},
        {"bucket", tree.bucket, true, "bk", std::nullopt, false, true, true, true, false, tree.root},
        {"folder", tree.folder, true, "a", std::nullopt, false, true, true, true, true, tree.bucket},
        {"object", tree.object, false, "b.txt", 12, true, false, false, true, true, tree.folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const AmazonS3StorageItem& item = *c.item;
        EXPECT_EQ(item.isFolder(), c.isFolder);
        EXPECT_EQ(item.name(), c.name);
        EXPECT_EQ(item.displayName(), item.name());
        EXPECT_EQ(item.size(), c.size);
        EXPECT_EQ(item.date().has_value(), c.hasDate);
        EXPECT_EQ(item.canUpload(), c.canUpload);
        EXPECT_EQ(item.canCreateFolder(), c.canCreateFolder);
        EXPECT_EQ(item.canDelete(), c.canDelete);
        EXPECT_EQ(item.canRename(), c.canRename);
        EXPECT_EQ(item.capabilities().rawValue(), 0x0E);
        EXPECT_FALSE(item.children().has_value());
        EXPECT_EQ(item.state(), StorageItemState::normal);
        EXPECT_FALSE(item.uploadProgress().has_value());
        EXPECT_FALSE(item.permission().has_value());
        EXPECT_EQ(item.parent(), c.parent);
        EXPECT_EQ(item.root(), tree.root);
        EXPECT_EQ(item.logTitle(), "AmazonS3");
    }
    EXPECT_EQ(tree.object->date(), s3storagetest::OBJECT_DATE);
}

TEST(AmazonS3StorageItem, RefusedOperationsCompleteOnceWithTheirError)
{
    const Tree tree = makeTree(true, "http://h:9000");
    const auto sink = std::make_shared<testsupport::MemoryWriteStream>();
    const auto source = std::make_shared<testsupport::MemoryReadStream>(StorageBytes{1});
    constexpr auto unsupported = StorageError::Code::networkError;
    constexpr auto invalidPath = StorageError::Code::invalidPath;
    struct Row {
        const char* label;
        std::shared_ptr<StorageRequest> request;
        StorageError::Code code;
    };
    const Row rows[] = {
        {"root upload", tree.root->uploadRequest(source, "m", "x.txt", false), unsupported},
        {"root delete", tree.root->deleteRequest(false), unsupported},
        {"root rename", tree.root->renameRequest("y"), unsupported},
        {"root get permission", tree.root->getPermissionRequest(), unsupported},
        {"root set permission", tree.root->setPermissionRequest(StoragePermission::public_), unsupported},
        {"root download without a path", tree.root->downloadRequest(std::nullopt, sink, "m", false), unsupported},
        {"root download before the bucket list", tree.root->downloadRequest("/bk/a/b.txt", sink, "m", false),
         invalidPath},
        {"root bucket without a name", tree.root->createFolderRequest("", std::nullopt), invalidPath},
        {"root bucket named a path", tree.root->createFolderRequest("bk/a", std::nullopt), invalidPath},
        {"root bucket named ..", tree.root->createFolderRequest("..", std::nullopt), invalidPath},
        {"bucket rename", tree.bucket->renameRequest("y"), unsupported},
        {"bucket delete outside the root's list", tree.bucket->deleteRequest(false), unsupported},
        {"bucket download without a path", tree.bucket->downloadRequest(std::nullopt, sink, "m", false), unsupported},
        {"folder download without a path", tree.folder->downloadRequest(std::nullopt, sink, "m", false), unsupported},
        {"folder upload without a name", tree.folder->uploadRequest(source, "m", "", false), invalidPath},
        {"folder without a name", tree.folder->createFolderRequest("", std::nullopt), invalidPath},
        {"upload into an object", tree.object->uploadRequest(source, "m", "x.txt", false), unsupported},
        {"folder in an object", tree.object->createFolderRequest("x", std::nullopt), unsupported},
        {"object rename to a path", tree.object->renameRequest("a/y"), invalidPath},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_TRUE(row.request);
        int calls = 0;
        std::optional<StorageError> error;
        row.request->execute([&](std::optional<StorageError> e) {
            ++calls;
            error = std::move(e);
        });
        EXPECT_EQ(calls, 0) << "completed inside execute";
        ASSERT_TRUE(testsupport::pumpUntil([&] { return calls > 0; }));
        testsupport::pumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(calls, 1);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), row.code);
        EXPECT_EQ(error->nativeMessage(), row.code == unsupported ? "invalid request" : "");
    }
    EXPECT_TRUE(sink->events().empty()) << "a refused download leaves the stream alone";
}

TEST(AmazonS3StorageItem, PathWithAndWithoutTheBucket)
{
    const Tree tree = makeTree(true, "http://h:9000");
    struct Case {
        const char* label;
        std::shared_ptr<AmazonS3StorageItem> item;
        const char* path;
        const char* accountPath;
    };
    const Case cases[] = {
        {"root", tree.root, "/", "/R/"},
        {"bucket", tree.bucket, "/", "/bk/"},
        {"folder", tree.folder, "/a/", "/bk/a/"},
        {"object", tree.object, "/a/b.txt", "/bk/a/b.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.item->path(false), c.path);
        EXPECT_EQ(c.item->path(true), c.accountPath);
    }

    const auto deeper = tree.folder->makeChildItem(tree.root, S3File(true, "c"), tree.folder, tree.s3Bucket);
    const auto inDeeper = deeper->makeChildItem(tree.root, S3File(false, "d e"), deeper, tree.s3Bucket);
    EXPECT_EQ(inDeeper->path(false), "/a/c/d e");
    EXPECT_EQ(inDeeper->path(true), "/bk/a/c/d e");
}

TEST(AmazonS3StorageItem, AnObjectWhoseParentWasReleasedStandsAlone)
{
    Tree tree = makeTree(true, "http://h:9000");
    const auto object = tree.object;
    tree.folder.reset();
    EXPECT_EQ(object->parent(), nullptr);
    EXPECT_EQ(object->path(false), "/");
    EXPECT_EQ(object->state(), StorageItemState::normal);
    EXPECT_EQ(object->root(), tree.root);
}

TEST(AmazonS3StorageItem, PublicURLKeepsTheItemsPath)
{
    const Tree tree = makeTree(true, "http://h");
    const auto folder = tree.bucket->makeChildItem(tree.root, S3File(true, "x"), tree.bucket, tree.s3Bucket);
    const auto object = folder->makeChildItem(tree.root, S3File(false, "a b.txt"), folder, tree.s3Bucket);
    EXPECT_EQ(object->publicURL(false), "http://h/bk/x/a%20b.txt");
    EXPECT_EQ(object->publicURL(true), "https://h/bk/x/a%20b.txt");
    EXPECT_EQ(folder->publicURL(true), "https://h/bk/x/");
    EXPECT_EQ(tree.bucket->publicURL(true), "https://h/bk/");
    EXPECT_EQ(tree.root->publicURL(true), "");
    EXPECT_EQ(tree.root->publicURL(false), "");
}

TEST(AmazonS3StorageItem, PublicURLOfAnObject)
{
    struct Case {
        const char* label;
        bool isCompatible;
        const char* endPoint;
        const char* bucketRegion;
        const char* host;  // "": no address
    };
    const Case cases[] = {
        {"compatible, http with a port", true, "http://s3.localhost:39943", "us-east-1", "s3.localhost:39943"},
        {"compatible, https with a port", true, "https://store.example:8443", "eu-west-1", "store.example:8443"},
        {"compatible, http without a port", true, "http://store.example", "us-east-1", "store.example"},
        {"compatible, https without a port", true, "https://store.example", "eu-west-1", "store.example"},
        {"compatible, host alone", true, "store.example", "us-east-1", "store.example"},
        {"compatible, a named default port", true, "http://store.example:80", "us-east-1", "store.example:80"},
        {"compatible, IP literal with a port", true, "http://[::1]:9000", "us-east-1", "[::1]:9000"},
        {"Amazon, region from the table", false, "s3.amazonaws.com", "eu-west-1", "s3-eu-west-1.amazonaws.com"},
        {"Amazon, default region", false, "s3.amazonaws.com", "us-east-1", "s3.amazonaws.com"},
        {"Amazon, endpoint with a port", false, "https://s3.amazonaws.com:443", "eu-west-1", "s3-eu-west-1.amazonaws.com"},
        {"Amazon, region missing from the table", false, "s3.amazonaws.com", "xx-nowhere-1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Tree tree = makeTree(c.isCompatible, c.endPoint, c.bucketRegion);
        const std::string host = c.host;
        if (host.empty()) {
            EXPECT_EQ(tree.root->publicHost(*tree.s3Bucket), std::nullopt);
            EXPECT_EQ(tree.object->publicURL(true), "");
            EXPECT_EQ(tree.object->publicURL(false), "");
            continue;
        }
        EXPECT_EQ(tree.root->publicHost(*tree.s3Bucket), host);
        EXPECT_EQ(tree.object->publicURL(true), "https://" + host + "/bk/a/b.txt");
        EXPECT_EQ(tree.object->publicURL(false), "http://" + host + "/bk/a/b.txt");
    }
}

class LanguageSetting {
public:
    explicit LanguageSetting(Language language) : m_saved(SystemInfos::language()) { SystemInfos::setLanguage(language); }
    ~LanguageSetting() { SystemInfos::setLanguage(m_saved); }

private:
    Language m_saved;
};

TEST(AmazonS3StorageRootItem, BucketDialogOfAmazonS3ListsTheRegions)
{
    const auto root = makeRoot(false, "s3.amazonaws.com");
    const auto& endPoints = S3EndPoints();
    ASSERT_EQ(endPoints.size(), 14u);
    struct Case {
        Language language;
        int defaultIndex;
    };
    for (const Case c : {Case{Language::ja, 9}, Case{Language::en, 0}}) {
        SCOPED_TRACE(name(c.language));
        LanguageSetting setting(c.language);
        const auto option = root->folderOption();
        ASSERT_TRUE(option);
        const StringManager& strings = StringManager::shared();
        EXPECT_EQ(option->displayName, strings.string(c.language, StringID::amazonS3BucketDisplayName));
        EXPECT_EQ(option->menuTitle, strings.string(c.language, StringID::amazonS3CreateFolderMenuTitle));
        EXPECT_EQ(option->title, strings.string(c.language, StringID::amazonS3CreateFolderTitle));
        EXPECT_EQ(option->folderNameTitle, strings.string(c.language, StringID::amazonS3CreateFolderNameTitle));
        EXPECT_FALSE(option->listExpandable);
        ASSERT_EQ(option->parameters.size(), 1u);
        const auto& parameter = option->parameters[0];
        EXPECT_EQ(parameter.type, FolderOption::Parameter::Type::list);
        EXPECT_EQ(parameter.name, strings.string(c.language, StringID::amazonS3CreateFolderRegionTitle));
        ASSERT_TRUE(parameter.list);
        ASSERT_EQ(parameter.list->items.size(), endPoints.size());
        for (std::size_t i = 0; i < endPoints.size(); ++i)
            EXPECT_EQ(parameter.list->items[i], c.language == Language::ja ? endPoints[i].jpName : endPoints[i].name);
        EXPECT_EQ(parameter.list->default_, c.defaultIndex);
    }
    EXPECT_NE(root->folderOption(), std::nullopt);
    // Built once per kind of service: the same map every time.
    EXPECT_EQ(&AmazonS3StorageRootItem::bucketCreationOptions(false),
              &AmazonS3StorageRootItem::bucketCreationOptions(false));
}

TEST(AmazonS3StorageRootItem, BucketDialogOfACompatibleServiceAsksOnlyTheName)
{
    const auto root = makeRoot(true, "http://h:9000");
    for (const Language language : {Language::en, Language::ja}) {
        SCOPED_TRACE(name(language));
        LanguageSetting setting(language);
        const auto option = root->folderOption();
        ASSERT_TRUE(option);
        EXPECT_EQ(option->title, StringManager::shared().string(language, StringID::amazonS3CreateFolderTitle));
        EXPECT_TRUE(option->parameters.empty());
    }
    // Only the root offers a dialog.
    EXPECT_EQ(makeTree(true, "h").bucket->folderOption(), std::nullopt);
}

TEST(AmazonS3StorageRootItem, MakeBucketItemsKeepsTheFrameworkOrder)
{
    const auto root = makeRoot(false, "s3.amazonaws.com");
    const S3Info& info = root->s3()->s3Info();
    const std::vector<std::shared_ptr<S3Bucket>> buckets = {std::make_shared<S3Bucket>(info, "zz", "eu-west-1"),
                                                            std::make_shared<S3Bucket>(info, "aa", "us-east-1"),
                                                            std::make_shared<S3Bucket>(info, "aa", "us-east-1")};
    const auto items = root->makeBucketItems(buckets);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_NE(items[1], items[2]);
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i]->name(), buckets[i]->name());
        EXPECT_EQ(items[i]->s3Bucket(), buckets[i]);
        EXPECT_EQ(items[i]->parent(), root);
        EXPECT_EQ(items[i]->root(), root);
        EXPECT_TRUE(items[i]->isFolder());
        EXPECT_FALSE(items[i]->size());
        EXPECT_FALSE(items[i]->date());
        EXPECT_FALSE(items[i]->canRename());
    }
    // The list is the caller's to keep: the root's own children stay unloaded.
    EXPECT_FALSE(root->children().has_value());
    EXPECT_TRUE(root->makeBucketItems({}).empty());
}

}  // namespace
