// The pass code that locks an account: its stored text, kept in the account's record
// under "passcode", and the check of an entry against it.
//
// A pass code is stored as a salted PBKDF2-HMAC-SHA256 hash text,
// "pbkdf2-sha256$<iterations>$<salt>$<hash>" (base64 salt and hash), over the pass
// code followed by the account digest, so a stored text belongs to one account only.
// An account without a pass code stores UT.encode of its digest alone, salted; no
// other flag says whether an account is locked. Texts are compared as NFC forms.
//
// Static operations only; main thread (they keep no state, so any thread would do).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Account;

class AccountPassCode {
public:
    AccountPassCode() = delete;

    // Every stored pass-code text depends on these: they never change.
    static constexpr char DIGEST_LEADING_MARK = '[';
    static constexpr char DIGEST_SEPARATOR = '#';
    static constexpr char DIGEST_CLOSING_MARK = ']';
    // K: the characters of the unsalted encoding of the id that the digest takes.
    static constexpr std::size_t DIGEST_PREFIX_LENGTH = 12;

    static constexpr const char* HASH_SCHEME = "pbkdf2-sha256";
    // The count each new hash text carries; older texts keep theirs.
    static constexpr int HASH_ITERATIONS = 100000;
    // A stored count above this never verifies: the check runs on the GUI thread, and a
    // planted or damaged text must not stall it for more than a fraction of a second.
    static constexpr int MAX_HASH_ITERATIONS = 10 * HASH_ITERATIONS;
    static constexpr std::size_t HASH_SALT_BYTES = 16;
    static constexpr std::size_t HASH_BYTES = 32;

    // The leading mark, the id, the separator, the first K characters of
    // UT.encode(id) without a salt, the closing mark.
    static std::string accountDigest(const Account& account);
    static std::string accountDigest(const std::string& accountID);

    // A hash text for a pass code; for the empty one, the no-pass-code value.
    static std::string encode(const std::string& passCode, const Account& account);
    static std::string encode(const std::string& passCode, const std::string& accountID);

    // Whether `entry` is the pass code of `encodedPassCode` for this account. A hash
    // text is recomputed with its own salt and count; a malformed one never verifies.
    // Any other text is decoded (a refused one as "") and compared with entry + digest.
    static bool verify(const std::string& entry, const std::string& encodedPassCode, const Account& account);

    // The account is locked: it has a stored text and that text does not decode to
    // its digest alone. A hash text, an empty or a garbage text all lock it.
    static bool hasPassCode(const Account& account);

    // The low 16 bits of the monotonic clock, the salt of a no-pass-code value.
    static std::uint16_t clockSalt();
};
