/* A small game code module for the hand-off tests: "GameManager"."CreateNew"
 * writes its four arguments to the engine log. */
#include <stdio.h>

#include "codeload/module_abi.h"

#ifndef MODULE_NAME
#define MODULE_NAME "Test.EngineGame"
#endif
/* Variants without the entry point: another type name, or "CreateNew" with
 * other parameter types. */
#ifndef TYPE_NAME
#define TYPE_NAME "GameManager"
#endif

static const codeload_host* g_host;

static void attach(const codeload_host* host) {
    g_host = host;
}

static int create_new(const codeload_value* args, size_t argc, codeload_error* error) {
    (void)error;
    if (argc != 4 || !g_host) return 1;
    char line[8192];
    snprintf(line, sizeof line, "CreateNew res=%d platform=%d url=[%s] server=[%s]", (int)args[0].i,
             (int)args[1].i, args[2].s, args[3].s);
    g_host->log(CODELOAD_LOG_INFO, line);
    return 0;
}

#ifdef CREATE_NEW_THREE_PARAMS
static const codeload_param_type create_new_params[] = {CODELOAD_INT, CODELOAD_INT, CODELOAD_STRING};
#else
static const codeload_param_type create_new_params[] = {CODELOAD_INT, CODELOAD_INT, CODELOAD_STRING,
                                                        CODELOAD_STRING};
#endif
static const codeload_method game_manager_methods[] = {
    {"CreateNew", create_new_params, sizeof create_new_params / sizeof create_new_params[0], create_new},
};
static const codeload_type types[] = {
    {TYPE_NAME, game_manager_methods, 1},
};
static const codeload_manifest manifest = {CODELOAD_ABI_VERSION, MODULE_NAME, types, 1, attach};

__attribute__((visibility("default"))) const codeload_manifest* codeload_module_manifest(void) {
    return &manifest;
}
