// The initialization texts of the service: the pages the application opens, each in
// English and Japanese, and the latest versions. A plain value, every text kept as the
// service sent it.
#pragma once

#include <string>

#include "vellumcrate/VellumcrateRequest.h"

struct VellumcrateRequest::Initialization {
    struct Language {
        std::string en;
        std::string ja;  // "jp" in the answer

        bool operator==(const Language&) const = default;
    };
    struct Entry {
        Language vellumcrate;
        Language zph;

        bool operator==(const Entry&) const = default;
    };
    struct Quillmere_ver {
        Language mac;
        Language win;
        std::string mac_ver;
        std::string win_ver;

        bool operator==(const Quillmere_ver&) const = default;
    };

    Entry entry;
    Quillmere_ver quillmere_ver;
    Language license;
    Language help;
    Language opensource;  // "opnsource" in the answer

    // Reads the sixteen texts; throws the first JSON::Error met.
    static Initialization parse(const JSON& answer);
    std::string description() const;
    bool operator==(const Initialization&) const = default;
};
