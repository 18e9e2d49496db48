// The module that alone links Qt WebEngine: its entry point makes the agreement page.
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <unistd.h>

#include "application/AgreementPage.h"

namespace {

// A page that opens no further windows: links aimed at a new window or tab go nowhere.
class NoWindowsPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

void allowRootWithoutSandbox()
{
    // Read when WebEngine starts, so it must be in place before the first profile.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

class WebAgreementPage final : public AgreementPage {
public:
    WebAgreementPage(QWidget* parent, std::function<void(bool ok)> loadFinished)
    {
        allowRootWithoutSandbox();
        // Without a storage name the profile is off the record: no cookies or cache on disk.
        m_profile = new QWebEngineProfile;
        m_page = new NoWindowsPage(m_profile);
        QWebEngineSettings* settings = m_page->settings();
        settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        m_view = new QWebEngineView(parent);
        m_view->setPage(m_page);
        QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, std::move(loadFinished));
    }

    ~WebAgreementPage() override
    {
        // The view must go before its page, and the page before its profile.
        delete m_view;
        delete m_page;
        delete m_profile;
    }

    QWebEngineView* webView() const override { return m_view; }
    QWidget* widget() const override { return m_view; }
    void load(const QUrl& url) override { m_view->load(url); }
    void back() override { m_view->back(); }
    void forward() override { m_view->forward(); }
    bool canGoBack() const override { return m_page->history()->canGoBack(); }
    bool canGoForward() const override { return m_page->history()->canGoForward(); }

private:
    QWebEngineProfile* m_profile = nullptr;
    QWebEnginePage* m_page = nullptr;
    QWebEngineView* m_view = nullptr;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) AgreementPage*
quillmereMakeAgreementPage(QWidget* parent, std::function<void(bool ok)> loadFinished)
{
    return new WebAgreementPage(parent, std::move(loadFinished));
}
