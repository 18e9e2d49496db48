// The history store holds its delegate as a std::shared_ptr, kept weakly, while the
// account window lives by Qt's parent ownership. The window owns this forwarder and
// registers it; once the window is gone the forwarder does nothing (and expires with
// it). Target: a QObject with the delegate's member functions. Main thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "accountwindow/HistoryStore.h"

template <class Target>
class HistoryStoreDelegateForwarder final : public HistoryStoreDelegate {
public:
    explicit HistoryStoreDelegateForwarder(Target* target) : m_target(target) {}

    void historyStoreDidReload(HistoryStore& store) override
    {
        if (m_target)
            m_target->historyStoreDidReload(store);
    }
    void historyStoreDidUpdate(HistoryStore& store, const std::shared_ptr<History>& history) override
    {
        if (m_target)
            m_target->historyStoreDidUpdate(store, history);
    }
    void historyStoreDidInsert(HistoryStore& store, const std::vector<int>& indexes) override
    {
        if (m_target)
            m_target->historyStoreDidInsert(store, indexes);
    }
    void historyStoreDidRemove(HistoryStore& store, const std::vector<int>& indexes) override
    {
        if (m_target)
            m_target->historyStoreDidRemove(store, indexes);
    }

private:
    QPointer<Target> m_target;
};
