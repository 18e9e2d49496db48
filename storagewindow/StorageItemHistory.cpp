#include "storagewindow/StorageItemHistory.h"

#include <cassert>

StorageItemHistory::StorageItemHistory(std::shared_ptr<Item> first)
{
    assert(first);
    m_items.push_back(std::move(first));
}

void StorageItemHistory::push(std::shared_ptr<Item> item)
{
    m_items.resize(static_cast<std::size_t>(m_position) + 1);
    m_items.push_back(std::move(item));
    ++m_position;
}

void StorageItemHistory::move(bool back)
{
    if (back ? canGoBack() : canGoForward())
        m_position += back ? -1 : 1;
}
