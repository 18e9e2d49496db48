// The logged-in user as the login answer describes it: the session's token, the S3
// credentials and endpoint of the service's storage, the buckets with their rooms and
// the notification server's address. A plain value; nobody changes it once read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vellumcrate/VellumcrateRequest.h"

struct VellumcrateRequest::User {
    struct Bucket {
        std::string mount_point;  // "/" + the S3 bucket's name
        std::string name;         // as the user sees it
        std::int64_t notification_id = 0;
        std::string socketio_room;
        std::string type;
        bool visible = false;

        std::string description() const;
        bool operator==(const Bucket&) const = default;
    };

    std::string authorization_token;  // secret
    std::string aws_access_key_id;
    std::string aws_endpoint;
    std::string aws_secret_access_key;  // secret
    std::vector<Bucket> bucket;
    std::int64_t id = 0;
    std::int64_t login_session_remain = 0;  // seconds
    std::optional<std::string> mail;
    bool notification = false;
    std::string socketio_url;
    std::int64_t user_max_size_kb = 0;

    // One line with every field; the token and the S3 secret read "*".
    std::string description() const;
    bool operator==(const User&) const = default;
};
