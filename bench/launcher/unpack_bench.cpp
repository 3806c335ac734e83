// Unpack by the stand-in native unpacker (libfc.so, TOOLUnCompress) against
// bsdtar on the same package.
//
//   fc_unpack_bench [--mib N] [--rounds R] [--keep]
//   fc_unpack_bench --files [--rounds R] [--keep]
//
// Makes two packages the way the packaging tool does (a zip with "Update.ver"),
// each of N MiB (default 256) of many small files and a few large ones: one
// stored with random bytes, one deflated with text-like data. Then, in
// alternating rounds, into a fresh folder each time:
//   bsdtar  bsdtar -x -f PACKAGE -C FOLDER (the whole process);
//   fc      TOOLUnCompress(PACKAGE, FOLDER) through the dynamic loader, as the
//           launcher calls it: staging folder, checks, moves, "Update.ver" flushed.
// With --files, instead, what an install costs by its file count: a 2-entry
// package into a 60,000-file installed tree against the same package into an
// empty folder (the install must cost what the package costs), and a package
// of 20,000 files of 4 KiB against bsdtar into an empty folder.
// Dirty pages are flushed before each round. Throughput is unpacked bytes per
// second; medians with min and max over the rounds, ratios taken round by round.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_util.h"
#include "content_builder.h"

namespace fs = std::filesystem;
using bench::kMiB;

namespace {

using UnCompressFn = int (*)(const char*, const char*);

struct Variant {
    const char* name;
    bool store;
    bool compressible;
};

// Returns the unpacked size.
std::uint64_t MakePackage(const fs::path& file, const Variant& v, std::uint64_t bytes) {
    bench::FileSet set{bytes, v.compressible};
    auto layout = bench::Layout(set);
    std::vector<samples::ZipEntry> entries;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        entries.push_back({"android/bench/" + layout[i].name, bench::Content(set, layout[i], i)});
        total += layout[i].size;
    }
    const std::string ver = "1.0.0,1010";
    entries.push_back({"Update.ver", samples::Bytes(ver.begin(), ver.end())});
    samples::WriteZip(file, entries, v.store);
    return total + ver.size();
}

double TimeBsdtar(const fs::path& package, const fs::path& dest, const fs::path& log) {
    fs::remove_all(dest);
    fs::create_directories(dest);
    bench::FlushDisk();
    auto r = bench::Run({"bsdtar", "-x", "-f", package.string(), "-C", dest.string()}, log);
    bench::Require(r, "bsdtar", log);
    return r.seconds;
}

double TimeFc(UnCompressFn fn, const fs::path& package, const fs::path& dest) {
    fs::remove_all(dest);
    fs::create_directories(dest);
    bench::FlushDisk();
    double t0 = bench::Now();
    int rc = fn(package.c_str(), dest.c_str());
    double s = bench::Now() - t0;
    if (rc < 0) throw std::runtime_error("TOOLUnCompress failed with " + std::to_string(rc));
    return s;
}

void Check(int rc) {
    if (rc < 0) throw std::runtime_error("TOOLUnCompress failed with " + std::to_string(rc));
}

samples::Bytes Text(const std::string& s) {
    return samples::Bytes(s.begin(), s.end());
}

// Random-looking bytes, the same on every call.
samples::Bytes Noise(std::size_t size, std::uint64_t seed) {
    samples::Bytes b(size);
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (auto& c : b) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<std::uint8_t>(x);
    }
    return b;
}

void InstallCost(UnCompressFn fn, const fs::path& work, int rounds) {
    constexpr int kTreeFolders = 60, kTreeFiles = 1000;
    const fs::path tree = work / "installed";
    for (int d = 0; d < kTreeFolders; ++d) {
        fs::create_directories(tree / "android" / ("d" + std::to_string(d)));
        for (int f = 0; f < kTreeFiles; ++f) {
            std::ofstream out(tree / "android" / ("d" + std::to_string(d)) /
                              ("f" + std::to_string(f) + ".txt"));
            out << "installed resource " << d << "/" << f << "\n";
        }
    }
    std::ofstream(tree / "Update.ver") << "1.0.0,1000";
    const fs::path two = work / "package-2.zip";
    samples::WriteZip(
        two, {{"android/d7/f7.txt", Text("an updated resource\n")}, {"Update.ver", Text("1.0.0,1010")}},
        true);
    std::vector<double> into_tree, into_empty;
    for (int r = 0; r < rounds; ++r) {
        bench::FlushDisk();
        double t0 = bench::Now();
        Check(fn(two.c_str(), tree.c_str()));
        into_tree.push_back((bench::Now() - t0) * 1000);
        const fs::path empty = work / "empty";
        fs::remove_all(empty);
        fs::create_directories(empty);
        bench::FlushDisk();
        t0 = bench::Now();
        Check(fn(two.c_str(), empty.c_str()));
        into_empty.push_back((bench::Now() - t0) * 1000);
    }
    const auto ratios = bench::Ratios(into_tree, into_empty);
    const double ratio = bench::Median(ratios);
    std::printf("install, 2-entry package: into %d installed files against into an empty folder, %d rounds\n",
                kTreeFolders * kTreeFiles, rounds);
    std::printf("  into the tree   %s ms\n", bench::Spread(into_tree, "%.1f").c_str());
    std::printf("  into empty      %s ms\n", bench::Spread(into_empty, "%.1f").c_str());
    std::printf("  ratio tree/empty %s, target at most 2.00%s\n", bench::Spread(ratios, "%.2f").c_str(),
                ratio <= 2.0 ? "" : "  ABOVE TARGET");
    std::printf("summary install 2 entries into 60,000 files / into empty %s\n",
                bench::Spread(ratios, "%.2f").c_str());
    std::fflush(stdout);
    fs::remove_all(tree);

    constexpr int kSmallFiles = 20000;
    constexpr std::size_t kSmallSize = 4096;
    std::vector<samples::ZipEntry> entries;
    for (int i = 0; i < kSmallFiles; ++i)
        entries.push_back({"android/small/d" + std::to_string(i / 200) + "/f" + std::to_string(i) + ".bin",
                           Noise(kSmallSize, static_cast<std::uint64_t>(i))});
    entries.push_back({"Update.ver", Text("1.0.0,1010")});
    const fs::path small = work / "package-small.zip";
    samples::WriteZip(small, entries, true);
    entries.clear();
    std::vector<double> tar_s, fc_s;
    for (int r = 0; r < rounds; ++r) {
        tar_s.push_back(TimeBsdtar(small, work / "dest-bsdtar", work / "bsdtar.log"));
        fs::remove_all(work / "dest-bsdtar");
        fc_s.push_back(TimeFc(fn, small, work / "dest-fc"));
        fs::remove_all(work / "dest-fc");
    }
    // Speed is the inverse of time: bsdtar's time over fc's.
    const auto speed = bench::Ratios(tar_s, fc_s);
    const double median = bench::Median(speed);
    std::printf("unpack, %d files of 4 KiB (stored), %d rounds\n", kSmallFiles, rounds);
    std::printf("  bsdtar   %s s\n", bench::Spread(tar_s, "%.2f").c_str());
    std::printf("  fc       %s s\n", bench::Spread(fc_s, "%.2f").c_str());
    std::printf("  speed fc/bsdtar %s, target at least 0.80%s\n", bench::Spread(speed, "%.2f").c_str(),
                median >= 0.8 ? "" : "  BELOW TARGET");
    std::printf("summary unpack 20,000 files of 4 KiB fc/bsdtar %s\n", bench::Spread(speed, "%.2f").c_str());
    std::fflush(stdout);
    if (!fs::remove(small)) throw std::runtime_error("no small package to remove");
}

}  // namespace

