/*
 * Keeps each domain's values in memory and mirrors them into one JSON file, converting every
 * DefaultsValue to and from JSON through toJson and fromJson. Every public member takes the
 * store's lock and calls loadIfNeeded first, so a read or change always works on the file of the
 * current config home. Each change rewrites the whole file through write(); a failed write leaves
 * m_dirty set, and synchronize() retries it.
 */
#include "UserDefaults.h"

#include "platform/FileIO.h"
#include "platform/XdgDirs.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using json = nlohmann::json;

// Dates and data have no JSON form of their own: they travel as one-member objects
// tagged by these keys. Map keys that begin with '$' get one more '$' when written, so
// a stored map can never pass for a tagged value.
constexpr const char* DATE_TAG = "$date";
constexpr const char* DATA_TAG = "$data";
constexpr const char* FILE_NAME = "defaults.json";

// The standard base64 alphabet; a character's position in it is its 6-bit value.
constexpr char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const DefaultsValue::Data& data)
{
    std::string out;
    // Every started group of three bytes becomes four characters: 5 bytes reserve (7 / 3) * 4 = 8.
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        const size_t n = std::min<size_t>(3, data.size() - i);
        std::uint32_t v = std::uint32_t(data[i]) << 16;
        if (n > 1)
            v |= std::uint32_t(data[i + 1]) << 8;
        if (n > 2)
            v |= data[i + 2];
        // Only n + 1 characters carry bits; the rest are padding, so 1 byte gives two characters
        // and "==", and 2 bytes give three and "=".
        for (size_t k = 0; k < 4; ++k)
            out += k <= n ? BASE64_ALPHABET[(v >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

// Absent when a character lies outside the alphabet; everything from the first '=' on is ignored.
std::optional<DefaultsValue::Data> base64Decode(const std::string& text)
{
    DefaultsValue::Data out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=')
            break;
        const char* p = std::strchr(BASE64_ALPHABET, c);
        // strchr also matches the string's terminator, so an embedded '\0' would otherwise pass as
        // a valid character.
        if (!p || c == '\0')
            return std::nullopt;
        // Bits that shift out at the top are never needed: only the low count + 8 bits are read.
        bits = (bits << 6) | std::uint32_t(p - BASE64_ALPHABET);
        count += 6;
        // Each character adds 6 bits and a byte goes out once 8 are held, so "TQ==" yields 12
        // bits: one byte, with 4 leftover bits dropped.
        if (count >= 8) {
            count -= 8;
            out.push_back(std::uint8_t((bits >> count) & 0xFF));
        }
    }
    return out;
}

// "$date" is written as "$$date" and "$$x" as "$$$x"; unescapeKey strips one '$' again, so both
// come back as they were.
std::string escapeKey(const std::string& key) { return !key.empty() && key[0] == '$' ? "$" + key : key; }
std::string unescapeKey(const std::string& key) { return key.rfind("$$", 0) == 0 ? key.substr(1) : key; }

json toJson(const DefaultsValue& value)
{
    if (auto v = value.text())
        return *v;
    if (auto v = value.integer())
        return *v;
    if (auto v = value.real())
        return *v;
    if (auto v = value.boolean())
        return *v;
    // A date is stored as a whole count of nanoseconds since the clock's epoch.
    if (auto v = value.date())
        return json{{DATE_TAG, std::chrono::duration_cast<std::chrono::nanoseconds>(v->time_since_epoch()).count()}};
    if (auto v = value.data())
        return json{{DATA_TAG, base64Encode(*v)}};
    if (auto v = value.array()) {
        json out = json::array();
        for (const auto& element : *v)
            out.push_back(toJson(element));
        return out;
    }
    // Every other kind has returned above, so the value is a dictionary here.
    json out = json::object();
    for (const auto& [key, element] : *value.dictionary())
        out[escapeKey(key)] = toJson(element);
    return out;
}

// Absent for what no write of ours produces (null, a malformed tag).
std::optional<DefaultsValue> fromJson(const json& j)
{
    switch (j.type()) {
    case json::value_t::string:
        return DefaultsValue(j.get<std::string>());
    case json::value_t::boolean:
        return DefaultsValue(j.get<bool>());
    case json::value_t::number_integer:
        return DefaultsValue(j.get<std::int64_t>());
    case json::value_t::number_unsigned:
        return DefaultsValue(static_cast<std::int64_t>(j.get<std::uint64_t>()));
    case json::value_t::number_float:
        return DefaultsValue(j.get<double>());
    case json::value_t::array: {
        DefaultsValue::Array out;
        // Elements that fromJson cannot turn into a value are dropped, not stored as gaps.
        for (const auto& element : j)
            if (auto v = fromJson(element))
                out.push_back(std::move(*v));
        return DefaultsValue(std::move(out));
    }
    case json::value_t::object: {
        // Only a one-member object whose key is a tag is read as a date or data; escaping keeps
        // stored maps from looking like one.
        if (j.size() == 1) {
            if (auto it = j.find(DATE_TAG); it != j.end()) {
                // A date tag that holds no integer makes the whole entry absent.
                if (!it->is_number_integer())
                    return std::nullopt;
                return DefaultsValue(DefaultsValue::Date(std::chrono::duration_cast<DefaultsValue::Date::duration>(
                    std::chrono::nanoseconds(it->get<std::int64_t>()))));
            }
            if (auto it = j.find(DATA_TAG); it != j.end()) {
                auto data = it->is_string() ? base64Decode(it->get<std::string>()) : std::nullopt;
                if (!data)
                    return std::nullopt;
                return DefaultsValue(std::move(*data));
            }
        }
        DefaultsValue::Dictionary out;
        for (const auto& [key, element] : j.items())
            if (auto v = fromJson(element))
                out.emplace(unescapeKey(key), std::move(*v));
        return DefaultsValue(std::move(out));
    }
    default:
        return std::nullopt;
    }
}

}  // namespace

std::shared_ptr<UserDefaults> UserDefaults::forDomain(const std::string& domain)
{
    // The map is allocated and never freed, so it stays usable during static destruction.
    static std::mutex mutex;
    static auto* stores = new std::map<std::string, std::shared_ptr<UserDefaults>>;
    std::lock_guard lock(mutex);
    auto& store = (*stores)[domain];
    if (!store)
        store = std::make_shared<UserDefaults>(domain);
    return store;
}

UserDefaults::UserDefaults(std::string domain) : m_domain(std::move(domain)) {}

std::string UserDefaults::filePath() const { return xdgConfigHome() + "/" + m_domain + "/" + FILE_NAME; }

// Callers hold m_mutex. When the path changes, the values read from the old file are dropped,
// unwritten ones included.
void UserDefaults::loadIfNeeded()
{
    const std::string path = filePath();
    if (path == m_loadedPath)
        return;
    m_loadedPath = path;
    m_values.clear();
    m_dirty = false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    // A damaged file reads as empty; the next change replaces it.
    const json document = json::parse(in, nullptr, false);
    if (!document.is_object())
        return;
    // Top-level keys are not unescaped, matching write(), which stores them without escaping.
    for (const auto& [key, element] : document.items())
        if (auto v = fromJson(element))
            m_values.emplace(key, std::move(*v));
}

bool UserDefaults::write()
{
    json document = json::object();
    for (const auto& [key, value] : m_values)
        document[key] = toJson(value);
    // The document is indented by one space per level.
    const std::string bytes = document.dump(1);

    std::error_code ec;
    const std::filesystem::path path(m_loadedPath);
    // A failure here stays in ec; the result depends only on replaceFile.
    std::filesystem::create_directories(path.parent_path(), ec);
    const bool ok = replaceFile(m_loadedPath, bytes);
    // A failed write leaves the values in memory and marks them for synchronize() to retry.
    m_dirty = !ok;
    return ok;
}

std::optional<DefaultsValue> UserDefaults::object(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    loadIfNeeded();
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    // Returns a copy, so later changes to the store cannot alter it.
    return it->second;
}

namespace {
template <class T, class Getter>
std::optional<T> typed(const std::optional<DefaultsValue>& value, Getter getter)
{
    if (!value)
        return std::nullopt;
    // Calls the pointer-to-member getter, which is null for any other kind.
    if (auto p = ((*value).*getter)())
        return *p;
    return std::nullopt;
}
}  // namespace

std::optional<std::string> UserDefaults::string(const std::string& key)
{
    return typed<std::string>(object(key), &DefaultsValue::text);
}

std::optional<DefaultsValue::Array> UserDefaults::array(const std::string& key)
{
    return typed<DefaultsValue::Array>(object(key), &DefaultsValue::array);
}

std::optional<DefaultsValue::Dictionary> UserDefaults::dictionary(const std::string& key)
{
    return typed<DefaultsValue::Dictionary>(object(key), &DefaultsValue::dictionary);
}

std::optional<DefaultsValue::Data> UserDefaults::data(const std::string& key)
{
    return typed<DefaultsValue::Data>(object(key), &DefaultsValue::data);
}

std::optional<DefaultsValue::Date> UserDefaults::date(const std::string& key)
{
    return typed<DefaultsValue::Date>(object(key), &DefaultsValue::date);
}

bool UserDefaults::boolean(const std::string& key)
{
    const auto value = object(key);
    if (!value)
        return false;
    if (auto b = value->boolean())
        return *b;
    if (auto i = value->integer())
        return *i != 0;
    if (auto r = value->real())
        return *r != 0.0;
    return false;
}

std::int64_t UserDefaults::integer(const std::string& key)
{
    const auto value = object(key);
    if (!value)
        return 0;
    if (auto i = value->integer())
        return *i;
    if (auto r = value->real())
        return std::isfinite(*r) ? static_cast<std::int64_t>(*r) : 0;
    if (auto b = value->boolean())
        return *b ? 1 : 0;
    return 0;
}

double UserDefaults::real(const std::string& key)
{
    const auto value = object(key);
    if (!value)
        return 0.0;
    if (auto r = value->real())
        return *r;
    if (auto i = value->integer())
        return static_cast<double>(*i);
    if (auto b = value->boolean())
        return *b ? 1.0 : 0.0;
    return 0.0;
}

void UserDefaults::set(const std::string& key, DefaultsValue value)
{
    std::lock_guard lock(m_mutex);
    loadIfNeeded();
    m_values.insert_or_assign(key, std::move(value));
    write();
}

void UserDefaults::remove(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    loadIfNeeded();
    // Nothing is written when the key was not set.
    if (m_values.erase(key) > 0)
        write();
}

void UserDefaults::removeDomain()
{
    std::lock_guard lock(m_mutex);
    loadIfNeeded();
    m_values.clear();
    // Cleared so synchronize() does not write the emptied store back; m_loadedPath is kept, so
    // nothing reloads the old file.
    m_dirty = false;
    ::unlink(m_loadedPath.c_str());
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    loadIfNeeded();
    // When no write has failed, this returns true without touching the file.
    return !m_dirty || write();
}

}  // namespace platform
