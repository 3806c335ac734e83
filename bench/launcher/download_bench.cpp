// Package download by the desktop player's launcher against the curl command
// line on the same loopback HTTPS server, the player's peak memory, and the
// player's whole first run against curl and bsdtar one after the other.
//
//   launcher_download_bench [--mib N] [--rounds R] [--keep] [--verbose] [--compare PLAYER]
//
// Makes two content sets with the packaging tool, each with one stored package
// of many small files and a few large ones: N MiB (default 256) and 1 MiB.
// Serves each from its own content server and runs, in alternating rounds:
//   curl    curl --cacert CA -o FILE URL: the large package to a file, then
//           bsdtar -x -f FILE -C FOLDER: what a user would run by hand;
//   player  dunmoss_player --server URL --settings FILE --data DIR --check:
//           the whole launcher flow, whose download step streams the package
//           into "/Update" before it is checked and unpacked.
// Both download throughputs are measured the same way, by watching the output
// file grow from its first bytes on disk to its full size, so neither process
// start-up nor the launcher's flow before the download is in the figure. The
// first-run figure is the player's whole process, which holds a fixed wait of
// its own: the splash (the player ends once the game's entry point returned).
// Memory: the player's peak resident size with the large package, less the
// median with the 1 MiB one. Medians with min and max over the rounds; ratios
// are taken round by round.
// --keep leaves the work folder, --verbose keeps the player's engine log in its
// log file, --compare PLAYER measures a second player build in the same rounds.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_util.h"
#include "content_server/content_server.h"

namespace fs = std::filesystem;
using bench::kMiB;

namespace {

struct ContentSet {
    std::string name;
    std::unique_ptr<content_server::ContentServer> server;
    fs::path out;
    std::string package_name;
    std::string url;
    std::uint64_t size = 0;
    fs::path settings;
};

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The sample game's configurations and code, with one resource version whose
// package holds `bytes` of generated files.
ContentSet MakeSet(const fs::path& work, const std::string& name, std::uint64_t bytes) {
    ContentSet s;
    s.name = name;
    const fs::path sample = DUNMOSS_SAMPLE_SOURCE;
    const fs::path src = work / ("source-" + name);
    fs::create_directories(src);
    for (const char* sub : {"clientCfg", "builtin", "metadata"})
        fs::copy(sample / sub, src / sub, fs::copy_options::recursive);
    fs::copy_file(sample / "appstore.json", src / "appstore.json");
    WriteText(src / "pack.json", R"({
  "app_version": "1.0.0",
  "platform_folder": "android",
  "builtin_res_version": 1000,
  "res_versions": [1010],
  "max_res_version": 1010,
  "package_name": "res_{from}_{to}.zip"
})");
    bench::WriteFileSet(src / "res" / "1010" / "android" / "bench", {bytes, false});

    s.out = work / ("content-" + name);
    s.server = std::make_unique<content_server::ContentServer>(s.out / "server");
    s.server->Start();
    const std::string base = s.server->BaseUrl();
    const fs::path log = work / ("pack-" + name + ".log");
    bench::Require(bench::Run({DUNMOSS_PACK, "build", "--source", src.string(), "--module",
                               SAMPLE_GAME_MODULE, "--out", s.out.string(), "--store", "--base-url", base},
                              log),
                   "dunmoss_pack", log);
    fs::remove_all(src);

    auto index = nlohmann::json::parse(ReadText(s.out / "content.json"));
    const auto& pkg = index.at("packages").at(0);
    s.package_name = pkg.at("name").get<std::string>();
    s.size = pkg.at("size").get<std::uint64_t>();
    s.url = base + "/" + pkg.at("path").get<std::string>();

    nlohmann::json settings = {
        {"net.ca_bundle", s.server->CaPemPath().string()},
        {"STR_CONF_URL", base + "/clientCfg/{0}"},
        {"STR_CONFCHANNEL_URL", base + "/clientCfg/{0}{1}"},
        {"STR_UPDATE_URL", base + "/Res"},
        {"STR_WEBGLCDN_URL", base + "/StreamingAssets"},
        {"packaged.app_package", (s.out / "app" / "base.apk").string()},
    };
    s.settings = work / ("settings-" + name + ".json");
    WriteText(s.settings, settings.dump(2) + "\n");
    return s;
}

