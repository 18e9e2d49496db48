#include "storagewindow/iconview/StorageIconView.h"

#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include "storage/StorageItem.h"
#include "storage/StorageRequest.h"
#include "storagewindow/StorageViewAccessor.h"
#include "storagewindow/StorageViewDelegate.h"
#include "storagewindow/StorageViewDnD.h"
#include "storagewindow/WaitingView.h"
#include "storagewindow/iconview/StorageIconCollectionView.h"
#include "storagewindow/iconview/StorageIconViewModel.h"

StorageIconView::StorageIconView(QWidget* parent, StorageViewDelegate* delegate, StorageViewAccessor* accessor)
    : StorageView(parent)
    , m_delegate(delegate)
    , m_accessor(accessor)
    , m_dnd(std::make_shared<StorageViewDnD>())
    , m_collectionView(new StorageIconCollectionView(this, m_dnd, this))
    , m_model(new StorageIconViewModel(this))
{
    m_collectionView->setIconModel(m_model);
    m_collectionView->doubleAction = [this](StorageIconCollectionView&) { openClickedItem(); };
    // The session ends when the data goes, once the target finished: an XDS target
    // asks for its save after the drop.
    m_collectionView->dragData = [this](const StorageViewDnD::Items& items) -> QMimeData* {
        return m_dnd->makeDragData(items, m_accessor);
    };
    m_collectionView->dragEnded = [this](Qt::DropAction operation, bool outside) {
        // A move taken outside the application asks the source to delete its items;
        // an XDS save of the drop has ended the drag before, so it removes nothing.
        m_dnd->dragDropped(operation == Qt::MoveAction && outside);
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_collectionView);
    setFocusProxy(m_collectionView);
}

StorageIconView::~StorageIconView()
{
    // A drag whose target has not finished goes with the grid, after this.
    m_dnd->viewWillGo();
}

bool StorageIconView::isFocused() const { return m_collectionView->isFocusedGrid(); }

void StorageIconView::setRootItem(const std::shared_ptr<StorageItem>& item)
{
    m_rootItem = item;
    m_collectionView->setRootItem(item);
    m_model->setRootItem(item);
    m_model->reload();
    if (item && !item->children())
        listShownFolder();
}

void StorageIconView::reload()
{
    if (!m_rootItem)
        return;
    m_rootItem->clearChildren();
    m_model->reload();
    listShownFolder();
}

void StorageIconView::listShownFolder()
{
    QPointer<WaitingView> overlay = new WaitingView(m_collectionView);
    overlay->show();
    const auto request = m_rootItem->enumChildrenRequest();
    storeRequest(request);
    std::weak_ptr<StorageRequest> weakRequest = request;
    QPointer<StorageIconView> self(this);
    request->execute([self, overlay, weakRequest](std::optional<StorageError> error) {
        delete overlay.data();
        if (self)
            self->enumerationDidComplete(error, weakRequest);
    });
}

void StorageIconView::enumerationDidComplete(const std::optional<StorageError>& error,
                                             const std::weak_ptr<StorageRequest>& request)
{
    if (!isStoredRequest(request))
        return;
    m_enumerateRequest.reset();
    if (error)
        showError(*error);
    else
        m_model->reloadUnlessInLine();
}

void StorageIconView::openItem(const std::shared_ptr<StorageItem>& item)
{
    if (!item)
        return;
    if (!item->isFolder() || item->children()) {
        if (m_delegate)
            m_delegate->openItem(this, item);
        return;
    }
    const auto request = item->enumChildrenRequest();
    storeRequest(request);
    QPointer<QWidget> spinner = m_collectionView->showFolderProgress(m_model->rowOf(item.get()));
    std::weak_ptr<StorageRequest> weakRequest = request;
    QPointer<StorageIconView> self(this);
    request->execute([self, spinner, weakRequest, item](std::optional<StorageError> error) {
        delete spinner.data();
        if (self)
            self->folderEnumerationDidComplete(error, weakRequest, item);
    });
}

void StorageIconView::folderEnumerationDidComplete(const std::optional<StorageError>& error,
                                                   const std::weak_ptr<StorageRequest>& request,
                                                   const std::shared_ptr<StorageItem>& folder)
{
    if (!isStoredRequest(request))
        return;
    m_enumerateRequest.reset();
    if (error)
        showError(*error);
    else if (m_delegate)
        m_delegate->openItem(this, folder);
}

