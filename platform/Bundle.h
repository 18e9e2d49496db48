// The application bundle's stand-in: the folder of the resources (string tables,
// images, the information file Info.json) and the information dictionary.
// The folder is "resources" beside the running program (the build tree), else the
// install prefix's share/quillmere/ (the program in <prefix>/bin). Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

class Bundle {
public:
    Bundle() = delete;

    // The resource folder; found once, unless set.
    static std::filesystem::path resourcePath();
    // Points the lookups at another folder (a test program, which lives elsewhere).
    static void setResourcePath(std::filesystem::path path);

    // The path of resource `name` of type `type` ("Base", "lproj" gives <resources>/Base.lproj),
    // or none when nothing is there.
    static std::optional<std::filesystem::path> pathForResource(const std::string& name, const std::string& type);

    // The text value of `key` in the information file, read anew on every call; none when
    // the file, the key or a text value is missing.
    static std::optional<std::string> infoString(const std::string& key);
};

}  // namespace platform
