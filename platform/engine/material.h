#pragma once
// Shaders by name and materials with float properties. The stand-in draws
// nothing: a shader is a name the engine knows, a material a shader plus named
// float properties. Shaders are process-wide and never go away; the player and
// tests may register more names.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace engine {

class Shader {
  public:
    explicit Shader(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    // The engine's search by name; nullptr when it knows no shader of that name.
    static std::shared_ptr<const Shader> Find(std::string_view name) {
        auto& reg = Registry();
        std::lock_guard lock(reg.mutex);
        auto it = reg.shaders.find(std::string(name));
        return it == reg.shaders.end() ? nullptr : it->second;
    }
    // Makes a shader of that name known (or returns the one already known).
    static std::shared_ptr<const Shader> Register(const std::string& name) {
        auto& reg = Registry();
        std::lock_guard lock(reg.mutex);
        auto& slot = reg.shaders[name];
        if (!slot) slot = std::make_shared<const Shader>(name);
        return slot;
    }
    // A number per property name, stable for the process.
    static int PropertyToID(std::string_view property) {
        auto& reg = Registry();
        std::lock_guard lock(reg.mutex);
        auto [it, added] = reg.property_ids.emplace(std::string(property), 0);
        if (added) it->second = static_cast<int>(reg.property_ids.size());
        return it->second;
    }

  private:
    struct Table {
        Table() {
            // The shaders the app's UI ships with, plain and clipped.
            for (const char* n : {"Unlit/Transparent Colored", "Unlit/Text", "Unlit/Texture",
                                  "Hidden/Unlit/Transparent Colored 1", "Hidden/Unlit/Transparent Colored 2",
                                  "Hidden/Unlit/Text 1", "Hidden/Unlit/Text 2", "Sprites/Default"})
                shaders[n] = std::make_shared<const Shader>(n);
        }
        std::mutex mutex;
        std::map<std::string, std::shared_ptr<const Shader>, std::less<>> shaders;
        std::map<std::string, int, std::less<>> property_ids;
    };
    static Table& Registry() {
        static Table table;
        return table;
    }
    std::string name_;
};

class Material {
  public:
    explicit Material(std::shared_ptr<const Shader> shader = nullptr, std::string name = {})
        : shader_(std::move(shader)), name_(std::move(name)) {}
    // A copy: same shader, texture and properties (new Material(other)).
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    const std::shared_ptr<const Shader>& shader() const { return shader_; }
    void set_shader(std::shared_ptr<const Shader> s) { shader_ = std::move(s); }
    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    // Name of the main texture; empty when none.
    std::string mainTexture;

    void SetFloat(int id, float value) { floats_[id] = value; }
    void SetFloat(std::string_view property, float value) { SetFloat(Shader::PropertyToID(property), value); }
    // 0 for a property never set.
    float GetFloat(int id) const {
        auto it = floats_.find(id);
        return it == floats_.end() ? 0.0f : it->second;
    }
    float GetFloat(std::string_view property) const { return GetFloat(Shader::PropertyToID(property)); }
    bool HasFloat(std::string_view property) const {
        return floats_.count(Shader::PropertyToID(property)) > 0;
    }

  private:
    std::shared_ptr<const Shader> shader_;
    std::string name_;
    std::map<int, float> floats_;
};

}  // namespace engine
