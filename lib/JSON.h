// A read-only view of a parsed JSON document whose top level is an object.
//
// Values are cheap to copy: each holds the parsed document by shared pointer, so a
// member taken from a temporary document stays valid. Nothing ever changes after
// parsing, so values may be read from any thread at once. An iterator belongs to
// the one loop that uses it.
//
// The throwing accessors raise JSON::Error. member() never throws: it carries its
// failure in the value it returns, so a chain of lookups fails at its first typed
// access with the first error of the chain.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <exception>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class JSON {
public:
    // The kind of a value's content; a content that fits several rows reports the first.
    // A trailing underscore marks the names that are C++ keywords.
    enum class Type : int {
        null = 0,
        int_ = 1,
        double_ = 2,
        bool_ = 3,
        string = 4,
        hash = 5,
        array = 6,
    };

    class Error;
    class Iterator;
    class RangeIterator;

    // Parses a document; throws invalidJson for unreadable bytes or a top level that
    // is not an object.
    explicit JSON(std::string_view data);
    explicit JSON(const QByteArray& data);
    explicit JSON(const char* data) : JSON(std::string_view(data)) {}

    Type type() const;

    std::string string() const;
    // The text, or nothing for JSON null.
    std::optional<std::string> stringValue() const;
    std::int64_t int_() const;
    double double_() const;
    bool bool_() const;
    std::vector<std::string> keys() const;

    // Throwing keyed access.
    JSON operator[](const std::string& key) const;
    // Carrying keyed access: never throws.
    JSON member(const std::string& key) const;

    Iterator makeIterator() const;
    RangeIterator begin() const;
    RangeIterator end() const;

private:
    using Node = std::shared_ptr<const nlohmann::json>;

    // A value without error standing for the given node (JSON null when it is absent
    // or the parser's null).
    explicit JSON(Node source);
    JSON(Node source, std::shared_ptr<const Error> error);

    [[noreturn]] void throwCarriedOr(Type found) const;

    Node m_source;
    // Shared so that a value stays a cheap copy; present only on a value without content.
    std::shared_ptr<const Error> m_error;
};

class JSON::Error : public std::exception {
public:
    enum class Case : int {
        invalidJson = 0,
        invalidKey = 1,
        invalidType = 2,
    };

    static Error invalidJson(std::string description);
    static Error invalidKey(std::string key);
    static Error invalidType(JSON::Type type);

    Case errorCase() const { return m_case; }
    // The parser's description for invalidJson, the key for invalidKey; empty otherwise.
    const std::string& text() const { return m_text; }
    // The kind that was met, for invalidType.
    JSON::Type type() const { return m_type; }

    // The printed form: the case and its payload, e.g. invalidJson(description: "not hash").
    std::string description() const;
    // The generic form: the error type and the number of the case, no payload.
    std::string localizedDescription() const;
    const char* what() const noexcept override;

    bool operator==(const Error& other) const
    {
        return m_case == other.m_case && m_text == other.m_text && m_type == other.m_type;
    }

private:
    Error(Case errorCase, std::string text, JSON::Type type);

    Case m_case;
    std::string m_text;
    JSON::Type m_type;
    std::string m_what;
};

// Walks an array; over any other value it yields exactly one element that carries
// invalidType with the kind of that value.
class JSON::Iterator {
public:
    virtual ~Iterator() = default;
    Iterator(const Iterator&) = default;
    Iterator& operator=(const Iterator&) = default;

    // The next element, or nothing at the end.
    virtual std::optional<JSON> next();

private:
    friend class JSON;
    explicit Iterator(const JSON& value);

    Node m_array;
    std::optional<JSON> m_errorTarget;
    std::int64_t m_position = 0;
};

// Lets a range-for loop drive a JSON::Iterator.
class JSON::RangeIterator {
public:
    const JSON& operator*() const { return *m_current; }
    const JSON* operator->() const { return &*m_current; }
    RangeIterator& operator++()
    {
        m_current = m_iterator->next();
        return *this;
    }
    bool operator==(const RangeIterator& other) const
    {
        return m_current.has_value() == other.m_current.has_value() && !m_current.has_value();
    }

private:
    friend class JSON;
    RangeIterator() = default;
    explicit RangeIterator(Iterator iterator)
        : m_iterator(std::make_shared<Iterator>(std::move(iterator))), m_current(m_iterator->next())
    {
    }

    std::shared_ptr<Iterator> m_iterator;
    std::optional<JSON> m_current;
};
