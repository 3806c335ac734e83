#pragma once
// One running engine with the launcher scene and a scripted Android side, for
// the launcher's readers of outside input. Each input gets a freshly loaded
// scene, so nothing a reader started (requests, windows, routines) carries over;
// no frame is stepped, so no request goes out. The server addresses point at a
// closed loopback port all the same.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "engine/engine.h"
#include "java/java.h"
#include "launcher/ready.h"

// Reaches the launcher component's readers, which are private.
class readyTestAccess {
  public:
    explicit readyTestAccess(ready& r) : r_(r) {}
    void OnLoadConfSuccess(const std::optional<ready::Bytes>& b) {
        r_.OnLoadConfSuccess(b, launcher::DateTime::Now());
    }
    void OnAppStoreInfoSuccess(const std::optional<ready::Bytes>& b) {
        r_.OnAppStoreInfoSuccess(b, launcher::DateTime::Now());
    }
    void OnLoadSuitableResVersionSuccess(const std::optional<ready::Bytes>& b) {
        r_.OnLoadSuitableResVersionSuccess(r_.SelfHost(), b);
    }
    void OnLoadResVersionByStepUpdateSuccess(int32_t cur, int32_t server,
                                             const std::optional<ready::Bytes>& b) {
        r_.OnLoadResVersionByStepUpdateSuccess(r_.SelfHost(), cur, server,
                                               "https://127.0.0.1:1/ResVersion.xml", b);
    }
    void InitUIString() { r_.InitUIString(); }
    std::map<std::string, std::string>& dictUIString() { return r_.dictUIString; }
    int32_t& ResVersion() { return r_.ResVersion; }

  private:
    ready& r_;
};

namespace fuzzing {

class LauncherHarness {
  public:
    static LauncherHarness& Instance();
    // Loads the launcher scene anew and returns its component.
    ready& Fresh();
    const std::filesystem::path& DataDir() const { return data_; }
    static std::optional<ready::Bytes> AsBytes(const uint8_t* data, size_t size) {
        return ready::Bytes(data, data + size);
    }

  private:
    LauncherHarness();
    std::filesystem::path data_;
    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<java::ScriptedObject> plugin_;
    std::shared_ptr<java::ScriptedObject> sdk_;
};

}  // namespace fuzzing
