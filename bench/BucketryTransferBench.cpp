// Transfer benchmark of the S3 client framework: uploads a generated file of a
// given size through the upload request (one PUT up to 10 MiB, multipart above),
// downloads it again into a second file, once in this process and once in a fresh
// process that only downloads (so its peak memory is not the upload's leftovers),
// checks that the bytes are the same, lists a folder of 10,000 keys, and prints
// MiB/s, CPU seconds per GiB (or CPU seconds for the listing) and peak resident
// memory of each. Every run uses a fresh bucket and removes what it made.
//
// By default it starts the test S3 server (node tests/peers/s3server.js on
// 127.0.0.1, port 0) and stops it at the end; --endpoint points it at any other
// S3 endpoint instead. Run it by hand; the tests never do:
//
//     build/bin/bucketry_transfer_bench --size 1GiB
//     build/bin/bucketry_transfer_bench --endpoint s3.example.net:9000 --https
//         --access-key KEY --secret-key SECRET --bucket bench --size 256MiB   (one line)
//
// Peak resident memory is the kernel's high-water mark (VmHWM), reset before each
// direction, so each line shows that direction's own peak.
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Bucketry/S3Bucket.h"
#include "Bucketry/S3FileDownloadStream.h"
#include "Bucketry/S3FileUploadStream.h"
#include "Bucketry/S3ListBucketRequest.h"
#include "Bucketry/S3Request.h"
#include "Bucketry/S3UploadFileRequest.h"
#include "platform/Dispatch.h"
#include "S3ServerProcess.h"

namespace {

constexpr double MIB = 1024.0 * 1024.0;
constexpr double GIB = MIB * 1024.0;
constexpr auto TRANSFER_TIMEOUT = std::chrono::hours(2);

struct Options {
    std::uint64_t size = 1ull << 30;
    std::optional<std::string> endpoint;  // host:port; absent: start the test server
    bool https = false;
    std::string accessKey = "S3RVER";
    std::string secretKey = "S3RVER";
    std::string region = "us-east-1";
    std::string bucket = "transfer-bench";
    std::filesystem::path dir = std::filesystem::temp_directory_path();
    bool v2 = false;
    int listKeys = 10000;  // 0: no listing run
    // Internal: the fresh process that only downloads `key` of `bucket` into `target`.
    bool downloadOnly = false;
    // Only the listing of "/list/" in `bucket`, which holds `listKeys` keys there (for
    // profiling the listing alone).
    bool listOnly = false;
    std::string key;
    std::filesystem::path target;
};

[[noreturn]] void usage(const std::string& problem)
{
    std::cerr << problem << "\n"
              << "usage: bucketry_transfer_bench [--size N[KiB|MiB|GiB]] [--endpoint host:port] [--https]\n"
                 "       [--access-key K] [--secret-key S] [--region R] [--bucket PREFIX] [--dir D] [--v2]\n"
                 "       [--list-keys N] [--list-only (lists /list/ of --bucket as it is)]\n";
    std::exit(2);
}

std::uint64_t parseSize(const std::string& text)
{
    std::size_t end = 0;
    std::uint64_t number = 0;
    try {
        number = std::stoull(text, &end);
    } catch (const std::exception&) {
        usage("not a size: " + text);
    }
    const std::string unit = text.substr(end);
    if (unit.empty() || unit == "B")
        return number;
    if (unit == "KiB")
        return number << 10;
    if (unit == "MiB")
        return number << 20;
    if (unit == "GiB")
        return number << 30;
    usage("unknown unit: " + unit);
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usage(name + " needs a value");
            return argv[++i];
        };
        if (name == "--size")
            options.size = parseSize(value());
        else if (name == "--endpoint")
            options.endpoint = value();
        else if (name == "--https")
            options.https = true;
        else if (name == "--access-key")
            options.accessKey = value();
        else if (name == "--secret-key")
            options.secretKey = value();
        else if (name == "--region")
            options.region = value();
        else if (name == "--bucket")
            options.bucket = value();
        else if (name == "--dir")
            options.dir = value();
        else if (name == "--v2")
            options.v2 = true;
        else if (name == "--list-keys")
            options.listKeys = std::stoi(value());
        else if (name == "--download-only")
            options.downloadOnly = true;
        else if (name == "--list-only")
            options.listOnly = true;
        else if (name == "--key")
            options.key = value();
        else if (name == "--target")
            options.target = value();
        else
            usage("unknown option: " + name);
    }
    return options;
}

