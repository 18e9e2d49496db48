// The icon mode of a storage window's folder view: the grid of the shown folder's
// children (StorageIconCollectionView) over a model that keeps a snapshot of them.
//
// It lists folders itself: before it shows a folder whose children are not cached
// (under a WaitingView) and before it opens an unlisted folder the user double-clicked
// (with a spinner on the folder's tile). One listing counts at a time: a new one
// cancels the stored one, and a completion of any other only removes its overlay or
// spinner. Completions hold the view, the overlay and the spinner weakly, so a late one
// after the view is gone touches nothing; the view cancels nothing when it goes.
//
// Owned by its parent (the controller's frame view). Main thread only.
#pragma once

#include <QPoint>
#include <memory>
#include <optional>

#include "storage/StorageError.h"
#include "storagewindow/StorageView.h"
#include "storagewindow/StorageViewState.h"
#include "storagewindow/iconview/StorageIconCollectionViewAccessor.h"

class StorageIconCollectionView;
class StorageIconViewModel;
class StorageRequest;
class StorageViewAccessor;
class StorageViewDelegate;
class StorageViewDnD;

class StorageIconView : public StorageView, public StorageIconCollectionViewAccessor {
    Q_OBJECT
public:
    // The look the history keeps per visited folder.
    class State : public StorageViewState {
    public:
        explicit State(QPoint scrollPosition) : scrollPosition(scrollPosition) {}
        QPoint scrollPosition;
    };

    StorageIconView(QWidget* parent, StorageViewDelegate* delegate, StorageViewAccessor* accessor);
    ~StorageIconView() override;

    StorageViewType viewType() const override { return StorageViewType::icon; }
    bool isFocused() const override;
    void setRootItem(const std::shared_ptr<StorageItem>& item) override;
    void selectItem(const std::shared_ptr<StorageItem>& item) override;
    void setSortOrder(StorageViewSortOrder order) override;
    StorageViewSortOrder sortOrder() const override;
    // In row order; the shown folder itself when nothing is selected.
    std::vector<std::shared_ptr<StorageItem>> selectedItems() const override;
    void reload() override;
    std::shared_ptr<StorageViewState> saveState() const override;
    void restoreState(const StorageViewState& state) override;

    void storageItemDidChange(const Item& item) override;
    void storageItemDidAddChild(const Item& parent, const Item& child) override;
    void storageItemDidAddChildren(const Item& parent, const std::vector<Item>& children) override;
    void storageItemDidRemoveChild(const Item& parent, const Item& child, std::size_t index) override;
    void storageItemDidReplaceChild(const Item& parent, const Item& oldChild, const Item& newChild) override;
    void storageItemDidRemoveChildren(const Item& parent, const std::vector<Item>& children) override;

    void copyLocalFiles(const std::vector<std::string>& paths, const std::shared_ptr<StorageItem>& target) override;
    void copyOrMoveItems(const std::vector<std::string>& paths, const std::shared_ptr<StorageItem>& target,
                         bool moves) override;
    void openParentFolder() override;
    void openSelectedItems() override;
    QMenu* contextMenu() override;

    // The double click: opens the one selected item, file or folder.
    void openClickedItem();
    // A file or a listed folder goes to the controller; an unlisted folder is listed
    // first.
    void openItem(const std::shared_ptr<StorageItem>& item);

    StorageIconCollectionView* collectionView() const { return m_collectionView; }
    StorageIconViewModel* model() const { return m_model; }
    const std::shared_ptr<StorageViewDnD>& dnd() const { return m_dnd; }

private:
    void listShownFolder();
    void enumerationDidComplete(const std::optional<StorageError>& error, const std::weak_ptr<StorageRequest>& request);
    void folderEnumerationDidComplete(const std::optional<StorageError>& error,
                                      const std::weak_ptr<StorageRequest>& request,
                                      const std::shared_ptr<StorageItem>& folder);
    // Makes the request the one that counts, cancelling the one before.
    void storeRequest(const std::shared_ptr<StorageRequest>& request);
    bool isStoredRequest(const std::weak_ptr<StorageRequest>& request) const;
    void showError(const StorageError& error);

    StorageViewDelegate* m_delegate;
    StorageViewAccessor* m_accessor;
    std::shared_ptr<StorageViewDnD> m_dnd;
    StorageIconCollectionView* m_collectionView;  // child
    StorageIconViewModel* m_model;                 // child
    std::shared_ptr<StorageItem> m_rootItem;
    std::shared_ptr<StorageRequest> m_enumerateRequest;
};
