// The login item: the launch helper started by the desktop at login, through an XDG
// autostart entry ($XDG_CONFIG_HOME/autostart/<helper's bundle identifier>.desktop).
// The user default "loginitemenabled" mirrors the last state that took effect.
//
// Callers make one for a call and drop it. Threads: main thread.
#pragma once

#include <string>

class LoginItems {
public:
    static constexpr const char* LOG = "loginitems";

    // `helperPath` is the program the entry starts; by default the running tree's helper.
    LoginItems();
    explicit LoginItems(std::string helperPath);
    virtual ~LoginItems() = default;

    // Writes (true) or deletes (false) the autostart entry; on success stores `enabled`
    // under "loginitemenabled" and answers true. An entry already absent is removed.
    bool setEnabled(bool enabled);
    // setEnabled, with an error line in the log when it fails.
    virtual void append();
    virtual void remove();

    static std::string autostartEntryPath();
    // The entry's text: a desktop entry whose Exec starts `helperPath` with no arguments.
    static std::string desktopEntry(const std::string& helperPath);
    // `argument` as one argument of a desktop entry's Exec value, quoted and escaped.
    static std::string execArgument(const std::string& argument);

private:
    const std::string m_helperPath;
};
