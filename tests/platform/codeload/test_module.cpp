// Modules for the loader's tests. One source, several builds: a good module
// (TEST_MODULE_NAME), one without a manifest, one with a manifest of another
// version, and modules whose start-up ends the process that loads them the ways
// the system's loader does: an exit of status 127 with its message, a fault,
// a start-up that never ends (TEST_MODULE_VARIANT).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "codeload/module_abi.h"

#ifndef TEST_MODULE_VARIANT
#define TEST_MODULE_VARIANT 0
#endif

namespace {

const codeload_host* g_host = nullptr;
int g_calls = 0;  // per loaded copy

void Log(const std::string& s) {
    if (g_host) g_host->log(CODELOAD_LOG_INFO, s.c_str());
}

int Add(const codeload_value* a, size_t, codeload_error*) {
    ++g_calls;
    Log("Add=" + std::to_string(a[0].i + a[1].i) + " calls=" + std::to_string(g_calls));
    return 0;
}

int EchoString(const codeload_value* a, size_t, codeload_error*) {
    Log("Echo(string)=" + std::string(a[0].s, a[0].s_len) + " len=" + std::to_string(a[0].s_len));
    return 0;
}

int EchoInt(const codeload_value* a, size_t, codeload_error*) {
    Log("Echo(int)=" + std::to_string(a[0].i));
    return 0;
}

int Fail(const codeload_value* a, size_t, codeload_error* e) {
    std::snprintf(e->message, sizeof e->message, "%s", a[0].s);
    return 1;
}

int FailSilently(const codeload_value*, size_t, codeload_error*) {
    return 7;
}

int Scene(const codeload_value* a, size_t, codeload_error*) {
    g_host->load_scene(a[0].s);
    return 0;
}

int DataPath(const codeload_value*, size_t, codeload_error*) {
    char small[4];
    size_t n = g_host->persistent_data_path(small, sizeof small);
    std::string full(n + 1, '\0');
    g_host->persistent_data_path(full.data(), full.size());
    full.resize(n);
    Log("DataPath=" + full + " small=" + small);
    return 0;
}

const codeload_param_type kIntInt[] = {CODELOAD_INT, CODELOAD_INT};
const codeload_param_type kString[] = {CODELOAD_STRING};
const codeload_param_type kInt[] = {CODELOAD_INT};

const codeload_method kCalcMethods[] = {
    {"Add", kIntInt, 2, Add},   {"Echo", kString, 1, EchoString},           {"Echo", kInt, 1, EchoInt},
    {"Fail", kString, 1, Fail}, {"FailSilently", nullptr, 0, FailSilently},
};
const codeload_method kHostMethods[] = {
    {"Scene", kString, 1, Scene},
    {"DataPath", nullptr, 0, DataPath},
};
const codeload_type kTypes[] = {
    {"Calc", kCalcMethods, sizeof kCalcMethods / sizeof kCalcMethods[0]},
    {"Tests.Host", kHostMethods, sizeof kHostMethods / sizeof kHostMethods[0]},
};

void Attach(const codeload_host* host) {
    g_host = host;
    Log("attached");
}

const codeload_manifest kManifest = {
    TEST_MODULE_VARIANT == 2 ? 99u : CODELOAD_ABI_VERSION, TEST_MODULE_NAME, kTypes, 2, Attach,
};

}  // namespace

#if TEST_MODULE_VARIANT != 1
extern "C" __attribute__((visibility("default"))) const codeload_manifest* codeload_module_manifest(void) {
    return &kManifest;
}
#else
extern "C" __attribute__((visibility("default"))) int not_a_manifest(void) {
    return kManifest.type_count;
}
#endif

#if TEST_MODULE_VARIANT == 3
__attribute__((constructor)) static void EndLikeTheLoader() {
    std::fputs("Inconsistency detected while loading: test module\n", stderr);
    ::_exit(127);
}
#elif TEST_MODULE_VARIANT == 4
__attribute__((constructor)) static void Fault() {
    ::raise(SIGSEGV);
}
#elif TEST_MODULE_VARIANT == 5
__attribute__((constructor)) static void NeverEnd() {
    for (;;) ::pause();
}
#endif
