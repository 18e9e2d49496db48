// The agreement page in Qt WebEngine. The page gets no new windows and no unknown URL
// schemes, and runs in a profile of its own that keeps nothing on disk. As root the
// browser's sandbox cannot start, so it is turned off unless the environment says
// otherwise. Owned by its parent window; main thread only.
#pragma once

#include "application/AgreementView.h"

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

class AgreementWebView : public AgreementView {
    Q_OBJECT
public:
    explicit AgreementWebView(QWidget* parent = nullptr);
    ~AgreementWebView() override;

    void load(const QUrl& url) override;
    void back() override;
    void forward() override;
    bool canGoBack() const override;
    bool canGoForward() const override;

    QWebEngineView* webView() const { return m_view; }

private:
    QWebEngineProfile* m_profile = nullptr;
    QWebEnginePage* m_page = nullptr;
    QWebEngineView* m_view = nullptr;
};
