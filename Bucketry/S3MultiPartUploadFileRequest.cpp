#include "Bucketry/S3MultiPartUploadFileRequest.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "Bucketry/S3Logger.h"
#include "Bucketry/S3XML.h"
#include "platform/Dispatch.h"

namespace {

std::atomic<std::chrono::milliseconds::rep> g_abortRetryDelay{
    S3MultiPartUploadFileRequest::ABORT_RETRY_DELAY.count()};

}  // namespace

std::chrono::milliseconds S3MultiPartUploadFileRequest::abortRetryDelay()
{
    return std::chrono::milliseconds(g_abortRetryDelay.load());
}

void S3MultiPartUploadFileRequest::setAbortRetryDelay(std::chrono::milliseconds delay)
{
    g_abortRetryDelay = delay.count();
}

S3MultiPartUploadFileRequest::S3MultiPartUploadFileRequest(S3Info s3Info)
    : S3PartUploadFileRequest(std::move(s3Info))
{
}

S3MultiPartUploadFileRequest::~S3MultiPartUploadFileRequest() = default;

S3MultiPartUploadFileRequest::PartContext::PartContext(std::string bucketName, std::optional<std::string> regionName,
                                                       std::shared_ptr<S3UploadStream> uploadStream,
                                                       std::string remotePath, S3UploadCompletion completion,
                                                       std::string basePath, std::string uploadId)
    : bucketName(std::move(bucketName)),
      regionName(std::move(regionName)),
      uploadStream(std::move(uploadStream)),
      remotePath(std::move(remotePath)),
      completion(std::move(completion)),
      basePath(std::move(basePath)),
      uploadId(std::move(uploadId)),
      partLength(partSizeFor(this->uploadStream->size()).value_or(PART_SIZE))
{
}

std::shared_ptr<S3MultiPartUploadFileRequest> S3MultiPartUploadFileRequest::self()
{
    return std::static_pointer_cast<S3MultiPartUploadFileRequest>(shared_from_this());
}

std::shared_ptr<S3MultiPartUploadFileRequest::PartContext> S3MultiPartUploadFileRequest::context() const
{
    std::lock_guard lock(m_mutex);
    return m_partContext;
}

void S3MultiPartUploadFileRequest::request(const std::string& bucketName, const std::optional<std::string>& regionName,
                                           std::shared_ptr<S3UploadStream> uploadStream,
                                           const std::string& remotePath, S3UploadCompletion completion)
{
    const std::string basePath = makePathAndQuery(bucketName, remotePath).path;
    const S3PathAndQuery path{basePath, {{"uploads", "", true}}};
    S3Logger::debug("MPUpload:request uploadId:" + path.text());

    std::lock_guard lock(m_mutex);
    if (m_canceled)
        return failBeforeSending([completion = std::move(completion)] { completion(std::nullopt, S3Error::canceled()); });
    S3Request::request("POST", regionName, path, std::nullopt, {}, nullptr,
                       [self = self(), bucketName, regionName, uploadStream = std::move(uploadStream), remotePath,
                        completion = std::move(completion), basePath](S3RestResponse response) mutable {
                           self->uploadIdAnswered(response, bucketName, regionName, uploadStream, remotePath,
                                                  std::move(completion), basePath);
                       });
}

