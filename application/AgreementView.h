// What the initialization-information window needs of the page that shows the
// agreement: load an address, go back and forward, and say when the main frame has
// finished loading. The window owns its view (a child widget). Main thread only.
#pragma once

#include <QUrl>
#include <QWidget>

class AgreementView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void load(const QUrl& url) = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;

signals:
    // The main frame's load ended; ok is false for a failed or stopped load.
    void mainFrameLoadFinished(bool ok);
};
