// One blocking HTTP call of a test to a peer's control interface, over libcurl.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct HttpAnswer {
    long status = 0;   // 0 when no answer came
    std::string body;  // the transport's error text when no answer came
};

// `url` without a query; each query pair is percent-encoded. PUT and POST always carry
// `body` (maybe empty), other methods only when it is not empty. No proxy is asked.
HttpAnswer httpCall(const std::string& method, const std::string& url,
                    const std::vector<std::pair<std::string, std::string>>& query = {},
                    const std::string& body = {}, long timeoutSeconds = 30);

}  // namespace testsupport