struct PlayerRun {
    double rate = 0;  // bytes per second of the download step
    double max_rss_mib = 0;
    double seconds = 0;  // the whole run
};

// --verbose: the player's engine log goes into its log file too.
bool g_verbose = false;

PlayerRun RunPlayer(const fs::path& work, const ContentSet& set, bool watch, const std::string& player) {
    const fs::path data = work / "data";
    fs::remove_all(data);
    fs::create_directories(data);
    const fs::path log = work / ("player-" + set.name + ".log");
    bench::FlushDisk();
    std::vector<std::string> args = {player,
                                     "--server",
                                     set.server->BaseUrl(),
                                     "--settings",
                                     set.settings.string(),
                                     "--data",
                                     data.string(),
                                     "--check",
                                     "--no-view"};
    if (!g_verbose) args.push_back("--quiet");
    auto child = bench::Spawn(args, log, /*measured=*/true);
    bench::Growth g;
    if (watch) g = bench::WatchFile(data / "Update" / set.package_name, set.size, child, 300);
    auto r = bench::Wait(child);
    bench::Require(r, "the player with the " + set.name + " package", log);
    if (watch && !g.complete)
        throw std::runtime_error("the player's download of " + set.package_name + " was not seen complete");
    fs::remove_all(data);
    return {watch ? g.Rate(set.size) : 0, r.max_rss_mib, r.seconds};
}

// The fixed wait in the player's whole run: the splash (1 s, then a 1.5 s fade).
constexpr double kSplashSeconds = 2.5;

struct CurlRun {
    double rate = 0;      // watched like the player's
    double own_rate = 0;  // curl's own figure (whole transfer, from the request on)
    double seconds = 0;   // curl's whole process, then bsdtar's
};

CurlRun RunCurl(const fs::path& work, const ContentSet& set) {
    const fs::path out = work / "curl.bin";
    const fs::path log = work / "curl.log";
    fs::remove(out);
    bench::FlushDisk();
    auto child = bench::Spawn({"curl", "-sS", "--cacert", set.server->CaPemPath().string(), "-o",
                               out.string(), "-w", "%{size_download} %{speed_download}\n", set.url},
                              log);
    bench::Growth g = bench::WatchFile(out, set.size, child, 300);
    auto r = bench::Wait(child);
    bench::Require(r, "curl", log);
    const fs::path dest = work / "bsdtar-out";
    fs::remove_all(dest);
    fs::create_directories(dest);
    const fs::path tar_log = work / "bsdtar.log";
    auto t = bench::Run({"bsdtar", "-x", "-f", out.string(), "-C", dest.string()}, tar_log);
    bench::Require(t, "bsdtar", tar_log);
    fs::remove_all(dest);
    unsigned long long got = 0;
    double speed = 0;
    std::istringstream(ReadText(log)) >> got >> speed;
    if (!g.complete || got != set.size)
        throw std::runtime_error("curl fetched " + std::to_string(got) + " of " + std::to_string(set.size) +
                                 " bytes");
    fs::remove(out);
    return {g.Rate(set.size), speed, r.seconds + t.seconds};
}

}  // namespace

