// Throughput of the fast JSON codec against RapidJSON, simdjson and nlohmann-json on the shared
// benchmark documents, with a table of MB/s and time ratios at the end of the run. A thread is
// started and joined first, as in the application, unless --single-threaded is given.

#include "json/fast/FastJSONSerializing.h"
#include "BenchmarkDocuments.h"
#include "json/fast/JSONDecoder.h"
#include "support/ThreadMode.h"
#include "support/ThroughputRecorder.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace benchmarkDocuments;

// main fills this map once, before it registers anything. The registered benchmarks keep
// references to its strings, so it must not change after that point. printTable reads it to skip
// documents that never loaded.
std::map<std::string, std::string>& documents()
{
    static std::map<std::string, std::string> loaded;
    return loaded;
}

// Total bytes are the bytes per pass times the pass count, for example 2,000,000 bytes times 50
// passes gives 100,000,000. Google Benchmark turns this into the bytes per second that the
// recorder reads.
void setThroughput(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Decoding: each parse builds the library's document and destroys it again.

void decodeFreshDecoder(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        // A new decoder on every pass, so setting it up is part of the measure. The warm variant
        // below keeps one decoder for all passes.
        auto decoder = JSONDecoder::decoder();
        fnd::Id value = decoder->objectWithUTF8StringLength(text.data(), text.size());
        if (!value)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(value.get());
    }
    setThroughput(state, text.size());
}

void decodeWarmDecoder(benchmark::State& state, const std::string& text)
{
    auto decoder = JSONDecoder::decoder();
    for (auto _ : state) {
        fnd::Id value = decoder->objectWithUTF8StringLength(text.data(), text.size());
        if (!value)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(value.get());
    }
    setThroughput(state, text.size());
}

// Taking the flags as a template argument gives each flag set its own plain function, which the
// registration table needs.
template<unsigned flags>
void decodeRapidJSON(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        // The document is built inside the loop, so its allocation and destruction are both timed.
        rapidjson::Document document;
        document.Parse<flags>(text.data(), text.size());
        if (document.HasParseError())
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(&document);
    }
    setThroughput(state, text.size());
}

void decodeSimdjson(benchmark::State& state, const std::string& text)
{
    // simdjson needs input with padding after its end. That copy is made once, outside the timing,
    // and the parser reuses its own buffers from one pass to the next.
    simdjson::dom::parser parser;
    simdjson::padded_string padded(text);
    for (auto _ : state) {
        simdjson::dom::element element;
        // get returns a nonzero error code when parsing fails.
        if (parser.parse(padded).get(element))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(element);
    }
    setThroughput(state, text.size());
}

void decodeNlohmann(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        // nlohmann reports malformed input by throwing, not by a value that could be checked here.
        auto value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(&value);
    }
    setThroughput(state, text.size());
}

// Encoding: each library writes compact text from its own document of the same file. Throughput
// counts the bytes of the input document.

void encodeBrenzo(benchmark::State& state, const std::string& text)
{
    // The document is decoded once, before timing. Its top level is either a dictionary or an
    // array, and the serializer is called for whichever one it is.
    fnd::Id value = JSONDecoder::decoder()->objectWithUTF8StringLength(text.data(), text.size());
    auto dictionary = fnd::as<fnd::Dictionary>(value);
    auto array = fnd::as<fnd::Array>(value);
    for (auto _ : state) {
        auto data = dictionary ? FastJSONSerializing::JSONData(dictionary) : FastJSONSerializing::JSONData(array);
        if (!data)
            state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(data.get());
    }
    setThroughput(state, text.size());
}

void encodeRapidJSON(benchmark::State& state, const std::string& text)
{
    // Only Accept and the writer are timed. The parse here is done once and its result is not
    // checked.
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    setThroughput(state, text.size());
}

void encodeNlohmann(benchmark::State& state, const std::string& text)
{
    auto value = nlohmann::json::parse(text);
    for (auto _ : state) {
        std::string output = value.dump();
        benchmark::DoNotOptimize(output.data());
    }
    setThroughput(state, text.size());
}

