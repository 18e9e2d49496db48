#include "platform/MountTable.h"

#include <fstream>
#include <sstream>

namespace platform {

namespace {

// The kernel writes a blank, tab, line feed and backslash in a field as \ooo.
std::string decodeField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            bool octal = true;
            for (char d : digits)
                octal = octal && d >= '0' && d <= '7';
            if (octal) {
                out += char((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::vector<std::string_view> splitBlanks(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start < line.size()) {
        const size_t end = line.find(' ', start);
        const size_t stop = end == std::string_view::npos ? line.size() : end;
        if (stop > start)
            fields.push_back(line.substr(start, stop - start));
        start = stop + 1;
    }
    return fields;
}

}  // namespace

bool MountEntry::isReadOnly() const
{
    std::string_view options = mountOptions;
    while (!options.empty()) {
        const size_t comma = options.find(',');
        if (options.substr(0, comma) == "ro")
            return true;
        if (comma == std::string_view::npos)
            break;
        options.remove_prefix(comma + 1);
    }
    return false;
}

std::vector<MountEntry> parseMountTable(std::string_view text)
{
    // A line: id parent major:minor root mount-point options [optional fields] - type source super-options
    constexpr size_t DEVICE_FIELD = 2;
    constexpr size_t MOUNT_POINT_FIELD = 4;
    constexpr size_t OPTIONS_FIELD = 5;
    std::vector<MountEntry> entries;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const size_t stop = end == std::string_view::npos ? text.size() : end;
        const auto fields = splitBlanks(text.substr(start, stop - start));
        start = stop + 1;

        size_t separator = OPTIONS_FIELD + 1;
        while (separator < fields.size() && fields[separator] != "-")
            ++separator;
        if (separator + 2 >= fields.size())
            continue;
        entries.push_back(MountEntry {std::string(fields[DEVICE_FIELD]), decodeField(fields[MOUNT_POINT_FIELD]),
                                      std::string(fields[OPTIONS_FIELD]), decodeField(fields[separator + 1]),
                                      decodeField(fields[separator + 2])});
    }
    return entries;
}

std::vector<MountEntry> readMountTable(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return parseMountTable(text.str());
}

}  // namespace platform
