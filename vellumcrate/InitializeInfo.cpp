/*
 * Keeps the service's initialization answer in memory, fetches it on request and caches it in a
 * file. The answer holds six pairs of page addresses (one ja, one en) and the latest app version.
 * download shares one request in flight among all callers and queues their completions;
 * finishDownload replaces the in-memory record only when the answer succeeds, then calls each
 * queued completion. The page getters pick the ja or en address by effective language and return
 * empty text unless it passes isWebPage. The cache file holds one separately salted, encoded line
 * per value, and reading rejects the file unless every page line is a web address.
 */
#include "vellumcrate/InitializeInfo.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <utility>

#include "lib/BundleVersion.h"
#include "lib/Logger.h"
#include "lib/Path.h"
#include "lib/SystemInfos.h"
#include "lib/UT.h"
#include "platform/FileIO.h"
#include "storage/StorageItemUtil.h"
#include "vellumcrate/VellumcrateAddress.h"

namespace {

// Line positions in the cache file.
constexpr std::size_t LINE_FIRST_PAGE = 1;
constexpr std::size_t LINE_LAST_PAGE = 12;
constexpr std::size_t LINE_LAST_VERSION = 13;

// Versions compare in four positions, the last being the build.
constexpr std::size_t VERSION_POSITIONS = 4;

void log(const std::string& message, Logger::LogLevel level)
{
    // Each message gets the LOG tag and ":" in front.
    applicationLog(std::string(InitializeInfo::LOG) + ":" + message, level);
}

// Keeps empty parts: "a..b" gives "a", "", "b"; empty text gives one empty part; a trailing
// separator gives a trailing empty part.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Read anew for every line, so that each line of a file gets its own salt.
std::uint16_t clockSalt()
{
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    // Keeps the low 16 bits of the steady clock's tick count.
    return static_cast<std::uint16_t>(ticks & 0xffff);
}

std::string folderPath()
{
    // Creates the folder under the application data path when needed and returns its path.
    return SystemInfos::createDirectory(SystemInfos::applicationDataPath() + InitializeInfo::INITIALIZE_INFO_FOLDER);
}

bool isUtf8(const std::string& bytes)
{
    // The bytes are decoded only to learn whether they are valid UTF-8; the decoded text is
    // dropped.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString ignored = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

}  // namespace

void InitializeInfo::download(bool inFront, DownloadCompletion completion)
{
    // A request is already out, so this caller waits on it; inFront puts its completion first, so
    // it is called first and gets the first flag.
    if (m_downloadRequest) {
        if (inFront)
            m_downloadCompletions.insert(m_downloadCompletions.begin(), std::move(completion));
        else
            m_downloadCompletions.push_back(std::move(completion));
        return;
    }
    auto request = std::make_shared<VellumcrateGetInitializationRequest>();
    // Set before execute, so download calls made before the answer join this request.
    m_downloadRequest = request;
    m_downloadCompletions.push_back(std::move(completion));
    // Holds the instance until the answer has been handed out.
    request->execute([self = shared_from_this()](std::optional<VellumcrateRequest::Initialization> answer,
                                                 std::optional<StorageError> error) {
        self->finishDownload(answer, error);
    });
}

void InitializeInfo::finishDownload(const std::optional<VellumcrateRequest::Initialization>& answer,
                                    const std::optional<StorageError>& error)
{
    // Taken out first: a completion that downloads again starts a request of its own.
    m_downloadRequest.reset();
    const std::vector<DownloadCompletion> completions = std::exchange(m_downloadCompletions, {});

    // A failed or empty answer keeps whatever record was loaded or fetched before.
    if (!error && answer) {
        const auto pages = [](const VellumcrateRequest::Initialization::Language& language) {
            return Language{language.ja, language.en};
        };
        InitializeInfoFile file;
        file.license = pages(answer->license);
        file.help = pages(answer->help);
        file.opensource = pages(answer->opensource);
        file.entry.vellumcrae = pages(answer->entry.vellumcrate);
        file.entry.zephra = pages(answer->entry.zph);
        file.download = pages(answer->quillmere_ver.mac);
        file.lastVersion = answer->quillmere_ver.mac_ver;
        m_initializeInfoFile = std::move(file);
    }
    // Each completion gets the same error; only the first is flagged, so three waiters see true,
    // false, false.
    for (std::size_t i = 0; i < completions.size(); ++i)
        completions[i](error, i == 0);
}

std::string InitializeInfo::page(const char* name, PageSelector select) const
{
    if (!m_initializeInfoFile)
        return {};
    // select picks which pair of the record to use.
    const Language& language = select(*m_initializeInfoFile);
    const std::string& text = SystemInfos::effectiveLanguage() == ::Language::ja ? language.ja : language.en;
    // An address that is not http or https is logged and returned as empty text.
    if (!VellumcrateAddress::isWebPage(text)) {
        log(std::string("refused the ") + name + " page \"" + text + "\": not an http or https address",
            Logger::LogLevel::error);
        return {};
    }
    return text;
}

std::string InitializeInfo::agreementURL() const
{
    return page("agreement", [](const InitializeInfoFile& file) -> const Language& { return file.license; });
}

std::string InitializeInfo::helpURL() const
{
    return page("help", [](const InitializeInfoFile& file) -> const Language& { return file.help; });
}

std::string InitializeInfo::opensourceURL() const
{
    return page("open-source", [](const InitializeInfoFile& file) -> const Language& { return file.opensource; });
}

std::string InitializeInfo::vellumcrateEntryURL() const
{
    return page("vellumcrate sign-up",
                [](const InitializeInfoFile& file) -> const Language& { return file.entry.vellumcrae; });
}

std::string InitializeInfo::zephraEntryURL() const
{
    return page("zephra sign-up", [](const InitializeInfoFile& file) -> const Language& { return file.entry.zephra; });
}

std::string InitializeInfo::downloadURL() const
{
    return page("download", [](const InitializeInfoFile& file) -> const Language& { return file.download; });
}

std::string InitializeInfo::lastVersion() const
{
    return m_initializeInfoFile ? m_initializeInfoFile->lastVersion : std::string();
}

bool InitializeInfo::isNewVersion() const
{
    if (!m_initializeInfoFile)
        return false;
    // Compares against the running app's short version and build.
    return isNewer(m_initializeInfoFile->lastVersion, BundleVersion::shortVersion(), BundleVersion::build());
}

bool InitializeInfo::isNewer(const std::string& latest, const std::string& shortVersion, const std::string& build)
{
    const std::vector<std::string> latestParts = split(latest, '.');
    const std::vector<std::string> runningParts = split(shortVersion, '.');
    // Needs at least three parts in latest and two in the running short version; with fewer it is
    // never newer.
    if (latestParts.size() < 3 || runningParts.size() < 2)
        return false;

    const std::string latestValues[VERSION_POSITIONS] = {
        latestParts[0],
        latestParts[1],
        latestParts.size() == 3 ? std::string("0") : latestParts[2],
        latestParts.size() == 3 ? latestParts[2] : latestParts[3],
    };
    // A running "2.1" with build "56" reads as 2, 1, 0, 56; against latest "2.1.57" the first
    // three positions tie and the builds decide.
    const std::string runningValues[VERSION_POSITIONS] = {
        runningParts[0],
        runningParts[1],
        runningParts.size() == 2 ? std::string("0") : runningParts[2],
        build,
    };
    // The first position that differs decides; a tie in all four positions is not newer.
    for (std::size_t position = 0; position < VERSION_POSITIONS; ++position) {
        if (StorageItemUtil::textLess(runningValues[position], latestValues[position]))
            return true;
        if (StorageItemUtil::textLess(latestValues[position], runningValues[position]))
            return false;
    }
    return false;
}

std::vector<std::string> InitializeInfo::lines(const InitializeInfoFile& file)
{
    return {
        "0",
        file.license.ja,
        file.license.en,
        file.help.ja,
        file.help.en,
        file.opensource.ja,
        file.opensource.en,
        file.entry.vellumcrae.ja,
        file.entry.vellumcrae.en,
        file.entry.zephra.ja,
        file.entry.zephra.en,
        file.download.ja,
        file.download.en,
        file.lastVersion,
    };
}

std::optional<InitializeInfo::InitializeInfoFile> InitializeInfo::fromLines(const std::vector<std::string>& lines)
{
    // Fewer than INITIALIZE_INFO_LINE_COUNT lines rejects the file; lines past those used are
    // ignored.
    if (lines.size() < static_cast<std::size_t>(INITIALIZE_INFO_LINE_COUNT))
        return std::nullopt;
    // Every page line must be a web address; the version line is taken as it is, even when empty.
    for (std::size_t line = LINE_FIRST_PAGE; line <= LINE_LAST_PAGE; ++line) {
        if (!VellumcrateAddress::isWebPage(lines[line]))
            return std::nullopt;
    }
    InitializeInfoFile file;
    file.license = {lines[1], lines[2]};
    file.help = {lines[3], lines[4]};
    file.opensource = {lines[5], lines[6]};
    file.entry.vellumcrae = {lines[7], lines[8]};
    file.entry.zephra = {lines[9], lines[10]};
    file.download = {lines[11], lines[12]};
    file.lastVersion = lines[LINE_LAST_VERSION];
    return file;
}

std::string InitializeInfo::filePath()
{
    return Path::join(folderPath(), INITIALIZE_INFO_FILE_NAME);
}

std::optional<InitializeInfo::InitializeInfoFile> InitializeInfo::readFile()
{
    // A missing file, or bytes that are not valid UTF-8, rejects the whole file.
    const std::optional<std::string> content = platform::readFile(filePath());
    if (!content || !isUtf8(*content))
        return std::nullopt;
    std::vector<std::string> decoded;
    for (const std::string& line : split(*content, '\n')) {
        std::uint16_t salt = 0;
        // A line that fails to decode becomes empty and is then checked like any other.
        decoded.push_back(UT::decode(line, salt).value_or(std::string()));
    }
    return fromLines(decoded);
}

// Reads and checks the file without keeping its record.
bool InitializeInfo::hasLoadableFile() { return readFile().has_value(); }

bool InitializeInfo::load()
{
    std::optional<InitializeInfoFile> file = readFile();
    if (!file) {
        log("no initialize-info file", Logger::LogLevel::information);
        return false;
    }
    // The in-memory record is replaced only by a file that passed every check.
    m_initializeInfoFile = std::move(*file);
    log("initialize info file", Logger::LogLevel::information);
    return true;
}

void InitializeInfo::save()
{
    // Nothing is written while no record is held.
    if (m_initializeInfoFile)
        writeFile(*m_initializeInfoFile);
}

void InitializeInfo::writeFile(const InitializeInfoFile& file)
{
    // Lines are joined by '\n' with none at the end, so splitting on read gives back exactly as
    // many lines as were written.
    const std::vector<std::string> plain = lines(file);
    std::string content;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (i > 0)
            content += '\n';
        // Each line is encoded with a salt taken at that moment.
        content += UT::encode(plain[i], clockSalt());
    }
    platform::replaceFile(filePath(), content);
}

void InitializeInfo::removeFile()
{
    ::unlink(filePath().c_str());
}
