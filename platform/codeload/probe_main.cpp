// codeload_probe FD: loads the module image open on descriptor FD with the
// system's dynamic loader and exits, so that an image the loader dies on ends
// this short-lived process instead of the program that asked. Then it reads the
// module's table and attaches the module to an inert host, as the program
// would next. Of the module's code only its constructors (the loader runs
// them), its manifest and its attach function run; none of its methods.
// Exit status 0: loaded; kProbeRefused with a marked last line on stderr:
// refused, saying why; 2: bad arguments. Anything else (a sanitizer's exit
// status 1 too) comes from inside the loader or the module.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "codeload/load_probe.h"
#include "codeload/module_table.h"

namespace {

void Log(int, const char*) {}
void LoadScene(const char*) {}
std::size_t DataPath(char* buffer, std::size_t size) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
}
[[noreturn]] void Refuse(const std::string& why) {
    std::fprintf(stderr, "\n%s%s\n", codeload::kProbeRefusedMark, why.c_str());
    std::fflush(stderr);
    ::_exit(codeload::kProbeRefused);
}

const codeload_host kInertHost{CODELOAD_ABI_VERSION, Log, LoadScene, DataPath};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') return 2;
    char* end = nullptr;
    const long fd = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || fd < 0) return 2;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // The same mode as the program's own load, so the same relocations run.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = ::dlerror();
        Refuse(e ? e : "the dynamic loader refused the image");
    }
    codeload::ModuleTable table;
    if (std::string why = codeload::ReadModuleTable(handle, table); !why.empty()) {
        Refuse(why);
    }
    // The program attaches the module next: so does the probe, with a host that does nothing.
    if (table.attach) table.attach(&kInertHost);
    // No destructors, no exit handlers of the module: the load is all we wanted.
    ::_exit(0);
}
