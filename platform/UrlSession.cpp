#include "platform/UrlSession.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/UrlTransfer.h"

namespace platform {
namespace {

// Delivered body bytes the delegate may hold before the transfer pauses, and the
// level it must come down to before the transfer goes on.
constexpr std::size_t PAUSE_ABOVE_BYTES = 1024 * 1024;
constexpr std::size_t RESUME_BELOW_BYTES = PAUSE_ABOVE_BYTES / 4;
// Body bytes are handed to the delegate in blocks of this size, or after this delay.
constexpr std::size_t DELIVERY_BYTES = 256 * 1024;
constexpr auto GATHER_DELAY = std::chrono::milliseconds(5);
// Progress reaches the delegate at most this often, or after this many bytes.
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(50);
constexpr std::int64_t PROGRESS_BYTES = 1024 * 1024;

std::atomic<std::uint64_t> nextTaskIdentifier{1};

UrlError cancelledError()
{
    return {URL_ERROR_CANCELLED, "The request was cancelled."};
}

}  // namespace

// A task and the link between its transfer (on a pool worker) and its delegate
// (on the session's queue). Every delivery is a block on the delegate queue that
// first checks that the task is still live.
class UrlSessionTaskImpl final : public UrlSessionTask,
                                 public UrlTransfer::Events,
                                 public std::enable_shared_from_this<UrlSessionTaskImpl> {
public:
    UrlSessionTaskImpl(Kind kind, UrlRequest request, std::shared_ptr<UrlSession> session, bool orphan)
        : m_kind(kind),
          m_identifier(nextTaskIdentifier++),
          m_request(std::move(request)),
          m_session(std::move(session)),
          m_orphan(orphan)
    {
    }

    void resume() override
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_state != State::suspended)
                return;
            m_state = State::running;
        }
        if (m_orphan) {
            cancel();
            return;
        }
        DispatchQueue::global()->async([self = shared_from_this()] { self->run(); });
    }

    void cancel() override
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_state == State::completed || m_cancelled)
                return;
            m_cancelled = true;
            m_state = State::canceling;
            if (m_transfer)
                m_transfer->wake();
        }
        postCompletion(cancelledError(), true);
    }

    Kind kind() const override { return m_kind; }
    std::uint64_t taskIdentifier() const override { return m_identifier; }
    State state() const override
    {
        std::lock_guard lock(m_mutex);
        return m_state;
    }
    const UrlRequest& originalRequest() const override { return m_request; }
    std::optional<std::vector<std::uint8_t>> takeRequestBody() override
    {
        std::lock_guard lock(m_mutex);
        if (!m_transferEnded)
            return std::nullopt;
        return std::exchange(m_request.body, std::nullopt);
    }
    std::optional<UrlResponse> response() const override
    {
        std::lock_guard lock(m_mutex);
        return m_response;
    }

    // UrlTransfer::Events, on the transfer thread.
    void head(const UrlResponse& response) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_response = response;
        }
        if (m_kind != Kind::data)
            return;
        post([this, response] {
            auto delegate = liveDelegate();
            if (delegate && delegate->didReceiveResponse(*m_session, *this, response) == UrlResponseDisposition::cancel)
                cancel();
        });
    }

    BodyAnswer body(const char* data, std::size_t size) override
    {
        if (m_kind == Kind::download)
            return writeToFile(data, size);
        {
            std::lock_guard lock(m_mutex);
            if (m_cancelled)
                return BodyAnswer::refuse;
            if (m_heldBytes >= PAUSE_ABOVE_BYTES) {
                m_paused = true;
                return BodyAnswer::pause;
            }
            m_heldBytes += size;
            // Chunks gather into blocks of DELIVERY_BYTES (or what came within
            // GATHER_DELAY), and chunks that arrive while a delivery waits join it:
            // each hop through the queue wakes a thread, which costs more than a copy.
            if (m_pending.empty()) {
                m_pendingSince = std::chrono::steady_clock::now();
                // Room for a whole block at once, rather than growing from nothing.
                m_pending.reserve(std::max(DELIVERY_BYTES, size));
            }
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
            m_pending.insert(m_pending.end(), bytes, bytes + size);
            if (m_deliveryQueued || m_pending.size() < DELIVERY_BYTES)
                return BodyAnswer::taken;
            m_deliveryQueued = true;
        }
        post([this] { deliverPending(); });
        return BodyAnswer::taken;
    }

    void uploaded(std::int64_t totalSent, std::int64_t totalExpected) override
    {
        progress(m_upload, totalSent, totalExpected);
    }

    Status poll() override
    {
        std::lock_guard lock(m_mutex);
        Status state;
        state.cancelled = m_cancelled;
        state.resume = m_resumeWanted;
        if (m_resumeWanted) {
            m_resumeWanted = false;
            m_paused = false;
        }
        state.waiting = m_paused || m_heldBytes > 0;
        if (!m_pending.empty() && !m_deliveryQueued) {
            if (std::chrono::steady_clock::now() - m_pendingSince >= GATHER_DELAY)
                queueDelivery();
            else
                state.gathering = true;
        }
        return state;
    }

