// The user defaults: one store of typed values per domain (the application's bundle
// identifier), kept as one JSON file at $XDG_CONFIG_HOME/<domain>/defaults.json
// (XDG_CONFIG_HOME unset or relative: ~/.config).
//
// Every change is written through at once, atomically (temp file + rename) with mode
// 0600, so nothing waits for a later synchronize and a crash never leaves half a file.
// The store reads the file on first use and again whenever XDG_CONFIG_HOME points
// elsewhere (tests give each case its own home).
//
// Threads: every call is safe from any thread; one lock guards the values and the file.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// One stored value: text, integer, double, Boolean, date, data, or a list or map of these.
class DefaultsValue {
public:
    using Date = std::chrono::system_clock::time_point;
    using Data = std::vector<std::uint8_t>;
    using Array = std::vector<DefaultsValue>;
    using Dictionary = std::map<std::string, DefaultsValue>;

    DefaultsValue(std::string text) : m_value(std::move(text)) {}
    DefaultsValue(const char* text) : m_value(std::string(text)) {}
    DefaultsValue(std::int64_t value) : m_value(value) {}
    DefaultsValue(int value) : m_value(std::int64_t(value)) {}
    DefaultsValue(double value) : m_value(value) {}
    DefaultsValue(bool value) : m_value(value) {}
    DefaultsValue(Date value) : m_value(value) {}
    DefaultsValue(Data value) : m_value(std::move(value)) {}
    DefaultsValue(Array value) : m_value(std::move(value)) {}
    DefaultsValue(Dictionary value) : m_value(std::move(value)) {}

    // The content when it is of that kind, else null.
    const std::string* text() const { return std::get_if<std::string>(&m_value); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&m_value); }
    const double* real() const { return std::get_if<double>(&m_value); }
    const bool* boolean() const { return std::get_if<bool>(&m_value); }
    const Date* date() const { return std::get_if<Date>(&m_value); }
    const Data* data() const { return std::get_if<Data>(&m_value); }
    const Array* array() const { return std::get_if<Array>(&m_value); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&m_value); }

    bool operator==(const DefaultsValue&) const = default;

private:
    std::variant<std::string, std::int64_t, double, bool, Date, Data, Array, Dictionary> m_value;
};

class UserDefaults {
public:
    // The one store of a domain in this process.
    static std::shared_ptr<UserDefaults> forDomain(const std::string& domain);

    explicit UserDefaults(std::string domain);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::string& domain() const { return m_domain; }
    // The file of the domain under the current XDG_CONFIG_HOME.
    std::string filePath() const;

    std::optional<DefaultsValue> object(const std::string& key);
    // Typed reads: absent when the key is unset or holds another kind.
    std::optional<std::string> string(const std::string& key);
    std::optional<DefaultsValue::Array> array(const std::string& key);
    std::optional<DefaultsValue::Dictionary> dictionary(const std::string& key);
    std::optional<DefaultsValue::Data> data(const std::string& key);
    std::optional<DefaultsValue::Date> date(const std::string& key);
    // Unset reads as false / 0; a number stands for a Boolean and the two number kinds
    // for each other.
    bool boolean(const std::string& key);
    std::int64_t integer(const std::string& key);
    double real(const std::string& key);

    void set(const std::string& key, DefaultsValue value);
    void remove(const std::string& key);
    // Forgets every key of the domain and deletes its file.
    void removeDomain();
    // Writes the values again when the last write failed; true when the file holds them.
    bool synchronize();

private:
    void loadIfNeeded();
    bool write();

    const std::string m_domain;
    std::mutex m_mutex;
    std::string m_loadedPath;  // the file the values were read from; empty before the first read
    std::map<std::string, DefaultsValue> m_values;
    bool m_dirty = false;
};

}  // namespace platform
