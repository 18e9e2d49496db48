#include "application/AgreementWebView.h"

#include "application/AgreementWebModule.h"
#include "lib/view/ViewUtil.h"

AgreementWebView::AgreementWebView(QWidget* parent)
    : AgreementView(parent),
      m_page(AgreementWebModule::makePage(this, [this](bool ok) { emit mainFrameLoadFinished(ok); }))
{
    if (m_page)
        ViewUtil::addSubviewFilling(this, m_page->widget());
}

// The page's view goes first, before this widget's own children.
AgreementWebView::~AgreementWebView() = default;

void AgreementWebView::load(const QUrl& url)
{
    if (m_page)
        m_page->load(url);
}

void AgreementWebView::back()
{
    if (m_page)
        m_page->back();
}

void AgreementWebView::forward()
{
    if (m_page)
        m_page->forward();
}

bool AgreementWebView::canGoBack() const { return m_page && m_page->canGoBack(); }

bool AgreementWebView::canGoForward() const { return m_page && m_page->canGoForward(); }

QWebEngineView* AgreementWebView::webView() const { return m_page ? m_page->webView() : nullptr; }
