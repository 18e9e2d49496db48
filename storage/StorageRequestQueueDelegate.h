// An observer of an account's request queue (the queue panel's list). Called on the
// main thread after every change of the queue's contents or states. The queue holds
// its observers weakly.
#pragma once

class StorageRequestQueue;

class StorageRequestQueueDelegate {
public:
    virtual ~StorageRequestQueueDelegate() = default;
    virtual void storageRequestQueueDidChange(StorageRequestQueue& queue) = 0;
};
