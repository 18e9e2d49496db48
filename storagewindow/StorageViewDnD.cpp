/*
 * Handles drags out of a folder view and drops onto it. A drag out is started by makeDragData,
 * which calls writeItems to record the items and bump the drag counter. The data's XDS callback
 * and its destruction reach this object only through a weak pointer, and they act only while the
 * counter still names their drag and the view has not gone. A drop is read by readDropItems, which
 * takes the first type present. dropOperation then decides copy, move or ignore, and validateDrop
 * hands the paths to the caller's actions.
 */
#include "storagewindow/StorageViewDnD.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

#include "lib/Constants.h"
#include "lib/Path.h"
#include "lib/view/PasteboardData.h"
#include "platform/XdgDirs.h"
#include "storage/StorageItem.h"
#include "storagewindow/StorageViewAccessor.h"

namespace {

// Converted once, as every drag and drop reads it.
const QString INTERNAL_TYPE = QString::fromStdString(PBOARD_TYPE_DND_INTERNAL);

std::string trashFolder()
{
    // Dropping into this folder is taken as a request to delete, not to download.
    return platform::xdgDataHome() + "/Trash/files";
}

// Removes the items once the user says yes. The accessor answers its own question, so
// it is alive when the answer comes.
void confirmAndRemove(const StorageViewDnD::Items& items, StorageViewAccessor& accessor)
{
    // The completion copies the item list, since the caller's list may be gone by the time the
    // user answers.
    StorageViewAccessor* answering = &accessor;
    accessor.confirmRemove(items, [answering, items](bool confirmed) {
        if (confirmed)
            answering->removeItems(items);
    });
}

// A file address naming this machine: no host, "localhost" or the machine's name.
bool isLocalFile(const QUrl& address)
{
    if (address.scheme() != QLatin1String("file"))
        return false;
    const QString host = address.host();
    // Host names compare case-insensitively, so "LocalHost" also counts as this machine.
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

std::vector<StorageViewDnD::DropItem> dropItems(StorageViewDnD::DropType type, const QStringList& texts)
{
    std::vector<StorageViewDnD::DropItem> items;
    // Each text becomes one item of the same type, in the given order.
    for (const QString& text : texts)
        items.push_back({type, text.toStdString()});
    return items;
}

// Accepts the event with a copy or move; ignores it otherwise. Answers whether accepted.
bool answer(QDropEvent& event, Qt::DropAction operation)
{
    // Link and ignore actions are refused; only a copy or a move is ever accepted.
    if (operation != Qt::CopyAction && operation != Qt::MoveAction) {
        event.ignore();
        return false;
    }
    event.setDropAction(operation);
    event.accept();
    return true;
}

// Why an internal drop into the target is refused: onto itself, into the folder that
// holds it, or a folder into one of its own descendants.
bool refused(const std::string& dragged, const std::string& targetPath, const std::vector<std::string>& ancestorPaths)
{
    if (dragged == targetPath)
        return true;
    const std::string parent = Path::parentPath(dragged);
    // The parent is compared in folder form with a trailing slash, and a path with no parent
    // counts as the root "/".
    if ((parent.empty() ? std::string("/") : parent + "/") == targetPath)
        return true;
    // Only a folder path, which ends in '/', can be an ancestor of the target.
    if (dragged.ends_with('/'))
        for (const auto& ancestor : ancestorPaths)
            if (ancestor == dragged)
                return true;
    return false;
}

}  // namespace

StorageViewDnD::StorageViewDnD(ModifierProvider modifiers) : m_modifiers(std::move(modifiers))
{
    // An empty provider falls back to querying the application's keyboard state at each call.
    if (!m_modifiers)
        m_modifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
}

bool StorageViewDnD::writeItems(const Items& items, QMimeData& data)
{
    // A new number makes callbacks of earlier drags no-ops, and the delete flag of the previous
    // drag is cleared.
    ++m_drag;
    m_dragDeletes = false;
    m_draggingItems = Items();
    QStringList paths;
    for (const auto& item : items) {
        paths << QString::fromStdString(itemPathText(*item));
        m_draggingItems->push_back(item);
    }
    setPropertyList(data, INTERNAL_TYPE, paths);
    // The XDS suggested name is written only when there is a first item.
    if (!items.empty())
        data.setData(DirectSaveMimeData::TYPE, QString::fromStdString(items.front()->displayName()).toUtf8());
    return true;
}

DirectSaveMimeData* StorageViewDnD::makeDragData(const Items& items, StorageViewAccessor* accessor)
{
    // Weak, so a drag kept alive by Qt does not keep this object alive.
    const std::weak_ptr<StorageViewDnD> weak = weak_from_this();
    // The drag that writeItems starts below.
    const std::uint64_t drag = m_drag + 1;
    auto* data = new DirectSaveMimeData([weak, items, accessor, drag](const QUrl& address) {
        const auto dnd = weak.lock();
        // A dead owner, a view that has gone or a null accessor answers an error, and nothing is
        // written.
        if (!dnd || dnd->m_viewGone || !accessor)
            return DirectSaveMimeData::Answer::error;
        const auto answer = dnd->saveDropped(address, items, *accessor);
        // The target took the drag: a move operation at its end removes nothing more.
        if (answer == DirectSaveMimeData::Answer::done && dnd->m_drag == drag)
            dnd->m_draggingItems.reset();
        return answer;
    });
    writeItems(items, *data);
    // No context object: when Qt deletes the drag with the view, the view is already
    // half destroyed.
    QObject::connect(data, &QObject::destroyed, [weak, accessor, drag] {
        const auto dnd = weak.lock();
        // Only the current drag ends the session; if drag 2 has started when drag 1's data goes,
        // m_drag is 2 while drag is 1, and nothing happens.
        if (dnd && !dnd->m_viewGone && accessor && dnd->m_drag == drag)
            dnd->dragSessionEnded(dnd->m_dragDeletes, *accessor);
    });
    return data;
}

void StorageViewDnD::viewWillGo()
{
    m_viewGone = true;
    // Forgetting the items keeps any later session end from asking to remove them.
    m_draggingItems.reset();
}

DirectSaveMimeData::Answer StorageViewDnD::saveDropped(const QUrl& address, const Items& items,
                                                       StorageViewAccessor& accessor)
{
    // The address comes from another program: nothing is written before it proves to
    // be a file in an existing local folder. Its path, not toLocalFile(), which keeps a
    // named host as a network share.
    const QString path = address.path(QUrl::FullyDecoded);
    // Rejects an invalid address, a remote host, a relative path or an empty item list before
    // touching the file system.
    if (!address.isValid() || !isLocalFile(address) || !QDir::isAbsolutePath(path) || items.empty())
        return DirectSaveMimeData::Answer::error;
    // Only the folder of the named file is used; the file itself is never created here.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        return DirectSaveMimeData::Answer::error;
    carryOut(folder.toStdString(), items, accessor);
    return DirectSaveMimeData::Answer::done;
}

void StorageViewDnD::carryOut(const std::string& localFolder, const Items& items, StorageViewAccessor& accessor)
{
    if (Path::isSamePath(localFolder, trashFolder()))
        confirmAndRemove(items, accessor);
    else
        accessor.downloadItems(items, localFolder);
}

std::vector<std::string> StorageViewDnD::dragEnded(const QUrl& destination, const Items& items,
                                                   StorageViewAccessor& accessor)
{
    // Without remembered items there is no drag of this view to finish.
    if (destination.scheme() != QLatin1String("file") || !m_draggingItems)
        return {};
    const std::string localFolder = destination.toLocalFile().toStdString();
    std::vector<std::string> names;
    // The names come from the items passed in, while the download uses the remembered items.
    for (const auto& item : items)
        names.push_back(item->name());
    carryOut(localFolder, *m_draggingItems, accessor);
    return items.size() == 1 ? names : std::vector<std::string>();
}

void StorageViewDnD::dragSessionEnded(bool deleteOperation, StorageViewAccessor& accessor)
{
    // Removal needs remembered items; the drag is forgotten either way.
    if (deleteOperation && m_draggingItems)
        confirmAndRemove(*m_draggingItems, accessor);
    m_draggingItems.reset();
}

std::vector<StorageViewDnD::DropItem> StorageViewDnD::readDropItems(const QMimeData* data) const
{
    if (!data)
        return {};
    // File names win over everything else, but only when the list is non-empty.
    if (const auto files = propertyList(*data, PBOARD_TYPE_FILENAMES); files && !files->isEmpty())
        return dropItems(DropType::file, *files);
    if (hasPasteboardType(*data, PBOARD_TYPE_URL)) {
        // The first non-local URL decides: http or https yields one url item, and any other scheme
        // ends the scan, so the internal paths are tried next.
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile())
                continue;
            if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
                return {{DropType::url, url.toString(QUrl::FullyEncoded).toStdString()}};
            break;
        }
    }
    if (const auto paths = propertyList(*data, INTERNAL_TYPE))
        return dropItems(DropType::internal, *paths);
    return {};
}

