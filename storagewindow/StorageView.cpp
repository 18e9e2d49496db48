/*
 * Gives every folder view its item delegate, a forwarder built on the view itself.
 */
#include "storagewindow/StorageView.h"

#include "storagewindow/DelegateForwarders.h"

StorageView::StorageView(QWidget* parent)
    : QWidget(parent), m_itemDelegate(std::make_shared<StorageItemDelegateForwarder<StorageView>>(this))
{
}

StorageView::~StorageView() = default;
