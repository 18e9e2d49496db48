// A storage window on a bucket of the test S3 server, on an X display, for the tests
// that drag its rows out with xdotool. Arguments: the server's endpoint, the bucket and
// the view, "list" or "icon".
// It tells on standard output, a line each time something changes:
//   row <name> <x> <y>          a shown row (or tile) and a point on its name, on the screen
//   drag started | drag action <n> | drag gone    the drag from its rows, the target's answer
//   dragging <n> | dragging none  the items the view remembers
//   queue <requests> <finished>  the account's request queue
//   button <role> <x> <y>       a button of an open question: yes or no of a confirmation,
//                               stop, both or replace of an overwrite question
// It takes commands on standard input, a line each:
//   close | view list | view icon   closes the window (which deletes it), switches the view
//   quit                          quits as the application does: the window closes as the
//                                 event loop ends and goes as it is left
//   ping <n>                      answers "pong <n> <questions>" once what came before it
//                                 has run, with the number of questions shown or opening
#include <QApplication>
#include <QDrag>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <map>
#include <set>
#include <unistd.h>

#include "lib/SystemInfos.h"
#include "platform/Bundle.h"
#include "s3storage/AmazonS3StorageRootItem.h"
#include "storagewindow/ConfirmOverwriteWindow.h"
#include "storagewindow/StorageViewDnD.h"
#include "storagewindow/iconview/StorageIconCollectionView.h"
#include "storagewindow/iconview/StorageIconView.h"
#include "storagewindow/listview/StorageListOutlineView.h"
#include "storagewindow/listview/StorageListView.h"
#include "support/S3TestServer.h"
#include "tests/storagewindow/StorageWindowTestSupport.h"

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

bool exposed(const QWidget* widget)
{
    const QWindow* handle = widget ? widget->window()->windowHandle() : nullptr;
    return handle && handle->isExposed();
}

QString at(const QWidget* widget, QPoint point)
{
    const QPoint global = widget->mapToGlobal(point);
    return QString::number(global.x()) + " " + QString::number(global.y());
}

class QueueReporter final : public StorageRequestQueueDelegate {
public:
    void storageRequestQueueDidChange(StorageRequestQueue& queue) override
    {
        int finished = 0;
        for (const auto& request : queue.requests()) {
            const auto state = queue.state(*request);
            finished += state && *state != StorageRequestState::waiting && *state != StorageRequestState::processing;
        }
        const QString line = QString("queue %1 %2").arg(queue.requests().size()).arg(finished);
        if (line != m_last)
            say(m_last = line);
    }

private:
    QString m_last;
};

