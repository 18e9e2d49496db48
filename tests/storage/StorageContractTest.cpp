// The contract suite on the storages of this folder: the in-memory double and the
// local disk. The suite's header goes into this one file of the program only.
#include <filesystem>

#include "support/LocalFiles.h"
#include "support/MemoryStorage.h"
#include "support/StorageContractTests.h"

namespace {

namespace fs = std::filesystem;

class MemoryEnvironment final : public testsupport::StorageContractEnvironment {
public:
    MemoryEnvironment()
    {
        // Small chunks, so every transfer runs several.
        m_storage->setChunkSize(16 * 1024);
        m_storage->putFolder("/work");
        m_root = m_storage->makeRoot();
    }

    std::shared_ptr<StorageItem> folder() override
    {
        // The root is listed to reach the folder; the folder itself is not.
        const auto request = m_root->enumChildrenRequest();
        testsupport::runRequest(request);
        return m_root->children() && !m_root->children()->empty() ? m_root->children()->front() : nullptr;
    }

    std::vector<std::string> transfers() override
    {
        std::vector<std::string> found;
        for (const auto& call : m_storage->calls()) {
            if (call.starts_with("download ") || call.starts_with("upload "))
                found.push_back(call);
        }
        return found;
    }

private:
    std::shared_ptr<testsupport::MemoryStorage> m_storage = testsupport::MemoryStorage::make();
    std::shared_ptr<testsupport::MemoryStorageItem> m_root;
};

class LocalEnvironment final : public testsupport::StorageContractEnvironment {
public:
    LocalEnvironment() : m_chain((fs::create_directories(m_home.path() / "work"), m_home.path() / "work")) {}
    std::shared_ptr<StorageItem> folder() override { return m_chain.folder(); }

private:
    testsupport::TempHome m_home;
    testsupport::ItemChain m_chain;
};

}  // namespace

namespace testsupport {

INSTANTIATE_TEST_SUITE_P(
    Storages, StorageContractTest,
    ::testing::Values(StorageContractParam{"Memory", [] { return std::make_unique<MemoryEnvironment>(); }},
                      StorageContractParam{"LocalFile", [] { return std::make_unique<LocalEnvironment>(); }}),
    StorageContractParam::name);

}  // namespace testsupport
