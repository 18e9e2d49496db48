// The install tree's layout, which the application, the installer and the launch helper
// share: where the programs lie below its root, and where an install puts the tree.
// Header-only, so the helper programs use it without linking the foundation.
#pragma once

namespace installlayout {

// The installed tree is APPLICATION_DIR + BUNDLE_DIR; no variable or option changes it.
inline constexpr const char* APPLICATION_DIR = "/opt/";  // ends with "/"
inline constexpr const char* BUNDLE_DIR = "quillmere";

inline constexpr const char* APPLICATION_PATH_IN_ROOT = "bin/quillmere";
inline constexpr const char* INSTALLER_PATH_IN_ROOT = "libexec/quillmereinstaller";
inline constexpr const char* HELPER_PATH_IN_ROOT = "libexec/quillmerelaunchhelper";

}  // namespace installlayout
