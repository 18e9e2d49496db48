#include "installer/CommandLineOption.h"

#include "installer/InstallerLogger.h"

namespace installer {

const char* modeName(Mode mode)
{
    switch (mode) {
    case Mode::install:
        return "install";
    case Mode::uninstall:
        return "uninstall";
    case Mode::unmount:
        return "unmount";
    }
    return "";
}

std::optional<CommandLineOption> parseCommandLine(const std::vector<std::string>& arguments)
{
    std::optional<CommandLineOption> option;
    std::optional<Mode> pathOf;  // the previous argument asked for a path
    for (std::string argument : arguments) {
        if (argument.size() >= 2 && argument.front() == '\'' && argument.back() == '\'')
            argument = argument.substr(1, argument.size() - 2);
        if (pathOf) {
            option = CommandLineOption {*pathOf, argument};
            break;
        }
        if (argument == "-install") {
            pathOf = Mode::install;
        } else if (argument == "-install2") {
            pathOf = Mode::unmount;
        } else if (argument == "-uninstall") {
            option = CommandLineOption {Mode::uninstall, ""};
            break;
        }
    }
    if (option)
        installerLogger().log(std::string(modeName(option->mode)) + " " + option->path, Logger::LogLevel::debug);
    return option;
}

}  // namespace installer
