#include "storage/StorageCopyRequestBase.h"

#include <sys/stat.h>

#include "lib/Path.h"
#include "platform/Dispatch.h"
#include "storage/LocalFileStorageItem.h"
#include "storage/StorageCopyRequestDelegate.h"
#include "storage/StorageItem.h"
#include "storage/StorageItemUtil.h"

StorageCopyRequestBase::StorageCopyRequestBase(std::weak_ptr<StorageCopyRequestDelegate> delegate, bool doNotConfirm)
    : m_delegate(std::move(delegate)), m_doNotConfirm(doNotConfirm)
{
}

void StorageCopyRequestBase::cancel()
{
    // The completion is held from execute until the request ends.
    if (!m_completion || m_state == State::completed)
        return;
    m_canceled = true;
    stopSteps();
}

void StorageCopyRequestBase::stopSteps()
{
    if (m_currentRequest)
        m_currentRequest->cancel();
}

bool StorageCopyRequestBase::completeIfCanceled()
{
    if (!m_canceled)
        return false;
    completeLater(StorageError(StorageError::Code::canceled, ""));
    return true;
}

void StorageCopyRequestBase::stepDone(std::optional<StorageError> error, const std::function<void()>& next,
                                      bool finishesWork)
{
    m_currentRequest.reset();
    if (error) {
        completeLater(std::move(error));
        return;
    }
    if (finishesWork || !completeIfCanceled())
        next();
}

void StorageCopyRequestBase::runStep(std::shared_ptr<StorageRequest> request, std::function<void()> next,
                                     bool finishesWork)
{
    m_currentRequest = request;
    auto me = self();
    request->execute([me, next = std::move(next), finishesWork](std::optional<StorageError> error) {
        me->stepDone(std::move(error), next, finishesWork);
    });
}

void StorageCopyRequestBase::findExistingNames(const std::shared_ptr<StorageItem>& folder,
                                               const std::optional<std::string>& name, const StorageItem& source,
                                               std::function<void()> next)
{
    const auto children = folder->children();
    if (!children) {
        // Listed without a result: nothing tells whether the name is free, and going
        // on might replace a file without asking.
        completeLater(StorageError(StorageError::Code::fileOrFolderRemoved, ""));
        return;
    }
    const std::string wanted = name.value_or(source.displayName());
    bool exists = false;
    for (const auto& child : *children) {
        if (StorageItemUtil::sameName(child->displayName(), wanted)) {
            exists = true;
            break;
        }
    }
    // The shown listing hides dot names; the disk knows them all.
    if (const auto* local = dynamic_cast<const LocalFileStorageItem*>(folder.get()); local && !exists) {
        struct stat info {};
        exists = LocalFileStorageItem::isSafeName(wanted)
            && ::lstat(Path::join(local->localPath(), wanted).c_str(), &info) == 0;
    }
    if (!exists) {
        next();
        return;
    }
    m_state = State::confirming;
    const auto delegate = m_delegate.lock();
    if (!delegate) {
        // Nobody can be asked (the window closed): keep what is there.
        overwriteConfirmed(OverwriteConfirmResult::abort, false, next);
        return;
    }
    auto me = self();
    delegate->confirmOverwrite(me, source.displayName(),
                               [me, next = std::move(next)](OverwriteConfirmResult result, bool doNotConfirm) {
                                   me->overwriteConfirmed(result, doNotConfirm, next);
                               });
}

void StorageCopyRequestBase::overwriteConfirmed(OverwriteConfirmResult result, bool doNotConfirm,
                                                const std::function<void()>& next)
{
    m_doNotConfirm = doNotConfirm;
    if (result == OverwriteConfirmResult::overwrite && !m_canceled) {
        next();
        return;
    }
    complete(StorageError(StorageError::Code::canceled, ""));
}

std::string StorageCopyRequestBase::titleInState(const std::string& text) const
{
    switch (m_state) {
    case State::waiting:
    case State::completed:
        return text;
    case State::copying:
        return m_currentRequest ? m_currentRequest->title() : text;
    default:
        return StorageItemUtil::preparingTitle(text);
    }
}

void StorageCopyRequestBase::complete(std::optional<StorageError> error)
{
    m_state = State::completed;
    if (auto completion = std::move(m_completion)) {
        m_completion = nullptr;
        completion(std::move(error));
    }
}

void StorageCopyRequestBase::completeLater(std::optional<StorageError> error)
{
    auto me = self();
    platform::DispatchQueue::main()->async([me, error = std::move(error)] { me->complete(error); });
}
