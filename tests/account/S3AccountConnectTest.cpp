// Connecting the Amazon S3, S3-compatible and Zephra accounts to the test S3 server.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "account/AccountConnectSupport.h"
#include "account/ZephraAccount.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "support/LogCapture.h"
#include "support/LoopbackAmazonHosts.h"

namespace {

using namespace accounttest;

// Collects the names of the root's children into a sorted set, so tests compare listings without
// regard to order.
std::set<std::string> childNames(const StorageItem& root)
{
    std::set<std::string> names;
    // When children() holds no value the loop runs over an empty list, so the result is an empty
    // set rather than an access to an empty optional.
    for (const auto& child : root.children().value_or(StorageItem::Children{}))
        names.insert(child->name());
    return names;
}

// The server with one fresh bucket per test, in a private home for the user defaults.
class S3AccountConnectTest : public testsupport::S3ServerTest {
protected:
    // server().endpoint() carries no scheme; the server speaks plain HTTP, which is why the https
    // case in FailuresReachOnlyTheCompletion ends in a network error.
    std::string plainEndPoint() const { return "http://" + server().endpoint(); }

    // As a member it is built after the S3ServerTest base and destroyed before it, so its lifetime
    // covers one test body and the defaults that test writes.
    testsupport::TempHome home;
};

// A suite of its own, so that the server holds exactly the fixture's bucket and one more.
class S3AccountListingTest : public S3AccountConnectTest {};

// Four account kinds connect once each. The root must carry the account's ID as its name and list
// exactly the two buckets, every request must carry the expected Authorization prefix, and only
// Amazon S3 sends location queries.
TEST_F(S3AccountListingTest, EveryKindListsTheBucketsSignedAsSet)
{
    // A unique name keeps the second bucket from clashing with the fixture's bucket.
    const std::string second = S3TestServer::uniqueBucketName("second");
    ASSERT_TRUE(server().createBucket(second));
    // Amazon S3 asks each bucket's region of the global host, here on loopback.
    const testsupport::LoopbackAmazonHosts hosts;
    // The Zephra case reads this setting when its account is built (see
    // ZephraConnectsToTheSettingWhateverItsRecordSays), so it must be set before any make() runs;
    // one write serves all four cases.
    standardUserDefaults().set(DEFAULTS_KEY_ZEPHRAENDPOINTURL, plainEndPoint());

    // signature keeps its trailing space so that version 2's "AWS " cannot match a version 4
    // header: "AWS4-HMAC-SHA256 ..." starts with "AWS" but not with "AWS ".
    struct Case {
        const char* label;
        std::function<std::shared_ptr<Account>()> make;
        const char* signature;
        // When set, one location query is expected per listed bucket, so two here; otherwise none.
        bool asksLocations;
    };
    // The first three makers capture the fixture by reference for plainEndPoint(); the Zephra
    // maker needs no capture because its endpoint comes from the user default set above.
    const Case cases[] = {
        {"S3-compatible, version 4", [&] { return compatibleAccount(plainEndPoint(), 4); }, "AWS4-HMAC-SHA256 ", false},
        {"S3-compatible, version 2", [&] { return compatibleAccount(plainEndPoint(), 2); }, "AWS ", false},
        {"Amazon S3", [&] { return amazonAccount(plainEndPoint()); }, "AWS4-HMAC-SHA256 ", true},
        {"Zephra",
         [] {
             auto account = std::make_shared<ZephraAccount>(AccountBase::makeID());
             setServerKeys(*account);
             return account;
         },
         "AWS4-HMAC-SHA256 ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared per case, so the signature check below sees only this case's requests and not
        // the previous kind's, which may use another prefix.
        ASSERT_TRUE(server().clearLog());
        const auto account = c.make();
        const Connection connection = connectAndWait(*account);
        // The streamed description is evaluated only when the assertion fails, that is when error
        // holds a value.
        ASSERT_EQ(connection.error, std::nullopt) << connection.error->description();
        ASSERT_TRUE(connection.root);
        EXPECT_EQ(connection.root->name(), account->id());
        EXPECT_EQ(childNames(*connection.root), (std::set<std::string>{bucket, second}));

        const auto log = server().requestLog();
        ASSERT_FALSE(log.empty());
        int locationRequests = 0;
        for (const auto& record : log) {
            // A request with no authorization header compares an empty string and fails the check
            // instead of dereferencing an empty optional.
            EXPECT_TRUE(record.header("authorization").value_or("").starts_with(c.signature))
                << record.method << " " << record.path << "?" << record.query;
            // S3 asks a bucket's region with the location subresource, so a query beginning with
            // "location" marks one such request.
            locationRequests += record.query.starts_with("location") ? 1 : 0;
        }
        // With bucket and second listed, Amazon S3 is expected to send exactly 2; the other kinds
        // 0.
        EXPECT_EQ(locationRequests, c.asksLocations ? 2 : 0);
    }
}

// Eight ways for a connect to fail. Each must surface only as the completion's error with the
// expected code and no root, leave the config unchanged and, where the server answered, put its
// error code at the start of the native message.
TEST_F(S3AccountConnectTest, FailuresReachOnlyTheCompletion)
{
    struct Case {
        const char* label;
        std::function<std::shared_ptr<Account>()> make;
        std::function<void()> arrange;
        StorageError::Code code;
        const char* serverCode;  // the start of the native message; none for transport failures
    };
    // Returns a maker rather than an account, so each case builds its account inside the loop; [=,
    // this] copies the three arguments because the maker outlives this call, and keeps this for
    // plainEndPoint().
    const auto withKeys = [&](int signVersion, const std::string& secret, const std::string& keyID) {
        return [=, this] {
            auto account = compatibleAccount(plainEndPoint(), signVersion);
            setServerKeys(*account, secret, keyID);
            return account;
        };
    };
    // Uses compatibleAccount's default sign version.
    const auto plain = [&] { return compatibleAccount(plainEndPoint()); };
    // The arrangement for cases that need no server rule.
    const auto nothing = [] {};
    // Credential cases expect loginFailed; QuotaExceeded with 403 maps to quotaExceeded while
    // InternalError with 500 maps to networkError; failNth targets the first GET of "/", the
    // bucket list; the two transport cases carry a null serverCode.
    const Case cases[] = {
        {"wrong secret, version 4", withKeys(4, "not-the-secret", S3TestServer::accessKeyId()), nothing,
         StorageError::Code::loginFailed, "SignatureDoesNotMatch\n"},
        {"wrong secret, version 2", withKeys(2, "not-the-secret", S3TestServer::accessKeyId()), nothing,
         StorageError::Code::loginFailed, "SignatureDoesNotMatch\n"},
        {"unknown access key ID", withKeys(4, S3TestServer::secretAccessKey(), "NOSUCHKEY"), nothing,
         StorageError::Code::loginFailed, "InvalidAccessKeyId\n"},
        {"stored secret that no longer decodes",
         [&] {
             auto account = compatibleAccount(plainEndPoint());
             // The stored secret is not valid encoding; the case expects the request still to be
             // signed and sent, then refused by the server with SignatureDoesNotMatch, rather than
             // failing before any request.
             account->setEncodedSecretAccessKey("not hexadecimal");
             return account;
         },
         nothing, StorageError::Code::loginFailed, "SignatureDoesNotMatch\n"},
        {"QuotaExceeded on the bucket list", plain,
         [&] { ASSERT_NE(server().failNth("GET", "^/$", 1, 403, "QuotaExceeded"), 0); },
         StorageError::Code::quotaExceeded, "QuotaExceeded\n"},
        {"InternalError on the bucket list", plain,
         [&] { ASSERT_NE(server().failNth("GET", "^/$", 1, 500, "InternalError"), 0); },
         StorageError::Code::networkError, "InternalError\n"},
        {"closed port",
         [] { return compatibleAccount("http://127.0.0.1:" + std::to_string(testsupport::closedPort())); }, nothing,
         StorageError::Code::networkError, nullptr},
        {"https against the plain server", [&] { return compatibleAccount("https://" + server().endpoint()); },
         nothing, StorageError::Code::networkError, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // reset comes before arrange, so a rule a case adds applies to its own connect.
        ASSERT_TRUE(server().reset());
        c.arrange();
        const auto account = c.make();
        // Snapshot compared at the end: a failed connect must leave the account's config as it
        // was.
        const AccountConfig before = account->config();
        // Built per case after the reset and arrange, so it holds only the lines written during
        // this connect.
        testsupport::LogCapture log;
        const Connection connection = connectAndWait(*account);
        ASSERT_TRUE(connection.error);
        EXPECT_EQ(connection.error->code(), c.code) << connection.error->description();
        EXPECT_FALSE(connection.root);
        if (c.serverCode) {
            // serverCode ends in a newline, so "InternalError\n" does not match a longer code that
            // merely starts with the same letters.
            EXPECT_TRUE(connection.error->nativeMessage().starts_with(c.serverCode))
                << connection.error->nativeMessage();
        } else {
            // For the closed port and the https attempt, no request may reach the server's log.
            EXPECT_TRUE(server().requestLog().empty());
        }
        EXPECT_EQ(account->config(), before);
        // The account itself logs nothing; the lines are the bucket list's.
        for (const auto& line : log.lines())
            EXPECT_TRUE(line.text.starts_with("AmazonS3:")) << line.text;
    }
}

// A connect builds a fresh root from the account's settings at that moment: after switching from
// version 4 to 2, every request is signed "AWS ". The lifecycle calls that follow are expected to
// change nothing.
TEST_F(S3AccountConnectTest, EachConnectBuildsANewRootWithTheSettingsOfThatMoment)
{
    const auto account = compatibleAccount(plainEndPoint(), 4);
    const Connection first = connectAndWait(*account);
    ASSERT_TRUE(first.root);

    // The edit goes through a separate account built from a copy of the config, then reaches the
    // connected account through applyConfig.
    AmazonS3CompatibleAccount edited(account->config());
    edited.setSignVersion(2);
    account->applyConfig(edited);
    // Cleared after the first connect so the check covers only the second connect's requests.
    ASSERT_TRUE(server().clearLog());
    const Connection second = connectAndWait(*account);
    ASSERT_TRUE(second.root);
    // Compares pointers: the second connect must not hand back the first root object.
    EXPECT_NE(second.root, first.root);
    const auto log = server().requestLog();
    ASSERT_FALSE(log.empty());
    for (const auto& record : log)
        EXPECT_TRUE(record.header("authorization").value_or("").starts_with("AWS ")) << record.path;

    // Closing and the empty lifecycle calls leave the account, the root and the log alone.
    const AccountConfig before = account->config();
    // Taken before the calls below, to show they leave the first root's listing untouched.
    const auto children = first.root->children();
    // Any line written by the five calls would fail the emptiness check.
    testsupport::LogCapture lines;
    account->close(first.root);
    account->activate();
    account->deactivate();
    account->configDidUpdate();
    account->removeData();
    EXPECT_EQ(account->config(), before);
    EXPECT_EQ(first.root->children(), children);
    EXPECT_TRUE(lines.lines().empty());
}

// The Zephra account ignores an endpoint stored in its record and uses the user default. elsewhere
// points at a closed port, so a successful listing shows the setting won.
TEST_F(S3AccountConnectTest, ZephraConnectsToTheSettingWhateverItsRecordSays)
{
    standardUserDefaults().set(DEFAULTS_KEY_ZEPHRAENDPOINTURL, plainEndPoint());
    const std::string elsewhere = "http://127.0.0.1:" + std::to_string(testsupport::closedPort());
    ZephraAccount account(AccountConfig{
        {ACCOUNT_KEY_TYPE, ZephraAccount::ACCOUNT_TYPE},
        {"endpoint", elsewhere},
        {ZephraAccount::CONFIG_ACCESSKEYID_KEY, S3TestServer::accessKeyId()},
        {ZephraAccount::CONFIG_ENCODED_SECRETACCESSKEY_KEY, UT::encode(S3TestServer::secretAccessKey())},
    });
    EXPECT_EQ(account.ZEPHRA_END_POINT_URL, plainEndPoint());
    // The record's "endpoint" entry is dropped from the account's config, not only ignored.
    EXPECT_FALSE(account.config().contains("endpoint"));

    const Connection connection = connectAndWait(account);
    ASSERT_EQ(connection.error, std::nullopt) << connection.error->description();
    ASSERT_TRUE(connection.root);
    // Only membership is checked: outside the listing suite the server may hold buckets besides
    // the fixture's.
    EXPECT_TRUE(childNames(*connection.root).contains(bucket));
}

// Needs no S3 server, only a private home so the defaults written here stay within the test.
class ZephraAccountTest : public testsupport::TempHomeTest {};

TEST_F(ZephraAccountTest, TheSettingIsTakenOnlyForHttpsOrThisMachine)
{
    // Read before this test writes the setting, so it is the built-in URL.
    const std::string builtIn = ZephraAccount(AccountBase::makeID()).ZEPHRA_END_POINT_URL;
    EXPECT_TRUE(builtIn.starts_with("https://")) << builtIn;

    // Both initializers read the setting.
    const std::function<std::unique_ptr<ZephraAccount>()> makers[] = {
        [] { return std::make_unique<ZephraAccount>(AccountBase::makeID()); },
        [] { return std::make_unique<ZephraAccount>(AccountConfig{{ACCOUNT_KEY_TYPE, ZephraAccount::ACCOUNT_TYPE}}); },
    };
    // Both constructors are checked against the same accepted and refused values, since each reads
    // the setting.
    for (const auto& make : makers) {
        for (const char* taken : {"https://zephra.test", "http://localhost:9000", "http://127.0.0.1:9", "http://[::1]:9"}) {
            standardUserDefaults().set(DEFAULTS_KEY_ZEPHRAENDPOINTURL, taken);
            EXPECT_EQ(make()->ZEPHRA_END_POINT_URL, taken);
        }
        for (const char* refused : {"http://example.com", "ftp://127.0.0.1/", "not an address"}) {
            SCOPED_TRACE(refused);
            standardUserDefaults().set(DEFAULTS_KEY_ZEPHRAENDPOINTURL, refused);
            // One capture per refused value, so the count of one line applies to each account
            // built.
            testsupport::LogCapture log;
            const auto account = make();
            EXPECT_EQ(account->ZEPHRA_END_POINT_URL, builtIn);
            const auto lines = log.lines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, 'w');
            EXPECT_TRUE(lines[0].text.starts_with(account->logTitle())) << lines[0].text;
            EXPECT_NE(lines[0].text.find(refused), std::string::npos) << lines[0].text;
        }
    }
}

// activate and deactivate each write exactly one debug line, titled with logTitle() and naming the
// call.
TEST_F(ZephraAccountTest, ActivateAndDeactivateWriteOneDebugLineEach)
{
    ZephraAccount account(AccountBase::makeID());
    // The title ends in a space, so messages such as "activate" follow it directly, as the lines
    // below expect.
    EXPECT_EQ(account.logTitle(), "zph-storage-account:" + account.id() + " ");
    {
        testsupport::LogCapture log;
        account.activate();
        account.deactivate();
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].level, 'd');
        EXPECT_EQ(lines[0].text, account.logTitle() + "activate");
        EXPECT_EQ(lines[1].level, 'd');
        EXPECT_EQ(lines[1].text, account.logTitle() + "deactivate");
    }
    // With the threshold at information the two debug lines are filtered out, so the capture stays
    // empty.
    testsupport::LogCapture log("information");
    account.activate();
    account.deactivate();
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
