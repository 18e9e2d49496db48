#include "application/AgreementWebView.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <unistd.h>

#include "lib/view/ViewUtil.h"

namespace {

// A page that opens no further windows: links aimed at a new window or tab go nowhere.
class AgreementPage : public QWebEnginePage {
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

}  // namespace

AgreementWebView::AgreementWebView(QWidget* parent)
    : AgreementView(parent)
{
    allowRootWithoutSandbox();
    // Without a storage name the profile is off the record: no cookies or cache on disk.
    m_profile = new QWebEngineProfile(this);
    m_page = new AgreementPage(m_profile, this);
    QWebEngineSettings* settings = m_page->settings();
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    m_view = new QWebEngineView(this);
    m_view->setPage(m_page);
    ViewUtil::addSubviewFilling(this, m_view);
    connect(m_view, &QWebEngineView::loadFinished, this, &AgreementView::mainFrameLoadFinished);
}

AgreementWebView::~AgreementWebView()
{
    // The page must go before its profile, and the view before its page.
    delete m_view;
    delete m_page;
}

void AgreementWebView::load(const QUrl& url) { m_view->load(url); }

void AgreementWebView::back() { m_view->back(); }

void AgreementWebView::forward() { m_view->forward(); }

bool AgreementWebView::canGoBack() const { return m_page->history()->canGoBack(); }

bool AgreementWebView::canGoForward() const { return m_page->history()->canGoForward(); }
