/*
 * Tests for JSON, a parsed document whose top level must be an object, and for JSON::Error and its
 * three cases. Subscripting throws as soon as a key is missing or a value has the wrong kind.
 * member() instead carries its first error along a chain, and the error is thrown by whatever
 * access ends the chain. Values convert between ints, doubles and bools only where the conversion
 * is exact, and the cases check iteration and the text forms of errors. errorOf runs a call and
 * returns the JSON::Error it throws.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/JSON.h"

namespace {

using Type = JSON::Type;
using Case = JSON::Error::Case;

// Runs f and answers the JSON::Error it throws; fails the test when it throws none.
JSON::Error errorOf(const std::function<void()>& f)
{
    // Returns the caught error by value; when nothing is thrown it records a failure and returns a
    // placeholder, so the comparisons that follow still run.
    try {
        f();
    } catch (const JSON::Error& error) {
        return error;
    }
    ADD_FAILURE() << "no JSON::Error thrown";
    return JSON::Error::invalidJson("<none thrown>");
}

TEST(JSONTest, DocumentsThatAreNoObjectAreRefused)
{
    // Empty text, scalars, truncated or unquoted input, trailing text, a trailing comma and a
    // comment all fail to parse, each with a description of its own.
    const std::vector<std::string> notObjects = {"", "12", "\"text\"", "null", "true", "{\"a\":", "{a:1}",
                                                 "{\"a\":1} x", "{\"a\":1,}", "// c\n{}"};
    for (const auto& text : notObjects) {
        const auto error = errorOf([&] { JSON document(text); });
        EXPECT_EQ(error.errorCase(), Case::invalidJson) << text;
        EXPECT_FALSE(error.text().empty()) << text;
        // "not hash" is kept for a document that parses but is not an object.
        EXPECT_NE(error.text(), "not hash") << text;
    }

    // Arrays parse but are refused with exactly invalidJson("not hash").
    for (const std::string text : {"[]", "[1, 2]", " [{\"a\":1}] "})
        EXPECT_EQ(errorOf([&] { JSON document(text); }), JSON::Error::invalidJson("not hash")) << text;

    const JSON empty("{}");
    EXPECT_EQ(empty.type(), Type::hash);
    EXPECT_TRUE(empty.keys().empty());
}

TEST(JSONTest, KeyedAccessAndCarriedErrors)
{
    const JSON document(QByteArray(R"({"a": {"b": 1}, "t": "text", "n": null, "list": [1]})"));

    EXPECT_EQ(document["a"]["b"].int_(), 1);
    EXPECT_EQ(document.member("a").member("b").int_(), 1);
    // The subscript throws at once, naming the missing key.
    EXPECT_EQ(errorOf([&] { document["x"]; }), JSON::Error::invalidKey("x"));

    // A chain reports its first missing key, from every throwing access at its end.
    const JSON chained = document.member("x").member("y").member("z");
    // A carried error reads as a null value, and asking for its type does not throw.
    EXPECT_EQ(chained.type(), Type::null);
    EXPECT_EQ(errorOf([&] { chained.string(); }), JSON::Error::invalidKey("x"));
    EXPECT_EQ(errorOf([&] { chained.stringValue(); }), JSON::Error::invalidKey("x"));
    EXPECT_EQ(errorOf([&] { chained.int_(); }), JSON::Error::invalidKey("x"));
    EXPECT_EQ(errorOf([&] { chained.keys(); }), JSON::Error::invalidKey("x"));
    EXPECT_EQ(errorOf([&] { chained["k"]; }), JSON::Error::invalidKey("x"));
    // "a" exists, so the first missing key on this chain is "c".
    EXPECT_EQ(errorOf([&] { document.member("a").member("c").int_(); }), JSON::Error::invalidKey("c"));

    // On a text, member carries invalidKey while the subscript throws the kind met.
    EXPECT_EQ(errorOf([&] { document.member("t").member("k").string(); }), JSON::Error::invalidKey("k"));
    // Subscripting a text throws invalidType with the text's own kind.
    EXPECT_EQ(errorOf([&] { document["t"]["k"]; }), JSON::Error::invalidType(Type::string));
    EXPECT_EQ(errorOf([&] { document["list"].keys(); }), JSON::Error::invalidType(Type::array));

    // A null member is a value without error.
    const JSON null = document["n"];
    EXPECT_EQ(null.type(), Type::null);
    // stringValue gives nullopt for null, while string() throws.
    EXPECT_EQ(null.stringValue(), std::nullopt);
    EXPECT_EQ(errorOf([&] { null.string(); }), JSON::Error::invalidType(Type::null));
    EXPECT_EQ(document["t"].stringValue(), "text");
}

TEST(JSONTest, AValueKeepsItsDocumentAlive)
{
    // The temporary document dies at the end of this statement, yet inner still iterates its array
    // and sums 10 + 20.
    const JSON inner = JSON(std::string(R"({"a": {"b": [10, 20]}})"))["a"];
    int seen = 0;
    for (const auto& element : inner["b"])
        seen += static_cast<int>(element.int_());
    EXPECT_EQ(seen, 30);
}

TEST(JSONTest, NumberConversions)
{
    struct Row {
        const char* key;
        Type type;
        std::optional<std::int64_t> asInt;
        std::optional<double> asDouble;
        std::optional<bool> asBool;
    };
    // true and false read as int_ with the values 1 and 0. Whole-valued doubles such as 3.0 read
    // as int_, and 1e20 stays double_ because it is beyond int64. pastExact is an int whose
    // double_() throws, so ints that a double would round are refused, and bool_ works only for
    // the values 0 and 1.
    const JSON document(std::string(R"({"true": true, "false": false, "three": 3.0, "half": 3.5, "two": 2,
        "one": 1, "oneDouble": 1.0, "zeroDouble": 0.0, "negative": -7, "exactLimit": 9007199254740992,
        "pastExact": 9007199254740993, "huge": 1e20, "digits": "12"})"));
    const std::vector<Row> rows = {
        {"true", Type::int_, 1, 1.0, true},
        {"false", Type::int_, 0, 0.0, false},
        {"three", Type::int_, 3, 3.0, std::nullopt},
        {"half", Type::double_, std::nullopt, 3.5, std::nullopt},
        {"two", Type::int_, 2, 2.0, std::nullopt},
        {"one", Type::int_, 1, 1.0, true},
        {"oneDouble", Type::int_, 1, 1.0, true},
        {"zeroDouble", Type::int_, 0, 0.0, false},
        {"negative", Type::int_, -7, -7.0, std::nullopt},
        {"exactLimit", Type::int_, 9007199254740992, 9007199254740992.0, std::nullopt},
        {"pastExact", Type::int_, 9007199254740993, std::nullopt, std::nullopt},
        {"huge", Type::double_, std::nullopt, 1e20, std::nullopt},
        {"digits", Type::string, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        const JSON value = document[row.key];
        EXPECT_EQ(value.type(), row.type);
        // The conversion error names the value's own type.
        const auto wrongKind = JSON::Error::invalidType(row.type);
        if (row.asInt)
            EXPECT_EQ(value.int_(), *row.asInt);
        else
            EXPECT_EQ(errorOf([&] { value.int_(); }), wrongKind);
        if (row.asDouble)
            EXPECT_EQ(value.double_(), *row.asDouble);
        else
            EXPECT_EQ(errorOf([&] { value.double_(); }), wrongKind);
        if (row.asBool)
            EXPECT_EQ(value.bool_(), *row.asBool);
        else
            EXPECT_EQ(errorOf([&] { value.bool_(); }), wrongKind);
        // string() throws on every kind other than string, and numbers are never turned into text.
        if (row.type != Type::string) {
            EXPECT_EQ(errorOf([&] { value.string(); }), wrongKind);
        }
    }
}

TEST(JSONTest, Iteration)
{
    const JSON document(std::string(R"({"list": [1, null, "x"], "empty": [], "object": {"k": 1}})"));

    std::vector<Type> types;
    for (const auto& element : document["list"])
        types.push_back(element.type());
    EXPECT_EQ(types, (std::vector<Type>{Type::int_, Type::null, Type::string}));

    auto iterator = document["list"].makeIterator();
    // next() gives an optional element, and at the end it keeps giving an empty optional.
    EXPECT_EQ(iterator.next()->int_(), 1);
    EXPECT_EQ(iterator.next()->stringValue(), std::nullopt);  // null element, no error
    EXPECT_EQ(iterator.next()->string(), "x");
    EXPECT_FALSE(iterator.next().has_value());
    EXPECT_FALSE(iterator.next().has_value());

    int count = 0;
    for (const auto& element : document["empty"]) {
        (void)element;
        ++count;
    }
    EXPECT_EQ(count, 0);

    // Anything but an array yields one element carrying the kind met, never the
    // error the iterated value carries.
    const std::vector<std::pair<JSON, Type>> notArrays = {
        {document["object"], Type::hash},
        {document.member("missing"), Type::null},
        {document["object"]["k"], Type::int_},
    };
    for (const auto& [value, kind] : notArrays) {
        std::vector<JSON::Error> errors;
        for (const auto& element : value)
            errors.push_back(errorOf([&] { element.int_(); }));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], JSON::Error::invalidType(kind));
    }
}

TEST(JSONTest, ErrorTextForms)
{
    const auto notHash = JSON::Error::invalidJson("not hash");
    // description() names the case and its payload, and what() gives the same text.
    EXPECT_EQ(notHash.description(), "invalidJson(description: \"not hash\")");
    EXPECT_EQ(std::string(notHash.what()), notHash.description());
    EXPECT_EQ(JSON::Error::invalidKey("id").description(), "invalidKey(key: \"id\")");
    EXPECT_EQ(JSON::Error::invalidType(Type::hash).description(), "invalidType(type: JSON.Type.hash)");

    // The generic form names the case by number and leaves the payload out.
    EXPECT_EQ(notHash.localizedDescription(), "The operation couldn't be completed. (JSON.Error error 0.)");
    // The generic text never includes the payload.
    EXPECT_EQ(JSON::Error::invalidKey("secret").localizedDescription().find("secret"), std::string::npos);
}

}  // namespace