// Says each line of a report once, when the report changes; "<kind> none" when it
// empties.
class Reporter {
public:
    explicit Reporter(QString kind) : m_kind(std::move(kind)) {}
    void report(const QStringList& lines)
    {
        if (lines == m_last)
            return;
        for (const QString& line : lines)
            say(line);
        if (lines.isEmpty())
            say(m_kind + " none");
        m_last = lines;
    }

private:
    QString m_kind;
    QStringList m_last{QString()};
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // As the application: a closed window leaves it running.
    QApplication::setQuitOnLastWindowClosed(false);
    testsupport::installQtMainQueue();
    platform::Bundle::setResourcePath(QUILLMERE_RESOURCE_DIR);
    SystemInfos::setLanguage(Language::en);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4)
        return 2;
    const bool icons = arguments[3] == "icon";
    const std::string endpoint = arguments[1].toStdString();
    const std::string bucket = arguments[2].toStdString();

    const auto root = std::make_shared<AmazonS3StorageRootItem>(
        "R", true, StorageCapability(), testsupport::S3TestServer::accessKeyId(),
        testsupport::S3TestServer::secretAccessKey(), endpoint, S3::SignVersion::v4);
    auto account = storagewindowtest::compatibleAccount("R");
    const auto application = std::make_shared<storagewindowtest::RecordingApplication>();
    const auto queueReporter = std::make_shared<QueueReporter>();
    application->storageRequestQueue(account)->addDelegate(queueReporter);

    // Both go when the window closes.
    QPointer<StorageWindowViewController> controller = new StorageWindowViewController();
    QPointer<StorageWindow> window;
    root->requestBucketList([&](std::optional<StorageError> error) {
        if (error) {
            say("error listing buckets");
            return;
        }
        application->roots[account->id()] = root;
        window = new StorageWindow(nullptr, controller);
        window->setAccessor(application);
        window->setDelegate(application);
        window->setAccounts({account});
        controller->openAccount(account, "/" + bucket, false);
        if (icons)
            controller->setViewType(StorageViewType::icon);
        window->setGeometry(20, 40, 560, 420);
        window->show();
    });

    Reporter rows("row"), dragging("dragging"), buttons("button");
    std::set<QDrag*> seenDrags;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        StorageView* shown = window ? controller->shownView() : nullptr;
        auto* list = dynamic_cast<StorageListView*>(shown);
        auto* grid = dynamic_cast<StorageIconView*>(shown);
        // Rows count once the window is mapped: a press sent before that lands on the root
        // window, which a loaded machine makes likely.
        if ((!list && !grid) || !exposed(window))
            return;
        QAbstractItemView* view = list ? static_cast<QAbstractItemView*>(list->outlineView()) : grid->collectionView();
        QStringList rowLines;
        QAbstractItemModel* model = view->model();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QRect rect = view->visualRect(index);
            const QPoint point = list ? QPoint(rect.left() + 40, rect.center().y()) : rect.center();
            rowLines << "row " + index.data().toString() + " " + at(view->viewport(), point);
        }
        rows.report(rowLines);

        for (QDrag* drag : view->findChildren<QDrag*>()) {
            if (!seenDrags.insert(drag).second)
                continue;
            say("drag started");
            QObject::connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) {
                say("drag action " + QString::number(int(action)));
            });
            QObject::connect(drag, &QObject::destroyed, [&seenDrags, drag] {
                seenDrags.erase(drag);
                say("drag gone");
            });
        }
        const auto& dnd = list ? list->dnd() : grid->dnd();
        const auto& items = dnd->draggingItems();
        dragging.report(items ? QStringList{"dragging " + QString::number(items->size())} : QStringList());

        QStringList buttonLines;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || !exposed(top))
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(top)) {
                for (QAbstractButton* button : box->buttons()) {
                    const bool yes = box->buttonRole(button) == QMessageBox::AcceptRole;
                    buttonLines << QString("button ") + (yes ? "yes " : "no ") + at(button, button->rect().center());
                }
            } else if (auto* question = qobject_cast<ConfirmOverwriteWindow*>(top)) {
                for (auto [role, button] : {std::pair{"stop", question->abortButton()}, {"both", question->bothButton()},
                                            {"replace", question->overwriteButton()}})
                    if (button->isVisible())
                        buttonLines << QString("button ") + role + " " + at(button, button->rect().center());
            }
        }
        buttons.report(buttonLines);
    });
    poll.start(20);

    QSocketNotifier commands(0, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(0, buffer, sizeof buffer);
        if (got <= 0) {
            commands.setEnabled(false);
            return;
        }
        pending.append(buffer, got);
        for (int end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QStringList words = QString::fromUtf8(pending.left(end)).split(' ');
            if (words[0] == "close" && window) {
                window->close();
            } else if (words[0] == "view" && controller) {
                controller->setViewType(words.value(1) == "icon" ? StorageViewType::icon : StorageViewType::list);
            } else if (words[0] == "quit") {
                QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
                    if (window)
                        window->close();
                });
                QCoreApplication::quit();
            } else if (words[0] == "ping") {
                int questions = 0;
                for (QWidget* top : QApplication::topLevelWidgets())
                    questions += top->isVisible() && (qobject_cast<QMessageBox*>(top) || qobject_cast<ConfirmOverwriteWindow*>(top));
                say("pong " + words.value(1) + " " + QString::number(questions));
            }
        }
    });
    return app.exec();
}
