#include "storagewindow/StorageWindowPanels.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QStandardPaths>
#include <algorithm>

namespace {

// Qt's widget dialog leaves folders out of a multiple choice and enters a folder on
// Open; this one answers what is selected in its list, folders included.
class FilesAndFoldersDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        QStringList chosen;
        auto* list = findChild<QListView*>(QStringLiteral("listView"));
        auto* model = list ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
        if (model && list->selectionModel()) {
            QModelIndexList rows = list->selectionModel()->selectedRows();
            std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
            for (const QModelIndex& index : rows)
                chosen.append(model->filePath(index));
        }
        if (chosen.isEmpty()) {
            // A typed name: Qt's own handling (it may enter a folder instead).
            QFileDialog::accept();
            return;
        }
        m_chosen = chosen;
        done(QDialog::Accepted);
    }

    QStringList chosen() const { return m_chosen.isEmpty() ? selectedFiles() : m_chosen; }

private:
    QStringList m_chosen;
};

void prepare(QFileDialog* dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
}

QWidget* topOf(QWidget* window)
{
    return window ? window->window() : nullptr;
}

}  // namespace

void FileDialogPanels::chooseSaveFile(QWidget* window, const std::string& name, PathAnswer answer)
{
    auto* dialog = new QFileDialog(topOf(window));
    prepare(dialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(QString::fromStdString(name));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            answer(files.front().toStdString());
        else
            answer(std::nullopt);
    });
    dialog->open();
}

void FileDialogPanels::chooseFolder(QWidget* window, PathAnswer answer)
{
    auto* dialog = new QFileDialog(topOf(window));
    prepare(dialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
        const QStringList folders = dialog->selectedFiles();
        if (result == QDialog::Accepted && !folders.isEmpty())
            answer(folders.front().toStdString());
        else
            answer(std::nullopt);
    });
    dialog->open();
}

void FileDialogPanels::chooseUploadSources(QWidget* window, PathsAnswer answer)
{
    auto* dialog = new FilesAndFoldersDialog(topOf(window));
    prepare(dialog);
    // Only Qt's own dialog lets files and folders be chosen together.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
        std::vector<std::string> paths;
        for (const QString& path : dialog->chosen())
            paths.push_back(path.toStdString());
        if (result == QDialog::Accepted && !paths.empty())
            answer(std::move(paths));
        else
            answer(std::nullopt);
    });
    dialog->open();
}

std::string FileDialogPanels::desktopPath()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (path.isEmpty() || !QDir().mkpath(path))
        return {};
    return path.toStdString();
}