void StorageIconView::storeRequest(const std::shared_ptr<StorageRequest>& request)
{
    if (m_enumerateRequest)
        m_enumerateRequest->cancel();
    m_enumerateRequest = request;
}

bool StorageIconView::isStoredRequest(const std::weak_ptr<StorageRequest>& request) const
{
    const auto stored = request.lock();
    return stored && stored == m_enumerateRequest;
}

void StorageIconView::showError(const StorageError& error) { error.showAlertSheet(window()); }

void StorageIconView::selectItem(const std::shared_ptr<StorageItem>& item)
{
    // The current index moves along for the keyboard, without scrolling to it.
    if (item)
        m_collectionView->selectRowOnly(m_model->rowOf(item.get()));
}

void StorageIconView::setSortOrder(StorageViewSortOrder order)
{
    if (order == m_collectionView->sortOrder())
        return;
    m_collectionView->setSortOrder(order);
    m_model->setSortOrder(order);
    m_model->reload();
}

StorageViewSortOrder StorageIconView::sortOrder() const { return m_collectionView->sortOrder(); }

std::vector<std::shared_ptr<StorageItem>> StorageIconView::selectedItems() const
{
    std::vector<std::shared_ptr<StorageItem>> items;
    for (const int row : m_collectionView->selectedRows())
        if (auto item = m_model->itemAt(row))
            items.push_back(std::move(item));
    if (items.empty() && m_rootItem)
        items.push_back(m_rootItem);
    return items;
}

std::shared_ptr<StorageViewState> StorageIconView::saveState() const
{
    return std::make_shared<State>(QPoint(m_collectionView->horizontalScrollBar()->value(),
                                          m_collectionView->verticalScrollBar()->value()));
}

void StorageIconView::restoreState(const StorageViewState& state)
{
    const auto* own = dynamic_cast<const State*>(&state);
    if (!own)
        return;
    // The scroll range exists only once the tiles are laid out.
    m_collectionView->doItemsLayout();
    m_collectionView->horizontalScrollBar()->setValue(own->scrollPosition.x());
    m_collectionView->verticalScrollBar()->setValue(own->scrollPosition.y());
}

void StorageIconView::storageItemDidChange(const Item& item) { m_model->itemDidChange(item); }

void StorageIconView::storageItemDidAddChild(const Item& parent, const Item& child) { m_model->didAddChild(parent, child); }

void StorageIconView::storageItemDidAddChildren(const Item& parent, const std::vector<Item>& children)
{
    m_model->didAddChildren(parent, children);
}

void StorageIconView::storageItemDidRemoveChild(const Item& parent, const Item& child, std::size_t)
{
    // Rows are found by identity, so the former cache index is not needed.
    m_model->didRemoveChild(parent, child);
}

void StorageIconView::storageItemDidReplaceChild(const Item& parent, const Item& oldChild, const Item& newChild)
{
    m_model->didReplaceChild(parent, oldChild, newChild);
}

void StorageIconView::storageItemDidRemoveChildren(const Item& parent, const std::vector<Item>&)
{
    m_model->didRemoveChildren(parent);
}

void StorageIconView::copyLocalFiles(const std::vector<std::string>& paths, const std::shared_ptr<StorageItem>& target)
{
    if (m_accessor)
        m_accessor->copyLocalFiles(paths, target);
}

void StorageIconView::copyOrMoveItems(const std::vector<std::string>& paths, const std::shared_ptr<StorageItem>& target,
                                      bool moves)
{
    if (m_accessor)
        m_accessor->copyOrMoveItems(paths, target, moves);
}

void StorageIconView::openParentFolder()
{
    if (m_accessor)
        m_accessor->openParentFolder();
}

void StorageIconView::openSelectedItems()
{
    const auto rows = m_collectionView->selectedRows();
    if (rows.size() != 1)
        return;
    const auto item = m_model->itemAt(rows.front());
    if (item && item->isFolder())
        openItem(item);
}

QMenu* StorageIconView::contextMenu() { return m_accessor ? m_accessor->contextMenu(this) : nullptr; }

void StorageIconView::openClickedItem()
{
    const auto rows = m_collectionView->selectedRows();
    if (rows.size() == 1)
        openItem(m_model->itemAt(rows.front()));
}
