// Navigation import benchmark: `ordovik import-nav` into a long line against the floor measured
// in the same run, whole processes both:
//   import  ordovik import-nav COPY NAV       (reads the header record and the fixes,
//                                              interpolates, rewrites the file and flushes it)
//   floor   cp FILE COPY, then a process that writes the line's new header box at the end of
//           the copy and flushes the copy to disk
//
//   import_nav_bench [--traces N] [--codestream-mb M] [--reps R]
//
// Defaults: 200,000 traces and a 1 GiB codestream (a stand-in of random bytes: the import never
// decodes it), followed by an hxml and a foreign box. The line and its navigation (one fix a
// second, time format) are made once and kept in /tmp/ordovik-bench (ORDOVIK_BENCH_DIR). Times
// are wall-clock, best of R, with the input in the page cache for both. Prints the ratio
// import / floor (goal 1.5 or less) and the import's peak memory on this line and on the same
// line with a codestream of 1/16 the size: it must not grow with the codestream.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_files.h"
#include "bench_process.h"
#include "container/jpeg2000_manage.h"
#include "model/horizon_records.h"
#include "navigation/navigation_file_reader.h"
#include "navigation/navigation_insert.h"
#include "support/ordovik_file_builder.h"

namespace fs = std::filesystem;

namespace {

using ov::bench::Child;

ov::test::OrdovikFileParams lineParams(int traces) {
    ov::test::OrdovikFileParams p;
    p.image.width = traces;
    p.traces.traceIntervalMs = 125;
    return p;
}

void writeBox(std::ostream& out, const char* type, const std::string& payload) {
    ov::JPEG2000_Manage::Write_Box_Header_to_MemoryStream(type, out, payload);
    out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
}

bool makeLine(const std::string& path, int traces, std::uint64_t codestreamBytes) {
    std::ofstream out(path + ".part", std::ios::binary);
    writeBox(out, "jP  ", std::string("\x0D\x0A\x87\x0A", 4));
    writeBox(out, "ftyp", std::string("jp2 \0\0\0\0jp2 ", 12));
    // The codestream box, written in pieces under one header.
    const std::uint64_t length = codestreamBytes + 8;
    const char head[8] = {char(length >> 24),
                          char(length >> 16),
                          char(length >> 8),
                          char(length),
                          'j',
                          'p',
                          '2',
                          'c'};
    out.write(head, 8);
    std::mt19937_64 rng(5);
    std::vector<std::uint64_t> chunk(1 << 17);
    for (std::uint64_t done = 0; done < codestreamBytes;) {
        for (auto& v : chunk) v = rng();
        const auto n = std::min<std::uint64_t>(chunk.size() * 8, codestreamBytes - done);
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n));
        done += n;
    }
    ov::JPEG2000_Manage w;
    if (!w.write_compressed_xml_box(ov::test::makeHeaderRecord(lineParams(traces)), "sxml", out))
        return false;
    ov::horizontoplevel interpretation;
    if (!w.write_compressed_xml_box(interpretation, "hxml", out)) return false;
    writeBox(out, "uuid", "a foreign box after the interpretation");
    out.close();
    if (!out) return false;
    fs::rename(path + ".part", path);
    return true;
}

// One fix a second over the line's time (traces every 125 ms from 2018 day 71 13:56:40).
bool makeNavigation(const std::string& path, int traces) {
    std::ofstream out(path + ".part");
    const int seconds = traces / 8 + 2;
    const int start = 13 * 3600 + 56 * 60 + 39;
    for (int s = 0; s < seconds; ++s) {
        const int t = start + s, day = 71 + t / 86400, tod = t % 86400;
        char line[128];
        std::snprintf(line, sizeof line, "2018 %d %02d:%02d:%02d %.8f %.8f\n", day, tod / 3600,
                      tod / 60 % 60, tod % 60, 16.1 + 2e-5 * s, -91.6 + 1e-5 * s);
        out << line;
    }
    out.close();
    if (!out) return false;
    fs::rename(path + ".part", path);
    return true;
}

// The floor's second process: the line's new header box written at the end of the copy,
// then the copy flushed to disk.
int writeHeaderBox(const std::string& path, int traces) {
    ov::JPEG2000_SEGY record = ov::test::makeHeaderRecord(lineParams(traces));
    std::ofstream out(path, std::ios::binary | std::ios::app);
    ov::JPEG2000_Manage w;
    if (!w.write_compressed_xml_box(record, "sxml", out)) return 1;
    out.close();
    const int fd = ::open(path.c_str(), O_WRONLY);
    const bool flushed = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return out && flushed ? 0 : 1;
}

bool better(const Child& a, const Child& b) { return !(b.seconds <= a.seconds); }

}  // namespace