int main(int argc, char** argv) {
    long mib = 256;
    int rounds = 3;
    bool keep = false, files = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--files")
            files = true;
        else if (a == "--mib" && i + 1 < argc)
            mib = std::atol(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (a == "--keep")
            keep = true;
        else {
            std::cerr << "usage: fc_unpack_bench [--mib N | --files] [--rounds R] [--keep]\n";
            return 2;
        }
    }
    if (mib < 1 || rounds < 1) {
        std::cerr << "--mib and --rounds must be at least 1\n";
        return 2;
    }

    void* lib = ::dlopen(DUNMOSS_FC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::cerr << "cannot load " << DUNMOSS_FC_LIBRARY << ": " << ::dlerror() << "\n";
        return 1;
    }
    auto fn = reinterpret_cast<UnCompressFn>(::dlsym(lib, "TOOLUnCompress"));
    if (!fn) {
        std::cerr << "no TOOLUnCompress in " << DUNMOSS_FC_LIBRARY << "\n";
        return 1;
    }

    try {
        bench::TempDir work("dunmoss-unpack-bench-");
        if (keep) work.Keep();
        std::printf("work folder %s\n", work.path().c_str());
        if (files) {
            InstallCost(fn, work.path(), rounds);
            ::dlclose(lib);
            return 0;
        }
        const Variant variants[] = {{"stored", true, false}, {"deflated", false, true}};
        for (const auto& v : variants) {
            const fs::path package = work.path() / (std::string("package-") + v.name + ".zip");
            const std::uint64_t unpacked =
                MakePackage(package, v, static_cast<std::uint64_t>(mib) * 1024 * 1024);
            const auto files =
                bench::Layout({static_cast<std::uint64_t>(mib) * 1024 * 1024, v.compressible}).size();
            std::vector<double> tar_rates, fc_rates;
            for (int r = 0; r < rounds; ++r) {
                double t = TimeBsdtar(package, work.path() / "dest-bsdtar", work.path() / "bsdtar.log");
                tar_rates.push_back(static_cast<double>(unpacked) / kMiB / t);
                fs::remove_all(work.path() / "dest-bsdtar");
                double f = TimeFc(fn, package, work.path() / "dest-fc");
                fc_rates.push_back(static_cast<double>(unpacked) / kMiB / f);
                fs::remove_all(work.path() / "dest-fc");
            }
            const auto ratios = bench::Ratios(fc_rates, tar_rates);
            const double ratio = bench::Median(ratios);
            std::printf("unpack, %s: %.1f MiB package, %zu files, %.1f MiB unpacked, %d rounds\n", v.name,
                        static_cast<double>(fs::file_size(package)) / kMiB, files + 1,
                        static_cast<double>(unpacked) / kMiB, rounds);
            std::printf("  bsdtar   %s MiB/s\n", bench::Spread(tar_rates, "%.0f").c_str());
            std::printf("  fc       %s MiB/s\n", bench::Spread(fc_rates, "%.0f").c_str());
            std::printf("  ratio fc/bsdtar %s, target at least 0.90%s\n",
                        bench::Spread(ratios, "%.2f").c_str(), ratio >= 0.9 ? "" : "  BELOW TARGET");
            std::printf("summary %ld MiB: unpack %s fc/bsdtar %s\n", mib, v.name,
                        bench::Spread(ratios, "%.2f").c_str());
            std::fflush(stdout);
            if (!keep) fs::remove(package);
        }
    } catch (const std::exception& e) {
        std::cerr << "fc_unpack_bench: " << e.what() << "\n";
        return 1;
    }
    ::dlclose(lib);
    return 0;
}
