// The start-up figure of the scale bench: the built program started as a user's desktop
// starts it, timed from outside until its tray icon is there.
#pragma once

#include <functional>
#include <optional>
#include <string>

// The bench's line printer: name, value, unit, target (none: an untargeted line).
using PrintFigure = std::function<void(const std::string&, double, const std::string&, std::optional<double>)>;

// Starts the program `starts` times after one start that warms the caches and prints the
// median and the slowest; 0, or 1 when the program could not be started or watched.
int startupFigures(const PrintFigure& print, int starts);
