// The base of requests whose work is one short step done inside execute() on the
// calling (main) thread: the completion still comes later, on the main queue, so no
// caller is ever called back inside its own execute(). Progress is 0, then 100 once
// completed; cancel does nothing, the work being done by then.
#pragma once

#include "storage/StorageRequest.h"

class ImmediateStorageRequest : public StorageRequest {
public:
    double progress() const override { return m_completed ? 100.0 : 0.0; }
    // Runs run() once and posts the completion with its answer.
    void execute(Completion completion) final;
    void cancel() override {}

protected:
    virtual std::optional<StorageError> run() = 0;

private:
    bool m_executed = false;
    bool m_completed = false;
};
