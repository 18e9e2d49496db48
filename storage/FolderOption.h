// The description of an item's create-folder dialog: its texts and choice lists.
// A plain value.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct FolderOption {
    // One option row of the dialog.
    struct Parameter {
        enum class Type {
            list,
        };
        struct List {
            std::vector<std::string> items;
            // The index of the item chosen at first (a trailing underscore: "default" is a keyword).
            int default_ = 0;

            bool operator==(const List&) const = default;
        };

        Type type = Type::list;
        std::string name;
        std::optional<List> list;

        bool operator==(const Parameter&) const = default;
    };

    // The dialog's answer for one parameter, in the order of `parameters`.
    struct Value {
        Parameter::Type type = Parameter::Type::list;
        // The index chosen in the list.
        std::optional<int> list;

        bool operator==(const Value&) const = default;
    };

    // The name of the kind of folder the dialog creates, shown as the kind of such folders.
    std::string displayName;
    std::string menuTitle;
    bool listExpandable = false;
    std::string title;
    std::string folderNameTitle;
    std::vector<Parameter> parameters;

    bool operator==(const FolderOption&) const = default;
};
