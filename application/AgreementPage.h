// The agreement page in Qt WebEngine, as the module that alone links Qt WebEngine makes
// it (AgreementWebModule loads the module). The page gets no new windows and no unknown
// URL schemes, and runs in a profile of its own that keeps nothing on disk; as root the
// browser's sandbox cannot start, so it is turned off unless the environment says
// otherwise.
//
// Owner: the caller, through the pointer the module's entry point answers; its view is a
// child of the parent given there. Threads: main thread only.
#pragma once

#include <functional>

class QUrl;
class QWebEngineView;
class QWidget;

class AgreementPage {
public:
    virtual ~AgreementPage() = default;

    virtual QWebEngineView* webView() const = 0;
    // The view as the widget to lay out.
    virtual QWidget* widget() const = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
};

// The module's entry point, found by the name AGREEMENT_PAGE_ENTRY: a new page whose view
// is a child of `parent`; `loadFinished` hears each end of a main-frame load (false:
// failed or stopped) while the page lives.
using MakeAgreementPage = AgreementPage* (*)(QWidget* parent, std::function<void(bool ok)> loadFinished);
inline constexpr const char* AGREEMENT_PAGE_ENTRY = "quillmereMakeAgreementPage";
