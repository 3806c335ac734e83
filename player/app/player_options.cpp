/*
 * Turns the command line into a PlayerOptions, or throws std::invalid_argument with a message that
 * quotes the offending option or text. ParseOptions walks the arguments once from left to right,
 * gives durations to ParseSeconds and the timed script to ParseScript, which reads its times
 * through ParseSeconds too. Paths are stored as given: nothing here opens a file or tests whether
 * one exists. No state is kept between calls.
 */
#include "player_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace player {
namespace {

// The lambda takes unsigned char because std::isspace has undefined behaviour for negative values,
// which the bytes of non-ASCII text can be. Text of spaces alone is emptied by the first erase,
// and the second then has nothing to remove.
std::string Trim(std::string s) {
    auto not_space = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), not_space));
    s.erase(std::find_if(s.rbegin(), s.rend(), not_space).base(), s.end());
    return s;
}

std::string Number(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

// ParseScript refuses what this does not accept, so a mistyped command ends the start instead of
// the run. The words must match those TerminalInput::Execute handles: one added here alone would
// be accepted and then do nothing.
bool KnownCommand(const std::string& c) {
    for (const char* k : {"esc", "back", "yes", "no", "ok", "quit"})
        if (c == k) return true;
    return c.rfind("click ", 0) == 0 && !Trim(c.substr(6)).empty();
}

}  // namespace

// The defaults and limits in this text are written by hand, such as 60 for --seconds and at most
// 60 for the GIF. Change them together with PlayerOptions and kMaxGifSeconds.
std::string Usage() {
    return "usage: dunmoss_player [options]\n"
           "  --settings FILE         settings of the implementation (JSON, docs/settings.md)\n"
           "  --sdk-scenario FILE     answers of the simulated platform SDK (JSON)\n"
           "  --plugin-scenario FILE  answers of the simulated game plugin (JSON)\n"
           "  --assets DIR            the app's packed assets\n"
           "  --data DIR              persistent data folder (kept between runs)\n"
           "  --fresh                 empty the data folder first (only one the player made)\n"
           "  --network KIND          lan (default), carrier or none; all but lan ask before a download\n"
           "  --yes                   answer the launcher's questions (download size...) with Yes\n"
           "  --input SCRIPT          timed commands, e.g. \"3:esc,4:no\"; each presses one thing:\n"
           "                            esc, back  the back key\n"
           "                            yes        the question's first button, else the one button shown\n"
           "                                       (one-button tip, maintenance window, login notice)\n"
           "                            no         the question's second button\n"
           "                            ok         the one-button tip's button, else the maintenance\n"
           "                                       window's or the login notice's button\n"
           "                            click PATH any button by its path (\"UI Root/Tip/btnTipYES\")\n"
           "                            quit       quit the app\n"
           "  --web                   run as the web player\n"
           "  --language NAME         system language as the engine names it (English, ChineseSimplified,\n"
           "                          Arabic, ...; a wrong name is refused with the list)\n"
           "  --server URL            use the content server at URL instead of the embedded one; the\n"
           "                          server settings default to URL/clientCfg/..., URL/Res and\n"
           "                          URL/StreamingAssets, those in --settings win\n"
           "  --seconds N             stop after N seconds (default 60)\n"
           "  --linger N              run N seconds more after the game's entry point (default 0)\n"
           "  --no-view               do not print what the screen shows\n"
           "  --record-gif SECONDS    after the run, capture a GIF of a synthetic animation (at most 60)\n"
           "  --check                 exit status 0 only when the run reached the game's entry point; a\n"
           "                          run that waits on a question nobody answers ends with status 1\n"
           "  --quiet                 do not echo the engine log\n";
}

// Both limits are inclusive, so a caller for whom 0 makes no sense must refuse it itself.
// from_chars skips no leading space and ignores the locale, which is why ParseScript trims the
// time before it calls.
double ParseSeconds(const std::string& option, const std::string& text, double min, double max) {
    double v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // from_chars accepts "nan" and "inf", and NaN would slip through the range test below because
    // both of its comparisons are false; isfinite stops it here.
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v))
        throw std::invalid_argument(option + ": \"" + text + "\" is not a number of seconds");
    if (v < min || v > max)
        throw std::invalid_argument(option + ": \"" + text + "\" is outside " + Number(min) + " to " +
                                    Number(max) + " seconds");
    return v;
}