// One completion's value, awaited on the main thread (which also runs main-queue work).
template <class T>
class Awaited {
public:
    void set(T value)
    {
        {
            std::lock_guard lock(m_mutex);
            m_value = std::move(value);
        }
        platform::MainQueue::wake();
    }
    T wait()
    {
        platform::MainQueue::runMainLoopUntil(
            [this] {
                std::lock_guard lock(m_mutex);
                return m_value.has_value();
            },
            TRANSFER_TIMEOUT);
        std::lock_guard lock(m_mutex);
        if (!m_value) {
            std::cerr << "a transfer did not end in time\n";
            std::exit(1);
        }
        return *m_value;
    }

private:
    std::mutex m_mutex;
    std::optional<T> m_value;
};

// One exchange whose answer is judged by the framework's rule: create the bucket,
// get the object into a file, delete the object.
class Exchange : public S3Request {
public:
    using S3Request::S3Request;

    std::optional<S3Error> run(const std::string& method, const std::string& bucket, const std::string& path,
                               std::shared_ptr<S3DownloadStream> sink = nullptr)
    {
        Awaited<std::optional<S3Error>> done;
        start(method, bucket, path, [&done](std::optional<S3Error> error) { done.set(std::move(error)); }, std::move(sink));
        return done.wait();
    }
    // The same without waiting; the completion runs on the exchange's delegate queue.
    void start(const std::string& method, const std::string& bucket, const std::string& path,
               std::function<void(std::optional<S3Error>)> completion, std::shared_ptr<S3DownloadStream> sink = nullptr)
    {
        S3Request::request(method, std::nullopt, makePathAndQuery(bucket, path), std::nullopt, {}, std::move(sink),
                           [completion = std::move(completion)](S3RestResponse response) {
                               completion(checkResponse(response, false));
                           });
    }
};

// Wall time, CPU time and peak resident memory of one stretch of work.
class Measure {
public:
    Measure()
    {
        // Resets the resident high-water mark, so that the peak read later is this stretch's.
        std::ofstream("/proc/self/clear_refs") << "5";
        m_cpu = cpuSeconds();
        m_start = std::chrono::steady_clock::now();
    }

    void print(const char* what, std::uint64_t bytes) const
    {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        const double cpu = cpuSeconds() - m_cpu;
        std::printf("%-13s %10.1f MiB in %7.2f s: %8.1f MiB/s, %6.2f CPU s/GiB, peak resident %6.1f MiB\n", what,
                    static_cast<double>(bytes) / MIB, seconds, static_cast<double>(bytes) / MIB / seconds,
                    cpu / (static_cast<double>(bytes) / GIB), peakResidentMiB());
        std::fflush(stdout);
    }

    void printListing(int keys) const
    {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        std::printf("%-13s %10d keys in %7.2f s: %6.3f CPU s, peak resident %6.1f MiB\n", "listing", keys, seconds,
                    cpuSeconds() - m_cpu, peakResidentMiB());
        std::fflush(stdout);
    }

    static double cpuSeconds()
    {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }

    // VmHWM of /proc/self/status.
    static double peakResidentMiB()
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stod(line.substr(6)) / 1024.0;
        return 0.0;
    }

private:
    double m_cpu = 0.0;
    std::chrono::steady_clock::time_point m_start;
};

// Not compressible, and a part moved or repeated shows.
bool writePattern(const std::filesystem::path& path, std::uint64_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t written = 0; written < size && out;) {
        for (auto& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const auto length = static_cast<std::streamsize>(std::min<std::uint64_t>(size - written, block.size() * 8));
        out.write(reinterpret_cast<const char*>(block.data()), length);
        written += static_cast<std::uint64_t>(length);
    }
    return static_cast<bool>(out.flush());
}

bool sameBytes(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
    std::vector<char> x(1 << 20), y(1 << 20);
    while (left && right) {
        left.read(x.data(), static_cast<std::streamsize>(x.size()));
        right.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (left.gcount() != right.gcount() || std::memcmp(x.data(), y.data(), static_cast<std::size_t>(left.gcount())))
            return false;
    }
    return left.eof() && right.eof();
}

