// Download throughput of the streaming client over loopback TLS through the
// engine's frame loop, each row against its reference on the same file and server.
//
//   net_download_bench [--mib N] [--rounds R]      (defaults 256 MiB, 5 rounds)
//
// Serves a file of N MiB from the content server and fetches it, in alternating
// rounds, in 1 MiB fragments:
//   file      the engine's real-time loop at 60 fps, each fragment appended to a
//             file as the launcher does (open, append, close);
//             reference: curl --cacert CA -o FILE URL;
//   discard   the same, fragments thrown away; reference: curl ... -o /dev/null;
//   frames    one engine frame every 16.7 ms with a plain sleep between frames
//             (no reading between frames), to a file; no reference: it shows
//             what the frames alone carry.
// Each figure is the whole transfer, connection and handshake included (curl's
// own time_total). Medians with min and max over the rounds; the ratio is the
// median of the rounds' ratios. The largest stream buffer held between frames
// is printed too.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "bench_util.h"
#include "content_server/content_server.h"
#include "engine/engine.h"
#include "files/files.h"
#include "net/http.h"
#include "settings/settings.h"

namespace fs = std::filesystem;
using bench::kMiB;

namespace {

enum class Mode { File, Discard, Frames };

struct Held {
    std::size_t buffered = 0;  // largest received-not-handed-over between frames
    std::size_t capacity = 0;  // largest buffer memory between frames
};

double RunClient(Mode mode, const std::string& url, const fs::path& out_file, std::int64_t expected,
                 Held* held) {
    engine::EngineConfig config;
    config.fixed_frame_seconds = 1.0 / 60;
    engine::Engine engine(config);
    net::HttpService http(engine);
    fs::remove(out_file);
    bool done = false, ok = false;
    std::int64_t got = 0;
    auto req = net::HttpRequest::Create(url, [&](net::HttpRequest&, const net::HttpResponse* r) {
        done = true;
        ok = r && r->IsSuccess();
    });
    req->SetStreamFragmentSize(1024 * 1024);
    req->SetOnStreamingData(
        [&](net::HttpRequest&, const net::HttpResponse&, const std::uint8_t* p, std::size_t n) {
            if (mode != Mode::Discard) files::AppendAllBytes(out_file, std::span(p, n));
            got += static_cast<std::int64_t>(n);
            return true;
        });
    auto note = [&] {
        held->buffered = std::max(held->buffered, http.StreamBufferedBytes());
        held->capacity = std::max(held->capacity, http.StreamBufferCapacity());
    };
    auto start = std::chrono::steady_clock::now();
    req->Send();
    if (mode == Mode::Frames) {
        while (!done) {
            engine.Step(1.0 / 60);
            note();
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
    } else {
        // The engine's real-time loop, with a look at the buffer after each wait.
        using clock = std::chrono::steady_clock;
        auto last = clock::now();
        while (!done) {
            double wait = 1.0 / 60 - std::chrono::duration<double>(clock::now() - last).count();
            if (wait > 0) http.WaitForActivity(wait);
            note();
            auto now = clock::now();
            engine.Step(std::chrono::duration<double>(now - last).count());
            last = now;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok || got != expected) {
        std::fprintf(stderr, "download failed: %s, %lld of %lld bytes\n", req->ErrorMessage().c_str(),
                     static_cast<long long>(got), static_cast<long long>(expected));
        std::exit(1);
    }
    fs::remove(out_file);
    return seconds;
}

// `out` empty: the body goes to /dev/null.
double RunCurl(const std::string& url, const fs::path& ca, const fs::path& out, const fs::path& log,
               std::int64_t expected) {
    if (!out.empty()) fs::remove(out);
    auto r =
        bench::Run({"curl", "-sS", "--cacert", ca.string(), "-o", out.empty() ? "/dev/null" : out.string(),
                    "-w", "%{size_download} %{time_total}\n", url},
                   log);
    bench::Require(r, "curl", log);
    std::ifstream in(log);
    long long size = 0;
    double seconds = 0;
    in >> size >> seconds;
    if (size != expected || seconds <= 0) {
        std::fprintf(stderr, "curl fetched %lld of %lld bytes\n", size, static_cast<long long>(expected));
        std::exit(1);
    }
    if (!out.empty()) fs::remove(out);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    long mib = 256;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--mib" && i + 1 < argc)
            mib = std::atol(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: net_download_bench [--mib N] [--rounds R]\n");
            return 2;
        }
    }
    if (mib < 1 || rounds < 1) {
        std::fprintf(stderr, "--mib and --rounds must be at least 1\n");
        return 2;
    }
    engine::Debug::SetStderrEnabled(false);
    bench::TempDir dir("net-bench-");
    const std::int64_t size = static_cast<std::int64_t>(mib) * 1024 * 1024;
    {
        std::ofstream f(dir.path() / "pkg.bin", std::ios::binary);
        std::mt19937_64 gen(1);
        std::vector<std::uint64_t> block(1 << 17);
        for (std::int64_t written = 0; written < size; written += 1 << 20) {
            for (auto& v : block) v = gen();
            f.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
        }
    }
    content_server::ContentServer server(dir.path());
    server.Start();
    settings::Settings::Instance().Set("net.ca_bundle", server.CaPemPath().string());
    const std::string url = server.BaseUrl() + "/pkg.bin";
    const fs::path out = dir.path() / "out.bin";
    const fs::path log = dir.path() / "curl.log";
    std::printf("net download: %ld MiB file over loopback TLS in 1 MiB fragments, %d rounds\n", mib, rounds);

    struct Row {
        const char* name;
        Mode mode;
        const char* reference;  // curl's output, or none
        std::vector<double> rates, ref_rates, ratios;
    };
    Row rows[] = {{"file", Mode::File, "curl -o FILE", {}, {}, {}},
                  {"discard", Mode::Discard, "curl -o /dev/null", {}, {}, {}},
                  {"frames", Mode::Frames, nullptr, {}, {}, {}}};
    Held held;
    for (int r = 0; r < rounds; ++r) {
        for (auto& row : rows) {
            bench::FlushDisk();
            if (row.reference) {
                double c =
                    RunCurl(url, server.CaPemPath(), row.mode == Mode::Discard ? fs::path() : out, log, size);
                row.ref_rates.push_back(static_cast<double>(mib) / c);
                bench::FlushDisk();
            }
            double s = RunClient(row.mode, url, out, size, &held);
            row.rates.push_back(static_cast<double>(mib) / s);
            if (row.reference)
                row.ratios.push_back(row.ref_rates.back() > 0 ? row.rates.back() / row.ref_rates.back() : 0);
        }
    }
    for (const auto& row : rows) {
        std::printf("  %-8s client %s MiB/s", row.name, bench::Spread(row.rates, "%.0f").c_str());
        if (row.reference)
            std::printf("; %s %s MiB/s; ratio %s\n", row.reference,
                        bench::Spread(row.ref_rates, "%.0f").c_str(),
                        bench::Spread(row.ratios, "%.2f").c_str());
        else
            std::printf("; no reference\n");
    }
    std::printf("  stream buffer between frames: at most %.1f MiB received, %.1f MiB held\n",
                static_cast<double>(held.buffered) / kMiB, static_cast<double>(held.capacity) / kMiB);
    std::printf("summary %ld MiB: net client to a file / curl -o FILE %s\n", mib,
                bench::Spread(rows[0].ratios, "%.2f").c_str());
    server.Stop();
    return 0;
}