Qt::DropAction StorageViewDnD::dropOperation(const QMimeData* data, const std::shared_ptr<StorageItem>& target) const
{
    if (!target)
        return Qt::IgnoreAction;
    std::shared_ptr<StorageItem> root = target;
    std::vector<std::string> ancestorPaths;
    // Walks up to the storage root, collecting each ancestor's path, nearest first.
    while (const auto parent = root->parent()) {
        ancestorPaths.push_back(itemPathText(*parent));
        root = parent;
    }
    const auto items = readDropItems(data);
    if (items.empty())
        return Qt::IgnoreAction;
    // The first item's type stands for the whole drop, as readDropItems returns one type.
    switch (items.front().type) {
    case DropType::file:
        return Qt::CopyAction;
    case DropType::url:
        return Qt::IgnoreAction;
    case DropType::internal:
        break;
    }
    // The second component names the storage; a path without one names none.
    const auto components = Path::components(items.front().item);
    if (components.size() < 2)
        return Qt::IgnoreAction;
    // Items from another storage are always copied, whatever the modifiers.
    if (components[1] != root->name())
        return Qt::CopyAction;
    const std::string targetPath = itemPathText(*target);
    // One refused item refuses the whole drop.
    for (const auto& item : items)
        if (refused(item.item, targetPath, ancestorPaths))
            return Qt::IgnoreAction;
    return m_modifiers().testFlag(COPY_MODIFIER) ? Qt::CopyAction : Qt::MoveAction;
}

