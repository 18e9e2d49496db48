#include "storage/StorageDeleteRequestBase.h"

#include "platform/Dispatch.h"
#include "storage/StorageItemUtil.h"

std::string StorageDeleteRequestBase::titleInState(const std::string& text) const
{
    switch (m_state) {
    case State::preparing:
        return StorageItemUtil::preparingTitle(text);
    case State::deleting:
        return m_currentRequest ? m_currentRequest->title() : text;
    default:
        return text;
    }
}

void StorageDeleteRequestBase::completeLater(std::optional<StorageError> error)
{
    auto self = std::static_pointer_cast<StorageDeleteRequestBase>(shared_from_this());
    platform::DispatchQueue::main()->async([self, error = std::move(error)] {
        self->m_state = State::completed;
        if (auto completion = std::move(self->m_completion)) {
            self->m_completion = nullptr;
            completion(error);
        }
    });
}
