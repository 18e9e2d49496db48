/*
 * Tests the storage value types: the conversions from raw integers to the state and permission
 * enums, the algebra of the StorageCapability bit set, the text form of a VellumcrateNotify, and
 * InvalidStorageRequest. InvalidStorageRequest is a request whose only outcome is its stored
 * error. Its test checks that the completion always comes later from the event loop, exactly once,
 * whatever cancel calls come before, during or after.
 */
#include <gtest/gtest.h>

#include "storage/InvalidStorageRequest.h"
#include "storage/StorageCapability.h"
#include "storage/StorageTypes.h"
#include "storage/VellumcrateNotify.h"
#include "support/TestSupport.h"

namespace {

TEST(StorageModelTest, EnumerationsFromRawValues)
{
    // The scan runs from -1 to 6, so both out-of-range ends are hit. Request and item states
    // accept 0 to 4 and the permission accepts only 0 and 1; anything else gives std::nullopt.
    for (int raw = -1; raw <= 6; ++raw) {
        const bool inRange = raw >= 0 && raw <= 4;
        EXPECT_EQ(makeStorageRequestState(raw).has_value(), inRange) << raw;
        EXPECT_EQ(makeStorageItemState(raw).has_value(), inRange) << raw;
        EXPECT_EQ(makeStoragePermission(raw).has_value(), raw == 0 || raw == 1) << raw;
        if (inRange) {
            // An accepted raw value maps to the enumerator with that same integer value.
            EXPECT_EQ(static_cast<int>(*makeStorageRequestState(raw)), raw);
        }
    }
    EXPECT_EQ(makeStorageRequestState(4), StorageRequestState::canceled);
    EXPECT_EQ(makeStorageItemState(4), StorageItemState::renaming);
}

TEST(StorageModelTest, CapabilitySetOperations)
{
    using C = StorageCapability;
    EXPECT_EQ(C::webURL.rawValue(), 0xC);
    // A brace list builds the union of its members, and sets compare equal by their raw bits.
    EXPECT_EQ((C{C::httpURL, C::httpsURL}), C::webURL);
    EXPECT_TRUE(C{}.isEmpty());
    const C s3{C::aclConfiguration, C::httpURL, C::httpsURL};
    EXPECT_EQ(s3.rawValue(), 0xE);
    // unionWith returns a new set and leaves s3 unchanged, which is why s3 can stay const.
    EXPECT_EQ(s3.unionWith(C::secureConnection).rawValue(), 0x1E);
    // The maker's service: the S3 set less the permission pane and the web address.
    EXPECT_EQ(s3.unionWith(C::secureConnection).subtracting(C::aclConfiguration.unionWith(C::webURL)),
              C::secureConnection);
    EXPECT_TRUE(s3.contains(C::webURL));
    EXPECT_FALSE(s3.contains(C::secureConnection));
    EXPECT_EQ(s3.intersection(C{C::httpsURL, C::secureConnection}), C::httpsURL);
    // insert and remove change the set in place, unlike unionWith, subtracting and intersection.
    C changing = C::httpURL;
    changing.insert(C::aclConfiguration);
    changing.remove(C::httpURL);
    EXPECT_EQ(changing, C::aclConfiguration);
}

// Designated initializers must name every field in declaration order. Only action, room and path
// vary here.
VellumcrateNotify notify(VellumcrateNotify::Action action, std::string room, std::optional<std::string> path)
{
    return {.valid = true,
            .id = std::nullopt,
            .room = std::move(room),
            .action = action,
            .path = std::move(path),
            .date = {},
            .message = {},
            .meta = std::nullopt,
            .localPath = std::nullopt};
}

TEST(StorageModelTest, NotifyDescription)
{
    using Action = VellumcrateNotify::Action;
    EXPECT_EQ(notify(Action::put, "r1", "/docs/a.txt").description(), "action=put room=r1 path=/docs/a.txt");
    // A missing path prints as "nil", while an empty room prints nothing after "room=".
    EXPECT_EQ(notify(Action::message, "r1", std::nullopt).description(), "action=message room=r1 path=nil");
    // The enumerator is spelled delete_ because delete is a keyword, but the description prints
    // "delete".
    EXPECT_EQ(notify(Action::delete_, "", "/x").description(), "action=delete room= path=/x");
    EXPECT_EQ(notify(Action::download, "", "/x").description(), "action=download room= path=/x");
}

TEST(InvalidStorageRequestTest, CompletesOnceAfterExecuteReturnedWhateverCancelDoes)
{
    // The same checks run with and without a cancel before execute, so a cancel never replaces the
    // stored error.
    for (const bool cancelBefore : {false, true}) {
        const auto request = InvalidStorageRequest::make(StorageError(StorageError::Code::invalidPath, ""));
        EXPECT_EQ(request->title(), "invalid request");
        if (cancelBefore)
            request->cancel();
        int calls = 0;
        bool returned = false;
        std::optional<StorageError> got;
        request->execute([&](std::optional<StorageError> error) {
            // returned is set only after execute returns, so this expectation fails if the
            // completion runs synchronously inside execute.
            EXPECT_TRUE(returned) << "never inside execute";
            ++calls;
            got = error;
        });
        returned = true;
        request->cancel();
        // Progress stays at 0 until the completion has run and then reads 100.
        EXPECT_EQ(request->progress(), 0.0);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return calls > 0; }));
        request->cancel();
        // The extra 20 ms of event processing gives a second completion time to arrive, so calls
        // == 1 shows there was none.
        testsupport::pumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(got, StorageError(StorageError::Code::invalidPath, ""));
        EXPECT_EQ(request->progress(), 100.0);
    }
    // Made without an error, the request fails with networkError and the text "invalid request".
    const auto usual = InvalidStorageRequest::make();
    std::optional<StorageError> got;
    usual->execute([&](std::optional<StorageError> error) { got = error; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, StorageError(StorageError::Code::networkError, "invalid request"));
}

}  // namespace
