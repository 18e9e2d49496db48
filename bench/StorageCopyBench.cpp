// Copy benchmark of the storage engine: copies one generated file through the
// single-file copy request local -> local, local -> S3 and S3 -> local (the
// download writes into the in-memory pipe while the upload reads from it, on two
// workers at once), checks the bytes that arrive on the disk, and prints MiB/s, CPU
// seconds per GiB and how far the process grew over its size before each copy (the
// kernel's high-water mark, reset before each direction). The growth shows that
// memory is bounded by the pipe (32 MiB) and the chunks in flight, not by the file.
// The S3 side is the test S3 server (node tests/peers/s3server.js on 127.0.0.1),
// started and stopped here. Run it by hand; the tests never do:
//
//     build/bin/storage_copy_bench --size 1GiB [--dir /var/tmp]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "platform/Dispatch.h"
#include "storage/LocalFileStorageItem.h"
#include "storage/SingleFileStorageCopyRequest.h"
#include "s3storage/AmazonS3StorageRootItem.h"
#include "S3ServerProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr double MIB = 1024.0 * 1024.0;
constexpr double GIB = MIB * 1024.0;
constexpr std::size_t BLOCK = 1 << 20;

[[noreturn]] void usage(const std::string& problem)
{
    std::cerr << problem << "\nusage: storage_copy_bench [--size <n>[KiB|MiB|GiB]] [--dir <folder>]\n";
    std::exit(2);
}

std::uint64_t parseSize(const std::string& text)
{
    std::size_t end = 0;
    const std::uint64_t number = std::stoull(text, &end);
    const std::string unit = text.substr(end);
    if (unit.empty())
        return number;
    if (unit == "KiB")
        return number << 10;
    if (unit == "MiB")
        return number << 20;
    if (unit == "GiB")
        return number << 30;
    usage("unknown unit " + unit);
}

// Byte i of the file; a period that no block size divides.
std::uint8_t patternByte(std::uint64_t i)
{
    return static_cast<std::uint8_t>((i * 7 + i / 251) % 251);
}

void writeSource(const fs::path& path, std::uint64_t size)
{
    std::ofstream out(path, std::ios::binary);
    std::vector<char> block(BLOCK);
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(BLOCK, size - done));
        for (std::size_t i = 0; i < length; ++i)
            block[i] = static_cast<char>(patternByte(done + i));
        out.write(block.data(), static_cast<std::streamsize>(length));
        done += length;
    }
}

bool sameAsPattern(const fs::path& path, std::uint64_t size)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(BLOCK);
    std::uint64_t done = 0;
    while (done < size) {
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(BLOCK, size - done));
        if (!in.read(block.data(), static_cast<std::streamsize>(length)))
            return false;
        for (std::size_t i = 0; i < length; ++i) {
            if (static_cast<std::uint8_t>(block[i]) != patternByte(done + i))
                return false;
        }
        done += length;
    }
    return in.peek() == std::char_traits<char>::eof();
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A field of /proc/self/status in MiB (VmHWM: the peak, VmRSS: now).
double statusMiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
    }
    return 0;
}

std::optional<StorageError> run(const std::shared_ptr<StorageRequest>& request, std::chrono::seconds timeout)
{
    std::optional<std::optional<StorageError>> result;
    request->execute([&](std::optional<StorageError> error) { result = error; });
    platform::MainQueue::runMainLoopUntil([&] { return result.has_value(); }, timeout);
    if (!result)
        return StorageError(StorageError::Code::networkError, "no completion in time");
    return *result;
}

// The listed item of `name` in `folder`.
std::shared_ptr<StorageItem> listedItem(const std::shared_ptr<StorageItem>& folder, const std::string& name)
{
    if (run(folder->enumChildrenRequest(), std::chrono::seconds(60)))
        return nullptr;
    for (const auto& child : folder->children().value_or(StorageItem::Children{})) {
        if (child->name() == name)
            return child;
    }
    return nullptr;
}

// A local folder item with its chain up to a fresh root, which keeps its parents alive.
class LocalFolder {
public:
    explicit LocalFolder(const fs::path& path) : m_chain{std::make_shared<LocalFileStorageRootItem>()}
    {
        for (const auto& part : fs::relative(path, "/"))
            m_chain.push_back(std::make_shared<LocalFileStorageItem>(m_chain.back(), true, part.string(),
                                                                     std::nullopt, std::nullopt));
    }
    std::shared_ptr<StorageItem> item() const { return m_chain.back(); }

private:
    std::vector<std::shared_ptr<LocalFileStorageItem>> m_chain;
};

