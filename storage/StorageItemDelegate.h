// An observer of a storage tree (the list and icon views). Called on the main thread
// after the tree has changed; the observer then reads the members again.
// Items hold their observers weakly: an observer that goes away simply stops hearing.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class StorageItem;

class StorageItemDelegate {
public:
    using Item = std::shared_ptr<StorageItem>;

    virtual ~StorageItemDelegate() = default;

    // Something shown of one item changed (state, name, size, progress).
    virtual void storageItemDidChange(const Item& item) = 0;
    // A child appeared in the parent's children.
    virtual void storageItemDidAddChild(const Item& parent, const Item& child) = 0;
    // Several children appeared at once (a page of a listing); an observer that keeps
    // rows should take them in one go. By default, one notice per child.
    virtual void storageItemDidAddChildren(const Item& parent, const std::vector<Item>& children)
    {
        for (const auto& child : children)
            storageItemDidAddChild(parent, child);
    }
    // A child left the folder; `index` is the position it had in the parent's children.
    virtual void storageItemDidRemoveChild(const Item& parent, const Item& child, std::size_t index) = 0;
    // A child object was replaced by another at the same place.
    virtual void storageItemDidReplaceChild(const Item& parent, const Item& oldChild, const Item& newChild) = 0;
    // The folder's cached children were dropped as a whole.
    virtual void storageItemDidRemoveChildren(const Item& parent, const std::vector<Item>& children) = 0;
};