std::vector<TimedCommand> ParseScript(const std::string& script) {
    std::vector<TimedCommand> out;
    std::stringstream ss(script);
    std::string item;
    while (std::getline(ss, item, ',')) {
        item = Trim(item);
        // Empty items are skipped, so "3:esc,,4:no," gives two commands and an empty script gives
        // none.
        if (item.empty()) continue;
        // The first colon splits the item, so a click path may hold further colons. It cannot hold
        // a comma, because getline has already split there.
        auto colon = item.find(':');
        if (colon == std::string::npos)
            throw std::invalid_argument("--input: \"" + item + "\" has no time (TIME:COMMAND)");
        double at = ParseSeconds("--input", Trim(item.substr(0, colon)), 0, 86400);
        std::string command = Trim(item.substr(colon + 1));
        if (!KnownCommand(command))
            throw std::invalid_argument("--input: \"" + command +
                                        "\" is not a command (esc, back, yes, no, ok, click PATH, quit)");
        out.push_back({at, command});
    }
    // TerminalInput::OnFrame stops at the first command not yet due, so the list must be in time
    // order. The stable sort keeps the written order for equal times: "5:yes,3:esc,5:no" runs as
    // esc, yes, no.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.at_seconds < b.at_seconds; });
    return out;
}

// A repeated option replaces its earlier value, and the first bad argument ends the parse with an
// exception. --help only sets a flag, so the arguments after it are still checked.
PlayerOptions ParseOptions(int argc, char** argv, std::filesystem::path default_assets,
                           std::filesystem::path default_data) {
    PlayerOptions o;
    o.assets_dir = std::move(default_assets);
    o.data_dir = std::move(default_data);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i past the value so that the loop does not read it as an option. The next word is
        // taken whatever it looks like.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(a + ": a value must follow");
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
        else if (a == "--record-gif") {
            const std::string text = value();
            o.record_gif_seconds = ParseSeconds(a, text, 0, kMaxGifSeconds);
            // ParseSeconds lets 0 through, but 0 is the field's default and means no capture, so
            // asking for it is refused.
            if (o.record_gif_seconds == 0)
                throw std::invalid_argument("--record-gif: \"" + text +
                                            "\" is no time to record (more than 0, at most " +
                                            Number(kMaxGifSeconds) + " seconds)");
        } else if (a == "--fresh")
            o.fresh = true;
        else if (a == "--network") {
            o.network = value();
            if (o.network != "lan" && o.network != "carrier" && o.network != "none")
                throw std::invalid_argument("--network: \"" + o.network + "\" is not lan, carrier or none");
        } else if (a == "--yes")
            o.yes = true;
        else if (a == "--input")
            o.input = ParseScript(value());
        else if (a == "--web")
            o.web = true;
        else if (a == "--language")
            o.language = value();
        else if (a == "--no-view")
            o.view = false;
        else if (a == "--seconds") {
            const std::string text = value();
            o.max_seconds = ParseSeconds(a, text, 0, 86400);
            if (o.max_seconds == 0)
                throw std::invalid_argument("--seconds: \"" + text + "\" is no time to run");
        } else if (a == "--linger")
            o.linger_seconds = ParseSeconds(a, value(), 0, 3600);
        else if (a == "--check")
            o.check = true;
        else if (a == "--quiet")
            o.quiet = true;
        else if (a == "--help" || a == "-h")
            o.show_help = true;
        else
            throw std::invalid_argument("unknown option " + a + " (--help lists them)");
    }
    // Tested after the loop so that it covers an empty default_data as well as an empty --data
    // value.
    if (o.data_dir.empty()) throw std::invalid_argument("--data: the folder name is empty");
    return o;
}

}  // namespace player
