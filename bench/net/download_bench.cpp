// Download throughput over loopback TLS through the engine's frame loop.
//
//   net_download_bench [MiB]      (default 256)
//
// Serves a file of that size from the content server and fetches it with the
// streaming client three ways, each streamed in 1 MiB fragments:
//   waiting   the engine's real-time loop at 60 fps, the HTTP service waiting on
//             its sockets between frames (how the player runs), body to a file;
//   discard   the same, fragments thrown away (no disk in the figure);
//   capped    one read per 16 ms frame with a plain sleep between frames (what the
//             loop did before the service waited on its sockets), to a file.
// Compare with curl on the same file:  curl --cacert CA -o FILE URL
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "content_server/content_server.h"
#include "engine/engine.h"
#include "net/http.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace {

enum class Mode { Waiting, Discard, Capped };

double Run(Mode mode, const std::string& url, const fs::path& out_file, std::int64_t expected, long* frames) {
    engine::EngineConfig config;
    config.fixed_frame_seconds = 1.0 / 60;
    engine::Engine engine(config);
    net::HttpService http(engine);
    std::FILE* out = mode == Mode::Discard ? nullptr : std::fopen(out_file.c_str(), "wb");
    bool done = false, ok = false;
    std::int64_t got = 0;
    auto req = net::HttpRequest::Create(url, [&](net::HttpRequest&, const net::HttpResponse* r) {
        done = true;
        ok = r && r->IsSuccess();
    });
    req->SetStreamFragmentSize(1024 * 1024);
    req->SetOnStreamingData(
        [&](net::HttpRequest&, const net::HttpResponse&, const std::uint8_t* p, std::size_t n) {
            if (out) std::fwrite(p, 1, n, out);
            got += static_cast<std::int64_t>(n);
            return true;
        });
    auto start = std::chrono::steady_clock::now();
    long first_frame = engine.FrameCount();
    req->Send();
    if (mode == Mode::Capped) {
        while (!done) {
            engine.Step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
    } else {
        engine.RunUntil([&] { return done; }, 600);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *frames = engine.FrameCount() - first_frame;
    if (out) std::fclose(out);
    if (!ok || got != expected) {
        std::fprintf(stderr, "download failed: %s, %lld of %lld bytes\n", req->ErrorMessage().c_str(),
                     static_cast<long long>(got), static_cast<long long>(expected));
        std::exit(1);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    long mib = argc > 1 ? std::atol(argv[1]) : 256;
    if (mib <= 0) mib = 256;
    engine::Debug::SetStderrEnabled(false);
    fs::path dir = fs::temp_directory_path() / ("net-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::int64_t size = static_cast<std::int64_t>(mib) * 1024 * 1024;
    {
        std::ofstream f(dir / "pkg.bin", std::ios::binary);
        std::mt19937_64 gen(1);
        std::vector<std::uint64_t> block(1 << 17);
        for (std::int64_t written = 0; written < size; written += 1 << 20) {
            for (auto& v : block) v = gen();
            f.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
        }
    }
    content_server::ContentServer server(dir);
    server.Start();
    settings::Settings::Instance().Set("net.ca_bundle", server.CaPemPath().string());
    std::string url = server.BaseUrl() + "/pkg.bin";
    std::printf("file %ld MiB over loopback TLS; curl for comparison:\n  curl --cacert %s -o %s %s\n", mib,
                server.CaPemPath().c_str(), (dir / "curl.bin").c_str(), url.c_str());

    struct Row {
        const char* name;
        Mode mode;
    };
    const Row rows[] = {{"waiting", Mode::Waiting}, {"discard", Mode::Discard}, {"capped", Mode::Capped}};
    for (const auto& row : rows) {
        long frames = 0;
        double s = Run(row.mode, url, dir / "out.bin", size, &frames);
        std::printf("%-8s %8.1f MiB/s  %6.2f s  %5ld frames\n", row.name, static_cast<double>(mib) / s, s,
                    frames);
        std::fflush(stdout);
    }
    if (std::getenv("NET_BENCH_KEEP")) {
        std::printf("serving until Enter is pressed\n");
        std::getchar();
    }
    server.Stop();
    fs::remove_all(dir);
    return 0;
}