// The closing table: each library's MB/s and how long our codec takes against it, from the medians:
// below 1 when we are faster.
void printTable(const benchmarkSupport::ThroughputRecorder& recorder)
{
    // The first row is ours, with no ratio. Each other library's row divides its MB/s by ours, and
    // that equals our time over its time. For example, 200 MB/s against our 400 gives 0.5. The
    // ratio is 0 when our figure is missing. The keys match the registration names.
    auto printGroup = [&](const std::string& document, const std::string& ours, const std::vector<std::string>& others) {
        double own = recorder.megabytesPerSecond(ours + "/" + document);
        std::printf("%-14s %-24s %10.1f %14s\n", document.c_str(), ours.c_str(), own, "");
        for (auto& other : others) {
            double theirs = recorder.megabytesPerSecond(other + "/" + document);
            std::printf("%-14s %-24s %10.1f %14.3f\n", document.c_str(), other.c_str(), theirs, own > 0 ? theirs / own : 0.0);
        }
    };
    std::printf("\n%-14s %-24s %10s %14s\n", "document", "library", "MB/s", "time Brenzo/lib");
    // The rows follow documentNames, not the map's alphabetical order.
    for (auto& document : documentNames) {
        if (!documents().count(document))
            continue;
        printGroup(document, "decode/brenzo-fresh", { "decode/brenzo-warm", "decode/rapidjson", "decode/rapidjson-exact", "decode/simdjson", "decode/nlohmann" });
        printGroup(document, "encode/brenzo", { "encode/rapidjson", "encode/nlohmann" });
    }
}

}

int main(int argc, char** argv)
{
    // When there is no data folder, the program prints a line and returns success without running
    // anything.
    if (!std::filesystem::is_directory(dataFolder())) {
        std::printf("Skipping the JSON benchmarks: %s is not there.\n", dataFolder().c_str());
        return 0;
    }
    documents() = loadDocuments();

    using Function = void (*)(benchmark::State&, const std::string&);
    const std::vector<std::pair<std::string, Function>> benchmarks = {
        { "decode/brenzo-fresh", decodeFreshDecoder },
        { "decode/brenzo-warm", decodeWarmDecoder },
        { "decode/rapidjson", decodeRapidJSON<rapidjson::kParseDefaultFlags> },
        // The same work as ours: correctly rounded doubles and the input checked to be UTF-8.
        { "decode/rapidjson-exact", decodeRapidJSON<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseValidateEncodingFlag> },
        { "decode/simdjson", decodeSimdjson },
        { "decode/nlohmann", decodeNlohmann },
        { "encode/brenzo", encodeBrenzo },
        { "encode/rapidjson", encodeRapidJSON },
        { "encode/nlohmann", encodeNlohmann },
    };
    // Every library and document pair is registered under a name like "decode/simdjson/canada-4x".
    // printTable rebuilds these same names.
    for (auto& [document, text] : documents()) {
        for (auto& [name, function] : benchmarks) {
            const std::string& input = text;
            // The lambda keeps the function pointer and a reference to the map's string. The text
            // is never copied, and std::map nodes do not move.
            benchmark::RegisterBenchmark((name + "/" + document).c_str(), [function, &input](benchmark::State& state) { function(state, input); })
                ->Unit(benchmark::kMillisecond);
        }
    }

    auto arguments = benchmarkSupport::argumentsWithSteadyDefaults(argc, argv);
    // The thread mode is set before any benchmark runs. As the file's header says, a thread is
    // started and joined unless single-threaded mode is asked for.
    benchmarkSupport::enterThreadMode(benchmarkSupport::takeSingleThreadedFlag(arguments));
    int argumentCount = static_cast<int>(arguments.size());
    benchmark::Initialize(&argumentCount, arguments.data());
    benchmarkSupport::ThroughputRecorder recorder;
    // The recorder reports as the run goes and keeps the throughputs, which printTable then reads,
    // before Shutdown.
    benchmark::RunSpecifiedBenchmarks(&recorder);
    printTable(recorder);
    benchmark::Shutdown();
    return 0;
}
