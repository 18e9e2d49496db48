// What every storage and every view needs about items: the four sort orders of the
// storage views, the path text of titles and log lines, and the log-line forms of
// requests. Static members only.
//
// Threads: the comparators and the path text read items, so main thread; the
// service log forms may run on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/StorageError.h"

class StorageItem;

class StorageItemUtil {
public:
    StorageItemUtil() = delete;

    // Strict weak orders over items, for std::sort. Texts compare by their NFC form,
    // code point by code point: ASCII keeps byte order ("Z" before "a"), composed and
    // decomposed spellings are equal, and the order holds for every triple (a mix of
    // byte order and collation would not, and std::sort must not get that).
    // By display name.
    static bool compareByName(const StorageItem& a, const StorageItem& b);
    // By date; none counts as 1970-01-01 00:00:00 UTC.
    static bool compareByDate(const StorageItem& a, const StorageItem& b);
    // By size; none counts as 0.
    static bool compareBySize(const StorageItem& a, const StorageItem& b);
    // By kind: a folder's kind text, a file's type description ("" when unknown).
    static bool compareByType(const StorageItem& a, const StorageItem& b);
    // The text order above.
    static bool textLess(std::string_view a, std::string_view b);
    // The text's key in that order: textLess(a, b) == (textKey(a) < textKey(b)). Made
    // once per text where many comparisons would each make it again; an ASCII text
    // is its own key, moved rather than copied.
    static std::string textKey(std::string text);
    // Equal as names: the same NFC form (composed and decomposed spellings match),
    // letter case kept.
    static bool sameName(std::string_view a, std::string_view b);
    // The kind key that compareByType compares.
    static std::string kindKey(const StorageItem& item);

    // "/" + display name for every level below the root; "" for a root, no trailing "/".
    static std::string path(const StorageItem& item);
    // The sources of a request of several paths for its title: at most four names
    // joined with ",", and "..." after them when there are four or more. A local path
    // is its own name; an internal path loses its account part, unless it names the
    // account alone. No name keeps a trailing "/".
    static std::string pathListText(const std::vector<std::string>& paths, bool localFiles);
    // A request's title while it prepares: the text, then "(" + the preparing text + ")".
    static std::string preparingTitle(const std::string& text);

    // Writes tag + ":" + text at level information; answers text.
    static std::string logServiceRequest(std::string_view tag, const std::string& text);
    // Writes tag + ":" + root name + " " + text + " " + path at level information;
    // answers text.
    static std::string logItemRequest(std::string_view tag, const std::string& text, const StorageItem& item);
    // With an error, writes the item form + " -> failed:" + the error's text at level
    // error; nothing without one.
    static void logItemRequestFailure(std::string_view tag, const std::string& text,
                                      const std::optional<StorageError>& error, const StorageItem& item);
    // With an error, writes tag + ":" + text + " -> failed:" + the error's text at level
    // error; nothing without one.
    static void logServiceRequestFailure(std::string_view tag, const std::string& text,
                                         const std::optional<StorageError>& error);
};