std::optional<std::string> S3MultiPartUploadFileRequest::parseUploadId(const S3Bytes& body)
{
    pugi::xml_document document;
    if (!document.load_buffer(body.data(), body.size()))
        return std::nullopt;
    try {
        std::string uploadId = S3XML::singleNodeString(document, "/InitiateMultipartUploadResult/UploadId");
        if (uploadId.empty())
            return std::nullopt;
        return uploadId;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void S3MultiPartUploadFileRequest::uploadIdAnswered(const S3RestResponse& response, const std::string& bucketName,
                                                    const std::optional<std::string>& regionName,
                                                    const std::shared_ptr<S3UploadStream>& uploadStream,
                                                    const std::string& remotePath, S3UploadCompletion completion,
                                                    const std::string& basePath)
{
    // No upload exists on the storage yet: nothing to abort.
    if (auto error = checkResponse(response, true))
        return completion(std::nullopt, std::move(error));
    const auto uploadId = parseUploadId(response.body.value_or(S3Bytes()));
    if (!uploadId) {
        S3Logger::debug("MPUpload:request uploadId failed(invalid xml)");
        return completion(std::nullopt, S3Error::invalidXml());
    }
    S3Logger::debug("MPUpload:request uploadId:->" + *uploadId);
    {
        std::lock_guard lock(m_mutex);
        m_partContext = std::make_shared<PartContext>(bucketName, regionName, uploadStream, remotePath,
                                                      std::move(completion), basePath, *uploadId);
    }
    readNextPart();
}

void S3MultiPartUploadFileRequest::readNextPart()
{
    readSource([self = self()] { self->requestPart(); });
}

void S3MultiPartUploadFileRequest::requestPart()
{
    const auto ctx = context();
    if (!ctx)
        return;  // no upload ID yet: nothing to send a part to
    const std::uint64_t size = ctx->uploadStream->size();
    std::uint64_t sendedSize = 0;
    int partNumber = 0;
    {
        std::lock_guard lock(m_mutex);
        sendedSize = ctx->sendedSize;
        partNumber = ctx->part + 1;
    }
    const std::uint64_t partLength = std::min(size > sendedSize ? size - sendedSize : 0, ctx->partLength);
    const S3PathAndQuery path{ctx->basePath, {{"partNumber", std::to_string(partNumber)}, {"uploadId", ctx->uploadId}}};

    // One buffer serves every part: the one the last part was sent from comes back.
    std::optional<S3Bytes> buffer;
    {
        std::lock_guard lock(m_mutex);
        buffer = std::exchange(ctx->spareBuffer, std::nullopt);
    }
    if (!buffer)
        buffer.emplace();
    // Read without a lock: the source may block until its data arrives.
    if (!ctx->uploadStream->readInto(*buffer, static_cast<std::size_t>(partLength))) {
        S3Logger::debug("MPUpload:canceled");
        return requestAbort(S3Error::canceled());
    }
    // A short part would be joined into a short object and reported as a success.
    if (partLength == 0 || buffer->size() < partLength) {
        S3Logger::debug("MPUpload:part " + std::to_string(partNumber) + " short:" + std::to_string(buffer->size()) +
                        "/" + std::to_string(partLength));
        return requestAbort(incompleteBody());
    }
    const S3Headers headers{{"Content-Length", std::to_string(buffer->size())}};
    S3Logger::debug("MPUpload:request part:" + std::to_string(partNumber) + " " +
                    std::to_string(sendedSize + partLength) + "/" + std::to_string(size));

    // Signed (the part hashed) before the lock, which progress() and cancel() take.
    auto rest = prepareExchange("PUT", ctx->regionName, path, std::move(buffer), headers, nullptr);
    std::unique_lock lock(m_mutex);
    if (m_canceled) {
        lock.unlock();
        S3Logger::debug("MPUpload:canceled");
        return requestAbort(S3Error::canceled());
    }
    ctx->partSize = partLength;
    ctx->partRest = startExchange(std::move(rest), [self = self()](S3RestResponse response) { self->parsePart(response); });
}

void S3MultiPartUploadFileRequest::parsePart(const S3RestResponse& response)
{
    if (auto error = checkResponse(response, false))
        return requestAbort(*error);
    if (!response.eTag)
        return requestAbort(S3Error::invalidXml());

    const auto ctx = context();
    std::uint64_t sendedSize = 0;
    {
        std::lock_guard lock(m_mutex);
        if (ctx->partRest)
            ctx->spareBuffer = ctx->partRest->takeSentBody();
        // Counts what was asked of the source; a short part never gets this far.
        ctx->sendedSize += ctx->partSize;
        ctx->partSize = 0;
        ctx->part += 1;
        ctx->etags.push_back(*response.eTag);
        sendedSize = ctx->sendedSize;
    }
    if (sendedSize < ctx->uploadStream->size())
        return readNextPart();
    {
        std::lock_guard lock(m_mutex);
        ctx->spareBuffer.reset();  // no part follows
    }

    // The object's time is the last part's answer, not the completion's.
    const auto date = answerDate(response);
    if (!date)
        return requestAbort(S3Error::invalidResponse());
    {
        std::lock_guard lock(m_mutex);
        ctx->response = S3UploadFileResponse{ctx->uploadStream->size(), *date};
    }
    requestComplete();
}

std::string S3MultiPartUploadFileRequest::completeBody(const std::vector<std::string>& etags)
{
    std::string body = "<CompleteMultipartUpload>";
    for (std::size_t index = 0; index < etags.size(); ++index)
        body += "<Part><PartNumber>" + std::to_string(index + 1) + "</PartNumber><ETag>" + etags[index] +
                "</ETag></Part>";
    body += "</CompleteMultipartUpload>";
    return body;
}

void S3MultiPartUploadFileRequest::requestComplete()
{
    const auto ctx = context();
    std::string text;
    {
        std::lock_guard lock(m_mutex);
        text = completeBody(ctx->etags);
    }
    const S3PathAndQuery path{ctx->basePath, {{"uploadId", ctx->uploadId}}};
    const S3Headers headers{{"Content-Type", "application/xml"}};
    S3Logger::debug("MPUpload:request complete");

    std::unique_lock lock(m_mutex);
    if (m_canceled) {
        lock.unlock();
        S3Logger::debug("MPUpload:canceled");
        return requestAbort(S3Error::canceled());
    }
    ctx->completeRest = S3Request::request("POST", ctx->regionName, path, S3Bytes(text.begin(), text.end()), headers,
                                           nullptr,
                                           [self = self()](S3RestResponse response) { self->parseComplete(response); });
}

std::optional<S3Error> S3MultiPartUploadFileRequest::errorInAnswer(const S3RestResponse& response)
{
    pugi::xml_document document;
    if (!response.body || !document.load_buffer(response.body->data(), response.body->size()))
        return S3Error::invalidResponse();
    if (document.child("Error"))
        return S3Error::from(document);
    // Only the result element says the object was stored: an empty 200 does not.
    if (!document.child("CompleteMultipartUploadResult"))
        return S3Error::invalidResponse();
    return std::nullopt;
}

void S3MultiPartUploadFileRequest::parseComplete(const S3RestResponse& response)
{
    auto error = checkResponse(response, false);
    if (!error)
        error = errorInAnswer(response);
    if (error)
        return requestAbort(*error);
    std::optional<S3UploadFileResponse> result;
    {
        std::lock_guard lock(m_mutex);
        result = m_partContext->response;
    }
    finish(std::move(result), std::nullopt);
}

void S3MultiPartUploadFileRequest::requestAbort(const S3Error& error)
{
    const auto ctx = context();
    int attempt = 0;
    {
        std::lock_guard lock(m_mutex);
        attempt = ctx->abortRepeat;
    }
    if (attempt >= MAX_ABORT_ATTEMPTS)
        return finish(std::nullopt, error);

    S3Logger::debug("MPUpload:request abort(" + std::to_string(attempt + 1) + ")");
    auto abort = std::make_shared<S3AbortMultipartUploadRequest>(s3Info());
    {
        std::lock_guard lock(m_mutex);
        ctx->abortRequest = abort;
    }
    abort->request(ctx->bucketName, ctx->regionName, ctx->remotePath, ctx->uploadId,
                   [self = self(), error](std::optional<S3Error> abortError) { self->retryAbort(abortError, error); });
}

void S3MultiPartUploadFileRequest::retryAbort(const std::optional<S3Error>& abortError, const S3Error& error)
{
    const auto ctx = context();
    {
        std::lock_guard lock(m_mutex);
        ctx->abortRequest.reset();
        ctx->abortRepeat += 1;
    }
    if (!abortError)
        return finish(std::nullopt, error);
    // A timer rather than a sleeping worker: the pause blocks no thread.
    platform::DispatchQueue::global()->asyncAfter(abortRetryDelay(),
                                                  [self = self(), error] { self->requestAbort(error); });
}

void S3MultiPartUploadFileRequest::finish(std::optional<S3UploadFileResponse> response, std::optional<S3Error> error)
{
    S3UploadCompletion completion;
    {
        std::lock_guard lock(m_mutex);
        // Taken out, so that what the caller's completion holds goes with this call.
        completion = std::move(m_partContext->completion);
        m_partContext->completion = nullptr;
    }
    stopReading();
    if (completion)
        completion(std::move(response), std::move(error));
}

void S3MultiPartUploadFileRequest::cancel()
{
    std::lock_guard lock(m_mutex);
    m_canceled = true;
    S3Request::cancel();
}

std::optional<S3Progress> S3MultiPartUploadFileRequest::progress() const
{
    return S3Progress{totalProgress()};
}

double S3MultiPartUploadFileRequest::totalProgress() const
{
    std::lock_guard lock(m_mutex);
    if (!m_partContext)
        return 0.0;
    const PartContext& ctx = *m_partContext;
    const std::uint64_t size = ctx.uploadStream->size();
    if (ctx.sendedSize < size) {
        const double percent = ctx.partRest ? ctx.partRest->progressPercent() : 0.0;
        const auto done = ctx.sendedSize + static_cast<std::uint64_t>(percent * static_cast<double>(ctx.partSize) / 100.0);
        return 1.0 + static_cast<double>(done) * 98.0 / static_cast<double>(size);
    }
    return 99.0 + (ctx.completeRest ? ctx.completeRest->progressPercent() / 100.0 : 0.0);
}
