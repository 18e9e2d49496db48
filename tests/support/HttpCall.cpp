/*
 * Makes one blocking HTTP request with libcurl. libcurl's global state is set up once per process,
 * the query pairs are percent-encoded onto the URL, and the response body is gathered through a
 * write callback. The status is read only when the transfer succeeded; otherwise the body holds
 * libcurl's error text and the status stays 0.
 */
#include "support/HttpCall.h"

#include <curl/curl.h>
#include <mutex>

namespace testsupport {

namespace {

// Uses the handle's own escaping. A failed escape gives an empty string rather than a null
// pointer.
std::string escape(CURL* curl, const std::string& text)
{
    char* escaped = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
    std::string result = escaped ? escaped : "";
    curl_free(escaped);
    return result;
}

// libcurl's write callback. Returning the full size times count tells libcurl that every byte was
// taken; a smaller value would make libcurl abort the transfer.
size_t appendToString(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

}  // namespace

HttpAnswer httpCall(const std::string& method, const std::string& url,
                    const std::vector<std::pair<std::string, std::string>>& query, const std::string& body,
                    long timeoutSeconds)
{
    static std::once_flag curlInit;
    // call_once runs curl_global_init a single time, even when tests call from several threads.
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    HttpAnswer answer;
    CURL* curl = curl_easy_init();
    if (!curl) {
        answer.body = "curl_easy_init failed";
        return answer;
    }
    std::string target = url;
    char separator = '?';
    for (const auto& [name, value] : query) {
        target += separator + escape(curl, name) + "=" + escape(curl, value);
        separator = '&';
    }
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // NOSIGNAL keeps libcurl from using signals for its timeout, so the call may run on any
    // thread. NOPROXY "*" sends every host directly.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    if (method == "PUT" || method == "POST" || !body.empty()) {
        // POSTFIELDS points at body's buffer without copying it; body outlives curl_easy_perform
        // here.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    const CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    else
        answer.body = curl_easy_strerror(result);
    curl_easy_cleanup(curl);
    return answer;
}

}  // namespace testsupport
