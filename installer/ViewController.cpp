#include "installer/ViewController.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "installer/BundleJobs.h"
#include "installer/CommandLineOption.h"
#include "installer/DesktopFiles.h"
#include "installer/InstallerLogger.h"

namespace installer {

namespace {

using Level = Logger::LogLevel;

constexpr int RESULT_PANE_ANIMATION_MS = 500;
// A reader this close to the end of the text is at its end and follows new lines.
constexpr int FOLLOW_DISTANCE = 20;

}  // namespace

ViewController::ViewController(std::vector<std::string> arguments, InstallerSettings settings, QWidget* parent)
    : QWidget(parent), applicationDir(settings.applicationDir), m_settings(std::move(settings))
{
    setWindowTitle("Quillmere Installer");
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    progressIndicator = new QProgressBar(this);
    progressIndicator->setTextVisible(false);
    progressIndicator->setMinimumWidth(420);
    layout->addWidget(progressIndicator);

    resultPainView = new QWidget(this);
    auto* paneLayout = new QVBoxLayout(resultPainView);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    resultTextScrollView = new QScrollArea(resultPainView);
    resultText = new QLabel;
    // File names are shown as they are, never as markup.
    resultText->setTextFormat(Qt::PlainText);
    resultText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    resultText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    paneLayout->addWidget(resultTextScrollView);
    layout->addWidget(resultPainView);

    resultButton = new QPushButton("Close", this);
    connect(resultButton, &QPushButton::clicked, this, &ViewController::resultButtonClicked);
    layout->addWidget(resultButton, 0, Qt::AlignRight);

    viewDidLoad(arguments);
}

ViewController::~ViewController()
{
    // The job may wait on a line handed to this thread: serve it until the job ends.
    while (!m_jobEnded)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (m_job.joinable())
        m_job.join();
}

void ViewController::viewDidLoad(const std::vector<std::string>& arguments)
{
    installerLogger().log("installer start", Level::normal);
    m_resultPainViewHeight = RESULT_PANE_HEIGHT;
    progressIndicator->setRange(0, PROGRESS_STEPS);
    progressIndicator->setValue(0);
    resultText->setText("");
    resultTextScrollView->setWidget(resultText);
    resultButton->setEnabled(false);
    resultPainView->setFixedHeight(0);

    const auto option = parseCommandLine(arguments);
    if (!option) {
        appendResult("invalid options");
        m_failed = true;
        layoutResultPain();
        return;
    }
    switch (option->mode) {
    case Mode::uninstall:
        startJob([this] { uninstall(); });
        break;
    case Mode::unmount:
        setProgress(1.0);
        startJob([this, path = option->path] { unmount(path); });
        break;
    case Mode::install:
        startJob([this, path = option->path] { install(path); });
        break;
    }
}

void ViewController::startJob(std::function<void()> job)
{
    m_busy = true;
    m_jobEnded = false;
    m_job = std::thread([this, job = std::move(job)] {
        job();
        m_jobEnded = true;
    });
}

void ViewController::onMainThread(const std::function<void()>& block)
{
    if (QThread::currentThread() == thread())
        block();
    else
        QMetaObject::invokeMethod(this, block, Qt::BlockingQueuedConnection);
}

void ViewController::postToMainThread(std::function<void()> block)
{
    QMetaObject::invokeMethod(this, std::move(block), Qt::QueuedConnection);
}

double ViewController::progress() const { return double(progressIndicator->value()) / PROGRESS_STEPS; }

void ViewController::setProgress(double value)
{
    onMainThread([this, value] { progressIndicator->setValue(int(std::lround(value * PROGRESS_STEPS))); });
}

void ViewController::appendResult(const std::string& text)
{
    onMainThread([this, &text] { appendResultOnMainThread(text); });
}

void ViewController::appendResultOnMainThread(const std::string& text)
{
    QScrollBar* bar = resultTextScrollView->verticalScrollBar();
    const bool atEnd = bar->maximum() - bar->value() < FOLLOW_DISTANCE;
    resultText->setText(resultText->text() + QString::fromStdString(text) + "\n");
    resultText->adjustSize();
    // The reader at the end follows; one who scrolled up stays where he is.
    if (atEnd)
        bar->setValue(bar->maximum());
    installerLogger().log(text, Level::debug);
}

void ViewController::layoutResultPain()
{
    resultText->adjustSize();
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(RESULT_PANE_ANIMATION_MS);
    animation->setStartValue(resultPainView->height());
    animation->setEndValue(int(m_resultPainViewHeight));
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& height) {
        resultPainView->setFixedHeight(height.toInt());
    });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        QScrollBar* bar = resultTextScrollView->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    resultButton->setEnabled(true);
    m_busy = false;
}

void ViewController::finish()
{
    m_busy = false;
    close();
}

void ViewController::resultButtonClicked() { close(); }

void ViewController::closeEvent(QCloseEvent* event)
{
    // Closing ends the program; mid-job that would leave the work half done.
    if (m_busy)
        event->ignore();
    else
        event->accept();
}

void ViewController::succeed()
{
    std::this_thread::sleep_for(m_settings.completionWait);
    appendResult("completed");
    postToMainThread([this] { finish(); });
}

void ViewController::fail(const std::string& errorText)
{
    appendResult("");
    appendResult(errorText);
    postToMainThread([this] {
        m_failed = true;
        layoutResultPain();
    });
}

void ViewController::install(const std::string& sourceDir)
{
    installerLogger().log("install bundle", Level::normal);
    BundleJobs jobs(applicationDir, bundleDir, [this](const std::string& line) { appendResult(line); });
    auto error = jobs.install(sourceDir, [this](size_t step, size_t count) { setProgress(double(step + 1) / double(count)); });
    if (!error)
        error = desktopFiles(jobs.installedPath()).lay();
    if (error)
        fail(*error);
    else
        succeed();
}

void ViewController::uninstall()
{
    installerLogger().log("uninstall bundle", Level::normal);
    BundleJobs jobs(applicationDir, bundleDir, [this](const std::string& line) { appendResult(line); });
    // The desktop's copies first: the tree names them.
    auto error = desktopFiles(jobs.installedPath()).remove();
    if (!error)
        error = jobs.uninstall([this](size_t step, size_t count) { setProgress(double(step + 1) / double(count)); });
    if (error)
        fail(*error);
    else
        succeed();
}

DesktopFiles ViewController::desktopFiles(const std::string& treePath)
{
    return DesktopFiles(treePath, m_settings.desktopDataDir, m_settings.iconCacheProgram,
                        [this](const std::string& line) { appendResult(line); });
}

void applicationWillTerminate()
{
    installerLogger().log("installer exit", Level::normal);
    installerLogger().close();
}

}  // namespace installer
