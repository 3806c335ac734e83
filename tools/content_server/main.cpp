// Serves a folder over HTTPS on 127.0.0.1 for manual runs of the player:
//   dunmoss_content_server --root DIR
// prints the base URL and the path of the CA file, and serves until Ctrl-C.
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

#include "content_server/content_server.h"

int main(int argc, char** argv) {
    content_server::Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--root" && i + 1 < argc) {
            options.root = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::cout << "usage: " << argv[0] << " --root DIR\n";
            return 0;
        } else {
            std::cerr << "unknown argument: " << arg << "\n";
            return 2;
        }
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Blocked before the server's threads start, so only sigwait below sees them.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    try {
        content_server::ContentServer server(options);
        server.Start();
        std::cout << "url " << server.BaseUrl() << "\n"
                  << "ca " << server.CaPemPath().string() << "\n"
                  << std::flush;
        int sig = 0;
        sigwait(&set, &sig);
        server.Stop();
    } catch (const std::exception& e) {
        std::cerr << "dunmoss_content_server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
