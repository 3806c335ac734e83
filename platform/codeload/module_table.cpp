#include "module_table.h"

#include <dlfcn.h>
#include <link.h>

namespace codeload {

namespace {

// Far above anything a real module publishes; a table beyond it is corrupt.
constexpr std::size_t kMaxEntries = 1u << 16;

// A function the table names must lie inside the module itself: a damaged
// relocation leaves it anywhere.
bool InModule(void* handle, const void* fn) {
    link_map* module = nullptr;
    link_map* owner = nullptr;
    Dl_info info{};
    if (!fn || ::dlinfo(handle, RTLD_DI_LINKMAP, &module) != 0) return false;
    if (::dladdr1(fn, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0) return false;
    return owner == module;
}

bool ValidParam(codeload_param_type t) {
    return t == CODELOAD_INT || t == CODELOAD_STRING;
}

}  // namespace

std::string ReadModuleTable(void* handle, ModuleTable& out) {
    auto fn = reinterpret_cast<codeload_manifest_fn>(::dlsym(handle, CODELOAD_MANIFEST_SYMBOL));
    if (!fn) return std::string("no ") + CODELOAD_MANIFEST_SYMBOL + " symbol";
    const codeload_manifest* manifest = fn();
    if (!manifest) return "empty manifest";
    if (manifest->abi_version != CODELOAD_ABI_VERSION)
        return "manifest version " + std::to_string(manifest->abi_version) + ", expected " +
               std::to_string(CODELOAD_ABI_VERSION);
    if (!manifest->name || !*manifest->name) return "manifest without a module name";
    if (manifest->type_count > kMaxEntries || (manifest->type_count > 0 && !manifest->types))
        return "bad type table";
    out.name = manifest->name;
    for (std::size_t t = 0; t < manifest->type_count; ++t) {
        const codeload_type& ct = manifest->types[t];
        if (!ct.name || ct.method_count > kMaxEntries || (ct.method_count > 0 && !ct.methods))
            return "bad entry " + std::to_string(t) + " in the type table";
        TableType type;
        type.name = ct.name;
        for (std::size_t i = 0; i < ct.method_count; ++i) {
            const codeload_method& cm = ct.methods[i];
            if (!cm.name || !cm.fn || cm.param_count > 64 || (cm.param_count > 0 && !cm.params))
                return "bad method " + std::to_string(i) + " of type " + type.name;
            if (!InModule(handle, reinterpret_cast<const void*>(cm.fn)))
                return "method " + std::string(cm.name) + " of type " + type.name +
                       " lies outside the module";
            TableMethod method;
            method.name = cm.name;
            method.fn = cm.fn;
            for (std::size_t p = 0; p < cm.param_count; ++p) {
                if (!ValidParam(cm.params[p]))
                    return "bad parameter type in " + type.name + "." + method.name;
                method.params.push_back(cm.params[p]);
            }
            type.methods.push_back(std::move(method));
        }
        out.types.push_back(std::move(type));
    }
    if (manifest->attach && !InModule(handle, reinterpret_cast<const void*>(manifest->attach)))
        return "attach function outside the module";
    out.attach = manifest->attach;
    return "";
}

}  // namespace codeload
