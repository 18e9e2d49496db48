// Runs a program as a child process and waits for it: no shell, the arguments as given,
// this process's environment; its standard error is collected, its standard output and
// input are this process's own. For a background thread: it blocks until the child ends.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct ChildResult {
    bool started = false;  // false: the program could not be run at all (status 127)
    int status = 0;        // the exit status; 128 + the signal for a child killed by one
    std::string errorOutput;
};

// `arguments[0]` is the program's path.
ChildResult runChildProcess(const std::vector<std::string>& arguments);

// The last line of `text` that is not blank, without its line break; "" when none.
std::string lastNonBlankLine(const std::string& text);

}  // namespace platform
