// One localized string table: the key = value pairs of a ".strings" file, the format
// of the "Localize" tables. Immutable once read, so any thread may look texts up.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class StringTable {
public:
    StringTable() = default;

    // Reads the text of a table: `"key" = "value";` entries, /* */ and // comments,
    // the escapes \" \\ \n \r \t \uXXXX and \UXXXX. None when the text is malformed;
    // `error` then says where.
    static std::optional<StringTable> parse(std::string_view text, std::string* error = nullptr);
    // Reads the table file at `path` (UTF-8). None when it cannot be read or parsed.
    static std::optional<StringTable> load(const std::filesystem::path& path, std::string* error = nullptr);

    // The text of `key`, or none when the table lacks it.
    std::optional<std::string> find(std::string_view key) const;
    std::size_t size() const { return m_entries.size(); }
    bool contains(std::string_view key) const { return find(key).has_value(); }

private:
    std::unordered_map<std::string, std::string> m_entries;
};
