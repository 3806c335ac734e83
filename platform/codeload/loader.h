#pragma once
// The run-time loader of compiled code. A code module is an ELF shared object
// loaded from bytes (an anonymous memory file opened by the dynamic loader);
// it publishes its name and its types with their static methods in a table
// (module_abi.h). Modules stay loaded for the life of the process, and the
// loader keeps its own registry of them in load order.
// Metadata images (for precompiled generic code) are accepted and counted.
// Main thread only; the registry is locked all the same.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "module_abi.h"

namespace codeload {

// A module image that does not load: not an ELF object, the dynamic loader
// refused it, or it publishes no valid table.
class LoadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A call that does not fit the method's parameters, or an error the method raised.
class InvokeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class ParamType { Int, String };
using Value = std::variant<int, std::string>;

class Method {
  public:
    const std::string& Name() const { return name_; }
    const std::vector<ParamType>& Parameters() const { return params_; }
    // Checks the arguments against the parameters, then calls the method.
    void Invoke(const std::vector<Value>& args) const;

  private:
    friend class Loader;
    std::string name_;
    std::vector<ParamType> params_;
    codeload_method_fn fn_ = nullptr;
};

class Type {
  public:
    const std::string& Name() const { return name_; }
    const std::vector<Method>& Methods() const { return methods_; }
    // A static method with exactly these parameter types, or nullptr.
    const Method* FindMethod(std::string_view name, const std::vector<ParamType>& params) const;

  private:
    friend class Loader;
    std::string name_;
    std::vector<Method> methods_;
};

class Module {
  public:
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // The simple name the module publishes ("Dunmoss.EngineGame").
    const std::string& Name() const { return name_; }
    const std::vector<Type>& Types() const { return types_; }
    // A type by full name, or nullptr.
    const Type* FindType(std::string_view name) const;
    std::size_t ImageSize() const { return image_size_; }

  private:
    friend class Loader;
    Module() = default;
    std::string name_;
    std::vector<Type> types_;
    std::size_t image_size_ = 0;
    void* handle_ = nullptr;
    int fd_ = -1;
};

enum class ImageMode { Consistent, Superset };

class Loader {
  public:
    // Loads a module from its image. LoadError when the bytes are no module;
    // nothing stays loaded then. A checked image is loaded first by the load
    // probe in a process of its own (load_probe.h); only one that loaded there
    // is loaded here. The module lives until the process ends.
    static const Module& LoadFromBytes(std::span<const std::uint8_t> image);
    // The check LoadFromBytes makes before the dynamic loader sees the image:
    // LoadError naming what is wrong. Loads nothing, runs none of its code.
    static void CheckImage(std::span<const std::uint8_t> image);

    // Every module loaded so far, in load order.
    static std::vector<const Module*> LoadedModules();
    // The first loaded module whose simple name contains the text (ordinal), or nullptr.
    static const Module* FindLoadedModule(std::string_view name_contains);

    // Adds a metadata image. Returns 0 (accepted); every image is counted.
    static int AddMetadataImage(std::span<const std::uint8_t> image, ImageMode mode);
    static std::size_t MetadataImageCount();
    static std::size_t MetadataImageBytes();
};

}  // namespace codeload
