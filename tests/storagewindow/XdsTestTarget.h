// A small drop target speaking the X Direct Save protocol, for tests: a window of its
// own on the display (its own xcb connection and thread) that accepts a drag offering
// XdndDirectSave0 and, at the drop, writes `folderAddress` followed by the suggested name
// into the source window's property, asks for the type and records the answer. It
// takes drags as copies, or as moves when told. A drag without the type is refused.
// Told to hold drops, it takes a drop (reading the suggested name) and does nothing
// more until told to go on: it neither writes nor asks, and sends no XdndFinished, as
// a target that hangs; going on, it writes, asks and finishes as usual.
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
    QRect place() const { return m_place; }
    // What the next drop writes before the suggested name, e.g. "file:///tmp/dest/".
    void setFolderAddress(const std::string& address);
    void setAcceptsAsMove(bool moves) { m_moves = moves; }
    void setHoldsDrops(bool holds) { m_holds = holds; }
    // Drops taken and held since the start.
    int heldDrops() const;
    // Writes the address of the held drop and asks for the type with that drop's time.
    void goOn() { m_goOn = true; }
    // Positions answered with an accepting status since the last drop.
    int acceptedPositions() const;
    // Drops finished (the source got XdndFinished), the last one's record.
    int drops() const;
    Drop lastDrop() const;

private:
    void run();

    struct X;
    X* m_x = nullptr;
    QRect m_place;
    bool m_open = false;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_moves = false;
    std::atomic<bool> m_holds = false;
    std::atomic<bool> m_goOn = false;
    mutable std::mutex m_mutex;
    std::string m_folderAddress;
    int m_acceptedPositions = 0;
    int m_drops = 0;
    int m_heldDrops = 0;
    Drop m_lastDrop;
    std::thread m_thread;
};