int fail(const std::string& what, const std::optional<S3Error>& error)
{
    std::cerr << what << ": " << (error ? error->description() : std::string("failed")) << "\n";
    return 1;
}

// Removes the files a run made, on every way out of main.
struct RemovedAtExit {
    std::vector<std::filesystem::path> paths;
    ~RemovedAtExit()
    {
        for (const auto& path : paths) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }
};

// The object into a file, measured as "label".
int download(const S3Info& info, const std::string& bucket, const std::string& key,
             const std::filesystem::path& target, std::uint64_t size, const char* label)
{
    Measure measure;
    auto sink = std::make_shared<S3FileDownloadStream>(target);
    if (sink->error())
        return fail("create " + target.string(), sink->error());
    auto error = std::make_shared<Exchange>(info)->run("GET", bucket, key, sink);
    if (!error)
        error = sink->commit();
    if (error)
        return fail(label, error);
    measure.print(label, size);
    return 0;
}

// The same download in a fresh process of this program, which prints its own line.
int downloadInFreshProcess(const Options& options, const S3Info& info, const std::string& bucket,
                           const std::string& key, const std::filesystem::path& target)
{
    const std::string endpoint = info.endPoint + ":" + std::to_string(info.port.value_or(options.https ? 443 : 80));
    std::vector<std::string> args{"bucketry_transfer_bench", "--download-only", "--endpoint", endpoint,
                                  "--access-key", options.accessKey, "--secret-key", options.secretKey,
                                  "--region", options.region, "--bucket", bucket, "--key", key,
                                  "--target", target.string(), "--size", std::to_string(options.size)};
    if (options.https)
        args.push_back("--https");
    if (options.v2)
        args.push_back("--v2");
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 1;
    return WEXITSTATUS(status);
}

// Empty objects "list/k00000" ... in `bucket`, `inFlight` PUTs at a time.
bool putEmptyObjects(const S3Info& info, const std::string& bucket, int count)
{
    constexpr int IN_FLIGHT = 32;
    struct State {
        std::mutex mutex;
        int next = 0;
        int done = 0;
        bool failed = false;
    };
    auto state = std::make_shared<State>();
    std::function<void()> startNext;
    startNext = [&info, &bucket, count, state, &startNext] {
        int index = 0;
        {
            std::lock_guard lock(state->mutex);
            if (state->next >= count || state->failed)
                return;
            index = state->next++;
        }
        char name[32];
        std::snprintf(name, sizeof name, "/list/k%05d", index);
        auto put = std::make_shared<Exchange>(info);
        put->start("PUT", bucket, name, [state, &startNext](std::optional<S3Error> error) {
            if (error) {
                std::lock_guard lock(state->mutex);
                state->failed = true;
            }
            startNext();
            // Counted last: once all are counted, nothing touches this function's locals.
            {
                std::lock_guard lock(state->mutex);
                state->done += 1;
            }
            platform::MainQueue::wake();
        });
    };
    for (int i = 0; i < IN_FLIGHT; ++i)
        startNext();
    platform::MainQueue::runMainLoopUntil(
        [&] {
            std::lock_guard lock(state->mutex);
            return state->done >= state->next && (state->next >= count || state->failed);
        },
        TRANSFER_TIMEOUT);
    std::lock_guard lock(state->mutex);
    return !state->failed && state->done == count;
}

// Lists "/list/" through the listing request (all pages), measured.
int listing(const S3Info& info, const std::string& bucket, int keys)
{
    Measure measure;
    Awaited<std::pair<std::size_t, std::optional<S3Error>>> done;
    auto request = std::make_shared<S3ListBucketRequest>(info);
    request->request(bucket, std::nullopt, "/list/", [&done](std::vector<S3File> files, std::optional<S3Error> error) {
        done.set({files.size(), std::move(error)});
    });
    const auto [count, error] = done.wait();
    if (error)
        return fail("listing", error);
    if (count != static_cast<std::size_t>(keys)) {
        std::cerr << "listing: " << count << " entries, not " << keys << "\n";
        return 1;
    }
    measure.printListing(keys);
    return 0;
}

