/*
 * Prints a user record and its buckets as one readable line with the secrets masked, and builds
 * the record from the login answer's "user" object. Every field is read with a fixed type. Only
 * "mail" may fail to read and still give a record, with mail left empty. Any other JSON::Error
 * leaves parseUser.
 */
#include "vellumcrate/VellumcrateUser.h"

namespace {

std::string quoted(const std::string& text)
{
    // The text is not escaped, so a quote inside it appears as it stands.
    return "\"" + text + "\"";
}

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

}  // namespace

std::string VellumcrateRequest::User::Bucket::description() const
{
    // An example: Bucket(mount_point: "/photos", name: "Photos", notification_id: 3,
    // socketio_room: "r", type: "t", visible: true).
    return "Bucket(mount_point: " + quoted(mount_point) + ", name: " + quoted(name) +
           ", notification_id: " + std::to_string(notification_id) + ", socketio_room: " + quoted(socketio_room) +
           ", type: " + quoted(type) + ", visible: " + boolText(visible) + ")";
}

std::string VellumcrateRequest::User::description() const
{
    std::string buckets;
    for (const auto& item : bucket)
        buckets += (buckets.empty() ? "" : ", ") + item.description();
    // The token and the S3 secret are always printed as "*"; a missing mail prints nil without
    // quotes.
    return "User(authorization_token: \"*\", aws_access_key_id: " + quoted(aws_access_key_id) +
           ", aws_endpoint: " + quoted(aws_endpoint) + ", aws_secret_access_key: \"*\", bucket: [" + buckets +
           "], id: " + std::to_string(id) + ", login_session_remain: " + std::to_string(login_session_remain) +
           ", mail: " + (mail ? quoted(*mail) : std::string("nil")) + ", notification: " + boolText(notification) +
           ", socketio_url: " + quoted(socketio_url) + ", user_max_size_kb: " + std::to_string(user_max_size_kb) + ")";
}

VellumcrateRequest::User VellumcrateRequest::parseUser(const JSON& answer)
{
    const JSON user = answer.member("user");
    User record;
    // The buckets keep the answer's order, and makeBucketItems relies on that order when two
    // records share a mount point.
    for (const JSON& element : user.member("bucket")) {
        User::Bucket bucket;
        bucket.mount_point = element.member("mount_point").string();
        bucket.name = element.member("name").string();
        bucket.notification_id = element.member("notification_id").int_();
        bucket.socketio_room = element.member("socketio_room").string();
        bucket.type = element.member("type").string();
        bucket.visible = element.member("visible").bool_();
        record.bucket.push_back(std::move(bucket));
    }
    record.authorization_token = user.member("authorization_token").string();
    record.aws_access_key_id = user.member("aws_access_key_id").string();
    record.aws_endpoint = user.member("aws_endpoint").string();
    record.aws_secret_access_key = user.member("aws_secret_access_key").string();
    record.id = user.member("id").int_();
    record.login_session_remain = user.member("login_session_remain").int_();
    // If reading mail as a string raises JSON::Error, the record keeps no mail instead of failing
    // the whole parse.
    try {
        record.mail = user.member("mail").string();
    } catch (const JSON::Error&) {
        record.mail.reset();
    }
    record.notification = user.member("notification").bool_();
    record.socketio_url = user.member("socketio_url").string();
    record.user_max_size_kb = user.member("user_max_size_kb").int_();
    return record;
}
