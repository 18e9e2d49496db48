#include <gtest/gtest.h>

#include <QByteArray>
#include <openssl/evp.h>

#include "account/AccountPassCode.h"
#include "account/ZephraAccount.h"
#include "lib/UT.h"

namespace {

// "Café" with a composed "é", and the same text decomposed.
const std::string COMPOSED = "Caf\xC3\xA9-42";
const std::string DECOMPOSED = "Cafe\xCC\x81-42";

std::optional<std::string> decoded(const std::string& text)
{
    std::uint16_t salt = 0;
    return UT::decode(text, salt);
}

// A hash text made here, by the stored format, with its own count and salt.
std::string hashText(const std::string& passCode, const std::string& accountID, int iterations, const QByteArray& salt)
{
    const std::string input = passCode + AccountPassCode::accountDigest(accountID);
    QByteArray hash(32, '\0');
    PKCS5_PBKDF2_HMAC(input.data(), int(input.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
        int(salt.size()), iterations, EVP_sha256(), int(hash.size()), reinterpret_cast<unsigned char*>(hash.data()));
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + salt.toBase64().toStdString() + "$"
        + hash.toBase64().toStdString();
}

TEST(AccountPassCode, TheDigestWrapsTheIdAndAPrefixOfItsEncoding)
{
    const std::string id = "0F9B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D";
    const std::string digest = AccountPassCode::accountDigest(id);
    EXPECT_EQ(digest, "[" + id + "#" + UT::encode(id).substr(0, 12) + "]");
    EXPECT_EQ(digest.size(), id.size() + 12 + 3);
    EXPECT_NE(digest, AccountPassCode::accountDigest("0F9B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2E"));
}

TEST(AccountPassCode, APassCodeVerifiesOnlyAsTyped)
{
    const ZephraAccount account(AccountBase::makeID());
    const std::string stored = AccountPassCode::encode(COMPOSED, account);

    EXPECT_TRUE(AccountPassCode::verify(COMPOSED, stored, account));
    EXPECT_TRUE(AccountPassCode::verify(DECOMPOSED, stored, account));
    const std::string wrong[] = {
        COMPOSED.substr(0, COMPOSED.size() - 1),
        COMPOSED + "2",
        " " + COMPOSED,
        "",
        "CAF\xC3\x89-42",
    };
    for (const auto& entry : wrong)
        EXPECT_FALSE(AccountPassCode::verify(entry, stored, account)) << entry;

    EXPECT_TRUE(stored.starts_with("pbkdf2-sha256$100000$")) << stored;
    EXPECT_EQ(stored.find("Caf"), std::string::npos);
    EXPECT_FALSE(decoded(stored));
    EXPECT_TRUE(AccountPassCode::hasPassCode(ZephraAccount(AccountConfig{
        {"accounttype", "zephra"}, {"accountid", account.id()}, {"passcode", stored}})));
}

TEST(AccountPassCode, AStoredTextBelongsToItsAccountOnly)
{
    const ZephraAccount a(AccountBase::makeID());
    const ZephraAccount b(AccountBase::makeID());
    EXPECT_FALSE(AccountPassCode::verify(COMPOSED, AccountPassCode::encode(COMPOSED, a), b));
    // A no-pass-code text copied across locks the other account.
    ZephraAccount c(AccountBase::makeID());
    c.setEncodedPassCode(*a.encodedPassCode());
    EXPECT_TRUE(AccountPassCode::hasPassCode(c));
    EXPECT_FALSE(AccountPassCode::verify("", *c.encodedPassCode(), c));
}

TEST(AccountPassCode, TwoEncodingsDifferAndBothVerify)
{
    const ZephraAccount account(AccountBase::makeID());
    const std::string first = AccountPassCode::encode("1234", account);
    const std::string second = AccountPassCode::encode("1234", account);
    EXPECT_NE(first, second);
    EXPECT_TRUE(AccountPassCode::verify("1234", first, account));
    EXPECT_TRUE(AccountPassCode::verify("1234", second, account));
}

TEST(AccountPassCode, AHashTextKeepsItsOwnCount)
{
    const ZephraAccount account(AccountBase::makeID());
    const QByteArray salt("0123456789abcdef");
    const std::string stored = hashText("1234", account.id(), 1000, salt);
    EXPECT_TRUE(AccountPassCode::verify("1234", stored, account));
    EXPECT_FALSE(AccountPassCode::verify("1235", stored, account));
}

TEST(AccountPassCode, ACountAboveTheCapNeverVerifies)
{
    static_assert(AccountPassCode::MAX_HASH_ITERATIONS == 1000000);
    const ZephraAccount account(AccountBase::makeID());
    const QByteArray salt("0123456789abcdef");
    struct Case {
        int iterations;
        bool verifies;
    };
    const Case cases[] = {
        {AccountPassCode::MAX_HASH_ITERATIONS, true},
        {AccountPassCode::MAX_HASH_ITERATIONS + 1, false},
    };
    for (const Case& c : cases) {
        // A true hash at that count: only the cap can refuse it.
        const std::string stored = hashText("1234", account.id(), c.iterations, salt);
        EXPECT_EQ(AccountPassCode::verify("1234", stored, account), c.verifies) << stored;
    }
}

TEST(AccountPassCode, AMalformedHashTextNeverVerifies)
{
    const ZephraAccount account(AccountBase::makeID());
    const QByteArray salt("0123456789abcdef");
    const std::string good = hashText("1234", account.id(), 1, salt);
    ASSERT_TRUE(AccountPassCode::verify("1234", good, account));
    const std::string hash = good.substr(good.rfind('$') + 1);
    const std::string saltText = salt.toBase64().toStdString();
    const std::string malformed[] = {
        "pbkdf2-sha256$0$" + saltText + "$" + hash,
        "pbkdf2-sha256$1000001$" + saltText + "$" + hash,
        "pbkdf2-sha256$-1$" + saltText + "$" + hash,
        "pbkdf2-sha256$+1$" + saltText + "$" + hash,
        "pbkdf2-sha256$1 $" + saltText + "$" + hash,
        "pbkdf2-sha256$$" + saltText + "$" + hash,
        "pbkdf2-sha256$1$" + QByteArray("0123456789abcde").toBase64().toStdString() + "$" + hash,
        "pbkdf2-sha256$1$" + saltText + "$" + hash.substr(0, hash.size() - 4),
        "pbkdf2-sha256$1$" + saltText + "$" + hash + "$",
        "pbkdf2-sha256$1$" + saltText.substr(0, saltText.size() - 2) + "$" + hash,
        "pbkdf2-sha256$1$" + saltText + "!$" + hash,
        "pbkdf2-sha256$1$" + saltText + "$" + hash.substr(0, hash.size() - 1),
        "pbkdf2-sha256$1$" + saltText,
        "pbkdf2-sha256$",
    };
    for (const auto& text : malformed) {
        EXPECT_FALSE(AccountPassCode::verify("1234", text, account)) << text;
        EXPECT_FALSE(AccountPassCode::verify("", text, account)) << text;
    }
}

TEST(AccountPassCode, ANewAccountHasNoPassCodeUntilOneIsSet)
{
    ZephraAccount account(AccountBase::makeID());
    const ZephraAccount other(AccountBase::makeID());
    EXPECT_NE(account.id(), other.id());
    EXPECT_NE(account.encodedPassCode(), other.encodedPassCode());
    EXPECT_FALSE(AccountPassCode::hasPassCode(account));
    EXPECT_EQ(decoded(*account.encodedPassCode()), AccountPassCode::accountDigest(account));
    EXPECT_TRUE(AccountPassCode::verify("", *account.encodedPassCode(), account));
    EXPECT_FALSE(AccountPassCode::verify("x", *account.encodedPassCode(), account));

    account.setEncodedPassCode(AccountPassCode::encode("secret", account));
    EXPECT_TRUE(AccountPassCode::hasPassCode(account));
    EXPECT_FALSE(AccountPassCode::verify("", *account.encodedPassCode(), account));

    account.setEncodedPassCode(AccountPassCode::encode("", account));
    EXPECT_FALSE(AccountPassCode::hasPassCode(account));
    EXPECT_TRUE(AccountPassCode::verify("", *account.encodedPassCode(), account));
}

TEST(AccountPassCode, EmptyAndGarbageTextsVerifyNothing)
{
    const ZephraAccount account(AccountBase::makeID());
    const std::string digest = AccountPassCode::accountDigest(account);
    for (const std::string& text : {std::string(), std::string("garbage"), std::string("00ff"), digest,
             UT::encode("secret"), std::string("pbkdf2-sha1$1$AAAA$AAAA")}) {
        for (const std::string& entry : {std::string(), std::string("secret"), digest})
            EXPECT_FALSE(AccountPassCode::verify(entry, text, account)) << text << " / " << entry;
    }
}

TEST(AccountPassCode, ATextEncodedByTheOldSchemeStillVerifies)
{
    // Records may hold UT.encode(code + digest), salted; such texts keep working.
    const ZephraAccount account(AccountBase::makeID());
    const std::string stored = UT::encode(COMPOSED + AccountPassCode::accountDigest(account), 0x1234);
    EXPECT_TRUE(AccountPassCode::hasPassCode(ZephraAccount(AccountConfig{
        {"accounttype", "zephra"}, {"accountid", account.id()}, {"passcode", stored}})));
    EXPECT_TRUE(AccountPassCode::verify(DECOMPOSED, stored, account));
    EXPECT_FALSE(AccountPassCode::verify(COMPOSED + "x", stored, account));
}

}  // namespace