int main(int argc, char** argv) {
    int traces = 200000, reps = 3;
    long codestreamMb = 1024;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        // The steps run in children, so that this process stays small: a child's peak memory
        // counts the memory of the process that started it.
        if (a == "--write-box") return writeHeaderBox(argv[i + 1], std::atoi(argv[i + 2]));
        if (a == "--make-line")
            return makeLine(argv[i + 1], std::atoi(argv[i + 2]), std::stoull(argv[i + 3]) << 20)
                       ? 0
                       : 1;
        if (a == "--make-navigation")
            return makeNavigation(argv[i + 1], std::atoi(argv[i + 2])) ? 0 : 1;
        if (a == "--traces") traces = std::atoi(argv[i + 1]);
        else if (a == "--codestream-mb") codestreamMb = std::atol(argv[i + 1]);
        else if (a == "--reps") reps = std::atoi(argv[i + 1]);
    }
    const std::string ordovik = std::string(ORDOVIK_BINARY_DIR) + "/src/cli/ordovik";
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string dir = ov::bench::benchDir();
    fs::create_directories(dir);
    const std::string stem = dir + "/importnav-" + std::to_string(traces);
    const std::string nav = stem + ".nav";
    const long smallMb = std::max<long>(1, codestreamMb / 16);
    const std::string big = stem + "-" + std::to_string(codestreamMb) + "mb.jp2";
    const std::string small = stem + "-" + std::to_string(smallMb) + "mb.jp2";
    for (const auto& [path, mb] : {std::pair{big, codestreamMb}, std::pair{small, smallMb}})
        if (!fs::exists(path)) {
            std::printf("making %s ...\n", path.c_str());
            std::fflush(stdout);
            if (ov::bench::run(
                    {self, "--make-line", path, std::to_string(traces), std::to_string(mb)})
                    .status != 0)
                return 1;
        }
    if (!fs::exists(nav) &&
        ov::bench::run({self, "--make-navigation", nav, std::to_string(traces)}).status != 0)
        return 1;

    const std::string work = dir + "/importnav-work.jp2";
    Child import, copy, box, importSmall;
    for (int r = 0; r < reps; ++r) {
        for (const std::string& line : {big, small}) {
            // On disk before the run, so that its flush does not also write the copy.
            fs::copy_file(line, work, fs::copy_options::overwrite_existing);
            ov::bench::run({"sync", work});
            ov::bench::run({"cat", line});  // the input in the page cache, as for cp
            const Child c = ov::bench::run({ordovik, "import-nav", work, nav});
            if (c.status != 0) {
                std::fprintf(stderr, "ordovik import-nav failed (%d)\n", c.status);
                return 1;
            }
            Child& best = line == big ? import : importSmall;
            if (better(c, best)) best = c;
            fs::remove(work);
        }
        ov::bench::run({"cat", big});
        const Child c = ov::bench::run({"cp", big, work});
        const Child b = ov::bench::run({self, "--write-box", work, std::to_string(traces)});
        if (c.status != 0 || b.status != 0) {
            std::fprintf(stderr, "the floor failed: cp %d, header box %d\n", c.status, b.status);
            return 1;
        }
        if (!(copy.seconds + box.seconds <= c.seconds + b.seconds)) copy = c, box = b;
        fs::remove(work);
    }
    const double floor = copy.seconds + box.seconds;
    std::printf("%d traces, %s bytes\n", traces, std::to_string(fs::file_size(big)).c_str());
    std::printf("%-34s %9s %10s\n", "", "seconds", "peak MiB");
    std::printf("%-34s %9.2f %10.1f\n", "ordovik import-nav", import.seconds,
                import.peakKiB / 1024.0);
    std::printf("%-34s %9.2f %10.1f\n", "floor: cp", copy.seconds, copy.peakKiB / 1024.0);
    std::printf("%-34s %9.2f %10.1f\n", "floor: write header box + flush", box.seconds,
                box.peakKiB / 1024.0);
    std::printf("time ratio import / floor: %.2f (goal 1.5 or less)\n", import.seconds / floor);
    std::printf("import peak memory: %.1f MiB with a %ld MiB codestream, %.1f MiB with %ld MiB\n",
                import.peakKiB / 1024.0, codestreamMb, importSmall.peakKiB / 1024.0, smallMb);

    // Where the import's time goes, measured in this process after the children have run: the
    // window inserts into a record it already holds, so it pays no reading.
    fs::copy_file(big, work, fs::copy_options::overwrite_existing);
    ov::bench::run({"sync", work});
    const auto t0 = std::chrono::steady_clock::now();
    ov::JPEG2000_Manage walker;
    if (!walker.open(work)) return 1;
    auto record = walker.read_xml_box<ov::JPEG2000_SEGY>("sxml", walker.filestream());
    walker.close();
    const auto t1 = std::chrono::steady_clock::now();
    auto fixes = ov::readNavigationFile(nav);
    if (!record || !fixes) return 1;
    auto plan = ov::planNavigationInsert(*record, *fixes);
    const auto t2 = std::chrono::steady_clock::now();
    if (!plan || !ov::InsertChangesIntoJp2(work, *record, plan->changes)) return 1;
    const auto t3 = std::chrono::steady_clock::now();
    fs::remove(work);
    const auto s = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
    std::printf(
        "in one process: header record read %.2f s, fixes read and planned %.2f s, "
        "insert (rewrite) %.2f s = %.2f x floor\n",
        s(t0, t1), s(t1, t2), s(t2, t3), s(t2, t3) / floor);
    return 0;
}
