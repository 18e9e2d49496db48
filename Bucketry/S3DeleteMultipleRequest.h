// Deletes a list of keys of one bucket with one POST ?delete, and reads the
// server's report of what it deleted and what it could not. The folder delete is
// its one user. Held by shared_ptr; its completion runs on the main queue.
#pragma once

#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

class S3DeleteMultipleRequest {
public:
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

    // The request body: the XML declaration, then one Object per key, in order,
    // each key escaped once.
    static std::string makeBody(const std::vector<std::string>& keys);
    // Reads a DeleteResult document; none when it lacks the report element or an
    // entry lacks one of its fields.
    static std::optional<DeleteResult> parse(const pugi::xml_node& document);
};
