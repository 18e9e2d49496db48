// The base of the requests that delete several items one after another (a folder
// with everything below it, a list of paths): the phase, the deletion that runs, the
// completion, the title by phase and the final completion.
//
// Ownership: owned by its caller, the queue or its parent request; a running
// deletion's completion and a queued completion hold it. Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "storage/StorageRequest.h"

class StorageDeleteRequestBase : public StorageRequest {
public:
    enum class State : int {
        waiting = 0,
        preparing = 1,  // listing the folder, or resolving the paths
        deleting = 2,
        completed = 3,
    };

    State state() const { return m_state; }

protected:
    StorageDeleteRequestBase() = default;

    // Over the request's own `text`: while preparing with "(" + the preparing text +
    // ")", while deleting the running deletion's title, else the text.
    std::string titleInState(const std::string& text) const;
    // From a block on the main queue: state completed, and the completion, once.
    void completeLater(std::optional<StorageError> error);

    State m_state = State::waiting;
    std::shared_ptr<StorageRequest> m_currentRequest;
    Completion m_completion;
};