std::shared_ptr<StorageItem> StorageViewDnD::canDropInto(const std::shared_ptr<StorageItem>& item)
{
    if (!item)
        return nullptr;
    // A file aims at its parent; a file with no parent takes no drop.
    auto folder = item->isFolder() ? item : item->parent();
    if (folder && (folder->canUpload() || folder->canCreateFolder()))
        return folder;
    return nullptr;
}

void StorageViewDnD::validateDrop(const QMimeData* data, const std::shared_ptr<StorageItem>& target,
                                  const CopyLocalFilesAction& copyLocalFiles,
                                  const CopyOrMoveItemsAction& copyOrMoveItems) const
{
    if (!data || !target)
        return;
    // Evaluated again: the modifiers at the drop decide, and a drop refused now, of any
    // kind, does nothing.
    const Qt::DropAction operation = dropOperation(data, target);
    if (operation == Qt::IgnoreAction)
        return;
    const auto items = readDropItems(data);
    if (items.empty())
        return;
    std::vector<std::string> paths;
    for (const auto& item : items)
        paths.push_back(item.item);
    switch (items.front().type) {
    case DropType::internal:
        if (copyOrMoveItems)
            copyOrMoveItems(paths, target, operation == Qt::MoveAction);
        break;
    // Local files only ever copy; a move of them is never requested here.
    case DropType::file:
        if (operation == Qt::CopyAction && copyLocalFiles)
            copyLocalFiles(paths, target);
        break;
    // Web addresses are recognised but never carried out.
    case DropType::url:
        break;
    }
}

std::shared_ptr<StorageItem> StorageViewDnD::answerDragMove(QDragMoveEvent& event,
                                                           const std::shared_ptr<StorageItem>& target) const
{
    return answer(event, dropOperation(event.mimeData(), target)) ? target : nullptr;
}

void StorageViewDnD::dropOnto(QDropEvent& event, const std::shared_ptr<StorageItem>& target,
                              const CopyLocalFilesAction& copyLocalFiles,
                              const CopyOrMoveItemsAction& copyOrMoveItems) const
{
    // The answer is the operation before the drop: an action may change the tree.
    const Qt::DropAction operation = dropOperation(event.mimeData(), target);
    // The actions run before the event is answered, with the operation computed before they could
    // change the tree.
    validateDrop(event.mimeData(), target, copyLocalFiles, copyOrMoveItems);
    answer(event, operation);
}