private:
    // Coalesced progress: one block in the queue at a time, reporting the latest totals.
    struct Progress {
        std::int64_t latest = 0;
        std::int64_t expected = 0;
        std::int64_t reported = 0;  // handed to the delegate
        std::int64_t posted = 0;    // latest total when the last block was queued
        std::chrono::steady_clock::time_point postedAt;
        bool pending = false;
    };

    using TaskState = UrlSessionTask::State;

    // On the delegate queue: hands what has gathered to the delegate in one chunk.
    void deliverPending()
    {
        std::vector<std::uint8_t> chunk;
        {
            std::lock_guard lock(m_mutex);
            m_deliveryQueued = false;
            chunk.swap(m_pending);
            m_pending.swap(m_spare);  // the buffer of the chunk before, emptied
        }
        if (auto delegate = liveDelegate())
            delegate->didReceiveData(*m_session, *this, chunk);
        std::lock_guard lock(m_mutex);
        m_heldBytes -= chunk.size();
        chunk.clear();
        if (m_spare.capacity() < chunk.capacity())
            m_spare.swap(chunk);
        if (m_paused && !m_resumeWanted && m_heldBytes <= RESUME_BELOW_BYTES) {
            m_resumeWanted = true;
            if (m_transfer)
                m_transfer->wake();
        }
    }

    // Under m_mutex: queues the delivery of what has gathered, unless one waits.
    void queueDelivery()
    {
        if (m_pending.empty() || m_deliveryQueued)
            return;
        m_deliveryQueued = true;
        post([this] { deliverPending(); });
    }

    // The transfer has ended: what gathered goes before the completion.
    void flushPending()
    {
        std::lock_guard lock(m_mutex);
        queueDelivery();
    }

    void run()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_cancelled)
                return;  // cancel() has queued the completion; nothing goes out
        }
        if (m_kind == Kind::download && !openFile()) {
            postCompletion(UrlError{URL_ERROR_CANNOT_CREATE_FILE, "The download file cannot be created. ("
                                                                      + std::string(std::strerror(errno)) + ")"},
                           false);
            return;
        }
        // The transfer ends before anything is posted: its handles go back to the pool
        // first, so a request that the completion starts finds the connection idle.
        UrlTransfer::Outcome outcome;
        std::optional<UrlError> error;
        {
            UrlTransfer transfer(m_request, m_session->configuration(), *this);
            {
                std::lock_guard lock(m_mutex);
                m_transfer = &transfer;
            }
            outcome = transfer.run();
            {
                std::lock_guard lock(m_mutex);
                m_transfer = nullptr;
                m_transferEnded = true;
            }
            if (outcome == UrlTransfer::Outcome::failed)
                error = transfer.error();
        }
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (outcome != UrlTransfer::Outcome::cancelled)
            flushPending();
        switch (outcome) {
        case UrlTransfer::Outcome::cancelled:
            removeFile();
            return;  // cancel() has queued the completion
        case UrlTransfer::Outcome::failed:
            removeFile();
            postCompletion(error, false);
            return;
        case UrlTransfer::Outcome::finished:
            break;
        }
        flushProgress(m_upload);
        flushProgress(m_download);
        if (m_kind == Kind::data) {
            postCompletion(std::nullopt, false);
            return;
        }
        post([this] {
            if (auto delegate = liveDelegate())
                delegate->didFinishDownloading(*m_session, *this, m_file);
            removeFile();
            deliverCompletion(std::nullopt, false);
        });
    }

    bool openFile()
    {
        std::error_code ec;
        auto pattern = (std::filesystem::temp_directory_path(ec) / "urlsession-download-XXXXXX").string();
        m_fd = ::mkstemp(pattern.data());
        if (m_fd < 0)
            return false;
        m_file = pattern;
        return true;
    }

    void removeFile()
    {
        if (m_file.empty())
            return;
        std::error_code ec;
        std::filesystem::remove(m_file, ec);
        m_file.clear();
    }

    BodyAnswer writeToFile(const char* data, std::size_t size)
    {
        for (std::size_t done = 0; done < size;) {
            const auto written = ::write(m_fd, data + done, size - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                reportSinkError(UrlError{URL_ERROR_CANNOT_CREATE_FILE, "The download file cannot be written. ("
                                                                               + std::string(std::strerror(errno)) + ")"});
                return BodyAnswer::refuse;
            }
            done += static_cast<std::size_t>(written);
        }
        m_written += static_cast<std::int64_t>(size);
        std::int64_t expected = -1;
        {
            std::lock_guard lock(m_mutex);
            if (m_cancelled)
                return BodyAnswer::refuse;
            if (m_response)
                expected = m_response->expectedContentLength;
        }
        progress(m_download, m_written, expected);
        return BodyAnswer::taken;
    }

    void reportSinkError(UrlError error)
    {
        std::lock_guard lock(m_mutex);
        if (m_transfer)
            m_transfer->setSinkError(std::move(error));
    }

    // Posted at most every PROGRESS_INTERVAL or PROGRESS_BYTES, and when the total
    // reaches the expected one or `force` asks for it (the transfer's end): curl asks
    // for every few kilobytes, and a hop per call cost more than the bytes.
    void progress(Progress& progress, std::int64_t total, std::int64_t expected, bool force = false)
    {
        const auto now = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(m_mutex);
            progress.latest = total;
            progress.expected = expected;
            if (progress.pending || total <= progress.posted)
                return;
            const bool due = force || total == expected || total - progress.posted >= PROGRESS_BYTES
                || now - progress.postedAt >= PROGRESS_INTERVAL;
            if (!due)
                return;
            progress.pending = true;
            progress.posted = total;
            progress.postedAt = now;
        }
        post([this, &progress] {
            std::int64_t total, expected, delta;
            {
                std::lock_guard lock(m_mutex);
                progress.pending = false;
                total = progress.latest;
                expected = progress.expected;
                delta = total - progress.reported;
                if (delta <= 0)
                    return;
                progress.reported = total;
            }
            auto delegate = liveDelegate();
            if (!delegate)
                return;
            if (&progress == &m_upload)
                delegate->didSendBodyData(*m_session, *this, delta, total, expected);
            else
                delegate->didWriteData(*m_session, *this, delta, total, expected);
        });
    }

    // The latest totals, whatever the time since the last post.
    void flushProgress(Progress& progress)
    {
        std::int64_t total, expected;
        {
            std::lock_guard lock(m_mutex);
            total = progress.latest;
            expected = progress.expected;
        }
        this->progress(progress, total, expected, true);
    }

    // Queues a block on the delegate queue that keeps this task alive.
    template <class F>
    void post(F f)
    {
        m_session->delegateQueue()->async([self = shared_from_this(), f = std::move(f)]() mutable { f(); });
    }

    // The delegate, while the task may still deliver.
    std::shared_ptr<UrlSessionDelegate> liveDelegate()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_cancelled || m_state == TaskState::completed)
                return nullptr;
        }
        return m_session->delegate();
    }

    void postCompletion(std::optional<UrlError> error, bool byCancel)
    {
        post([this, error = std::move(error), byCancel] { deliverCompletion(error, byCancel); });
    }

    // On the delegate queue. The first of the transfer's end and cancel wins; the
    // other one finds the task completed or cancelled and stays silent.
    void deliverCompletion(const std::optional<UrlError>& error, bool byCancel)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_state == TaskState::completed || (m_cancelled && !byCancel))
                return;
            m_state = TaskState::completed;
        }
        if (auto delegate = m_session->delegate())
            delegate->didComplete(*m_session, *this, error);
        m_session->taskFinished(shared_from_this());
    }

    const Kind m_kind;
    const std::uint64_t m_identifier;
    UrlRequest m_request;  // only its body changes, through takeRequestBody()
    const std::shared_ptr<UrlSession> m_session;
    const bool m_orphan;

    mutable std::mutex m_mutex;  // guards the fields below
    TaskState m_state = TaskState::suspended;
    bool m_cancelled = false;
    std::optional<UrlResponse> m_response;
    UrlTransfer* m_transfer = nullptr;  // set while run() runs it
    bool m_transferEnded = false;       // run() is done with the request
    std::size_t m_heldBytes = 0;        // delivered, not yet taken by the delegate
    std::vector<std::uint8_t> m_pending;  // body bytes for the next delivery
    std::chrono::steady_clock::time_point m_pendingSince;  // when the first of them came
    std::vector<std::uint8_t> m_spare;    // an empty buffer with room, for the one after
    bool m_deliveryQueued = false;        // a delivery block waits in the queue
    bool m_paused = false;
    bool m_resumeWanted = false;
    Progress m_upload;
    Progress m_download;

    // Transfer thread only (then the download's finishing block).
    int m_fd = -1;
    std::filesystem::path m_file;
    std::int64_t m_written = 0;
};

