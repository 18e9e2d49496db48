// The base of every request that copies or moves items between storages (one file,
// one folder tree, a list of paths): the phase, the sub-request that runs, the
// completion, the overwrite delegate and the do-not-confirm flag, and the steps the
// single-file and folder copies share: ending a step when its sub-request completes,
// the existing-name check with its question, and the final completion.
//
// Never made bare: a subclass answers execute() and usually title, progress and
// stopSteps(). A cancel is kept for the whole run, so whatever step comes next ends
// the request as canceled instead of starting: a sub-request may ignore its cancel
// or finish just before it.
//
// Ownership: owned by the queue or the parent request that runs it; a running
// sub-request's completion holds it until it has run. The delegate is held weakly;
// one that is gone when a question is due counts as the answer abort.
// Threads: main thread only, no locks.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "storage/StorageRequest.h"
#include "storage/StorageTypes.h"

class StorageCopyRequestDelegate;
class StorageItem;

class StorageCopyRequestBase : public StorageRequest {
public:
    enum class State : int {
        waiting = 0,            // not executed yet
        prepareConfirming = 1,  // the destination is listed for the existing-name check
        confirming = 2,         // the delegate was asked and has not answered
        preparing = 3,          // items are resolved, or the destination folder is made and listed
        copying = 4,            // the transfer or the child requests run (and a move's delete)
        completed = 5,          // the completion has been called
    };

    std::string title() const override { return {}; }
    double progress() const override { return 0; }
    // Keeps the cancel, so that no later step starts, and stops what runs. Before
    // execute and after the completion it does nothing.
    void cancel() final;

    State state() const { return m_state; }
    // Set: existing items are overwritten without a question. The answers of the
    // delegate change it, so a parent reads it when the request has ended.
    bool doNotConfirm() const { return m_doNotConfirm; }
    // A parent spreads a do-not-ask answer to its children.
    void setDoNotConfirm(bool doNotConfirm) { m_doNotConfirm = doNotConfirm; }

protected:
    StorageCopyRequestBase(std::weak_ptr<StorageCopyRequestDelegate> delegate, bool doNotConfirm);

    // Stops what runs now; the base cancels the running sub-request. A stopped step
    // ends the request through its completion.
    virtual void stopSteps();
    // A cancel came while the request ran. Steps check it before they start anything:
    // a sub-request that ignores its cancel (a local listing) or ends just before it
    // must not let the next step send or write.
    bool isCanceled() const { return m_canceled; }
    // When canceled: ends the request as canceled (through the main queue) and
    // answers true.
    bool completeIfCanceled();

    // The completion of every sub-request: with an error the request ends with it
    // (through the main queue, state completed); after a cancel it ends canceled,
    // unless the step was the request's last work (`finishesWork`): all is done then,
    // and `next` ends it as a success; otherwise `next` runs at once.
    void stepDone(std::optional<StorageError> error, const std::function<void()>& next, bool finishesWork = false);
    // Runs `request` as the current sub-request, ending in stepDone bound to `next`.
    void runStep(std::shared_ptr<StorageRequest> request, std::function<void()> next, bool finishesWork = false);
    // After the destination folder was listed: asks the delegate when a child's
    // display name equals `name` (absent: the source's display name), showing the
    // source's display name; `next` runs when there is none or the answer is
    // overwrite.
    void findExistingNames(const std::shared_ptr<StorageItem>& folder, const std::optional<std::string>& name,
                           const StorageItem& source, std::function<void()> next);
    // The delegate's answer: keeps the do-not-ask choice; overwrite runs `next` unless
    // a cancel came while the question was open; abort and both end the request as
    // canceled at once.
    void overwriteConfirmed(OverwriteConfirmResult result, bool doNotConfirm, const std::function<void()>& next);
    // The title of a request that runs child requests, over its own `text`: while
    // copying the running child's title, while preparing or confirming the preparing
    // title, else the text.
    std::string titleInState(const std::string& text) const;
    // State completed, and the completion, once.
    void complete(std::optional<StorageError> error);
    // complete() from a block on the main queue.
    void completeLater(std::optional<StorageError> error);

    std::shared_ptr<StorageCopyRequestBase> self()
    {
        return std::static_pointer_cast<StorageCopyRequestBase>(shared_from_this());
    }

    std::weak_ptr<StorageCopyRequestDelegate> m_delegate;
    State m_state = State::waiting;
    std::shared_ptr<StorageRequest> m_currentRequest;
    Completion m_completion;
    bool m_doNotConfirm;

private:
    bool m_canceled = false;
};
