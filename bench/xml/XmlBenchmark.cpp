// The XML model against plain libxml2 on a generated 5 MB document: parsing (and freeing), walking
// every element, serialising pretty-printed, and the three together. The plain runs parse with the
// model's options; ParsePlainDefault shows libxml2's default (a name dictionary, which makes freeing
// slower on large documents). Repetitions run interleaved, and a closing table gives the model's
// time against libxml2's for each step from their medians.
//
// The process starts and joins a thread before measuring, as the application has threads running;
// "--single-threaded" measures a process that never started one. The walks can be counted in
// instructions, which stay steady where times do not:
//   valgrind --tool=callgrind --toggle-collect='*countedWalk*' xml_bench --benchmark_filter=Walk
// and the inclusive counts of countedWalkModel and countedWalkPlain divided by their calls.

#include "xml/DDXMLDocument.h"
#include "xml/DDXMLElement.h"
#include "support/ThreadMode.h"
#include "support/ThroughputRecorder.h"

#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <cstdio>
#include <string>

namespace {

// The generator appends whole top-level groups until the text reaches this size, so the real
// document ends somewhat past it; byte counts use document().size(), not this constant.
constexpr size_t documentSize = 5 * 1024 * 1024;
// XML_PARSE_NODICT makes each node own its name string instead of sharing one from a dictionary,
// NOBLANKS drops whitespace-only text between elements, and NONET forbids network access while
// parsing.
constexpr int parseOptions = XML_PARSE_NOBLANKS | XML_PARSE_NODICT | XML_PARSE_NONET;
// Same as parseOptions without NODICT, so libxml2 interns names in its dictionary; only
// ParsePlainDefault uses it.
constexpr int defaultParseOptions = XML_PARSE_NOBLANKS | XML_PARSE_NONET;

// Boards of pictures, nested two and three levels, with the attributes and texts the board writes.
std::string generateDocument()
{
    std::string text = "<boards>\n";
    // A fixed seed and a linear congruential step give the same document on every run, so results
    // stay comparable between runs.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245 + 12345;
        // The shifted value is reduced modulo 1000, so every generated number lies in 0...999.
        return (seed >> 8) % 1000;
    };
    // Writes a floor opened at two spaces per depth with its fixed children, but leaves the floor
    // open; the caller closes it after nesting any deeper pictures.
    auto picture = [&](int depth) {
        text.append(size_t(depth) * 2, ' ');
        text += "<floor>\n";
        text += "  <background>image" + std::to_string(next()) + ".png</background>\n";
        text += "  <type>tel</type>\n  <parameters>tel:0612" + std::to_string(next()) + "</parameters>\n";
        // The &amp; puts an entity reference into every title, so parsers decode it and
        // serialisers must escape it again.
        text += "  <title>Contact &amp; friend " + std::to_string(next()) + "</title>\n  <id>" + std::to_string(next()) + "</id>\n";
        text += "  <center x=\"" + std::to_string(next()) + ".000000\" y=\"" + std::to_string(next()) + ".000000\"></center>\n";
        text += "  <badge string=\"" + std::to_string(next()) + "\" color=\"0.5,0.25,1.0,1.0\"></badge>\n";
        text += "  <size width=\"90.000000\" height=\"90.000000\"></size>\n";
        text += "  <transform a=\"1.000000\" b=\"0.000000\" c=\"0.000000\" d=\"1.000000\" tx=\"0.000000\" ty=\"0.000000\"></transform>\n";
    };
    // Size is checked only between top-level groups: each is one depth-1 picture with 12 depth-2
    // children, of which children 0, 4 and 8 hold a depth-3 picture.
    while (text.size() < documentSize) {
        picture(1);
        for (int child = 0; child < 12; ++child) {
            picture(2);
            if (child % 4 == 0) {
                picture(3);
                // Closing tags are indented to match their opening depth: six spaces for depth 3,
                // four for 2, two for 1.
                text += "      </floor>\n";
            }
            text += "    </floor>\n";
        }
        text += "  </floor>\n";
    }
    text += "</boards>\n";
    return text;
}

