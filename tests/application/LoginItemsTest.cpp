// The login item: an XDG autostart entry whose Exec a desktop's reader turns back into
// the helper's path, mirrored in "loginitemenabled".
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

#include "application/Installer.h"
#include "application/LoginItems.h"
#include "lib/StandardUserDefaults.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* KEY = "loginitemenabled";

// The keys of the entry's [Desktop Entry] group.
std::map<std::string, std::string> entryKeys(const fs::path& path)
{
    std::map<std::string, std::string> keys;
    std::ifstream in(path);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (line.starts_with('['))
            inGroup = line == "[Desktop Entry]";
        else if (const auto equals = line.find('='); inGroup && equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

// An Exec value read as a desktop-entry reader does: the string escapes first, then the
// quoting into arguments, then "%%" within each.
std::vector<std::string> execArguments(const std::string& value)
{
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char c = value[++i];
            text += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        } else {
            text += value[i];
        }
    }
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false, started = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted && c == '\\' && i + 1 < text.size()) {
            current += text[++i];
        } else if (c == '"') {
            quoted = !quoted;
            started = true;
        } else if (c == ' ' && !quoted) {
            if (started)
                arguments.push_back(current);
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started)
        arguments.push_back(current);
    for (auto& argument : arguments)
        for (size_t at = argument.find("%%"); at != std::string::npos; at = argument.find("%%", at + 1))
            argument.erase(at, 1);
    return arguments;
}

fs::path entryIn(const testsupport::TempHome& home)
{
    return home.configHome() / "autostart" / "org.quillmere.QuillmereLaunchHelper.desktop";
}

class LoginItemsTest : public testsupport::TempHomeTest {
protected:
    fs::path entry() const { return entryIn(home); }
};

TEST_F(LoginItemsTest, AppendWritesAnEntryThatStartsTheHelperAndRemoveDeletesIt)
{
    struct Case {
        const char* name;
        std::optional<std::string> helper;  // none: the running tree's
    };
    const std::vector<Case> cases {
        {"the running tree's helper", std::nullopt},
        {"an installed helper", "/opt/quillmere/libexec/quillmerelaunchhelper"},
        {"characters the Exec rules reserve",
         "/media/u/My 'Disk' \"$HOME\" `x` 100% a\\b\tc/quillmere/libexec/quillmerelaunchhelper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        const std::string helper =
            c.helper.value_or(Installer(Installer::defaultPlaces()).helperPath());
        auto items = c.helper ? LoginItems(*c.helper) : LoginItems();
        items.append();
        const auto keys = entryKeys(entry());
        EXPECT_EQ(keys.count("Type") ? keys.at("Type") : "", "Application");
        ASSERT_TRUE(keys.count("Exec"));
        EXPECT_EQ(execArguments(keys.at("Exec")), std::vector<std::string> {helper}) << keys.at("Exec");
        EXPECT_EQ(standardUserDefaults().object(KEY), platform::DefaultsValue(true));

        items.remove();
        EXPECT_FALSE(fs::exists(entry()));
        EXPECT_EQ(standardUserDefaults().object(KEY), platform::DefaultsValue(false));
        EXPECT_TRUE(log.lines().empty());
    }
    // Nothing to remove is no failure.
    standardUserDefaults().set(KEY, true);
    EXPECT_TRUE(LoginItems("/x").setEnabled(false));
    EXPECT_FALSE(standardUserDefaults().boolean(KEY));
}

TEST_F(LoginItemsTest, ARefusedChangeKeepsTheKeyAndLogsAnError)
{
    struct Case {
        const char* name;
        std::function<void(const testsupport::TempHome&)> setUp;
        bool enable;
        std::optional<platform::DefaultsValue> stored;
        std::string line;
    };
    const std::vector<Case> cases {
        {"append where autostart is a file",
         [](const testsupport::TempHome& home) { std::ofstream(home.configHome() / "autostart") << "not a folder"; },
         true, std::nullopt,
         "loginitems:append login items failed"},
        {"remove where the entry is a folder with content",
         [](const testsupport::TempHome& home) {
             fs::create_directories(entryIn(home));
             std::ofstream(entryIn(home) / "x") << "x";
             standardUserDefaults().set(KEY, true);
         },
         false, platform::DefaultsValue(true), "loginitems:remove login items failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempHome caseHome;
        fs::create_directories(caseHome.configHome());
        c.setUp(caseHome);
        testsupport::LogCapture log;
        LoginItems items("/opt/quillmere/libexec/quillmerelaunchhelper");
        if (c.enable)
            items.append();
        else
            items.remove();
        EXPECT_EQ(standardUserDefaults().object(KEY), c.stored);
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, 'e');
        EXPECT_EQ(lines[0].text, c.line);
    }
}

}  // namespace