std::shared_ptr<UrlSession> UrlSession::make(std::shared_ptr<UrlSessionDelegate> delegate,
                                             UrlSessionConfiguration configuration)
{
    return std::shared_ptr<UrlSession>(new UrlSession(std::move(delegate), configuration));
}

UrlSession::UrlSession(std::shared_ptr<UrlSessionDelegate> delegate, UrlSessionConfiguration configuration)
    : m_configuration(configuration),
      m_delegateQueue(DispatchQueue::makeSerial("url session delegate")),
      m_delegate(std::move(delegate))
{
}

UrlSession::~UrlSession() = default;

std::shared_ptr<UrlSessionTask> UrlSession::dataTask(UrlRequest request)
{
    return makeTask(UrlSessionTask::Kind::data, std::move(request));
}

std::shared_ptr<UrlSessionTask> UrlSession::downloadTask(UrlRequest request)
{
    return makeTask(UrlSessionTask::Kind::download, std::move(request));
}

std::shared_ptr<UrlSessionTask> UrlSession::makeTask(UrlSessionTask::Kind kind, UrlRequest request)
{
    std::lock_guard lock(m_mutex);
    auto task = std::make_shared<UrlSessionTaskImpl>(kind, std::move(request), shared_from_this(), m_invalidated);
    if (!m_invalidated)
        m_tasks.insert(task);
    return task;
}

