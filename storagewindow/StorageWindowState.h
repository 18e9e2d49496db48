// One account's saved storage-window look: the view kind and the sort order its
// windows use, and a stored window rectangle that only travels from load to save. One
// object per account, shared (std::shared_ptr) by the account's record in the
// application and every storage window of the account; the window controller reads it
// when a window shows its first account and writes it when the user changes the look.
//
// Stored in the user default "windowstate": one dictionary, account id -> text such as
// "frame:0 0 0 0,type:list,sort:none". Main thread only.
#pragma once

#include <QRectF>
#include <optional>
#include <string>
#include <vector>

#include "storagewindow/StorageViewType.h"

class Account;

class StorageWindowState {
public:
    static constexpr const char* FRAME = "frame";
    static constexpr const char* TYPE = "type";
    static constexpr const char* SORT = "sort";

    // Replaces what the account's entry names; what it lacks, or holds malformed,
    // keeps its present value. Nothing is reported.
    void load(const Account& account);
    // Writes the account's entry; every other entry stays, also those of removed accounts.
    void save(const Account& account) const;

    // The entry's text for the present values.
    std::string text() const;
    // Reads one entry's text into the fields, as load does.
    void apply(const std::string& text);

    // The texts of the capture groups of every match of the pattern in the text, in
    // order; empty without a match, none when the pattern does not compile.
    // Case-sensitive and unanchored.
    static std::optional<std::vector<std::string>> capturedGroups(const std::string& text, const std::string& pattern);

    // Whole numbers as loaded (any 64-bit integer, kept as a double); saved truncated.
    QRectF frame;
    StorageViewType type = StorageViewType::list;
    StorageViewSortOrder sort = StorageViewSortOrder::none;
};
