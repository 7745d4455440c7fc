// Peak memory of decoding the benchmark documents with the fast decoder, against a RapidJSON Document
// with its default allocator and, for context, nlohmann-json, with a table of the ratios at the end of
// the run. Two measures: the growth of the process's resident memory, which is what the machine
// pays, and the heap bytes in use, which leave out what the allocators keep aside. A thread is started
// and joined first, as in the application, unless --single-threaded is given.

#include "BenchmarkDocuments.h"
#include "json/fast/JSONDecoder.h"
#include "support/ThreadMode.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// glibc's own entry points, which the replacements below forward to.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

// Live heap bytes (as malloc_usable_size counts them) and their highest mark. The benchmark runs on
// one thread, and every measurement runs in a child process of its own.
size_t g_liveBytes = 0;
size_t g_peakBytes = 0;

void* counted(void* block)
{
    if (block) {
        g_liveBytes += malloc_usable_size(block);
        if (g_liveBytes > g_peakBytes)
            g_peakBytes = g_liveBytes;
    }
    return block;
}

void uncount(void* block)
{
    if (block)
        g_liveBytes -= malloc_usable_size(block);
}

}

extern "C" {

void* malloc(size_t size) { return counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return counted(__libc_calloc(count, size)); }
void* memalign(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

void free(void* block)
{
    uncount(block);
    __libc_free(block);
}

void* realloc(void* block, size_t size)
{
    uncount(block);
    void* moved = __libc_realloc(block, size);
    // A failed reallocation leaves the old block in place.
    return counted(moved || !size ? moved : block);
}

int posix_memalign(void** result, size_t alignment, size_t size)
{
    void* block = memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *result = block;
    return 0;
}

}

namespace {

using namespace benchmarkDocuments;

bool g_singleThreaded = false;

struct Peaks {
    // Above the start of the measurement.
    size_t heapBytes = 0;
    size_t residentBytes = 0;
};

// A "VmRSS:" or "VmHWM:" figure of /proc/self/status in bytes, read without the heap, which is being
// measured.
size_t statusFigure(const char* field)
{
    char text[4096];
    int file = open("/proc/self/status", O_RDONLY);
    if (file < 0)
        return 0;
    ssize_t length = read(file, text, sizeof text - 1);
    close(file);
    if (length <= 0)
        return 0;
    text[length] = 0;
    const char* line = std::strstr(text, field);
    return line ? std::strtoull(line + std::strlen(field), nullptr, 10) * 1024 : 0;
}

// Lets the resident high-water mark start again from the memory resident now.
void resetResidentPeak()
{
    int file = open("/proc/self/clear_refs", O_WRONLY);
    if (file < 0)
        return;
    ssize_t written = write(file, "5", 1);
    (void)written;
    close(file);
}

// The highest use of memory above the start while `decode` runs, measured in a child process so that
// memory kept by an earlier measurement (allocators' free lists) counts nowhere else.
Peaks peaksInFreshProcess(const std::function<void()>& decode)
{
    int channel[2];
    if (pipe(channel))
        return {};
    pid_t child = fork();
    if (!child) {
        close(channel[0]);
        // The child has only the thread that forked it.
        if (!g_singleThreaded)
            std::thread([] {}).join();
        // Free heap memory the parent left resident would be reused without counting: give it back.
        malloc_trim(0);
        size_t heapBaseline = g_liveBytes;
        g_peakBytes = heapBaseline;
        resetResidentPeak();
        size_t residentBaseline = statusFigure("VmRSS:");
        decode();
        Peaks peaks { g_peakBytes - heapBaseline, statusFigure("VmHWM:") - residentBaseline };
        ssize_t written = write(channel[1], &peaks, sizeof peaks);
        _exit(written == sizeof peaks ? 0 : 1);
    }
    close(channel[1]);
    Peaks peaks;
    if (read(channel[0], &peaks, sizeof peaks) != sizeof peaks)
        peaks = {};
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return peaks;
}

// Each decodes the text and keeps the document alive until the end of the measurement.

void decodeBrenzo(const std::string& text)
{
    auto decoder = JSONDecoder::decoder();
    fnd::Id value = decoder->objectWithUTF8StringLength(text.data(), text.size());
    benchmark::DoNotOptimize(value.get());
}

void decodeRapidJSON(const std::string& text)
{
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(&document);
}

void decodeNlohmann(const std::string& text)
{
    auto value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(&value);
}

std::map<std::string, Peaks>& peaks()
{
    static std::map<std::string, Peaks> measured;
    return measured;
}

// Brenzo/lib is our peak divided by the library's: below 1 when we need less.
void printTable()
{
    std::printf("\n%-14s %-12s %16s %12s %14s %12s\n", "document", "library", "resident growth", "Brenzo/lib", "heap bytes", "Brenzo/lib");
    for (auto& document : documentNames) {
        if (!peaks().count("brenzo/" + document))
            continue;
        Peaks ours = peaks()["brenzo/" + document];
        for (std::string library : { "brenzo", "rapidjson", "nlohmann" }) {
            Peaks theirs = peaks()[library + "/" + document];
            auto ratio = [](size_t a, size_t b) { return b ? double(a) / double(b) : 0.0; };
            std::printf("%-14s %-12s %16zu %12.3f %14zu %12.3f\n", document.c_str(), library.c_str(), theirs.residentBytes,
                ratio(ours.residentBytes, theirs.residentBytes), theirs.heapBytes, ratio(ours.heapBytes, theirs.heapBytes));
        }
    }
}

}

int main(int argc, char** argv)
{
    if (!std::filesystem::is_directory(dataFolder())) {
        std::printf("Skipping the JSON memory benchmarks: %s is not there.\n", dataFolder().c_str());
        return 0;
    }
    std::map<std::string, std::string> documents = loadDocuments();

    using Function = void (*)(const std::string&);
    const std::vector<std::pair<std::string, Function>> libraries = {
        { "brenzo", decodeBrenzo },
        { "rapidjson", decodeRapidJSON },
        { "nlohmann", decodeNlohmann },
    };
    for (auto& [document, text] : documents) {
        for (auto& [library, function] : libraries) {
            std::string name = library + "/" + document;
            const std::string& input = text;
            benchmark::RegisterBenchmark(("memory/" + name).c_str(), [name, function, &input](benchmark::State& state) {
                Peaks measured;
                for (auto _ : state)
                    measured = peaksInFreshProcess([&] { function(input); });
                peaks()[name] = measured;
                state.counters["resident_bytes"] = static_cast<double>(measured.residentBytes);
                state.counters["heap_bytes"] = static_cast<double>(measured.heapBytes);
                state.counters["heap_per_input_byte"] = static_cast<double>(measured.heapBytes) / static_cast<double>(input.size());
            })->Iterations(1);
        }
    }

    std::vector<char*> arguments(argv, argv + argc);
    g_singleThreaded = benchmarkSupport::takeSingleThreadedFlag(arguments);
    benchmarkSupport::enterThreadMode(g_singleThreaded);
    int argumentCount = static_cast<int>(arguments.size());
    benchmark::Initialize(&argumentCount, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    printTable();
    benchmark::Shutdown();
    return 0;
}
