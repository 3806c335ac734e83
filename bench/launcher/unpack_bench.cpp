// Unpack by the stand-in native unpacker (libfc.so, TOOLUnCompress) against
// bsdtar on the same package.
//
//   fc_unpack_bench [--mib N] [--rounds R] [--keep]
//
// Makes two packages the way the packaging tool does (a zip with "Update.ver"),
// each of N MiB (default 256) of many small files and a few large ones: one
// stored with random bytes, one deflated with text-like data. Then, in
// alternating rounds, into a fresh folder each time:
//   bsdtar  bsdtar -x -f PACKAGE -C FOLDER (the whole process);
//   fc      TOOLUnCompress(PACKAGE, FOLDER) through the dynamic loader, as the
//           launcher calls it: staging folder, checks, moves, "Update.ver" flushed.
// Dirty pages are flushed before each round. Throughput is unpacked bytes per
// second; medians with min and max over the rounds, ratios taken round by round.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
    long mib = 256;
    int rounds = 3;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--mib" && i + 1 < argc)
            mib = std::atol(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (a == "--keep")
            keep = true;
        else {
            std::cerr << "usage: fc_unpack_bench [--mib N] [--rounds R] [--keep]\n";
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
