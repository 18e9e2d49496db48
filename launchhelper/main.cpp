// quillmerelaunchhelper: starts the application at login, or again after it quit.
#include <string>
#include <vector>

#include "launchhelper/LaunchHelper.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    return launchhelper::run(arguments, launchhelper::ownExecutablePath(argc > 0 ? argv[0] : ""), {});
}
