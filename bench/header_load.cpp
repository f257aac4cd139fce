// Loading and saving the header record of a long line (100,000 trace headers) against the
// floor of the same work without records: zlib plus pugixml alone.
//
// Load:  gzip payload -> record          vs  inflate the same payload + pugixml parse
//                                             (same options)
// Write: record -> compressed box payload vs  pugixml serialisation of the same document's DOM
//                                             + deflate at the same level
// The write floor is what any DOM-based writer would pay at least: the DOM already built, only
// its text produced and compressed. Our writer produces the text straight from the record.
//
// Besides the Google Benchmark rows, a summary table (fastest of several alternating runs,
// measured in this run) gives the ratios and the memory held per trace header.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "container/xml_codec.h"
#include "model/jpeg2000_segy.h"
#include "support/ordovik_file_builder.h"

namespace {

constexpr int traceCount = 100'000;
// Same parser options as the codec: standard escapes and line ends, lone whitespace texts kept.
constexpr unsigned parseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

const ov::JPEG2000_SEGY& record() {
    static const ov::JPEG2000_SEGY r = [] {
        ov::test::OrdovikFileParams p;
        p.image.width = traceCount;
        p.image.height = 1500;
        p.traces.delayMs = 12;
        return ov::test::makeHeaderRecord(p);
    }();
    return r;
}

const std::string& document() {
    static const std::string d = ov::toXmlDocument(record());
    return d;
}

const std::string& payload() {
    static const std::string p = ov::gzipCompress(document());
    return p;
}

// The DOM the write floor serialises: the canonical document, parsed once.
const pugi::xml_document& dom() {
    static const pugi::xml_document* d = [] {
        auto* doc = new pugi::xml_document;
        doc->load_buffer(document().data(), document().size(), parseOptions, pugi::encoding_utf8);
        return doc;
    }();
    return *d;
}

std::size_t loadRecord() {
    auto text = ov::gzipDecompress(payload());
    auto r = ov::fromXmlDocument<ov::JPEG2000_SEGY>(*text);
    if (!r) std::abort();
    return r->FileInfo->input_file_contents->segy_contents->binary_trace.size();
}

std::size_t loadFloor() {
    auto text = ov::gzipDecompress(payload());
    pugi::xml_document doc;
    auto ok =
        doc.load_buffer_inplace(text->data(), text->size(), parseOptions, pugi::encoding_utf8);
    if (!ok) std::abort();
    return doc.document_element().first_child() ? 1 : 0;
}

std::size_t writeRecord() { return ov::gzipCompress(ov::toXmlDocument(record())).size(); }

std::size_t writeFloor() {
    struct Sink : pugi::xml_writer {
        std::string s;
        void write(const void* data, std::size_t size) override {
            s.append(static_cast<const char*>(data), size);
        }
    } sink;
    sink.s.reserve(document().size());
    dom().save(sink, "", pugi::format_raw | pugi::format_write_bom, pugi::encoding_utf8);
    return ov::gzipCompress(sink.s).size();
}

void BM_LoadRecord(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(loadRecord());
    state.SetLabel("gzip payload -> JPEG2000_SEGY");
}
void BM_LoadFloor(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(loadFloor());
    state.SetLabel("inflate + pugixml parse");
}
void BM_WriteRecord(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(writeRecord());
    state.SetLabel("JPEG2000_SEGY -> gzip payload");
}
void BM_WriteFloor(benchmark::State& state) {
    dom();
    for (auto _ : state) benchmark::DoNotOptimize(writeFloor());
    state.SetLabel("pugixml save + deflate");
}
BENCHMARK(BM_LoadRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFloor)->Unit(benchmark::kMillisecond);

// Fastest of several runs, the record and its floor taking turns: on a shared machine the
// least disturbed run is the fairest estimate, and alternating keeps both under the same load.
std::pair<double, double> fastestMs(const std::function<std::size_t()>& a,
                                    const std::function<std::size_t()>& b, int runs = 7) {
    auto time = [](const std::function<std::size_t()>& f) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(f());
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
            .count();
    };
    double bestA = 1e300, bestB = 1e300;
    for (int i = 0; i < runs; ++i) {
        bestA = std::min(bestA, time(a));
        bestB = std::min(bestB, time(b));
    }
    return {bestA, bestB};
}

// Heap bytes held by a header record read from the payload, per trace header.
double bytesPerTraceHeader() {
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    auto text = ov::gzipDecompress(payload());
    auto r = ov::fromXmlDocument<ov::JPEG2000_SEGY>(*text);
    std::string().swap(*text);
    const std::size_t after = mallinfo2().uordblks;
    const auto n = r->FileInfo->input_file_contents->segy_contents->binary_trace.size();
    return static_cast<double>(after - before) / static_cast<double>(n);
}

void printSummary() {
    const auto [load, loadFl] = fastestMs(loadRecord, loadFloor);
    const auto [write, writeFl] = fastestMs(writeRecord, writeFloor);
    const double perTrace = bytesPerTraceHeader();
    std::printf("\nHeader record of %d trace headers: document %.1f MB, gzip payload %.1f MB\n",
                traceCount, document().size() / 1e6, payload().size() / 1e6);
    std::printf("%-8s %12s %12s %8s %6s\n", "", "record (ms)", "floor (ms)", "ratio", "goal");
    std::printf("%-8s %12.1f %12.1f %8.2f %6s  %s\n", "load", load, loadFl, load / loadFl, "2.0",
                load / loadFl <= 2.0 ? "met" : "MISSED");
    std::printf("%-8s %12.1f %12.1f %8.2f %6s  %s\n", "write", write, writeFl, write / writeFl,
                "2.0", write / writeFl <= 2.0 ? "met" : "MISSED");
    std::printf(
        "memory held per trace header: %.0f bytes (sizeof(BinaryTrace) = %zu; goal 300)  %s\n",
        perTrace, sizeof(ov::BinaryTrace), perTrace <= 300 ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    payload();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
