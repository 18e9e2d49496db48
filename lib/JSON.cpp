#include "lib/JSON.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

// 2^63 as a double: the first value beyond the signed 64-bit range.
constexpr double TWO_POW_63 = 9223372036854775808.0;
// 2^64 as a double: the first value beyond the unsigned 64-bit range.
constexpr double TWO_POW_64 = 18446744073709551616.0;

// true and false count as the numbers 1 and 0 in every conversion.
std::optional<std::int64_t> toInt64(const json& node)
{
    switch (node.type()) {
    case json::value_t::boolean:
        return node.get<bool>() ? 1 : 0;
    case json::value_t::number_integer:
        return node.get<std::int64_t>();
    case json::value_t::number_unsigned: {
        const auto value = node.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    case json::value_t::number_float: {
        const double value = node.get<double>();
        if (!std::isfinite(value) || std::trunc(value) != value || value < -TWO_POW_63 || value >= TWO_POW_63)
            return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    default:
        return std::nullopt;
    }
}

// An integer converts only when a double holds it exactly.
std::optional<double> toDouble(const json& node)
{
    switch (node.type()) {
    case json::value_t::boolean:
        return node.get<bool>() ? 1.0 : 0.0;
    case json::value_t::number_integer: {
        const auto value = node.get<std::int64_t>();
        const auto converted = static_cast<double>(value);
        if (converted >= TWO_POW_63 || static_cast<std::int64_t>(converted) != value)
            return std::nullopt;
        return converted;
    }
    case json::value_t::number_unsigned: {
        const auto value = node.get<std::uint64_t>();
        const auto converted = static_cast<double>(value);
        if (converted >= TWO_POW_64 || static_cast<std::uint64_t>(converted) != value)
            return std::nullopt;
        return converted;
    }
    case json::value_t::number_float:
        return node.get<double>();
    default:
        return std::nullopt;
    }
}

std::optional<bool> toBool(const json& node)
{
    switch (node.type()) {
    case json::value_t::boolean:
        return node.get<bool>();
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: {
        const double value = node.get<double>();
        if (value == 0.0)
            return false;
        if (value == 1.0)
            return true;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::string typeName(JSON::Type type)
{
    switch (type) {
    case JSON::Type::null: return "null";
    case JSON::Type::int_: return "int";
    case JSON::Type::double_: return "double";
    case JSON::Type::bool_: return "bool";
    case JSON::Type::string: return "string";
    case JSON::Type::hash: return "hash";
    case JSON::Type::array: return "array";
    }
    return "null";
}

std::string quoted(const std::string& text)
{
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

// ---- JSON::Error ----

JSON::Error::Error(Case errorCase, std::string text, JSON::Type type)
    : m_case(errorCase), m_text(std::move(text)), m_type(type)
{
    m_what = description();
}

JSON::Error JSON::Error::invalidJson(std::string description)
{
    return Error(Case::invalidJson, std::move(description), JSON::Type::null);
}

JSON::Error JSON::Error::invalidKey(std::string key)
{
    return Error(Case::invalidKey, std::move(key), JSON::Type::null);
}

JSON::Error JSON::Error::invalidType(JSON::Type type)
{
    return Error(Case::invalidType, std::string(), type);
}

std::string JSON::Error::description() const
{
    switch (m_case) {
    case Case::invalidJson: return "invalidJson(description: " + quoted(m_text) + ")";
    case Case::invalidKey: return "invalidKey(key: " + quoted(m_text) + ")";
    case Case::invalidType: return "invalidType(type: JSON.Type." + typeName(m_type) + ")";
    }
    return {};
}

std::string JSON::Error::localizedDescription() const
{
    return "The operation couldn't be completed. (JSON.Error error " + std::to_string(static_cast<int>(m_case)) + ".)";
}

const char* JSON::Error::what() const noexcept
{
    return m_what.c_str();
}

// ---- JSON ----

JSON::JSON(const QByteArray& data)
    : JSON(std::string_view(data.constData(), static_cast<std::size_t>(data.size())))
{
}

JSON::JSON(std::string_view data)
{
    std::shared_ptr<json> root;
    try {
        root = std::make_shared<json>(json::parse(data.begin(), data.end()));
    } catch (const json::exception& e) {
        throw Error::invalidJson(e.what());
    }
    if (root->is_array())
        throw Error::invalidJson("not hash");
    // A strict reader takes only an object or an array as a document.
    if (!root->is_object())
        throw Error::invalidJson("JSON text did not start with array or object");
    m_source = std::move(root);
}

JSON::JSON(Node source)
{
    if (source && !source->is_null())
        m_source = std::move(source);
}

JSON::JSON(Node source, std::shared_ptr<const Error> error)
    : m_source(std::move(source)), m_error(std::move(error))
{
}

JSON::Type JSON::type() const
{
    if (!m_source)
        return Type::null;
    const json& node = *m_source;
    if (toInt64(node))
        return Type::int_;
    if (toDouble(node))
        return Type::double_;
    if (toBool(node))
        return Type::bool_;
    if (node.is_string())
        return Type::string;
    if (node.is_object())
        return Type::hash;
    if (node.is_array())
        return Type::array;
    return Type::null;
}

void JSON::throwCarriedOr(Type found) const
{
    if (m_error)
        throw *m_error;
    throw Error::invalidType(found);
}

std::string JSON::string() const
{
    if (m_source && m_source->is_string())
        return m_source->get<std::string>();
    throwCarriedOr(type());
}

std::optional<std::string> JSON::stringValue() const
{
    if (m_error)
        throw *m_error;
    if (!m_source)
        return std::nullopt;
    if (m_source->is_string())
        return m_source->get<std::string>();
    throw Error::invalidType(type());
}

std::int64_t JSON::int_() const
{
    if (m_source) {
        if (const auto value = toInt64(*m_source))
            return *value;
    }
    throwCarriedOr(type());
}

double JSON::double_() const
{
    if (m_source) {
        if (const auto value = toDouble(*m_source))
            return *value;
    }
    throwCarriedOr(type());
}

bool JSON::bool_() const
{
    if (m_source) {
        if (const auto value = toBool(*m_source))
            return *value;
    }
    throwCarriedOr(type());
}

std::vector<std::string> JSON::keys() const
{
    if (!m_source || !m_source->is_object())
        throwCarriedOr(type());
    std::vector<std::string> result;
    result.reserve(m_source->size());
    for (const auto& item : m_source->items())
        result.push_back(item.key());
    return result;
}

JSON JSON::operator[](const std::string& key) const
{
    if (!m_source || !m_source->is_object())
        throwCarriedOr(type());
    const auto found = m_source->find(key);
    if (found == m_source->end())
        throw Error::invalidKey(key);
    // Aliasing pointer: the member keeps the whole document alive.
    return JSON(Node(m_source, &*found));
}

JSON JSON::member(const std::string& key) const
{
    if (m_source && m_source->is_object()) {
        const auto found = m_source->find(key);
        if (found != m_source->end())
            return JSON(Node(m_source, &*found));
    }
    if (m_error)
        return JSON(Node(), m_error);
    return JSON(Node(), std::make_shared<const Error>(Error::invalidKey(key)));
}

JSON::Iterator JSON::makeIterator() const
{
    return Iterator(*this);
}

JSON::RangeIterator JSON::begin() const
{
    return RangeIterator(makeIterator());
}

JSON::RangeIterator JSON::end() const
{
    return RangeIterator();
}

// ---- JSON::Iterator ----

JSON::Iterator::Iterator(const JSON& value)
{
    if (value.type() == Type::array)
        m_array = value.m_source;
    else
        m_errorTarget = value;
}

std::optional<JSON> JSON::Iterator::next()
{
    if (m_array) {
        if (m_position >= static_cast<std::int64_t>(m_array->size()))
            return std::nullopt;
        const json& element = (*m_array)[static_cast<std::size_t>(m_position)];
        ++m_position;
        return JSON(Node(m_array, &element));
    }
    if (m_position == 0) {
        m_position = 1;
        return JSON(Node(), std::make_shared<const Error>(Error::invalidType(m_errorTarget->type())));
    }
    return std::nullopt;
}
