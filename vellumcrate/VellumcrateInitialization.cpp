/*
 * Reads the service's initialization answer into a record of sixteen texts, each found by walking
 * nested JSON members, and formats that record for the log.
 */
#include "vellumcrate/VellumcrateInitialization.h"

namespace {

// Walks the keys in order: {"entry", "zph", "jp"} reads answer["entry"]["zph"]["jp"]. A missing
// member or a final value that is no text ends in JSON::Error, which parse passes on.
std::string text(const JSON& answer, std::initializer_list<const char*> path)
{
    JSON value = answer;
    for (const char* key : path)
        value = value.member(key);
    return value.string();
}

std::string describe(const VellumcrateRequest::Initialization::Language& language)
{
    return "(en: \"" + language.en + "\", ja: \"" + language.ja + "\")";
}

}  // namespace

VellumcrateRequest::Initialization VellumcrateRequest::Initialization::parse(const JSON& answer)
{
    // In the order the service's table gives, so that the first failure is the same.
    Initialization record;
    record.entry.vellumcrate.en = text(answer, {"entry", "vellumcrate", "en"});
    // The answer's "jp" fills ja, here and for every other page.
    record.entry.vellumcrate.ja = text(answer, {"entry", "vellumcrate", "jp"});
    record.entry.zph.en = text(answer, {"entry", "zph", "en"});
    record.entry.zph.ja = text(answer, {"entry", "zph", "jp"});
    record.quillmere_ver.mac.en = text(answer, {"quillmere_ver", "mac", "en"});
    record.quillmere_ver.mac.ja = text(answer, {"quillmere_ver", "mac", "jp"});
    record.quillmere_ver.win.en = text(answer, {"quillmere_ver", "win", "en"});
    record.quillmere_ver.win.ja = text(answer, {"quillmere_ver", "win", "jp"});
    // The version texts sit inside the same "mac" and "win" objects as those pages' addresses,
    // under "ver".
    record.quillmere_ver.mac_ver = text(answer, {"quillmere_ver", "mac", "ver"});
    record.quillmere_ver.win_ver = text(answer, {"quillmere_ver", "win", "ver"});
    record.license.en = text(answer, {"license", "en"});
    record.license.ja = text(answer, {"license", "jp"});
    record.help.en = text(answer, {"help", "en"});
    record.help.ja = text(answer, {"help", "jp"});
    record.opensource.en = text(answer, {"opnsource", "en"});
    record.opensource.ja = text(answer, {"opnsource", "jp"});
    return record;
}

std::string VellumcrateRequest::Initialization::description() const
{
    // Each language prints English first, as (en: "...", ja: "..."), and the two version texts are
    // quoted.
    return "Initialization(entry: (vellumcrate: " + describe(entry.vellumcrate) + ", zph: " + describe(entry.zph) +
           "), quillmere_ver: (mac: " + describe(quillmere_ver.mac) + ", win: " + describe(quillmere_ver.win) +
           ", mac_ver: \"" + quillmere_ver.mac_ver + "\", win_ver: \"" + quillmere_ver.win_ver +
           "\"), license: " + describe(license) + ", help: " + describe(help) + ", opensource: " +
           describe(opensource) + ")";
}
