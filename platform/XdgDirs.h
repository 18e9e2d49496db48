// The user's base folders as the XDG base-directory rules name them.
#pragma once

#include <string>

namespace platform {

// $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute.
std::string xdgConfigHome();
// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
std::string xdgDataHome();

}  // namespace platform
