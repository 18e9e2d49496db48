// storage/ holds its observers and delegates as std::shared_ptr and keeps them weakly,
// while widgets live by Qt's parent ownership. A widget therefore owns a small shared
// forwarder, registers that, and the forwarder reaches the widget through a QPointer:
// once the widget is gone the forwarder does nothing (and expires with it).
//
// Target: a QObject class with the interface's member functions. Main thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "storage/StorageCopyRequestDelegate.h"
#include "storage/StorageItemDelegate.h"
#include "storage/StorageRequestQueueDelegate.h"
#include "storagewindow/ConfirmOverwriteWindowDelegate.h"

template <class Target>
class StorageItemDelegateForwarder final : public StorageItemDelegate {
public:
    explicit StorageItemDelegateForwarder(Target* target) : m_target(target) {}

    void storageItemDidChange(const Item& item) override
    {
        if (m_target)
            m_target->storageItemDidChange(item);
    }
    void storageItemDidAddChild(const Item& parent, const Item& child) override
    {
        if (m_target)
            m_target->storageItemDidAddChild(parent, child);
    }
    void storageItemDidAddChildren(const Item& parent, const std::vector<Item>& children) override
    {
        if (m_target)
            m_target->storageItemDidAddChildren(parent, children);
    }
    void storageItemDidRemoveChild(const Item& parent, const Item& child, std::size_t index) override
    {
        if (m_target)
            m_target->storageItemDidRemoveChild(parent, child, index);
    }
    void storageItemDidReplaceChild(const Item& parent, const Item& oldChild, const Item& newChild) override
    {
        if (m_target)
            m_target->storageItemDidReplaceChild(parent, oldChild, newChild);
    }
    void storageItemDidRemoveChildren(const Item& parent, const std::vector<Item>& children) override
    {
        if (m_target)
            m_target->storageItemDidRemoveChildren(parent, children);
    }

private:
    QPointer<Target> m_target;
};

template <class Target>
class StorageRequestQueueDelegateForwarder final : public StorageRequestQueueDelegate {
public:
    explicit StorageRequestQueueDelegateForwarder(Target* target) : m_target(target) {}

    void storageRequestQueueDidChange(StorageRequestQueue& queue) override
    {
        if (m_target)
            m_target->storageRequestQueueDidChange(queue);
    }

private:
    QPointer<Target> m_target;
};

// A copy must always get its answer: with the target gone it is told to abort.
template <class Target>
class StorageCopyRequestDelegateForwarder final : public StorageCopyRequestDelegate {
public:
    explicit StorageCopyRequestDelegateForwarder(Target* target) : m_target(target) {}

    void confirmOverwrite(const std::shared_ptr<StorageCopyRequestBase>& request, const std::string& name,
                          Answer answer) override
    {
        if (m_target)
            m_target->confirmOverwrite(request, name, std::move(answer));
        else if (answer)
            answer(OverwriteConfirmResult::abort, false);
    }

private:
    QPointer<Target> m_target;
};

template <class Target>
class ConfirmOverwriteWindowDelegateForwarder final : public ConfirmOverwriteWindowDelegate {
public:
    explicit ConfirmOverwriteWindowDelegateForwarder(Target* target) : m_target(target) {}

    void confirmOverwriteWindowWillClose(ConfirmOverwriteWindow& window) override
    {
        if (m_target)
            m_target->confirmOverwriteWindowWillClose(window);
    }

private:
    QPointer<Target> m_target;
};
