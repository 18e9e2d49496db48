/*
 * Turns the service's notification JSON into VellumcrateNotify values. notifies() takes either one
 * event object or an object with a "notify" list and builds each event through init(). It returns
 * nothing when any event fails. init() requires the fields every action needs, reads extra ones
 * only for file actions, and builds the path from the percent-decoded prefix and key. optionalRead
 * marks the fields that may be absent.
 */
#include "vellumcrate/VellumcrateNotifyJSON.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "lib/DateUtil.h"
#include "lib/Path.h"

namespace {

using Date = VellumcrateNotify::Date;

std::optional<VellumcrateNotify::Action> actionNamed(const std::string& text)
{
    using Action = VellumcrateNotify::Action;
    for (const Action action : {Action::download, Action::put, Action::delete_, Action::message}) {
        if (text == name(action))
            return action;
    }
    return std::nullopt;
}

// Turns only a JSON::Error into nullopt. Any other exception still propagates, so the
// runtime_error thrown for a bad date still ends the parse.
template <class Read>
auto optionalRead(Read read) -> std::optional<decltype(read())>
{
    try {
        return read();
    } catch (const JSON::Error&) {
        return std::nullopt;
    }
}

Date dateOfTimestamp(std::int64_t seconds)
{
    // Beyond what the clock holds the conversion would overflow.
    using Clock = std::chrono::system_clock;
    // The largest whole number of seconds the clock's duration holds; a timestamp beyond it or
    // below its negative is rejected, and the whole message with it.
    constexpr auto limit = std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max()).count();
    if (seconds > limit || seconds < -limit)
        throw std::runtime_error("timestamp out of range");
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(seconds)));
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

VellumcrateNotify::Meta readMeta(const JSON& meta)
{
    VellumcrateNotify::Meta result;
    result.etag = optionalRead([&] { return meta.member("etag").string(); });
    const auto dateText = optionalRead([&] { return meta.member("date").string(); });
    if (dateText) {
        result.date = DateUtil::date(*dateText);
        // A date that is present but does not parse fails the event, unlike a missing one.
        if (!result.date)
            throw std::runtime_error("meta date does not parse");
    }
    result.length = VellumcrateNotifyJSON::metaLength(meta.member("length"));
    if (const auto thumbnail = optionalRead([&] { return meta.member("thumbnail").string(); }))
        result.thumbnailPath = "/" + *thumbnail;
    return result;
}

bool hasMember(const JSON& json, const std::string& key)
{
    if (json.type() != JSON::Type::hash)
        return false;
    const auto keys = json.keys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

std::string VellumcrateNotifyJSON::percentDecoded(const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        // A malformed escape, either a "%" with fewer than two characters after it or a non-hex
        // digit, returns the input unchanged rather than a partial decoding.
        if (i + 2 >= text.size())
            return text;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return text;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs when the result becomes a QString.
    const QString checked = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // Decoded bytes that are not valid UTF-8 also give back the input: "a%2Fb" becomes "a/b",
    // while "%FF" stays "%FF".
    return decoder.hasError() ? text : bytes;
}

std::optional<std::uint64_t> VellumcrateNotifyJSON::metaLength(const JSON& value)
{
    if (const auto whole = optionalRead([&] { return value.int_(); }))
        return *whole >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(*whole)) : std::nullopt;
    const auto number = optionalRead([&] { return value.double_(); });
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    // The range is checked on the double before converting: a conversion out of range
    // is undefined.
    const double truncated = std::trunc(*number);
    // The bound is 2^64. For example, -0.5 truncates to -0.0, which passes the check and gives 0,
    // while 12.9 gives 12.
    if (truncated < 0.0 || truncated >= 18446744073709551616.0)
        return std::nullopt;
    return static_cast<std::uint64_t>(truncated);
}

std::shared_ptr<const VellumcrateNotify> VellumcrateNotifyJSON::init(const JSON& json)
{
    const auto action = actionNamed(json.member("act").string());
    if (!action)
        throw std::runtime_error("unknown act");
    VellumcrateNotify notify;
    notify.action = *action;
    // A missing or non-boolean "notification" counts as valid.
    notify.valid = optionalRead([&] { return json.member("notification").bool_(); }).value_or(true);

    std::string key;
    std::string prefix;
    // Message events carry no id, key or prefix. For the other actions, key and prefix are read
    // outside optionalRead, so a failed read of either fails the event.
    if (notify.action != VellumcrateNotify::Action::message) {
        notify.id = optionalRead([&] { return json.member("id").string(); });
        key = json.member("key").string();
        prefix = json.member("prefix").string();
    }
    notify.room = json.member("room").string();
    notify.date = dateOfTimestamp(json.member("timestamp").int_());
    notify.message.en = json.member("message").member("en").string();
    // The Japanese text is read from "jp".
    notify.message.ja = json.member("message").member("jp").string();
    if (notify.action == VellumcrateNotify::Action::message)
        return std::make_shared<const VellumcrateNotify>(std::move(notify));

    // Meta is read only for put events that carry it.
    if (notify.action == VellumcrateNotify::Action::put && hasMember(json, "meta"))
        notify.meta = readMeta(json.member("meta"));
    // Prefix and key are decoded separately and then joined under "/".
    notify.path = Path::join(Path::join("/", percentDecoded(prefix)), percentDecoded(key));
    return std::make_shared<const VellumcrateNotify>(std::move(notify));
}

std::optional<VellumcrateNotifies> VellumcrateNotifyJSON::notifies(const JSON& from)
{
    try {
        // Without a "notify" member, the object itself is the one event.
        if (!hasMember(from, "notify"))
            return VellumcrateNotifies{init(from)};
        VellumcrateNotifies list;
        for (const JSON& element : from.member("notify"))
            list.push_back(init(element));
        return list;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
