// A small drop target speaking the X Direct Save protocol, for tests: a window of its
// own on the display (its own xcb connection and thread) that accepts a drag offering
// XdndDirectSave0 and, at the drop, writes `folderAddress` followed by the suggested name
// into the source window's property, asks for the type and records the answer. It
// takes drags as copies, or as moves when told. A drag without the type is refused.
#pragma once

#include <QRect>
#include <QString>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class XdsTestTarget {
public:
    struct Drop {
        std::string suggestedName;
        std::string writtenAddress;
        std::optional<char> answer;  // none: the source gave no data
    };

    // Opens the window at the place on the display; isOpen() tells whether it could.
    XdsTestTarget(const QString& display, const QRect& place);
    ~XdsTestTarget();

    bool isOpen() const { return m_open; }
    // What the next drop writes before the suggested name, e.g. "file:///tmp/dest/".
    void setFolderAddress(const std::string& address);
    void setAcceptsAsMove(bool moves) { m_moves = moves; }
    // Positions answered with an accepting status since the last drop.
    int acceptedPositions() const;
    // Drops finished (the source got XdndFinished), the last one's record.
    int drops() const;
    Drop lastDrop() const;

private:
    void run();

    struct X;
    X* m_x = nullptr;
    bool m_open = false;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_moves = false;
    mutable std::mutex m_mutex;
    std::string m_folderAddress;
    int m_acceptedPositions = 0;
    int m_drops = 0;
    Drop m_lastDrop;
    std::thread m_thread;
};