// Everything in the bucket, then the bucket itself.
void removeBucket(const S3Info& info, const std::string& bucket)
{
    const auto handle = std::make_shared<S3Bucket>(info, bucket, info.regionName);
    // A folder delete takes one listing page (1000 keys) at a time.
    for (int round = 0; round < 100; ++round) {
        Awaited<std::optional<S3Error>> emptied;
        handle->remove("/", [&emptied](std::shared_ptr<S3Request>, std::optional<S3Error> error) {
            emptied.set(std::move(error));
        });
        if (emptied.wait())
            break;
        if (!std::make_shared<Exchange>(info)->run("DELETE", bucket, ""))
            return;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    platform::MainQueue::setMainThread();
    const Options options = parseOptions(argc, argv);

    S3ServerProcess server(QUILLMERE_S3_SERVER_SCRIPT);
    S3Info info;
    info.isCompatible = true;
    info.accessKeyID = options.accessKey;
    info.secretAccessKey = options.secretKey;
    info.useSecure = options.https;
    info.regionName = options.region;
    info.signVersion = options.v2 ? S3SignVersion::v2 : S3SignVersion::v4;
    if (options.endpoint) {
        const auto colon = options.endpoint->rfind(':');
        info.endPoint = options.endpoint->substr(0, colon);
        if (colon != std::string::npos)
            info.port = std::stoi(options.endpoint->substr(colon + 1));
    } else {
        const int port = server.start();
        if (port == 0) {
            std::cerr << "the test S3 server did not start (node " << QUILLMERE_S3_SERVER_SCRIPT << ")\n";
            return 1;
        }
        info.endPoint = "localhost";
        info.port = port;
    }
    if (options.downloadOnly)
        return download(info, options.bucket, options.key, options.target, options.size, "download-only");
    if (options.listOnly)
        return listing(info, options.bucket, options.listKeys);

    const auto tag = std::to_string(::getpid());
    const auto source = options.dir / ("bucketry-bench-up-" + tag);
    const auto target = options.dir / ("bucketry-bench-down-" + tag);
    const auto freshTarget = options.dir / ("bucketry-bench-fresh-" + tag);
    const RemovedAtExit removed{{source, target, freshTarget}};
    const std::string key = "/bench-" + tag;
    // A fresh bucket each run: a plain s3rver refuses to create one that exists.
    const std::string bucket = options.bucket + "-" + tag + "-" + std::to_string(std::time(nullptr));
    std::printf("endpoint %s:%d, bucket %s, %llu bytes\n", info.endPoint.c_str(), info.port.value_or(0),
                bucket.c_str(), static_cast<unsigned long long>(options.size));
    if (!writePattern(source, options.size)) {
        std::cerr << "cannot write " << source << "\n";
        return 1;
    }
    if (auto error = std::make_shared<Exchange>(info)->run("PUT", bucket, ""))
        return fail("create bucket " + bucket, error);

    int status = 0;
    {
        Measure measure;
        auto stream = std::make_shared<S3FileUploadStream>(source);
        if (stream->error())
            status = fail("open " + source.string(), stream->error());
        Awaited<std::optional<S3Error>> done;
        auto upload = std::make_shared<S3UploadFileRequest>(info);
        if (status == 0) {
            upload->request(bucket, std::nullopt, stream, key,
                            [&done](std::optional<S3UploadFileResponse>, std::optional<S3Error> error) {
                                done.set(std::move(error));
                            });
            if (auto error = done.wait())
                status = fail("upload", error);
            else
                measure.print("upload", options.size);
        }
    }
    if (status == 0)
        status = download(info, bucket, key, target, options.size, "download");
    if (status == 0)
        status = downloadInFreshProcess(options, info, bucket, key, freshTarget);
    if (status == 0) {
        const bool same = sameBytes(source, target) && sameBytes(source, freshTarget);
        std::printf("bytes: %s\n", same ? "identical" : "DIFFERENT");
        status = same ? 0 : 1;
    }
    if (status == 0 && options.listKeys > 0) {
        if (!putEmptyObjects(info, bucket, options.listKeys))
            status = fail("store the keys to list", std::nullopt);
        else
            status = listing(info, bucket, options.listKeys);
    }

    removeBucket(info, bucket);
    return status;
}