int main(int argc, char** argv) {
    if (int helper = bench::ChildMain(argc, argv); helper >= 0) return helper;
    long mib = 256;
    int rounds = 3;
    bool keep = false;
    std::string other;  // a second player build, measured in the same rounds
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--mib" && i + 1 < argc)
            mib = std::atol(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (a == "--keep")
            keep = true;
        else if (a == "--verbose")
            g_verbose = true;
        else if (a == "--compare" && i + 1 < argc)
            other = argv[++i];
        else {
            std::cerr << "usage: launcher_download_bench [--mib N] [--rounds R] [--keep] [--verbose] "
                         "[--compare PLAYER]\n";
            return 2;
        }
    }
    if (mib < 2 || rounds < 1) {
        std::cerr << "--mib must be at least 2 and --rounds at least 1\n";
        return 2;
    }

    try {
        bench::TempDir work("dunmoss-download-bench-");
        if (keep) work.Keep();
        std::printf("work folder %s\n", work.path().c_str());
        std::fflush(stdout);
        ContentSet large = MakeSet(work.path(), "large", static_cast<std::uint64_t>(mib) * 1024 * 1024);
        ContentSet small = MakeSet(work.path(), "small", 1024 * 1024);

        std::vector<double> curl_rates, curl_own, curl_seconds, player_rates, large_rss, small_rss,
            player_seconds, other_rates;
        for (int r = 0; r < rounds; ++r) {
            auto c = RunCurl(work.path(), large);
            curl_rates.push_back(c.rate / kMiB);
            curl_own.push_back(c.own_rate / kMiB);
            curl_seconds.push_back(c.seconds);
            auto p = RunPlayer(work.path(), large, true, DUNMOSS_PLAYER);
            player_rates.push_back(p.rate / kMiB);
            large_rss.push_back(p.max_rss_mib);
            player_seconds.push_back(p.seconds);
            small_rss.push_back(RunPlayer(work.path(), small, false, DUNMOSS_PLAYER).max_rss_mib);
            if (!other.empty()) other_rates.push_back(RunPlayer(work.path(), large, true, other).rate / kMiB);
        }

        const double mib_large = static_cast<double>(large.size) / kMiB;
        const auto ratios = bench::Ratios(player_rates, curl_rates);
        const double ratio = bench::Median(ratios);
        std::printf("package download: %.1f MiB stored package over loopback HTTPS, %d rounds\n", mib_large,
                    rounds);
        std::printf("  curl     %s MiB/s (curl's own figure %s)\n", bench::Spread(curl_rates, "%.0f").c_str(),
                    bench::Spread(curl_own, "%.0f").c_str());
        std::printf("  player   %s MiB/s\n", bench::Spread(player_rates, "%.0f").c_str());
        std::printf("  ratio player/curl %s, target at least 0.90%s\n", bench::Spread(ratios, "%.2f").c_str(),
                    ratio >= 0.9 ? "" : "  BELOW TARGET");
        if (!other.empty()) {
            const auto other_ratios = bench::Ratios(other_rates, curl_rates);
            std::printf("  compared %s MiB/s (%s), ratio to curl %s\n",
                        bench::Spread(other_rates, "%.0f").c_str(), other.c_str(),
                        bench::Spread(other_ratios, "%.2f").c_str());
        }

        const double rss_small = bench::Median(small_rss);
        std::vector<double> growth;
        for (double x : large_rss) growth.push_back(x - rss_small);
        const double growth_median = bench::Median(growth);
        std::printf("player peak resident size, download and unpack, %d rounds\n", rounds);
        std::printf("  %6.1f MiB package  %s MiB\n", static_cast<double>(small.size) / kMiB,
                    bench::Spread(small_rss, "%.1f").c_str());
        std::printf("  %6.1f MiB package  %s MiB\n", mib_large, bench::Spread(large_rss, "%.1f").c_str());
        std::printf("  growth             +%s MiB, target at most +24%s\n",
                    bench::Spread(growth, "%.1f").c_str(), growth_median <= 24 ? "" : "  ABOVE TARGET");

        const double fixed = kSplashSeconds;
        std::vector<double> player_less_fixed;
        for (double x : player_seconds) player_less_fixed.push_back(x - fixed);
        std::printf("first run, a user's stopwatch, %d rounds\n", rounds);
        std::printf("  player, whole process  %s s, of which %.1f s fixed (the splash)\n",
                    bench::Spread(player_seconds, "%.2f").c_str(), fixed);
        std::printf("  player less the fixed  %s s\n", bench::Spread(player_less_fixed, "%.2f").c_str());
        std::printf("  curl, then bsdtar      %s s\n", bench::Spread(curl_seconds, "%.2f").c_str());
        std::printf("  (curl + bsdtar) / (player less the fixed) %s; / whole player %s\n",
                    bench::Spread(bench::Ratios(curl_seconds, player_less_fixed), "%.2f").c_str(),
                    bench::Spread(bench::Ratios(curl_seconds, player_seconds), "%.2f").c_str());
        std::printf(
            "summary %.0f MiB: download player/curl %s; peak RSS growth +%s MiB; first run "
            "(curl+bsdtar)/(player less %.1f s fixed) %s\n",
            mib_large, bench::Spread(ratios, "%.2f").c_str(), bench::Spread(growth, "%.1f").c_str(), fixed,
            bench::Spread(bench::Ratios(curl_seconds, player_less_fixed), "%.2f").c_str());
        large.server->Stop();
        small.server->Stop();
    } catch (const std::exception& e) {
        std::cerr << "launcher_download_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
