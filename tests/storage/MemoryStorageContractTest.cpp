#include "support/MemoryStorage.h"
#include "support/StorageContractTests.h"

namespace {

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

private:
    std::shared_ptr<testsupport::MemoryStorage> m_storage = testsupport::MemoryStorage::make();
    std::shared_ptr<testsupport::MemoryStorageItem> m_root;
};

}  // namespace

namespace testsupport {

INSTANTIATE_TEST_SUITE_P(Memory, StorageContractTest,
                         ::testing::Values(StorageContractParam{"Memory",
                                                                [] { return std::make_unique<MemoryEnvironment>(); }}),
                         StorageContractParam::name);

}  // namespace testsupport
