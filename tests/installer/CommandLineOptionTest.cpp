#include <gtest/gtest.h>

#include "InstallerTestSupport.h"
#include "installer/CommandLineOption.h"

using installer::CommandLineOption;
using installer::Mode;
using installertest::InstallerTest;

TEST_F(InstallerTest, ParserFindsTheFirstCompleteOption)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::optional<CommandLineOption> expected;
    };
    const Case cases[] = {
        {"no arguments", {}, std::nullopt},
        {"install last", {"-install"}, std::nullopt},
        {"install2 last", {"x", "-install2"}, std::nullopt},
        {"install then uninstall", {"-install", "-uninstall"}, CommandLineOption {Mode::install, "-uninstall"}},
        {"quoted", {"'-install'", "'/m/X/'"}, CommandLineOption {Mode::install, "/m/X/"}},
        {"two quotes are empty", {"-install", "''"}, CommandLineOption {Mode::install, ""}},
        {"a lone quote stays", {"-install2", "'"}, CommandLineOption {Mode::unmount, "'"}},
        {"before skipped, after ignored", {"-psn_0_1", "/m/", "-uninstall", "-install", "/m/X/"},
         CommandLineOption {Mode::uninstall, ""}},
        {"install2", {"-install2", "/media/u/Quillmere/quillmere/bin"},
         CommandLineOption {Mode::unmount, "/media/u/Quillmere/quillmere/bin"}},
        {"case counts", {"-Install", "/m/X/"}, std::nullopt},
        {"install2 path is whatever follows", {"-install2", "-install", "/m/"}, CommandLineOption {Mode::unmount, "-install"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments {"/opt/quillmere/libexec/quillmereinstaller"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(installer::parseCommandLine(arguments), c.expected) << c.name;
    }
}

TEST_F(InstallerTest, ParserLogsModeAndPathAtDebug)
{
    installer::parseCommandLine({"p", "-install", "/m/X/"});
    installer::parseCommandLine({"p", "-uninstall"});
    installer::parseCommandLine({"p", "-install2", "/v/q"});
    installer::parseCommandLine({"p"});
    EXPECT_EQ(logMessages(), (std::vector<std::string> {"d install /m/X/", "d uninstall ", "d unmount /v/q"}));
}
