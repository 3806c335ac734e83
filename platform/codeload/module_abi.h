#pragma once
/* The contract between the code loader and a code module (an ELF shared
 * object). Plain C, so a module needs nothing of the host to build against it.
 *
 * A module exports one function, CODELOAD_MANIFEST_SYMBOL, that returns its
 * manifest: its name and its types, each with static methods described by
 * name, parameter types and a function pointer. The tables must stay valid
 * while the module is loaded (static storage). The loader hands the module a
 * small host table (log, scene load, data folder) through the manifest's
 * optional attach function, so a module reaches the host without linking it. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CODELOAD_ABI_VERSION 1u
#define CODELOAD_MANIFEST_SYMBOL "codeload_module_manifest"

typedef enum codeload_param_type {
    CODELOAD_INT = 1,    /* 32-bit signed integer */
    CODELOAD_STRING = 2, /* UTF-8 text */
} codeload_param_type;

typedef struct codeload_value {
    codeload_param_type type;
    int32_t i;     /* CODELOAD_INT */
    const char* s; /* CODELOAD_STRING: NUL-terminated, valid during the call */
    size_t s_len;  /* CODELOAD_STRING: length in bytes without the terminator */
} codeload_value;

typedef struct codeload_error {
    char message[512];
} codeload_error;

/* Returns 0 on success; anything else is an error the host raises, with the
 * text the method wrote into error->message. Arguments are already checked
 * against the parameter types. */
typedef int (*codeload_method_fn)(const codeload_value* args, size_t argc, codeload_error* error);

typedef struct codeload_method {
    const char* name;
    const codeload_param_type* params; /* may be NULL when param_count is 0 */
    size_t param_count;
    codeload_method_fn fn;
} codeload_method;

typedef struct codeload_type {
    const char* name; /* full name */
    const codeload_method* methods;
    size_t method_count;
} codeload_type;

enum { CODELOAD_LOG_INFO = 0, CODELOAD_LOG_WARNING = 1, CODELOAD_LOG_ERROR = 2 };

typedef struct codeload_host {
    uint32_t abi_version;
    /* A line in the engine log. */
    void (*log)(int level, const char* text);
    /* Loads a scene by name at the next frame. */
    void (*load_scene)(const char* name);
    /* Writes the persistent data folder's path (NUL-terminated, cut to size)
     * and returns its full length in bytes. */
    size_t (*persistent_data_path)(char* buffer, size_t size);
} codeload_host;

typedef struct codeload_manifest {
    uint32_t abi_version; /* CODELOAD_ABI_VERSION */
    const char* name;     /* the module's simple name */
    const codeload_type* types;
    size_t type_count;
    /* Called once after loading, before anything else; may be NULL. The host
     * table lives for the whole process. */
    void (*attach)(const codeload_host* host);
} codeload_manifest;

typedef const codeload_manifest* (*codeload_manifest_fn)(void);

#ifdef __cplusplus
}
#endif