std::shared_ptr<UrlSessionDelegate> UrlSession::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate;
}

void UrlSession::invalidateAndCancel()
{
    invalidate(true);
}

void UrlSession::finishTasksAndInvalidate()
{
    invalidate(false);
}

void UrlSession::invalidate(bool cancelTasks)
{
    std::set<std::shared_ptr<UrlSessionTask>> tasks;
    bool first;
    {
        std::lock_guard lock(m_mutex);
        first = !m_invalidated;
        m_invalidated = true;
        tasks = m_tasks;
    }
    // Cancelling still applies after finishTasksAndInvalidate.
    if (tasks.empty()) {
        if (first)
            m_delegateQueue->async([self = shared_from_this()] { self->notifyInvalid(); });
        return;
    }
    if (cancelTasks)
        for (const auto& task : tasks)
            task->cancel();
}

void UrlSession::taskFinished(const std::shared_ptr<UrlSessionTask>& task)
{
    bool notify;
    {
        std::lock_guard lock(m_mutex);
        m_tasks.erase(task);
        notify = m_invalidated && m_tasks.empty();
    }
    if (notify)
        notifyInvalid();
}

void UrlSession::notifyInvalid()
{
    std::shared_ptr<UrlSessionDelegate> delegate;
    {
        std::lock_guard lock(m_mutex);
        if (m_invalidNotified)
            return;
        m_invalidNotified = true;
        delegate = std::move(m_delegate);
    }
    if (delegate)
        delegate->didBecomeInvalid(*this);
}

}  // namespace platform
