// What a storage allows for its items: reading and changing an object's access
// permission, and giving its web address over HTTP or HTTPS. An option set over one
// signed 64-bit value; a plain value.
#pragma once

#include <cstdint>
#include <initializer_list>

class StorageCapability {
public:
    // 0x1 is not used.
    static const StorageCapability aclConfiguration;  // 0x2
    static const StorageCapability httpURL;           // 0x4
    static const StorageCapability httpsURL;          // 0x8
    // The account talks HTTPS; with httpsURL it preselects the HTTPS address.
    static const StorageCapability secureConnection;  // 0x10
    // [httpURL, httpsURL]
    static const StorageCapability webURL;

    constexpr StorageCapability() = default;
    constexpr explicit StorageCapability(std::int64_t rawValue) : m_rawValue(rawValue) {}
    // The union of the options; an empty list gives the empty set.
    constexpr StorageCapability(std::initializer_list<StorageCapability> options)
    {
        for (const auto& option : options)
            m_rawValue |= option.m_rawValue;
    }

    constexpr std::int64_t rawValue() const { return m_rawValue; }
    constexpr bool isEmpty() const { return m_rawValue == 0; }
    // True when every option of `other` is in this set.
    constexpr bool contains(StorageCapability other) const { return (m_rawValue & other.m_rawValue) == other.m_rawValue; }

    constexpr StorageCapability unionWith(StorageCapability other) const { return StorageCapability(m_rawValue | other.m_rawValue); }
    constexpr StorageCapability intersection(StorageCapability other) const { return StorageCapability(m_rawValue & other.m_rawValue); }
    constexpr StorageCapability subtracting(StorageCapability other) const { return StorageCapability(m_rawValue & ~other.m_rawValue); }
    constexpr void insert(StorageCapability other) { m_rawValue |= other.m_rawValue; }
    constexpr void remove(StorageCapability other) { m_rawValue &= ~other.m_rawValue; }

    constexpr bool operator==(const StorageCapability&) const = default;

private:
    std::int64_t m_rawValue = 0;
};

inline constexpr StorageCapability StorageCapability::aclConfiguration{std::int64_t{0x2}};
inline constexpr StorageCapability StorageCapability::httpURL{std::int64_t{0x4}};
inline constexpr StorageCapability StorageCapability::httpsURL{std::int64_t{0x8}};
inline constexpr StorageCapability StorageCapability::secureConnection{std::int64_t{0x10}};
inline constexpr StorageCapability StorageCapability::webURL{std::int64_t{0xC}};
