// The sample game: the code module the launcher hands off to. It is loaded from
// bytes by the code loader and reaches the host only through the host table
// (log, scene load, data folder), so it links nothing of the engine.
//
// GameManager.CreateNew(int resVersion, int fullPlatformCode, string url, string server)
//   writes one line to the engine log and appends one JSON line to
//   <persistent data>/EngineGame/CreateNew.jsonl (the call number in this
//   process, the build, the four arguments). While the process has made fewer
//   re-login passes than DUNMOSS_SAMPLE_RELOGIN asks for, it then loads the
//   scene "ready" again (the launcher runs once more).
// GameManager.ReLogin() loads the scene "ready" again.
//
// Build variants (SAMPLE_GAME_VARIANT) give the launcher's tests the modules
// it must cope with: another module name, no GameManager type, a CreateNew of
// other parameter types.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "codeload/module_abi.h"

#ifndef SAMPLE_GAME_BUILD
#define SAMPLE_GAME_BUILD 1
#endif
#define SAMPLE_GAME_NORMAL 0
#define SAMPLE_GAME_OTHER_NAME 1
#define SAMPLE_GAME_NO_TYPE 2
#define SAMPLE_GAME_OTHER_SIGNATURE 3
#ifndef SAMPLE_GAME_VARIANT
#define SAMPLE_GAME_VARIANT SAMPLE_GAME_NORMAL
#endif

namespace {

const codeload_host* g_host = nullptr;
int g_calls = 0;
int g_relogins = 0;

void Log(int level, const std::string& text) {
    if (g_host) g_host->log(level, ("[EngineGame] " + text).c_str());
}

std::string DataFolder() {
    if (!g_host) return "";
    std::string path(g_host->persistent_data_path(nullptr, 0) + 1, '\0');
    path.resize(g_host->persistent_data_path(path.data(), path.size()));
    return path;
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// The marker the launcher's checks read; a failure to write it is logged, never fatal.
void AppendMarker(const std::string& line) {
    std::string dir = DataFolder();
    if (dir.empty()) return;
    dir += "/EngineGame";
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        Log(CODELOAD_LOG_WARNING, "cannot make " + dir);
        return;
    }
    std::string file = dir + "/CreateNew.jsonl";
    if (FILE* f = std::fopen(file.c_str(), "a")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    } else {
        Log(CODELOAD_LOG_WARNING, "cannot write " + file);
    }
}

int ReLoginPassesWanted() {
    const char* v = std::getenv("DUNMOSS_SAMPLE_RELOGIN");
    return v ? std::atoi(v) : 0;
}

void RequestReLogin() {
    ++g_relogins;
    Log(CODELOAD_LOG_INFO, "GameManager.ReLogin: loading the scene ready again");
    if (g_host) g_host->load_scene("ready");
}

// One log line per call: a text's line breaks (the URL text's last part is a
// message of two lines) are written as \n.
std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

int CreateNew(const codeload_value* a, size_t argc, codeload_error*) {
    ++g_calls;
    const int res_version = a[0].i;
    const int full_platform = a[1].i;
    const std::string url = argc > 2 ? std::string(a[2].s, a[2].s_len) : "";
    const std::string server = argc > 3 ? std::string(a[3].s, a[3].s_len) : "";
    Log(CODELOAD_LOG_INFO, "GameManager.CreateNew(" + std::to_string(res_version) + ", " +
                               std::to_string(full_platform) + ", \"" + OneLine(url) + "\", \"" +
                               OneLine(server) + "\") build " + std::to_string(SAMPLE_GAME_BUILD) +
                               ", call " + std::to_string(g_calls));
    AppendMarker("{\"call\":" + std::to_string(g_calls) + ",\"build\":" + std::to_string(SAMPLE_GAME_BUILD) +
                 ",\"resVersion\":" + std::to_string(res_version) +
                 ",\"fullPlatformCode\":" + std::to_string(full_platform) + ",\"url\":" + JsonString(url) +
                 ",\"server\":" + JsonString(server) + "}");
    if (g_relogins < ReLoginPassesWanted()) RequestReLogin();
    return 0;
}

int ReLogin(const codeload_value*, size_t, codeload_error*) {
    RequestReLogin();
    return 0;
}

#if SAMPLE_GAME_VARIANT == SAMPLE_GAME_OTHER_SIGNATURE
const codeload_param_type kCreateNewParams[] = {CODELOAD_INT, CODELOAD_INT, CODELOAD_STRING};
#else
const codeload_param_type kCreateNewParams[] = {CODELOAD_INT, CODELOAD_INT, CODELOAD_STRING, CODELOAD_STRING};
#endif

const codeload_method kGameManager[] = {
    {"CreateNew", kCreateNewParams, sizeof kCreateNewParams / sizeof kCreateNewParams[0], CreateNew},
    {"ReLogin", nullptr, 0, ReLogin},
};

const codeload_type kTypes[] = {
#if SAMPLE_GAME_VARIANT == SAMPLE_GAME_NO_TYPE
    {"Game.GameManager", kGameManager, 2},
#else
    {"GameManager", kGameManager, 2},
#endif
};

void Attach(const codeload_host* host) {
    g_host = host;
}

const codeload_manifest kManifest = {
    CODELOAD_ABI_VERSION,
#if SAMPLE_GAME_VARIANT == SAMPLE_GAME_OTHER_NAME
    "Dunmoss.SampleGame",
#else
    "Dunmoss.EngineGame",
#endif
    kTypes,
    1,
    Attach,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const codeload_manifest* codeload_module_manifest(void) {
    return &kManifest;
}
