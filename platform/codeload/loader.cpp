#include "loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "codeload/elf_check.h"
#include "codeload/load_probe.h"
#include "codeload/module_table.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace codeload {

namespace {

void HostLog(int level, const char* text) {
    auto lv = level == CODELOAD_LOG_ERROR     ? engine::LogLevel::Error
              : level == CODELOAD_LOG_WARNING ? engine::LogLevel::Warning
                                              : engine::LogLevel::Info;
    engine::Debug::Write(lv, text ? text : "");
}

// A module calls this from inside its own methods, often while the current scene
// is still running them: the load waits for the next frame.
void HostLoadScene(const char* name) {
    if (!name || !engine::Engine::HasCurrent()) return;
    engine::Engine::Current().Post([scene = std::string(name)] {
        if (engine::Engine::HasCurrent()) engine::Engine::Current().LoadScene(scene);
    });
}

std::size_t HostPersistentDataPath(char* buffer, std::size_t size) {
    std::string p =
        engine::Engine::HasCurrent() ? engine::Engine::Current().PersistentDataPath().string() : "";
    if (buffer && size > 0) {
        std::size_t n = std::min(size - 1, p.size());
        std::memcpy(buffer, p.data(), n);
        buffer[n] = '\0';
    }
    return p.size();
}

const codeload_host kHost{CODELOAD_ABI_VERSION, HostLog, HostLoadScene, HostPersistentDataPath};

struct Registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<Module>> modules;
    // Descriptors of rejected images that the dynamic loader would not let go of:
    // closing them would let a later memfd reuse the number, and dlopen of that
    // path would hand back the old library.
    std::vector<int> pinned_fds;
    std::size_t image_count = 0;
    std::size_t image_bytes = 0;
};

Registry& R() {
    static Registry r;
    return r;
}

}  // namespace

void Method::Invoke(const std::vector<Value>& args) const {
    if (args.size() != params_.size())
        throw InvokeError(name_ + ": expects " + std::to_string(params_.size()) + " arguments, got " +
                          std::to_string(args.size()));
    std::vector<codeload_value> values(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        codeload_value& v = values[i];
        if (params_[i] == ParamType::Int) {
            const int* n = std::get_if<int>(&args[i]);
            if (!n) throw InvokeError(name_ + ": argument " + std::to_string(i) + " must be an int");
            v.type = CODELOAD_INT;
            v.i = *n;
        } else {
            const std::string* s = std::get_if<std::string>(&args[i]);
            if (!s) throw InvokeError(name_ + ": argument " + std::to_string(i) + " must be a string");
            v.type = CODELOAD_STRING;
            v.s = s->c_str();
            v.s_len = s->size();
        }
    }
    codeload_error err{};
    int rc = fn_(values.data(), values.size(), &err);
    if (rc != 0) {
        err.message[sizeof err.message - 1] = '\0';
        std::string msg = err.message[0] ? err.message : "failed with code " + std::to_string(rc);
        throw InvokeError(name_ + ": " + msg);
    }
}

const Method* Type::FindMethod(std::string_view name, const std::vector<ParamType>& params) const {
    for (const auto& m : methods_)
        if (m.Name() == name && m.Parameters() == params) return &m;
    return nullptr;
}

// Modules are never unloaded: the game may hold pointers into them until the process ends.
Module::~Module() = default;

const Type* Module::FindType(std::string_view name) const {
    for (const auto& t : types_)
        if (t.Name() == name) return &t;
    return nullptr;
}

void Loader::CheckImage(std::span<const std::uint8_t> image) {
    static constexpr std::uint8_t kElfMagic[4] = {0x7f, 'E', 'L', 'F'};
    if (image.size() < 64 || !std::equal(kElfMagic, kElfMagic + 4, image.begin()))
        throw LoadError("code module: not a module image (no ELF header)");
    // The system's loader trusts the headers and crashes on damage: it only sees checked images.
    if (std::string why = codeload::CheckImage(image); !why.empty())
        throw LoadError("code module: damaged image: " + why);
}

