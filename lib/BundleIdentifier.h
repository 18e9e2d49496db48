// The bundle identifiers of the application and of its launch helper. They name the
// application data folder and the settings, and find a running instance, so they
// must equal the identifiers the two programs' bundle information files carry.
#pragma once

inline constexpr const char* applicationBundleIdentifier = "org.quillmere.Quillmere";
inline constexpr const char* launchHelperBundleIdentifier = "org.quillmere.QuillmereLaunchHelper";
