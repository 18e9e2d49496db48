// What the connection tests of the S3-style accounts share: accounts set up for the
// test S3 server, and one connect awaited and checked for its calling rules.
#pragma once

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

#include "account/AmazonS3Account.h"
#include "account/AmazonS3CompatibleAccount.h"
#include "lib/UT.h"
#include "support/S3TestServer.h"
#include "support/TestSupport.h"

namespace accounttest {

using testsupport::S3TestServer;

// The server's key pair, the secret stored as a form stores it.
template <typename Kind>
void setServerKeys(Kind& account, const std::string& secretAccessKey = S3TestServer::secretAccessKey(),
                   const std::string& accessKeyID = S3TestServer::accessKeyId())
{
    account.setAccessKeyID(accessKeyID);
    account.setEncodedSecretAccessKey(UT::encode(secretAccessKey));
}

inline std::shared_ptr<AmazonS3CompatibleAccount> compatibleAccount(const std::string& endPoint, int signVersion = 4)
{
    auto account = std::make_shared<AmazonS3CompatibleAccount>(AccountBase::makeID());
    account->setEndPoint(endPoint);
    account->setSignVersion(signVersion);
    setServerKeys(*account);
    return account;
}

inline std::shared_ptr<AmazonS3Account> amazonAccount(const std::string& endPoint)
{
    auto account = std::make_shared<AmazonS3Account>(AccountBase::makeID());
    account->setEndPoint(endPoint);
    setServerKeys(*account);
    return account;
}

struct Connection {
    int calls = 0;
    bool calledBeforeReturn = false;
    std::shared_ptr<StorageItem> root;
    std::optional<StorageError> error;
};

// Connects, waits for the completion and checks that it came once, after connect
// returned, with exactly one of root and error.
inline Connection connectAndWait(Account& account)
{
    auto state = std::make_shared<Connection>();
    auto returned = std::make_shared<bool>(false);
    account.connect(false, [state, returned](std::shared_ptr<StorageItem> root, std::optional<StorageError> error) {
        state->calledBeforeReturn = state->calledBeforeReturn || !*returned;
        ++state->calls;
        state->root = std::move(root);
        state->error = std::move(error);
    });
    *returned = true;
    EXPECT_TRUE(testsupport::pumpUntil([&] { return state->calls > 0; }, std::chrono::seconds(30)));
    // A second call would come in a later turn of the main queue.
    testsupport::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(state->calls, 1);
    EXPECT_FALSE(state->calledBeforeReturn);
    EXPECT_NE(state->root == nullptr, state->error == std::nullopt);
    return *state;
}

}  // namespace accounttest
