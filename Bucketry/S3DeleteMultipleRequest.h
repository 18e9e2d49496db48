// Deletes a list of keys of one bucket with one POST ?delete, and reads the
// server's report of what it deleted and what it could not. The folder delete is
// its one user. Held by shared_ptr; the completion runs once, on the main queue.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "Bucketry/S3Error.h"
#include "Bucketry/S3Request.h"

class S3DeleteMultipleRequest : public S3Request {
public:
    using S3Request::S3Request;
    using Completion = std::function<void(std::optional<S3Error>)>;

    // The server's report when it named failures.
    struct DeleteResult {
        struct Error {
            std::string key;
            std::string code;
            std::string messsage;

            bool operator==(const Error&) const = default;
        };
        std::vector<std::string> deleteds;  // document order
        std::vector<Error> errors;          // document order

        bool operator==(const DeleteResult&) const = default;
    };

    // Sends the keys (at most 1000, the server's limit). A report that names
    // failures completes with the first failure's code and message; the keys the
    // server deleted stay deleted.
    void request(const std::string& bucketName, const std::optional<std::string>& regionName,
                 const std::vector<std::string>& keys, Completion completion);

    // The report, once one named failures; absent otherwise.
    std::optional<DeleteResult> deleteResult() const;

    // The request body: the XML declaration, then one Object per key, in order,
    // each key escaped once.
    static std::string makeBody(const std::vector<std::string>& keys);
    // Reads a DeleteResult document; none when it lacks the report element or an
    // entry lacks one of its fields.
    static std::optional<DeleteResult> parse(const pugi::xml_node& document);

private:
    std::optional<S3Error> judge(const S3RestResponse& response);

    mutable std::mutex m_resultMutex;  // guards m_deleteResult
    std::optional<DeleteResult> m_deleteResult;
};
