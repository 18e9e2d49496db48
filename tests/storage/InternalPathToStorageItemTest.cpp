#include <gtest/gtest.h>

#include "storage/InternalPathToStorageItem.h"
#include "storage/StorageItemMover.h"
#include "storage/StorageRequest.h"
#include "support/MemoryStorage.h"
#include "support/StorageTestSupport.h"

namespace {

using namespace testsupport;
using Code = StorageError::Code;

using Accessor = RootsAccessor;

struct Resolved {
    bool called = false;
    bool insideExecute = false;
    std::shared_ptr<StorageItem> item;
    std::shared_ptr<StorageItem> root;
    std::optional<StorageError> error;
};

class InternalPathToStorageItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage->putFile("/docs/report.pdf", StorageBytes(3, 1));
        storage->putFile("/docs/caf\xC3\xA9.txt", StorageBytes(2, 1));  // composed é
        storage->putFolder("/photos");
        accessor->add(nullptr);  // an account that is not connected
        accessor->add(other);
        accessor->add(root);
    }

    Resolved resolve(const std::string& path, std::shared_ptr<InternalPathToStorageItem>* keep = nullptr)
    {
        auto resolver = std::make_shared<InternalPathToStorageItem>(path, false, accessor);
        if (keep)
            *keep = resolver;
        auto result = std::make_shared<Resolved>();
        auto returned = std::make_shared<bool>(false);
        resolver->execute([result, returned](auto item, auto itemRoot, auto error) {
            result->insideExecute = !*returned;
            result->called = true;
            result->item = item;
            result->root = itemRoot;
            result->error = error;
        });
        *returned = true;
        EXPECT_TRUE(pumpUntil([&] { return result->called; })) << path;
        return *result;
    }

    std::shared_ptr<MemoryStorage> storage = MemoryStorage::make();
    std::shared_ptr<MemoryStorageItem> root = storage->makeRoot("Work");
    std::shared_ptr<MemoryStorage> otherStorage = MemoryStorage::make();
    std::shared_ptr<MemoryStorageItem> other = otherStorage->makeRoot("Home");
    std::shared_ptr<Accessor> accessor = std::make_shared<Accessor>();
};

TEST_F(InternalPathToStorageItemTest, WalksOneListingPerLevelByDisplayName)
{
    const auto account = resolve("/Work/");
    EXPECT_FALSE(account.insideExecute);
    EXPECT_FALSE(account.error);
    EXPECT_EQ(account.item, root);
    EXPECT_EQ(account.root, root);
    EXPECT_TRUE(storage->calls().empty()) << "the account alone needs no listing";

    const auto file = resolve("/Work/docs/report.pdf");
    EXPECT_FALSE(file.insideExecute);
    ASSERT_FALSE(file.error) << file.error->description();
    ASSERT_TRUE(file.item);
    EXPECT_EQ(std::static_pointer_cast<MemoryStorageItem>(file.item)->path(), "/docs/report.pdf");
    EXPECT_EQ(file.root, root);
    EXPECT_EQ(storage->calls(),
              (std::vector<std::string>{"list /", "complete list /", "list /docs", "complete list /docs"}));

    for (const auto* path : {"/Work/docs/", "/Work/docs"}) {
        const auto folder = resolve(path);
        ASSERT_TRUE(folder.item) << path;
        EXPECT_EQ(std::static_pointer_cast<MemoryStorageItem>(folder.item)->path(), "/docs") << path;
    }
}

TEST_F(InternalPathToStorageItemTest, NamesMatchInEitherUnicodeFormButNotInAnotherCase)
{
    const std::string decomposed = "/Work/docs/cafe\xCC\x81.txt";  // e + combining acute
    const auto found = resolve(decomposed);
    ASSERT_FALSE(found.error);
    EXPECT_EQ(found.item->name(), "caf\xC3\xA9.txt");

    const auto wrongCase = resolve("/Work/Docs/report.pdf");
    ASSERT_TRUE(wrongCase.error);
    EXPECT_EQ(wrongCase.error->code(), Code::fileOrFolderRemoved);
}

TEST_F(InternalPathToStorageItemTest, MissingAccountsAndNamesGiveFileOrFolderRemoved)
{
    struct Case {
        const char* path;
        bool lists;
    };
    for (const auto& [path, lists] : {Case{"/Nobody/docs/report.pdf", false}, Case{"/work/docs", false},
                                      Case{"", false}, Case{"/Work/docs/missing.pdf", true},
                                      Case{"/Work/docs//report.pdf", true}}) {
        storage->clearCalls();
        const auto result = resolve(path);
        ASSERT_TRUE(result.error) << path;
        EXPECT_EQ(*result.error, StorageError(Code::fileOrFolderRemoved, "")) << path;
        EXPECT_FALSE(result.item) << path;
        EXPECT_FALSE(result.root) << path;
        EXPECT_FALSE(result.insideExecute) << path;
        EXPECT_EQ(!storage->calls().empty(), lists) << path;
    }
}

TEST_F(InternalPathToStorageItemTest, AFailedOrCanceledListingEndsTheWalkWithItsError)
{
    // Below a file: the file's listing is refused.
    const auto throughFile = resolve("/Work/docs/report.pdf/x");
    ASSERT_TRUE(throughFile.error);
    EXPECT_EQ(throughFile.error->code(), Code::networkError);

    storage->hold();
    std::shared_ptr<InternalPathToStorageItem> resolver;
    auto result = std::make_shared<Resolved>();
    resolver = std::make_shared<InternalPathToStorageItem>("/Work/docs/report.pdf", false, accessor);
    resolver->execute([result](auto item, auto, auto error) {
        result->called = true;
        result->item = item;
        result->error = error;
    });
    ASSERT_TRUE(resolver->mover());
    ASSERT_TRUE(resolver->mover()->currentRequest());
    resolver->cancel();
    storage->release();
    ASSERT_TRUE(pumpUntil([&] { return result->called; }));
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->code(), Code::canceled);
    EXPECT_FALSE(result->item);
}

TEST_F(InternalPathToStorageItemTest, TheMoverGivesTheRootForTheRootPathWithoutListing)
{
    auto mover = std::make_shared<StorageItemMover>(other, "/", false);
    std::shared_ptr<StorageItem> reached;
    bool called = false;
    mover->execute([&](auto item, auto error) {
        called = true;
        reached = item;
        EXPECT_FALSE(error);
    });
    EXPECT_FALSE(called) << "the completion comes through the main queue";
    ASSERT_TRUE(pumpUntil([&] { return called; }));
    EXPECT_EQ(reached, other);
    EXPECT_FALSE(mover->currentRequest());
}

}  // namespace
