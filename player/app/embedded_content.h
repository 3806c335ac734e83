#pragma once
// The player's embedded default: a loopback HTTPS content server with the
// sample game's content, and the settings that point the app at it.
#include <filesystem>
#include <memory>
#include <string>

namespace content_server {
class ContentServer;
}

namespace player {

class EmbeddedContent {
  public:
    // content_dir: the packaging tool's output (server/, app/, content.json).
    explicit EmbeddedContent(std::filesystem::path content_dir);
    ~EmbeddedContent();
    EmbeddedContent(const EmbeddedContent&) = delete;
    EmbeddedContent& operator=(const EmbeddedContent&) = delete;

    // Starts the server and sets the server URLs, the CA bundle and the app
    // package in the settings. Throws std::runtime_error when the content is missing.
    void Start();
    std::string BaseUrl() const;
    std::filesystem::path AppPackage() const;

  private:
    std::filesystem::path dir_;
    std::unique_ptr<content_server::ContentServer> server_;
};

}  // namespace player
