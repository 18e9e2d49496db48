// The back-and-forward list of the folders one storage window has shown, like a
// browser's history. Entries are shared objects, so the controller updates an entry's
// saved view states in place.
//
// Owned by the window's controller (replaced whenever the window starts over on an
// account); main thread only.
#pragma once

#include <memory>
#include <vector>

#include "storagewindow/StorageViewState.h"

class StorageItem;

class StorageItemHistory {
public:
    // One visited folder and how each view looked when it was left (none: not saved).
    class Item {
    public:
        explicit Item(std::shared_ptr<StorageItem> storageItem,
                      std::shared_ptr<StorageViewState> storageListViewState = nullptr,
                      std::shared_ptr<StorageViewState> storageIconViewState = nullptr)
            : storageItem(std::move(storageItem)),
              storageListViewState(std::move(storageListViewState)),
              storageIconViewState(std::move(storageIconViewState))
        {
        }

        std::shared_ptr<StorageItem> storageItem;
        std::shared_ptr<StorageViewState> storageListViewState;
        std::shared_ptr<StorageViewState> storageIconViewState;
    };

    // A history of exactly that entry, at position 0. The entry must not be null.
    explicit StorageItemHistory(std::shared_ptr<Item> first);

    // Drops every entry after the current one, appends the entry and makes it current.
    void push(std::shared_ptr<Item> item);

    // One step back or forward; nothing when that end is reached.
    void move(bool back);

    bool canGoBack() const { return m_position > 0; }
    bool canGoForward() const { return m_position + 1 < static_cast<int>(m_items.size()); }

    const std::shared_ptr<Item>& currentItem() const { return m_items[static_cast<std::size_t>(m_position)]; }
    const std::vector<std::shared_ptr<Item>>& items() const { return m_items; }
    int position() const { return m_position; }

private:
    // Never empty; 0 <= m_position < m_items.size(). No limit, no comparison of entries.
    std::vector<std::shared_ptr<Item>> m_items;
    int m_position = 0;
};
