// Opening files for the user: with their default application, or shown in the file
// manager. Desktop services by default; tests plug in a recording one. Main thread only.
#pragma once

#include <memory>
#include <string>

class Workspace {
public:
    virtual ~Workspace() = default;

    // The one in use; the desktop's unless one was plugged in.
    static Workspace& shared();
    // Plugs one in; nullptr puts the desktop's back.
    static void setShared(std::unique_ptr<Workspace> workspace);

    // Opens the file with its default application; false when that failed.
    virtual bool openFile(const std::string& path) = 0;
    // Shows the file selected in a file-manager window on `folder`.
    virtual void selectFile(const std::string& path, const std::string& folder) = 0;
};
