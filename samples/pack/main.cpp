// dunmoss_pack: makes what a game team ships (see content_builder.h).
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "codeload/code_format.h"
#include "content_builder.h"
#include "engine/log.h"
#include "settings/settings.h"

namespace {

const char* kUsage = R"(usage:
  dunmoss_pack build --source DIR --module FILE --out DIR [options]
      Makes the content server's folder, the app package and an index (content.json).
      --module-update FILE  the module that pack.json's code_update_version brings
      --base-url URL        replaces {{CONTENT_BASE}} in the configurations
      --app-version V       overrides pack.json's app_version
      --store               packages stored instead of deflated
  dunmoss_pack scramble IN OUT     scrambles a module into a game-code file (or back)
  dunmoss_pack metapack OUT IMAGE...  packs metadata images into a metadata pack
common options:
  --settings FILE   the settings file the player reads (game_code.* keys)
  --help
)";

int Usage(int code) {
    (code == 0 ? std::cout : std::cerr) << kUsage;
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    engine::Debug::SetStderrEnabled(true);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage(2);
    if (args[0] == "--help" || args[0] == "-h") return Usage(0);
    const std::string command = args[0];

    samples::BuildOptions opt;
    std::vector<std::string> positional;
    try {
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::string& a = args[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= args.size()) throw std::runtime_error(a + " needs a value");
                return args[++i];
            };
            if (a == "--help" || a == "-h") return Usage(0);
            if (a == "--settings") {
                for (const auto& w : settings::Settings::Instance().Load(value()))
                    std::cerr << "dunmoss_pack: warning: " << w << "\n";
            } else if (a == "--source") {
                opt.source = value();
            } else if (a == "--module") {
                opt.module = value();
            } else if (a == "--module-update") {
                opt.module_update = value();
            } else if (a == "--out") {
                opt.out = value();
            } else if (a == "--base-url") {
                opt.base_url = value();
            } else if (a == "--app-version") {
                opt.app_version = value();
            } else if (a == "--store") {
                opt.store = true;
            } else if (a.rfind("--", 0) == 0) {
                throw std::runtime_error("unknown option " + a);
            } else {
                positional.push_back(a);
            }
        }

        if (command == "build") {
            if (opt.source.empty() || opt.module.empty() || opt.out.empty() || !positional.empty())
                return Usage(2);
            auto r = samples::BuildContent(opt);
            std::cout << "dunmoss_pack: app " << r.app_version << ", resource versions "
                      << r.builtin_res_version;
            for (int v : r.res_versions) std::cout << " " << v;
            std::cout << ", " << r.packages.size() << " packages in " << opt.out.string() << "\n";
            return 0;
        }
        if (command == "scramble") {
            if (positional.size() != 2) return Usage(2);
            auto b = samples::ReadBytes(positional[0]);
            codeformat::Scramble(b, codeformat::ScrambleParams::FromSettings());
            samples::WriteBytes(positional[1], b);
            return 0;
        }
        if (command == "metapack") {
            if (positional.size() < 1) return Usage(2);
            std::vector<samples::Bytes> images;
            for (std::size_t i = 1; i < positional.size(); ++i)
                images.push_back(samples::ReadBytes(positional[i]));
            samples::WriteBytes(positional[0], codeformat::PackMetadataImages(images));
            return 0;
        }
        std::cerr << "dunmoss_pack: unknown command " << command << "\n";
        return Usage(2);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
