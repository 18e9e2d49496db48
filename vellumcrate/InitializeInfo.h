// The initialization information from the service: the pages the application opens
// (agreement, help, open-source notices, the two sign-up pages, the download page), each
// in Japanese and English, and the latest version. Kept in memory, cached in
// "license/initialize.dat" of the application data folder, and downloaded on demand with
// every caller that asks during a download sharing that one request.
//
// Page getters answer only absolute http or https addresses: the shell hands them to the
// browser or a web view, where other schemes (file:, javascript:, custom ones) would start
// local handlers. The record and the cache keep the texts as the service sent them.
//
// Owner: the application shell, one instance made with std::make_shared (a running
// download holds it through its request's completion until that completion has run).
// Threads: main thread only; no lock guards the fields. The cache file is read and
// written synchronously on the calling thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/StorageError.h"
#include "vellumcrate/VellumcrateGetInitializationRequest.h"

class InitializeInfo : public std::enable_shared_from_this<InitializeInfo> {
public:
    // One page in both languages.
    struct Language {
        std::string ja;
        std::string en;

        bool operator==(const Language&) const = default;
    };

    struct InitializeInfoFile {
        struct Entry {
            Language vellumcrae;
            Language zephra;

            bool operator==(const Entry&) const = default;
        };

        Language license;
        Language help;
        Language opensource;
        Entry entry;
        Language download;
        std::string lastVersion;  // parts separated by "."

        bool operator==(const InitializeInfoFile&) const = default;
    };

    using DownloadCompletion = std::function<void(std::optional<StorageError> error, bool isFirst)>;

    static constexpr const char* LOG = "init-info";
    static constexpr const char* INITIALIZE_INFO_FOLDER = "/license";
    static constexpr const char* INITIALIZE_INFO_FILE_NAME = "initialize.dat";
    static constexpr int INITIALIZE_INFO_LINE_COUNT = 14;

    InitializeInfo() = default;
    virtual ~InitializeInfo() = default;
    InitializeInfo(const InitializeInfo&) = delete;
    InitializeInfo& operator=(const InitializeInfo&) = delete;

    // The page in the interface language in effect at this call ("ja" for Japanese,
    // "en" otherwise); "" when there is no information yet, and "" with an error line
    // when the stored text is no absolute http or https address.
    virtual std::string agreementURL() const;
    virtual std::string helpURL() const;
    virtual std::string opensourceURL() const;
    virtual std::string vellumcrateEntryURL() const;
    virtual std::string zephraEntryURL() const;
    virtual std::string downloadURL() const;
    // As stored; "" without information.
    virtual std::string lastVersion() const;
    // Whether lastVersion names a newer version than the running application; false
    // without information.
    virtual bool isNewVersion() const;
    // Reads the cache file; true when it replaced the record. Logs the outcome.
    virtual bool load();
    // Whether load() would take the cache file as it is now; logs nothing.
    static bool hasLoadableFile();
    // Writes the record to the cache file, or nothing without one. Failures are silent
    // and leave the old file.
    virtual void save();
    // Writes `file` to the cache file as save() does.
    static void writeFile(const InitializeInfoFile& file);

    // Starts the download unless one runs, and queues the completion: at the front when
    // inFront, else at the end. When the request ends, every queued completion is called
    // in order with its error (none on success), isFirst only for the first. A success
    // replaces the record; nothing is written to the cache.
    void download(bool inFront, DownloadCompletion completion);
    // The download in progress, for a caller that cancels it; null when none runs.
    const std::shared_ptr<VellumcrateGetInitializationRequest>& downloadRequest() const { return m_downloadRequest; }

    // Deletes the cache file, silently; the record in memory stays.
    static void removeFile();
    // The cache file's path; its folder is made when missing.
    static std::string filePath();

    // The version test over texts, never numbers: a three-part latest "a.b.c" reads as
    // a, b, "0" and build c, a four-part one as its first four parts; the running
    // version gives its first three parts ("0" for a missing third) and its build. The
    // first position whose texts differ decides. Too few parts on either side: false.
    static bool isNewer(const std::string& latest, const std::string& shortVersion, const std::string& build);

    // The record as the cache file's fourteen lines, before encoding.
    static std::vector<std::string> lines(const InitializeInfoFile& file);
    // The record from decoded lines (at least fourteen), or nothing when a page line is
    // no absolute http or https address.
    static std::optional<InitializeInfoFile> fromLines(const std::vector<std::string>& lines);

private:
    using PageSelector = const Language& (*)(const InitializeInfoFile&);

    // The cache file's record; none when it is missing or unreadable.
    static std::optional<InitializeInfoFile> readFile();
    // The selected page for the interface language, checked as agreementURL says.
    std::string page(const char* name, PageSelector select) const;
    void finishDownload(const std::optional<VellumcrateRequest::Initialization>& answer,
                        const std::optional<StorageError>& error);

    std::optional<InitializeInfoFile> m_initializeInfoFile;
    std::shared_ptr<VellumcrateGetInitializationRequest> m_downloadRequest;
    std::vector<DownloadCompletion> m_downloadCompletions;  // in calling order
};