const std::string& document()
{
    // Built on the first call and shared by every benchmark afterwards; C++ runs this
    // initialisation once even with concurrent callers.
    static const std::string text = generateDocument();
    return text;
}

size_t walkModel(const fnd::Ref<DDXMLNode>& node)
{
    // Sums name lengths rather than counting nodes, so each element's name must actually be read
    // and the result depends on the whole walk.
    size_t visited = node->name()->size();
    auto children = node->children();
    // Only element children are followed; text and other kinds of node are skipped.
    for (auto& child : *children) {
        if (child->kind() == DDXMLElementKind)
            visited += walkModel(child);
    }
    return visited;
}

size_t walkPlain(xmlNodePtr node)
{
    // Measures the name the same way as walkModel, so both walks do comparable work on each
    // element.
    size_t visited = std::string_view(reinterpret_cast<const char*>(node->name)).size();
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            visited += walkPlain(child);
    }
    return visited;
}

// Entry points of one whole walk each, for counting instructions per walk.
[[gnu::noinline]] size_t countedWalkModel(const fnd::Ref<DDXMLNode>& root)
{
    // noinline keeps this a separate function that callgrind's --toggle-collect pattern can match,
    // so each call counts as exactly one whole walk.
    return walkModel(root);
}

[[gnu::noinline]] size_t countedWalkPlain(xmlNodePtr root)
{
    // The plain counterpart of countedWalkModel, kept out of line for the same instruction
    // counting.
    return walkPlain(root);
}

std::string serialisePlain(xmlDocPtr parsed)
{
    // These are libxml2 process globals, set on every call: empty elements are written as start
    // and end tags, and child nodes are indented.
    xmlSaveNoEmptyTags = 1;
    xmlIndentTreeOutput = 1;
    xmlBufferPtr buffer = xmlBufferCreate();
    // Passing the document itself as the node with format 1 dumps the whole tree pretty-printed,
    // starting at indentation level 0.
    xmlNodeDump(buffer, parsed, reinterpret_cast<xmlNodePtr>(parsed), 0, 1);
    // The content is copied into the string before the buffer is freed, so the result outlives the
    // buffer.
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return text;
}

fnd::Ref<DDXMLDocument> parseModel()
{
    // Parses with options 0 and no error out-parameter.
    return DDXMLDocument::createWithXMLStringOptionsError(document(), 0, nullptr);
}

xmlDocPtr parsePlain(int options = parseOptions)
{
    // xmlReadMemory takes an int length, so the size is cast; the generated document fits easily.
    return xmlReadMemory(document().data(), int(document().size()), nullptr, nullptr, options);
}

