// The agreement page of the initialization-information window: Qt WebEngine's page from
// the module that holds it (AgreementWebModule, AgreementPage). Without the module the
// view stays empty and its page never loads. Owned by its parent window; main thread only.
#pragma once

#include <memory>

#include "application/AgreementView.h"

class AgreementPage;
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

    // Null without the module.
    QWebEngineView* webView() const;

private:
    std::unique_ptr<AgreementPage> m_page;
};