const Module& Loader::LoadFromBytes(std::span<const std::uint8_t> image) {
    CheckImage(image);

    int fd = ::memfd_create("codeload-module", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) throw LoadError(std::string("code module: memfd_create: ") + std::strerror(errno));
    std::size_t done = 0;
    while (done < image.size()) {
        ssize_t n = ::write(fd, image.data() + done, image.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int e = errno;
            ::close(fd);
            throw LoadError(std::string("code module: cannot write image: ") + std::strerror(e));
        }
        done += static_cast<std::size_t>(n);
    }
    // The image cannot change under the dynamic loader once it is mapped.
    ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);

    // The check cannot foresee everything the system's loader does with an image:
    // a process of our own loads it first, and only an image that loaded there is
    // loaded here.
    if (std::string why = ProbeLoad(fd); !why.empty()) {
        ::close(fd);
        throw LoadError("code module: " + why);
    }

    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    ::dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = ::dlerror();
        ::close(fd);
        throw LoadError(std::string("code module: ") + (e ? e : "the dynamic loader refused the image"));
    }

    auto& reg = R();
    auto reject = [&](const std::string& why) -> LoadError {
        ::dlclose(handle);
        if (void* still = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            ::dlclose(still);
            std::lock_guard lock(reg.mutex);
            reg.pinned_fds.push_back(fd);
        } else {
            ::close(fd);
        }
        return LoadError("code module: " + why);
    };

    {
        std::lock_guard lock(reg.mutex);
        for (const auto& m : reg.modules)
            if (m->handle_ == handle) {
                // Another path to an image we already hold: never hand it out twice under a new name.
                ::dlclose(handle);
                ::close(fd);
                throw LoadError("code module: the dynamic loader returned an already loaded module");
            }
    }

    ModuleTable table;
    if (std::string why = ReadModuleTable(handle, table); !why.empty()) throw reject(why);
    std::unique_ptr<Module> mod(new Module());
    mod->name_ = table.name;
    for (auto& tt : table.types) {
        Type type;
        type.name_ = tt.name;
        for (auto& tm : tt.methods) {
            Method method;
            method.name_ = tm.name;
            method.fn_ = tm.fn;
            for (auto p : tm.params)
                method.params_.push_back(p == CODELOAD_INT ? ParamType::Int : ParamType::String);
            type.methods_.push_back(std::move(method));
        }
        mod->types_.push_back(std::move(type));
    }
    mod->image_size_ = image.size();
    mod->handle_ = handle;
    mod->fd_ = fd;

    if (table.attach) table.attach(&kHost);

    std::lock_guard lock(reg.mutex);
    reg.modules.push_back(std::move(mod));
    return *reg.modules.back();
}

std::vector<const Module*> Loader::LoadedModules() {
    auto& reg = R();
    std::lock_guard lock(reg.mutex);
    std::vector<const Module*> out;
    for (const auto& m : reg.modules) out.push_back(m.get());
    return out;
}

const Module* Loader::FindLoadedModule(std::string_view name_contains) {
    auto& reg = R();
    std::lock_guard lock(reg.mutex);
    for (const auto& m : reg.modules)
        if (m->name_.find(name_contains) != std::string::npos) return m.get();
    return nullptr;
}

int Loader::AddMetadataImage(std::span<const std::uint8_t> image, ImageMode) {
    auto& reg = R();
    std::lock_guard lock(reg.mutex);
    ++reg.image_count;
    reg.image_bytes += image.size();
    return 0;
}

std::size_t Loader::MetadataImageCount() {
    auto& reg = R();
    std::lock_guard lock(reg.mutex);
    return reg.image_count;
}

std::size_t Loader::MetadataImageBytes() {
    auto& reg = R();
    std::lock_guard lock(reg.mutex);
    return reg.image_bytes;
}

}  // namespace codeload