void setBytes(benchmark::State& state)
{
    // Every step reports the whole document's size per iteration, so bytes per second compare
    // across parse, walk and serialise, and printTable can turn rates back into times.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}

void ParseModel(benchmark::State& state)
{
    // The returned reference is a temporary dropped at the end of the statement, so releasing the
    // model falls inside the timed loop, as xmlFreeDoc does for the plain parser.
    for (auto _ : state)
        benchmark::DoNotOptimize(parseModel());
    setBytes(state);
}

void ParsePlain(benchmark::State& state)
{
    for (auto _ : state) {
        xmlDocPtr parsed = parsePlain();
        benchmark::DoNotOptimize(parsed);
        xmlFreeDoc(parsed);
    }
    setBytes(state);
}

void ParsePlainDefault(benchmark::State& state)
{
    for (auto _ : state) {
        xmlDocPtr parsed = parsePlain(defaultParseOptions);
        benchmark::DoNotOptimize(parsed);
        xmlFreeDoc(parsed);
    }
    setBytes(state);
}

void WalkModel(benchmark::State& state)
{
    // Parsing happens once before the loop; only the walks are timed.
    auto parsed = parseModel();
    for (auto _ : state)
        benchmark::DoNotOptimize(countedWalkModel(parsed->rootElement()));
    setBytes(state);
}

void WalkPlain(benchmark::State& state)
{
    xmlDocPtr parsed = parsePlain();
    for (auto _ : state)
        benchmark::DoNotOptimize(countedWalkPlain(xmlDocGetRootElement(parsed)));
    // Freed after the loop, outside the timed region.
    xmlFreeDoc(parsed);
    setBytes(state);
}

void SerialiseModel(benchmark::State& state)
{
    auto parsed = parseModel();
    // The same parsed tree is pretty-printed each iteration, matching the indented output
    // serialisePlain asks libxml2 for.
    for (auto _ : state)
        benchmark::DoNotOptimize(parsed->XMLStringWithOptions(DDXMLNodePrettyPrint));
    setBytes(state);
}

void SerialisePlain(benchmark::State& state)
{
    xmlDocPtr parsed = parsePlain();
    for (auto _ : state)
        benchmark::DoNotOptimize(serialisePlain(parsed));
    xmlFreeDoc(parsed);
    setBytes(state);
}

void AllModel(benchmark::State& state)
{
    // One iteration times the whole sequence of parsing, walking, serialising and releasing.
    for (auto _ : state) {
        auto parsed = parseModel();
        benchmark::DoNotOptimize(walkModel(parsed->rootElement()));
        benchmark::DoNotOptimize(parsed->XMLStringWithOptions(DDXMLNodePrettyPrint));
    }
    setBytes(state);
}

void AllPlain(benchmark::State& state)
{
    // Same sequence as AllModel, with the explicit xmlFreeDoc inside the timed loop.
    for (auto _ : state) {
        xmlDocPtr parsed = parsePlain();
        benchmark::DoNotOptimize(walkPlain(xmlDocGetRootElement(parsed)));
        benchmark::DoNotOptimize(serialisePlain(parsed));
        xmlFreeDoc(parsed);
    }
    setBytes(state);
}


void printTable(const benchmarkSupport::ThroughputRecorder& recorder)
{
    // Decimal megabytes, so 1000 * megabytes / rate gives milliseconds per run: 5.3 MB at 265 MB/s
    // is 20 ms.
    double megabytes = double(document().size()) / 1e6;
    std::printf("\n%-10s %10s %10s %12s\n", "step", "model ms", "plain ms", "model/plain");
    for (auto step : { "Parse", "Walk", "Serialise", "All" }) {
        double model = recorder.megabytesPerSecond(std::string(step) + "Model");
        double plain = recorder.megabytesPerSecond(std::string(step) + "Plain");
        // A step is skipped when either side has no positive rate, for example when
        // --benchmark_filter left one out.
        if (model <= 0 || plain <= 0)
            continue;
        // The last column, plain rate over model rate, equals model time over plain time: 2.00
        // means the model takes twice as long.
        std::printf("%-10s %10.2f %10.2f %12.2f\n", step, 1000 * megabytes / model, 1000 * megabytes / plain, plain / model);
    }
}

}

// The names pair up as step plus "Model" or "Plain", which is how printTable finds each step's two
// results.
BENCHMARK(ParseModel)->Unit(benchmark::kMillisecond);
BENCHMARK(ParsePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(ParsePlainDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(WalkModel)->Unit(benchmark::kMillisecond);
BENCHMARK(WalkPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(SerialiseModel)->Unit(benchmark::kMillisecond);
BENCHMARK(SerialisePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(AllModel)->Unit(benchmark::kMillisecond);
BENCHMARK(AllPlain)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    auto arguments = benchmarkSupport::argumentsWithSteadyDefaults(argc, argv);
    // The flag is taken out before benchmark::Initialize parses the remaining arguments, and the
    // thread is started before any benchmark runs.
    benchmarkSupport::enterThreadMode(benchmarkSupport::takeSingleThreadedFlag(arguments));
    int argumentCount = int(arguments.size());
    benchmark::Initialize(&argumentCount, arguments.data());
    benchmarkSupport::ThroughputRecorder recorder;
    // The recorder gets every run's results and is read by printTable once all benchmarks have
    // finished.
    benchmark::RunSpecifiedBenchmarks(&recorder);
    printTable(recorder);
    benchmark::Shutdown();
    return 0;
}
