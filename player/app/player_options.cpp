#include "player_options.h"

#include <stdexcept>
#include <string_view>

namespace player {

std::string Usage() {
    return "usage: dunmoss_player [options]\n"
           "  --settings FILE         settings of the implementation (JSON)\n"
           "  --sdk-scenario FILE     answers of the simulated platform SDK (JSON)\n"
           "  --plugin-scenario FILE  answers of the simulated game plugin (JSON)\n"
           "  --assets DIR            the app's packed assets\n"
           "  --data DIR              persistent data folder (kept between runs)\n"
           "  --fresh                 empty the persistent data folder first\n"
           "  --network KIND          lan (default), carrier or none\n"
           "  --yes                   answer the launcher's questions (download size...) with Yes\n"
           "  --input SCRIPT          timed commands, e.g. \"3:esc,4:no\" (esc, yes, no, ok, click PATH, "
           "quit)\n"
           "  --web                   run as the web player\n"
           "  --language NAME         system language (English, ChineseSimplified, ...)\n"
           "  --server URL            use this content server instead of the embedded one\n"
           "  --seconds N             stop after N seconds (default 60)\n"
           "  --no-view               do not print what the screen shows\n"
           "  --record-gif SECONDS    after the run, capture a GIF of a synthetic animation\n"
           "  --check                 exit status 0 only when the run reached its goal\n"
           "  --quiet                 do not echo the engine log\n";
}

PlayerOptions ParseOptions(int argc, char** argv, std::filesystem::path default_assets,
                           std::filesystem::path default_data) {
    PlayerOptions o;
    o.assets_dir = std::move(default_assets);
    o.data_dir = std::move(default_data);
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument("missing value after " + std::string(a));
            return argv[++i];
        };
        if (a == "--settings")
            o.settings_file = value();
        else if (a == "--sdk-scenario")
            o.sdk_scenario = value();
        else if (a == "--plugin-scenario")
            o.plugin_scenario = value();
        else if (a == "--assets")
            o.assets_dir = value();
        else if (a == "--data")
            o.data_dir = value();
        else if (a == "--server")
            o.server = value();
        else if (a == "--record-gif")
            o.record_gif_seconds = std::stod(value());
        else if (a == "--fresh")
            o.fresh = true;
        else if (a == "--network") {
            o.network = value();
            if (o.network != "lan" && o.network != "carrier" && o.network != "none")
                throw std::invalid_argument("--network takes lan, carrier or none");
        } else if (a == "--yes")
            o.yes = true;
        else if (a == "--input")
            o.input = value();
        else if (a == "--web")
            o.web = true;
        else if (a == "--language")
            o.language = value();
        else if (a == "--no-view")
            o.view = false;
        else if (a == "--seconds")
            o.max_seconds = std::stod(value());
        else if (a == "--check")
            o.check = true;
        else if (a == "--quiet")
            o.quiet = true;
        else if (a == "--help" || a == "-h")
            o.show_help = true;
        else
            throw std::invalid_argument("unknown option " + std::string(a));
    }
    return o;
}

}  // namespace player
