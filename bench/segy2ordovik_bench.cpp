// Conversion benchmark: segy2ordovik on a large synthetic SEG-Y line against opj_compress on
// the same samples given as a raw image, with the same layout (1024 x 1024 tiles, the same
// wavelet levels, PLT and TLM, lossless, all cores), in one run.
//
//   segy2ordovik_bench [--traces N] [--samples M] [--format 3|1|5] [--reps R]
//
// Defaults: 40,000 traces x 3,000 samples of int16 (format 3). The input files are made once
// and cached in /tmp/ordovik-bench (ORDOVIK_BENCH_DIR). Both programs run as child processes;
// times are wall-clock (best of R), peak memory is the child's maximum resident size (wait4).
// Prints the time ratio segy2ordovik / opj_compress (goal: 1.5 or less) and both peaks.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_process.h"
#include "segy/segy_converter.h"
#include "support/segy_builder.h"
#include "synthetic_section.h"

namespace fs = std::filesystem;
using ov::bench::Child;
using ov::bench::run;

namespace {

std::string benchDir() {
    const char* d = std::getenv("ORDOVIK_BENCH_DIR");
    return d ? d : "/tmp/ordovik-bench";
}

// The converter's own benchmark line: its sea floor deeper and its reflections longer than the
// converted lines of the other benchmarks.
double amplitude(int t, int s) { return ov::bench::syntheticAmplitude(t, s, 600, 80, 900); }

}  // namespace

int main(int argc, char** argv) {
    int traces = 40000, samples = 3000, reps = 1;
    std::uint16_t format = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--traces") traces = std::atoi(argv[i + 1]);
        else if (a == "--samples") samples = std::atoi(argv[i + 1]);
        else if (a == "--format") format = static_cast<std::uint16_t>(std::atoi(argv[i + 1]));
        else if (a == "--reps") reps = std::atoi(argv[i + 1]);
    }
    const std::string tool = std::string(ORDOVIK_BINARY_DIR) + "/tools/segy2ordovik";
    const std::string dir = benchDir();
    fs::create_directories(dir);
    const std::string stem = dir + "/segy-" + std::to_string(traces) + "x" +
                             std::to_string(samples) + "-f" + std::to_string(format);
    const std::string segy = stem + ".sgy", raw = stem + ".rawl";

    if (!fs::exists(segy) || !fs::exists(raw)) {
        std::printf("making %s and %s ...\n", segy.c_str(), raw.c_str());
        std::fflush(stdout);
        ov::test::SyntheticSegy synth;
        synth.format = format;
        synth.traces = traces;
        synth.samples = samples;
        synth.intervalUsec = 66;
        synth.amplitude = amplitude;
        if (!ov::test::writeSyntheticSegy(segy + ".part", synth)) return 1;
        // The raw image gets the samples the converter will code: for int16 the SEG-Y values,
        // for floats their 16-bit scaling (largest magnitude to 32767).
        double largest = 0;
        for (int t = 0; t < traces; ++t)
            for (int s = 0; s < samples; ++s)
                largest = std::max(largest,
                                   std::fabs(ov::test::storedAmplitude(amplitude(t, s), format)));
        const double step = format == 3 ? 1 : largest / 32767;
        std::vector<std::int16_t> row(static_cast<std::size_t>(traces));
        std::ofstream out(raw + ".part", std::ios::binary);
        for (int s = 0; s < samples; ++s) {
            for (int t = 0; t < traces; ++t)
                row[t] = static_cast<std::int16_t>(
                    std::nearbyint(ov::test::storedAmplitude(amplitude(t, s), format) / step));
            out.write(reinterpret_cast<const char*>(row.data()),
                      static_cast<std::streamsize>(row.size() * 2));
        }
        out.close();
        fs::rename(segy + ".part", segy);
        fs::rename(raw + ".part", raw);
    }

    const int levels = ov::defaultWaveletLevels(static_cast<std::uint64_t>(traces),
                                                static_cast<std::uint64_t>(samples));
    const std::string ours = stem + "-segy2ordovik.jp2", theirs = stem + "-opj.jp2";
    Child best[2];
    for (int r = 0; r < reps; ++r) {
        fs::remove(ours);
        fs::remove(theirs);
        // Warm the page cache for both inputs alike.
        run({"cat", segy});
        run({"cat", raw});
        const Child a = run({tool, segy, ours, "-q"});
        const Child b = run({"opj_compress", "-i", raw, "-o", theirs, "-F",
                             std::to_string(traces) + "," + std::to_string(samples) + ",1,16,s",
                             "-t", "1024,1024", "-n", std::to_string(levels + 1), "-PLT", "-TLM",
                             "-threads", "ALL_CPUS"});
        if (a.status != 0 || b.status != 0) {
            std::fprintf(stderr, "a run failed: segy2ordovik %d, opj_compress %d\n", a.status,
                         b.status);
            return 1;
        }
        if (!(best[0].seconds <= a.seconds)) best[0] = a;
        if (!(best[1].seconds <= b.seconds)) best[1] = b;
    }
    std::printf(
        "%d traces x %d samples, format %u, %d wavelet levels, tiles 1024, lossless, PLT+TLM\n",
        traces, samples, format, levels);
    std::printf("%-14s %9s %12s %14s\n", "", "seconds", "peak MiB", "output bytes");
    std::printf("%-14s %9.2f %12.1f %14llu\n", "segy2ordovik", best[0].seconds,
                best[0].peakKiB / 1024.0, static_cast<unsigned long long>(fs::file_size(ours)));
    std::printf("%-14s %9.2f %12.1f %14llu\n", "opj_compress", best[1].seconds,
                best[1].peakKiB / 1024.0, static_cast<unsigned long long>(fs::file_size(theirs)));
    std::printf("time ratio segy2ordovik / opj_compress: %.2f (goal 1.5 or less)\n",
                best[0].seconds / best[1].seconds);
    return 0;
}
