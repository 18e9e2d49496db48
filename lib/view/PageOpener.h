// Opens web pages in the user's browser. One process-wide opener, the desktop's unless
// one was plugged in (tests plug in one that records). Main thread only.
#pragma once

#include <QUrl>
#include <functional>
#include <string>

class PageOpener {
public:
    using Opener = std::function<void(const QUrl& url)>;

    PageOpener() = delete;

    // Opens the address when it makes an absolute URL; "" and anything else open
    // nothing. Answers whether the opener was asked; what it did is not reported.
    static bool open(const std::string& address);

    // Plugs an opener in; an empty one puts the desktop's back.
    static void setOpener(Opener opener);
};
