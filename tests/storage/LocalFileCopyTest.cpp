#include <QCryptographicHash>
#include <filesystem>
#include <gtest/gtest.h>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storage/SingleFileStorageCopyRequest.h"
#include "support/MemoryStorage.h"
#include "support/MemoryStreams.h"
#include "support/StorageTestSupport.h"
#include "LocalFiles.h"

// Single-file copies that read or write the local disk through the pipe.
namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using Code = StorageError::Code;

QByteArray sha256(const StorageBytes& data)
{
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())),
        QCryptographicHash::Sha256);
}

class LocalFileCopyTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        fs::create_directories(source());
        fs::create_directories(destination());
    }

    fs::path source() const { return home.path() / "from"; }
    fs::path destination() const { return home.path() / "to"; }

    // The listed item of a file in a local folder; the chain keeps its parents.
    std::shared_ptr<StorageItem> listed(const ItemChain& chain, const std::string& name)
    {
        EXPECT_FALSE(runRequest(chain.folder()->enumChildrenRequest()).error);
        for (const auto& child : chain.folder()->children().value_or(StorageItem::Children{})) {
            if (child->name() == name)
                return child;
        }
        ADD_FAILURE() << name << " not listed";
        return nullptr;
    }

    std::shared_ptr<SingleFileStorageCopyRequest> intoPath(const std::shared_ptr<StorageItem>& file,
                                                           const std::string& folder, bool moves)
    {
        return std::make_shared<SingleFileStorageCopyRequest>(file, folder, nullptr, std::nullopt,
                                                              std::weak_ptr<StorageCopyRequestDelegate>(), true, moves,
                                                              false);
    }
};

TEST_F(LocalFileCopyTest, FiftyMebibytesCopyByteExactIntoAFolderGivenByPath)
{
    const StorageBytes data = patternBytes(50 * 1024 * 1024 + 3, 5);
    writeFile(source() / "big.bin", data);
    const ItemChain chain(source());
    const auto file = listed(chain, "big.bin");
    ASSERT_TRUE(file);

    const std::string folder = destination().string() + "/";
    const auto request = intoPath(file, folder, false);
    const Language saved = SystemInfos::language();
    SystemInfos::setLanguage(Language::en);
    EXPECT_EQ(request->title(),
              StringManager::shared().string(Language::en, StringID::storageSingleFileCopyRequest,
                                             {{"@SRC", (source() / "big.bin").string()}, {"@DST", destination().string()}}))
        << "the path as given, less its trailing separator";
    SystemInfos::setLanguage(saved);

    const auto outcome = runRequest(request, std::chrono::seconds(120));
    ASSERT_TRUE(outcome.keptContract()) << outcome.summary();
    ASSERT_FALSE(outcome.error) << outcome.error->description();
    EXPECT_EQ(sha256(readFile(destination() / "big.bin")), sha256(data));
    EXPECT_EQ(names(destination()), std::vector<std::string>{"big.bin"}) << "no temporary file is left";
    EXPECT_EQ(request->progress(), 100);
}

TEST_F(LocalFileCopyTest, AMoveOntoItselfIsRefusedAlsoThroughALinkedFolder)
{
    writeFile(source() / "a.txt", patternBytes(100));
    fs::create_directory_symlink(source(), destination() / "link");
    const ItemChain chain(source());
    const auto file = listed(chain, "a.txt");
    ASSERT_TRUE(file);

    for (const auto& folder : {source().string(), (destination() / "link").string() + "/"}) {
        const auto outcome = runRequest(intoPath(file, folder, true));
        ASSERT_TRUE(outcome.keptContract()) << folder << ": " << outcome.summary();
        ASSERT_TRUE(outcome.error) << folder;
        EXPECT_EQ(outcome.error->code(), Code::invalidPath) << folder;
        EXPECT_TRUE(readFile(source() / "a.txt") == patternBytes(100)) << folder;
        EXPECT_EQ(names(source()), std::vector<std::string>{"a.txt"}) << folder;
    }

    const auto missing = runRequest(intoPath(file, (destination() / "nowhere").string(), false));
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(*missing.error, StorageError(Code::fileOrFolderRemoved, ""));
}

TEST_F(LocalFileCopyTest, ALocalSourceThatGrewOrShrankLeavesNoDestination)
{
    for (const std::size_t now : {std::size_t{300001}, std::size_t{299999}}) {
        writeFile(source() / "c.bin", patternBytes(300000));
        const ItemChain chain(source());
        const auto file = listed(chain, "c.bin");
        ASSERT_TRUE(file);
        writeFile(source() / "c.bin", patternBytes(now));
        const auto outcome = runRequest(intoPath(file, destination().string(), true));
        ASSERT_TRUE(outcome.keptContract()) << now << ": " << outcome.summary();
        ASSERT_TRUE(outcome.error) << now;
        EXPECT_NE(outcome.error->code(), Code::canceled) << now << ": a failure, not a cancel";
        EXPECT_TRUE(names(destination()).empty()) << now;
        EXPECT_TRUE(readFile(source() / "c.bin") == patternBytes(now)) << now << ": the move kept its source";
    }
}

TEST_F(LocalFileCopyTest, ACancelLeavesNoPartialLocalFile)
{
    const auto storage = MemoryStorage::make();
    // 256 chunks of at least 2 ms each: the cancel comes well before the end.
    storage->putFile("/a.bin", patternBytes(4 * 1024 * 1024));
    storage->setChunkSize(16 * 1024);
    storage->setDelay(std::chrono::milliseconds(2));
    const auto root = storage->makeRoot();
    ASSERT_FALSE(runRequest(root->enumChildrenRequest()).error);
    const auto file = root->children()->front();
    storage->clearCalls();

    const auto request = intoPath(file, destination().string(), true);
    const auto outcome = startRequest(request);
    const auto calls = [&] { return storage->calls(); };
    ASSERT_TRUE(pumpUntil([&] { return calls().size() == 1 && calls().front() == "download /a.bin"; }));
    pumpFor(std::chrono::milliseconds(50));
    request->cancel();
    ASSERT_TRUE(waitForCompletion(request, *outcome));
    ASSERT_TRUE(outcome->keptContract()) << outcome->summary();
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), Code::canceled);
    EXPECT_EQ(storage->calls(), (std::vector<std::string>{"download /a.bin", "cancel download /a.bin",
                                                          "complete download /a.bin"}));
    EXPECT_TRUE(names(destination()).empty()) << "neither the file nor its temporary sibling stays";
    EXPECT_TRUE(storage->exists("/a.bin"));
}

}  // namespace
