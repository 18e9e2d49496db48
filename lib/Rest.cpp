#include "lib/Rest.h"

#include <QFile>

namespace {

RestResponse failure(platform::UrlError error)
{
    return {std::move(error), std::nullopt, std::nullopt, std::nullopt};
}

}  // namespace

void Rest::request(const std::string& method, const std::string& url, const std::map<std::string, std::string>& headers,
                   const std::optional<QByteArray>& body, Completion completion)
{
    platform::UrlRequest request;
    request.method = method;
    request.url = url;
    request.headers.assign(headers.begin(), headers.end());
    if (body)
        request.body.emplace(body->begin(), body->end());

    auto session = platform::UrlSession::make(shared_from_this());
    auto task = session->downloadTask(std::move(request));
    m_completion = std::move(completion);
    m_session = session;
    task->resume();
    // The session ends once the answer is out, and with it its hold on this Rest.
    session->finishTasksAndInvalidate();
}

void Rest::didWriteData(platform::UrlSession&, platform::UrlSessionTask&, std::int64_t, std::int64_t totalBytesWritten,
                        std::int64_t totalBytesExpectedToWrite)
{
    if (totalBytesExpectedToWrite == 0)
        return;
    if (totalBytesExpectedToWrite < 0)
        m_progress = 0.0;
    else
        m_progress = static_cast<double>(totalBytesWritten) * 100.0 / static_cast<double>(totalBytesExpectedToWrite);
}

void Rest::didFinishDownloading(platform::UrlSession&, platform::UrlSessionTask& task,
                                const std::filesystem::path& location)
{
    const auto response = task.response();
    if (!response)
        return;  // didComplete answers
    // Whatever the case of the name: HTTP/2 servers send it in lower case.
    const auto contentType = response->value("Content-Type");

    // The file goes when this callback returns, so it is read now.
    QFile file(QString::fromStdString(location.string()));
    QByteArray body;
    bool read = file.open(QIODevice::ReadOnly);
    if (read) {
        body = file.readAll();
        read = file.error() == QFileDevice::NoError;
    }
    if (!read) {
        answer(failure({platform::URL_ERROR_CANNOT_OPEN_FILE,
                        "The downloaded body cannot be read. (" + file.errorString().toStdString() + ")"}));
        return;
    }
    answer({std::nullopt, static_cast<std::int64_t>(response->statusCode), contentType, std::move(body)});
}

void Rest::didComplete(platform::UrlSession&, platform::UrlSessionTask&, const std::optional<platform::UrlError>& error)
{
    if (error) {
        answer(failure(*error));
        return;
    }
    // A transfer that ended well without an answer handed over still gets its one completion.
    answer(failure({platform::URL_ERROR_BAD_SERVER_RESPONSE, "The server gave no HTTP response."}));
}

void Rest::answer(const RestResponse& response)
{
    if (m_answered)
        return;
    m_answered = true;
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion(response);
}
