// Copy benchmark of the storage engine: copies a generated local file into another
// local folder through the single-file copy request (the local download writes into
// the in-memory pipe, the local upload reads from it, on two workers at once), checks
// the bytes, and prints MiB/s, CPU seconds per GiB and peak resident memory. The
// peak shows that memory is bounded by the pipe (32 MiB plus a 10 MiB chunk and the
// chunks in flight), not by the file. Run it by hand; the tests never do:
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

// VmHWM of /proc/self/status.
double peakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

// The listed item of `name` in `folder`, walking and listing from a fresh root.
std::shared_ptr<StorageItem> listedItem(const std::shared_ptr<LocalFileStorageItem>& folder, const std::string& name)
{
    std::optional<std::optional<StorageError>> result;
    auto request = folder->enumChildrenRequest();
    request->execute([&](std::optional<StorageError> error) { result = error; });
    platform::MainQueue::runMainLoopUntil([&] { return result.has_value(); }, std::chrono::minutes(1));
    const auto children = folder->children();
    if (!result || *result || !children)
        return nullptr;
    for (const auto& child : *children) {
        if (child->name() == name)
            return child;
    }
    return nullptr;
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
    fs::create_directories(work / "from");
    fs::create_directories(work / "to");
    writeSource(work / "from" / "source.bin", size);

    // The chain from the root keeps the listed items' parents alive.
    std::vector<std::shared_ptr<LocalFileStorageItem>> chain{std::make_shared<LocalFileStorageRootItem>()};
    for (const auto& part : fs::relative(work / "from", "/"))
        chain.push_back(std::make_shared<LocalFileStorageItem>(chain.back(), true, part.string(), std::nullopt,
                                                               std::nullopt));
    const auto file = listedItem(chain.back(), "source.bin");
    if (!file) {
        std::cerr << "the source was not listed\n";
        fs::remove_all(work);
        return 1;
    }

    std::ofstream("/proc/self/clear_refs") << "5";
    const double baseline = peakResidentMiB();
    const double cpuStart = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();

    auto request = std::make_shared<SingleFileStorageCopyRequest>(
        file, (work / "to").string(), nullptr, std::nullopt, std::weak_ptr<StorageCopyRequestDelegate>(), true, false,
        false);
    std::optional<std::optional<StorageError>> result;
    request->execute([&](std::optional<StorageError> error) { result = error; });
    platform::MainQueue::runMainLoopUntil([&] { return result.has_value(); }, std::chrono::hours(1));

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuStart;
    const double peak = peakResidentMiB();
    int status = 0;
    if (!result || *result) {
        std::cerr << "copy failed: " << (result ? (*result)->description() : std::string("no completion")) << "\n";
        status = 1;
    } else if (!sameAsPattern(work / "to" / "source.bin", size)) {
        std::cerr << "the copy differs from the source\n";
        status = 1;
    } else {
        std::printf("local -> local %10.1f MiB in %7.2f s: %8.1f MiB/s, %6.2f CPU s/GiB, "
                    "peak resident %6.1f MiB (%6.1f MiB before the copy)\n",
                    static_cast<double>(size) / MIB, seconds, static_cast<double>(size) / MIB / seconds,
                    cpu / (static_cast<double>(size) / GIB), peak, baseline);
    }
    fs::remove_all(work);
    return status;
}
