#include "account/AccountPassCode.h"

#include <QByteArray>
#include <QString>
#include <charconv>
#include <chrono>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <optional>
#include <string_view>
#include <vector>

#include "account/Account.h"
#include "lib/UT.h"

namespace {

struct PassCodeHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

std::string nfc(const std::string& text)
{
    return QString::fromStdString(text).normalized(QString::NormalizationForm_C).toStdString();
}

QByteArray derive(const std::string& passCode, const std::string& digest, const QByteArray& salt, int iterations)
{
    const std::string input = nfc(passCode + digest);
    QByteArray out(AccountPassCode::HASH_BYTES, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(input.data(), static_cast<int>(input.size()),
        reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()), iterations,
        EVP_sha256(), static_cast<int>(out.size()), reinterpret_cast<unsigned char*>(out.data()));
    // Only a broken crypto library fails here; an unusable stored text must not come of it.
    if (ok != 1)
        qFatal("PBKDF2 failed");
    return out;
}

std::string hashPrefix()
{
    return std::string(AccountPassCode::HASH_SCHEME) + "$";
}

bool isHashText(const std::string& text)
{
    return text.starts_with(hashPrefix());
}

// Strict base64 of exactly `size` bytes: the canonical form only.
std::optional<QByteArray> decodeField(std::string_view field, std::size_t size)
{
    const QByteArray text(field.data(), static_cast<qsizetype>(field.size()));
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result || static_cast<std::size_t>(result.decoded.size()) != size || result.decoded.toBase64() != text)
        return std::nullopt;
    return result.decoded;
}

std::optional<PassCodeHash> parseHashText(const std::string& text)
{
    std::vector<std::string_view> fields;
    std::string_view rest(text);
    for (std::size_t at; (at = rest.find('$')) != std::string_view::npos; rest.remove_prefix(at + 1))
        fields.push_back(rest.substr(0, at));
    fields.push_back(rest);
    if (fields.size() != 4 || fields[0] != AccountPassCode::HASH_SCHEME)
        return std::nullopt;

    PassCodeHash parsed;
    const auto& count = fields[1];
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), parsed.iterations);
    if (count.empty() || error != std::errc() || end != count.data() + count.size() || parsed.iterations < 1
        || parsed.iterations > AccountPassCode::MAX_HASH_ITERATIONS)
        return std::nullopt;
    auto salt = decodeField(fields[2], AccountPassCode::HASH_SALT_BYTES);
    auto hash = decodeField(fields[3], AccountPassCode::HASH_BYTES);
    if (!salt || !hash)
        return std::nullopt;
    parsed.salt = *salt;
    parsed.hash = *hash;
    return parsed;
}

}  // namespace

std::string AccountPassCode::accountDigest(const Account& account)
{
    return accountDigest(account.id());
}

std::string AccountPassCode::accountDigest(const std::string& accountID)
{
    // The encoding is hexadecimal digits, so characters and bytes count alike.
    const std::string encoded = UT::encode(accountID);
    return DIGEST_LEADING_MARK + accountID + DIGEST_SEPARATOR + encoded.substr(0, DIGEST_PREFIX_LENGTH)
        + DIGEST_CLOSING_MARK;
}

std::string AccountPassCode::encode(const std::string& passCode, const Account& account)
{
    return encode(passCode, account.id());
}

std::string AccountPassCode::encode(const std::string& passCode, const std::string& accountID)
{
    const std::string digest = accountDigest(accountID);
    if (passCode.empty())
        return UT::encode(digest, clockSalt());

    QByteArray salt(HASH_SALT_BYTES, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1)
        qFatal("no random bytes for a pass-code salt");
    const QByteArray hash = derive(passCode, digest, salt, HASH_ITERATIONS);
    return hashPrefix() + std::to_string(HASH_ITERATIONS) + "$" + salt.toBase64().toStdString() + "$"
        + hash.toBase64().toStdString();
}

bool AccountPassCode::verify(const std::string& entry, const std::string& encodedPassCode, const Account& account)
{
    const std::string digest = accountDigest(account);
    if (isHashText(encodedPassCode)) {
        const auto parsed = parseHashText(encodedPassCode);
        if (!parsed)
            return false;
        const QByteArray hash = derive(entry, digest, parsed->salt, parsed->iterations);
        return CRYPTO_memcmp(hash.constData(), parsed->hash.constData(), HASH_BYTES) == 0;
    }
    std::uint16_t salt = 0;
    const std::string decoded = UT::decode(encodedPassCode, salt).value_or("");
    return nfc(decoded) == nfc(entry + digest);
}

bool AccountPassCode::hasPassCode(const Account& account)
{
    const auto encoded = account.encodedPassCode();
    if (!encoded)
        return false;
    std::uint16_t salt = 0;
    return UT::decode(*encoded, salt) != accountDigest(account);
}

std::uint16_t AccountPassCode::clockSalt()
{
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<std::uint16_t>(ticks & 0xffff);
}
