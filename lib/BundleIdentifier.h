#pragma once

inline constexpr const char* applicationBundleIdentifier = "org.quillmere.Quillmere";
inline constexpr const char* launchHelperBundleIdentifier = "org.quillmere.QuillmereLaunchHelper";