// Copies `file` into `folder` and prints one line; false when the copy failed.
bool measureCopy(const std::string& label, const std::shared_ptr<StorageItem>& file,
                 const std::shared_ptr<StorageItem>& folder, std::uint64_t size)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = statusMiB("VmRSS");
    const double cpuStart = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const auto error = run(std::make_shared<SingleFileStorageCopyRequest>(
                               file, folder, std::nullopt, std::weak_ptr<StorageCopyRequestDelegate>(), true, false,
                               false),
                           std::chrono::hours(1));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuStart;
    const double peak = statusMiB("VmHWM");
    if (error) {
        std::cerr << label << " failed: " << error->description() << "\n";
        return false;
    }
    std::printf("%-15s %8.1f MiB in %7.2f s: %8.1f MiB/s, %6.2f CPU s/GiB, peak growth %6.1f MiB "
                "(%6.1f MiB before the copy)\n",
                label.c_str(), static_cast<double>(size) / MIB, seconds, static_cast<double>(size) / MIB / seconds,
                cpu / (static_cast<double>(size) / GIB), peak - before, before);
    return true;
}

int copies(const fs::path& work, std::uint64_t size)
{
    const LocalFolder from(work / "from");
    const LocalFolder to(work / "to");
    const LocalFolder back(work / "back");
    const auto file = listedItem(from.item(), "source.bin");
    if (!file) {
        std::cerr << "the source was not listed\n";
        return 1;
    }
    if (!measureCopy("local -> local", file, to.item(), size))
        return 1;
    if (!sameAsPattern(work / "to" / "source.bin", size)) {
        std::cerr << "the local copy differs from the source\n";
        return 1;
    }
    fs::remove(work / "to" / "source.bin");

    S3ServerProcess server(QUILLMERE_S3_SERVER_SCRIPT);
    const int port = server.start();
    if (port == 0) {
        std::cerr << "the test S3 server did not start (node " << QUILLMERE_S3_SERVER_SCRIPT << ")\n";
        return 1;
    }
    const auto root = std::make_shared<AmazonS3StorageRootItem>(
        "bench", true, StorageCapability(), "S3RVER", "S3RVER", "http://localhost:" + std::to_string(port),
        S3::SignVersion::v4);
    const std::string bucketName = "copy-bench-" + std::to_string(::getpid());
    if (const auto error = run(root->createFolderRequest(bucketName, std::nullopt), std::chrono::seconds(60))) {
        std::cerr << "no bucket: " << error->description() << "\n";
        return 1;
    }
    std::optional<std::optional<StorageError>> listed;
    root->requestBucketList([&](std::optional<StorageError> error) { listed = error; });
    platform::MainQueue::runMainLoopUntil([&] { return listed.has_value(); }, std::chrono::seconds(60));
    std::shared_ptr<StorageItem> bucket;
    for (const auto& child : root->children().value_or(StorageItem::Children{})) {
        if (child->name() == bucketName)
            bucket = child;
    }
    if (!bucket) {
        std::cerr << "the bucket was not listed\n";
        return 1;
    }
    if (!measureCopy("local -> S3", file, bucket, size))
        return 1;
    const auto object = listedItem(bucket, "source.bin");
    if (!object) {
        std::cerr << "the object was not listed\n";
        return 1;
    }
    if (!measureCopy("S3 -> local", object, back.item(), size))
        return 1;
    if (!sameAsPattern(work / "back" / "source.bin", size)) {
        std::cerr << "the copy back from S3 differs from the source\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::uint64_t size = 1ull << 30;
    fs::path dir = fs::temp_directory_path();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            usage("missing value of " + arg);
        if (arg == "--size")
            size = parseSize(argv[++i]);
        else if (arg == "--dir")
            dir = argv[++i];
        else
            usage("unknown option " + arg);
    }
    platform::MainQueue::setMainThread();

    const fs::path work = dir / ("storage-copy-bench-" + std::to_string(::getpid()));
    for (const char* folder : {"from", "to", "back"})
        fs::create_directories(work / folder);
    writeSource(work / "from" / "source.bin", size);
    const int status = copies(work, size);
    fs::remove_all(work);
    return status;
}
