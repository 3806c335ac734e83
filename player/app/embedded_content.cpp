#include "embedded_content.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "content_server/content_server.h"
#include "engine/log.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace player {
namespace {

constexpr const char* kBasePlaceholder = "{{CONTENT_BASE}}";

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
}

}  // namespace

EmbeddedContent::EmbeddedContent(fs::path content_dir) : dir_(std::move(content_dir)) {}

EmbeddedContent::~EmbeddedContent() {
    if (server_) server_->Stop();
}

fs::path EmbeddedContent::AppPackage() const {
    return dir_ / "app" / "base.apk";
}

std::string EmbeddedContent::BaseUrl() const {
    return server_ ? server_->BaseUrl() : std::string();
}

void EmbeddedContent::Start() {
    fs::path root = dir_ / "server";
    if (!fs::is_directory(root) || !fs::is_regular_file(AppPackage()))
        throw std::runtime_error("sample content not found in " + dir_.string() +
                                 " (build the target sample_content first)");
    server_ = std::make_unique<content_server::ContentServer>(root);
    server_->Start();
    const std::string base = server_->BaseUrl();

    // The packaged documents name the server by a placeholder: its port is known only now.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.file_size() > (1 << 20)) continue;
        std::string text = ReadText(entry.path());
        if (text.find(kBasePlaceholder) == std::string::npos) continue;
        ReplaceAll(text, kBasePlaceholder, base);
        server_->SetContent("/" + fs::relative(entry.path(), root).generic_string(), text,
                            entry.path().extension() == ".json" || entry.path().extension().empty()
                                ? "application/json"
                                : "");
    }

    auto& s = settings::Settings::Instance();
    auto set_default = [&](const std::string& key, const std::string& value) {
        if (!s.Has(key)) s.Set(key, value);
    };
    s.Set("net.ca_bundle", server_->CaPemPath().string());
    set_default("STR_CONF_URL", base + "/clientCfg/{0}");
    set_default("STR_CONFCHANNEL_URL", base + "/clientCfg/{0}{1}");
    set_default("STR_UPDATE_URL", base + "/Res");
    set_default("STR_WEBGLCDN_URL", base + "/StreamingAssets");
    set_default("packaged.app_package", AppPackage().string());
    engine::Debug::Log("Content server " + base + " serving " + root.string());
}

}  // namespace player
