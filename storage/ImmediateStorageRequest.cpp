/*
 * Runs the subclass's run() synchronously once, then posts the completion to the main queue, whose
 * lambda keeps the request alive until it runs.
 */
#include "storage/ImmediateStorageRequest.h"

#include "platform/Dispatch.h"

void ImmediateStorageRequest::execute(Completion completion)
{
    if (m_executed)
        return;
    m_executed = true;
    const auto error = run();
    // shared_from_this() requires the request to be owned by a shared_ptr.
    auto self = std::static_pointer_cast<ImmediateStorageRequest>(shared_from_this());
    platform::DispatchQueue::main()->async([self, error, completion = std::move(completion)] {
        self->m_completed = true;
        if (completion)
            completion(error);
    });
}
