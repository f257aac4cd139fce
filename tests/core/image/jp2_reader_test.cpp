// Reading less: the reduced stream gives exactly the samples of the whole file at every level
// and reads far less; layouts it cannot serve are read whole; a single-tile image's opened
// codestream serves the next decode at its level; packet lengths read from the packet headers
// are those the PLT markers give.
#include "image/jp2_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "image/codestream_layout.h"
#include "support/ordovik_file_builder.h"
#include "support/run_program.h"
#include "support/test_data.h"

namespace ov {
namespace {

const std::string& tempDir() {
    static const std::string dir = test::makeTempDir("ordovik-reader-");
    return dir;
}

class OpenFile {
public:
    explicit OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

test::SectionParams section(int width, int height) {
    test::SectionParams p;
    p.width = width;
    p.height = height;
    p.levels = 5;
    p.noise = 0.2;
    return p;
}

std::string write(const std::string& name, const test::SectionParams& p) {
    const std::string path = tempDir() + "/" + name + ".jp2";
    auto written = test::writeSectionJp2(path, p);
    if (!written) ADD_FAILURE() << written.error();
    return path;
}

// The same image coded by opj_compress with options our encoder does not offer; empty when
// the tool is missing.
std::string writeWithOpjCompress(const std::string& name, const test::SectionParams& p,
                                 const std::vector<std::string>& options) {
    const std::string raw = tempDir() + "/" + name + ".raw";
    {
        std::ofstream out(raw, std::ios::binary);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const auto v = static_cast<std::uint16_t>(test::sectionSample(p, x, y) + 32768);
                const char b[2] = {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
                out.write(b, 2);
            }
    }
    const std::string path = tempDir() + "/" + name + ".jp2";
    std::vector<std::string> args = {
        "-i", raw,  "-o",
        path, "-F", std::to_string(p.width) + "," + std::to_string(p.height) + ",1,16,u@1x1"};
    args.insert(args.end(), options.begin(), options.end());
    const std::string tool = test::findProgram("opj_compress");
    if (tool.empty()) return {};
    const auto run = test::runProgram(tool, args, tempDir());
    if (run.status != 0) return {};
    return path;
}

// Every level and a few regions: the reduced stream decodes what the whole file decodes; up
// to level `droppedUpTo` it is coded without the levels left out.
void expectSameSamplesReadingLess(const std::string& path, int width, int height, int levels,
                                  bool reduced, int droppedUpTo) {
    OpenFile f(path);
    Jp2Reader less(f.fd(), path), whole(f.fd(), path);
    whole.setReadEverything(true);
    const std::uint64_t fileSize = std::filesystem::file_size(path);
    const Jp2Region regions[] = {{0, 0, width, height},
                                 {width / 3, height / 4, width / 2, height / 2},
                                 {width - 70, 3, 70, height - 3}};
    for (int d = 1; d <= levels; ++d)
        for (const auto& region : regions) {
            SCOPED_TRACE(::testing::Message()
                         << "level " << d << " region " << region.x << "," << region.y << " "
                         << region.width << "x" << region.height);
            std::vector<std::int32_t> a, b;
            auto got = less.decodeSamples(region, d, a, 1 << 30, 1);
            ASSERT_TRUE(got.ok()) << got.error();
            ASSERT_TRUE(whole.decodeSamples(region, d, b, 1 << 30, 1).ok());
            EXPECT_EQ(a, b);
            EXPECT_EQ(less.lastDecode().reducedStream, reduced);
            EXPECT_EQ(less.lastDecode().levelsDropped, reduced && d <= droppedUpTo);
            if (reduced && d >= 2 && region.width == width) {
                EXPECT_LT(less.lastDecode().bytesRead, fileSize / 2);
            }
        }
}

TEST(Jp2Reader, ReadingLessGivesTheSamplesOfTheWholeFileAtEveryLevel) {
    auto tiled = section(300, 140);
    tiled.tileWidth = tiled.tileHeight = 64;
    tiled.levels = 4;
    tiled.plt = tiled.tlm = true;
    expectSameSamplesReadingLess(write("tiled-plt", tiled), 300, 140, 4, true, 4);

    auto single = section(260, 100);
    single.plt = true;
    expectSameSamplesReadingLess(write("single-plt", single), 260, 100, 5, true, 5);

    auto precincts = section(300, 140);
    precincts.plt = true;
    precincts.precincts.assign(3, {32, 32});
    precincts.lossless = false;
    expectSameSamplesReadingLess(write("precincts-lossy", precincts), 300, 140, 5, true, 5);

    // Without PLT markers the packet lengths come from the packet headers.
    tiled.plt = tiled.tlm = single.plt = precincts.plt = false;
    expectSameSamplesReadingLess(write("tiled-no-plt", tiled), 300, 140, 4, true, 4);
    expectSameSamplesReadingLess(write("single-no-plt", single), 260, 100, 5, true, 5);
    expectSameSamplesReadingLess(write("precincts-lossy-no-plt", precincts), 300, 140, 5, true, 5);
}

TEST(Jp2Reader, TilePartsPerResolutionAndOtherOrdersAreReadLessToo) {
    const auto p = section(200, 120);
    const struct {
        const char* name;
        std::vector<std::string> options;
        bool reduced;
        int droppedUpTo;  // tiles stay whole at the reduced size up to this level
    } cases[] = {
        {"rpcl-parts",
         {"-n", "5", "-p", "RPCL", "-t", "64,64", "-TP", "R", "-PLT", "-TLM"},
         true,
         4},
        {"rlcp-eph", {"-n", "5", "-p", "RLCP", "-EPH", "-PLT"}, true, 4},
        {"lrcp-layers", {"-n", "5", "-p", "LRCP", "-r", "20,5,1", "-PLT"}, false, 0},
        {"sop", {"-n", "5", "-SOP", "-PLT"}, false, 0},
        {"pcrl", {"-n", "5", "-p", "PCRL", "-c", "[32,32]", "-PLT"}, false, 0},
        {"no-plt", {"-n", "5", "-t", "64,64"}, true, 4},
        {"no-plt-parts", {"-n", "5", "-t", "64,64", "-TP", "R"}, true, 4},
        {"no-plt-rlcp-layers-eph",
         {"-n", "5", "-p", "RLCP", "-r", "20,5,1", "-EPH", "-c", "[32,32]"},
         true,
         4},
        {"no-plt-97-precincts", {"-n", "5", "-I", "-r", "10", "-c", "[32,32],[16,16]"}, true, 4},
        {"no-plt-small-blocks", {"-n", "5", "-b", "16,8", "-t", "100,50"}, true, 1},
        {"no-plt-offset", {"-n", "5", "-d", "8,4", "-t", "64,48"}, true, 2},
        {"no-plt-lrcp-layers", {"-n", "5", "-r", "20,5,1"}, false, 0},
        {"no-plt-bypass", {"-n", "5", "-M", "1"}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeWithOpjCompress(c.name, p, c.options);
        if (path.empty()) GTEST_SKIP() << "opj_compress (libopenjp2-tools) is not installed";
        expectSameSamplesReadingLess(path, p.width, p.height, 4, c.reduced, c.droppedUpTo);
    }
}

// A window across several tiles, decoded with threads, is decoded as parts of one tile each
// side by side: the samples are those of one decode of the whole window.
TEST(Jp2Reader, AWindowAcrossTilesDecodesInPartsToTheSameSamples) {
    auto lossless = section(1024, 256);
    lossless.tileWidth = lossless.tileHeight = 128;
    lossless.levels = 3;
    lossless.plt = true;
    auto lossy = lossless;
    lossy.lossless = false;
    lossy.plt = false;
    lossy.tileWidth = 96;  // columns that end off the reduced grid
    lossy.tileHeight = 80;
    auto wide = lossy;  // parts larger than a thread's share, cut in pieces across x and y
    wide.tileWidth = 512;
    wide.tileHeight = 256;
    for (const auto& [name, p] :
         {std::pair{"parts-lossless", lossless}, {"parts-lossy", lossy}, {"parts-wide", wide}}) {
        SCOPED_TRACE(name);
        const std::string path = write(name, p);
        OpenFile f(path);
        Jp2Reader parts(f.fd(), path), whole(f.fd(), path);
        whole.setReadEverything(true);
        const Jp2Region regions[] = {{0, 0, 1024, 256},
                                     {200, 30, 613, 211},
                                     {300, 20, 600, 230},
                                     {900, 0, 124, 256}};
        for (int d = 0; d <= 1; ++d)
            for (const auto& region : regions) {
                SCOPED_TRACE(::testing::Message() << "level " << d << " x " << region.x);
                std::vector<std::int32_t> a, b;
                auto got = parts.decodeSamples(region, d, a, 1 << 30, 4);
                ASSERT_TRUE(got.ok()) << got.error();
                ASSERT_TRUE(whole.decodeSamples(region, d, b, 1 << 30, 4).ok());
                EXPECT_EQ(a, b);
                EXPECT_EQ(whole.lastDecode().parts, 1);
                const bool inParts =
                    region.x != 900 && (region.width >> d) * (region.height >> d) >= 65536;
                EXPECT_EQ(parts.lastDecode().workers > 1, inParts);
                EXPECT_EQ(parts.lastDecode().parts > 1, inParts);
                // Two tiles at most, each cut in pieces.
                if (inParts && p.tileWidth == 512) {
                    EXPECT_GT(parts.lastDecode().parts, 2);
                }
            }
    }
}

// A window of a file with precincts reads only the precincts near it, at every level, the
// full resolution included; its samples are those of the whole file.
TEST(Jp2Reader, AWindowReadsOnlyThePrecinctsNearItWithTheSameSamples) {
    auto lossless = section(640, 200);
    lossless.levels = 4;
    lossless.precincts.assign(5, {64, 64});
    lossless.plt = true;
    auto lossy = lossless;
    lossy.lossless = false;
    lossy.plt = false;
    lossy.precincts = {{32, 32}, {32, 16}};
    auto tiled = lossless;
    tiled.tileWidth = tiled.tileHeight = 256;
    std::vector<std::pair<std::string, std::string>> files = {
        {"window-lossless", write("window-lossless", lossless)},
        {"window-lossy-no-plt", write("window-lossy-no-plt", lossy)},
        {"window-tiled", write("window-tiled", tiled)}};
    const std::string layered = writeWithOpjCompress(
        "window-rlcp-layers", lossless,
        {"-n", "5", "-p", "RLCP", "-r", "20,5,1", "-EPH", "-c", "[64,64],[32,32]"});
    if (!layered.empty()) files.emplace_back("window-rlcp-layers", layered);
    for (const auto& [name, path] : files) {
        SCOPED_TRACE(name);
        OpenFile f(path);
        Jp2Reader less(f.fd(), path), whole(f.fd(), path);
        whole.setReadEverything(true);
        const Jp2Region regions[] = {
            {300, 70, 40, 30}, {0, 0, 90, 200}, {561, 150, 79, 50}, {100, 20, 500, 170}};
        for (int d = 0; d <= 2; ++d)
            for (const auto& region : regions)
                for (int threads : {1, 4}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "level " << d << " x " << region.x << " threads " << threads);
                    std::vector<std::int32_t> a, b;
                    auto got = less.decodeSamples(region, d, a, 1 << 30, threads);
                    ASSERT_TRUE(got.ok()) << got.error();
                    ASSERT_TRUE(whole.decodeSamples(region, d, b, 1 << 30, threads).ok());
                    EXPECT_EQ(a, b);
                    if (region.width == 40 && d == 0) {
                        EXPECT_TRUE(less.lastDecode().precinctsLeftOut);
                        EXPECT_LT(less.lastDecode().bytesRead,
                                  std::filesystem::file_size(path) / 3);
                    }
                }
    }
}

// The packet lengths read from the headers of a file that also has PLT markers: the same as
// the markers give, packet for packet, in every layout the headers are read for.
TEST(Jp2Reader, PacketLengthsFromThePacketHeadersAreThoseOfThePltMarkers) {
    const auto p = section(200, 120);
    const struct {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"plt-single", {"-n", "5", "-PLT"}},
        {"plt-tiled-parts", {"-n", "4", "-t", "64,48", "-TP", "R", "-PLT"}},
        {"plt-rlcp-layers-eph",
         {"-n", "5", "-p", "RLCP", "-r", "40,10,2", "-EPH", "-c", "[32,32],[16,16]", "-PLT"}},
        {"plt-lrcp-layers", {"-n", "3", "-r", "30,8,1", "-b", "32,16", "-PLT"}},
        {"plt-97", {"-n", "5", "-I", "-r", "12", "-PLT"}},
        {"plt-offset", {"-n", "4", "-d", "7,3", "-t", "50,40", "-T", "3,2", "-PLT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeWithOpjCompress(c.name, p, c.options);
        if (path.empty()) GTEST_SKIP() << "opj_compress (libopenjp2-tools) is not installed";
        OpenFile f(path);
        const ByteSource file(f.fd(), std::filesystem::file_size(path));
        auto layout = CodestreamLayout::read(file);
        ASSERT_TRUE(layout);
        ASSERT_FALSE(layout->tileParts.empty());
        auto fromHeaders = *layout;
        for (auto& part : fromHeaders.tileParts) part.packets.clear();
        fromHeaders.readPacketHeaders(file);
        EXPECT_EQ(fromHeaders.partsWithHeaderLengths, layout->tileParts.size());
        for (std::size_t i = 0; i < layout->tileParts.size(); ++i)
            EXPECT_EQ(fromHeaders.tileParts[i].packets, layout->tileParts[i].packets) << i;
    }
}

// A damaged packet header leaves its tile read whole: the lengths must add up to the tile-part.
TEST(Jp2Reader, PacketHeadersThatDoNotAddUpToTheTilePartAreNotUsed) {
    auto p = section(160, 80);
    const std::string path = write("damaged-headers", p);
    OpenFile f(path);
    const ByteSource file(f.fd(), std::filesystem::file_size(path));
    auto layout = CodestreamLayout::read(file);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->tileParts.size(), 1u);
    auto shorter = *layout;
    shorter.tileParts[0].end -= 1;  // the last packet now overruns its tile-part
    shorter.readPacketHeaders(file);
    EXPECT_EQ(shorter.partsWithHeaderLengths, 0u);
    EXPECT_TRUE(shorter.tileParts[0].packets.empty());
    auto longer = *layout;
    longer.tileParts[0].end += 1;  // a byte after the last packet
    longer.readPacketHeaders(file);
    EXPECT_EQ(longer.partsWithHeaderLengths, 0u);
    layout->readPacketHeaders(file);
    EXPECT_EQ(layout->partsWithHeaderLengths, 1u);
}

// Reading ahead answers every read as the file does: within the buffer, across its end, larger
// than it, backwards, and up to (not past) the end of the file.
TEST(ByteSource, ReadingAheadGivesTheFileAsItIs) {
    const std::string path = tempDir() + "/bytes.bin";
    std::string bytes(10000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    std::ofstream(path, std::ios::binary) << bytes;
    OpenFile f(path);
    const ByteSource file(f.fd(), bytes.size());
    const ByteSource ahead = file.readingAhead(64);
    const struct {
        std::uint64_t at;
        std::size_t n;
    } reads[] = {{0, 2}, {2, 4}, {60, 8}, {100, 32}, {90, 4}, {5000, 40}, {5010, 200},
                 {9990, 10}, {9998, 2}, {9999, 2}, {10000, 1}, {3, 0}};
    for (const auto& r : reads) {
        SCOPED_TRACE(::testing::Message() << r.n << " at " << r.at);
        std::string a(r.n, 'a'), b(r.n, 'b');
        const bool got = ahead.read(r.at, a.data(), r.n);
        ASSERT_EQ(got, file.read(r.at, b.data(), r.n));
        ASSERT_EQ(got, r.at + r.n <= bytes.size());
        if (got) {
            EXPECT_EQ(a, bytes.substr(r.at, r.n));
        }
    }
}

TEST(Jp2Reader, ASingleTileCodestreamServesTheNextDecodeAtItsLevel) {
    auto p = section(400, 90);
    const std::string path = write("single", p);
    OpenFile f(path);
    Jp2Reader r(f.fd(), path);
    std::vector<std::int32_t> first, again, other;
    ASSERT_TRUE(r.decodeSamples({0, 0, 200, 90}, 1, first, 1 << 30).ok());
    EXPECT_FALSE(r.lastDecode().reusedCodestream);
    ASSERT_TRUE(r.decodeSamples({150, 10, 250, 60}, 1, again, 1 << 30).ok());
    EXPECT_TRUE(r.lastDecode().reusedCodestream);
    EXPECT_EQ(r.lastDecode().bytesRead, 0u);
    ASSERT_TRUE(r.decodeSamples({150, 10, 250, 60}, 2, other, 1 << 30).ok());
    EXPECT_FALSE(r.lastDecode().reusedCodestream);  // another level: opened afresh

    std::vector<std::int32_t> fresh;
    ASSERT_TRUE(Jp2Adapter::decodeSamples(path, {150, 10, 250, 60}, 1, fresh, 1 << 30).ok());
    EXPECT_EQ(again, fresh);
}

}  // namespace
}  // namespace ov
