#pragma once
// The engine stand-in: scene objects, a frame loop driven by a clock that the
// caller controls, messages, start-up hooks, scenes by name, assets, device
// queries. One engine exists at a time; Engine::Current() reaches it.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game_object.h"
#include "log.h"
#include "routine.h"

namespace engine {

enum class StartupPhase {
    SubsystemRegistration,  // earliest: the crash-report SDK starts here
    AfterAssembliesLoaded,
    BeforeSceneLoad,
    AfterSceneLoad,
};

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

enum class KeyCode { Escape, Return, Backspace, Tab, Space, UpArrow, DownArrow, LeftArrow, RightArrow, F1 };

// What the device and the app report; the player and tests set these.
struct DeviceInfo {
    std::string platform = "Android";  // running platform name
    bool is_mobile_platform = true;
    bool touch_supported = true;
    std::string device_model = "Desktop Player";
    std::string device_unique_id = "desktop-device-0001";
    std::string operating_system = "Android OS 13 / API-33";
    std::string app_version = "1.0.0";
    std::string system_language = "English";  // engine language names: "ChineseSimplified", "English"...
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    int screen_width = 1280;
    int screen_height = 720;
    float dpi = 320;
};

// The names the engine gives system languages ("ChineseSimplified", never "zh-CN"),
// in the engine's order.
const std::vector<std::string>& SystemLanguageNames();

struct EngineConfig {
    std::filesystem::path assets_dir;            // the app's packed assets
    std::filesystem::path persistent_data_path;  // created when missing
    double fixed_frame_seconds = 1.0 / 60.0;     // frame length of the real-time loop
};

// Something pumped once per frame (the HTTP stack, say) that can wait on its
// own file descriptors between frames instead of the loop sleeping.
class FrameService {
  public:
    virtual ~FrameService() = default;
    virtual void OnFrame() = 0;
    // Waits at most max_seconds for activity; the default sleeps.
    virtual void WaitForActivity(double max_seconds);
    // True while it has work in flight (the loop then waits on it).
    virtual bool Busy() const { return false; }
};

class Engine {
  public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();

    // Start-up hooks, run by Boot in phase order, then in the order added.
    void AddStartupHook(StartupPhase phase, std::string name, std::function<void()> hook);
    // Runs the hooks and loads the first scene between BeforeSceneLoad and AfterSceneLoad.
    void Boot(const std::string& first_scene);

    // Scenes: a builder that creates the scene's objects.
    void RegisterScene(std::string name, std::function<void(Engine&)> builder);
    // Inside a frame the load happens at the frame's end; outside, at once.
    void LoadScene(const std::string& name);
    const std::string& ActiveSceneName() const { return active_scene_; }
    // Called after every scene load (the scene's name).
    void AddSceneLoadedListener(std::function<void(const std::string&)> listener);

    // Objects.
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    GameObject* Find(std::string_view name) const;  // first live object of that name
    std::vector<GameObject*> Objects() const;       // live objects in creation order
    void Destroy(GameObject& obj);                  // at the end of the frame
    void DontDestroyOnLoad(GameObject& obj);
    // Deep copy of an object through the copy hook of its components; name gets "(Clone)".
    GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);

    // Messages from the Android side: queued, delivered at the next frame on the main thread.
    // Thread-safe to post.
    void SendMessage(std::string object_name, std::string method, std::string arg);
    size_t PendingMessageCount() const;

    // Frame loop.
    void Step(double dt);                               // one frame of dt seconds (unscaled)
    void StepFrames(int frames, double dt = 1.0 / 60);  // several frames
    void AdvanceSeconds(double seconds, double dt = 1.0 / 60);
    // Real-time loop: frames of fixed length, waiting on the services between them,
    // until pred is true, the app quits or max_seconds of real time passed. Returns pred().
    bool RunUntil(const std::function<bool()>& pred, double max_seconds);
    bool InFrame() const { return in_frame_; }
    double FixedFrameSeconds() const { return config_.fixed_frame_seconds; }

    double Time() const { return time_; }
    double UnscaledTime() const { return unscaled_time_; }
    double DeltaTime() const { return delta_time_; }
    double UnscaledDeltaTime() const { return unscaled_delta_time_; }
    double TimeScale() const { return time_scale_; }
    void SetTimeScale(double s) { time_scale_ = s < 0 ? 0 : s; }
    double RealtimeSinceStartup() const { return unscaled_time_; }
    long FrameCount() const { return frame_count_; }

    void AddService(FrameService* service);
    void RemoveService(FrameService* service);

    // Runs f at the start of the next frame on the main thread (thread-safe).
    void Post(std::function<void()> f);

    // Error boundary: runs f, logging whatever escapes at error level.
    static void Guard(const std::function<void()>& f, std::string_view where = {});
    static void LogException(std::exception_ptr e, std::string_view where = {});

    // Assets packed with the app, by name: "name", then "name" plus .json, .txt, .bytes, .xml.
    std::optional<std::string> LoadAsset(std::string_view name) const;
    const std::filesystem::path& AssetsDir() const { return config_.assets_dir; }
    const std::filesystem::path& PersistentDataPath() const { return config_.persistent_data_path; }

    DeviceInfo& Device() { return device_; }
    const DeviceInfo& Device() const { return device_; }

    // Input: a key pressed is "down" during the next frame only.
    void PressKey(KeyCode key);
    bool GetKeyDown(KeyCode key) const { return keys_down_.count(key) > 0; }

    // Quit and URL opening (recorded; the player prints them).
    void Quit();
    bool QuitRequested() const { return quit_requested_; }
    void AddQuitListener(std::function<void()> listener);
    void OpenURL(const std::string& url);
    const std::vector<std::string>& OpenedUrls() const { return opened_urls_; }

  private:
    friend class GameObject;
    friend class Component;
    void RunHooks(StartupPhase phase);
    void DoLoadScene(const std::string& name);
    void DeliverMessages();
    void RunPosted();
    void FlushDestroyed();
    void DestroyNow(GameObject& obj);
    void TickRoutines(Component& c);
    void NotifyActiveChanged(GameObject& obj, bool now_active);
    void AwakeComponent(Component& c);

    EngineConfig config_;
    DeviceInfo device_;
    std::vector<std::shared_ptr<GameObject>> objects_;
    std::vector<std::weak_ptr<GameObject>> pending_destroy_;
    std::multimap<StartupPhase, std::pair<std::string, std::function<void()>>> hooks_;
    std::map<std::string, std::function<void(Engine&)>> scenes_;
    std::vector<std::function<void(const std::string&)>> scene_listeners_;
    std::string active_scene_;
    std::optional<std::string> pending_scene_;
    std::vector<FrameService*> services_;

    struct Shared;  // state shared with other threads (messages, posts)
    std::unique_ptr<Shared> shared_;

    double time_ = 0, unscaled_time_ = 0, delta_time_ = 0, unscaled_delta_time_ = 0, time_scale_ = 1;
    long frame_count_ = 0;
    bool in_frame_ = false;
    std::set<KeyCode> keys_down_, keys_next_;
    bool quit_requested_ = false;
    std::vector<std::function<void()>> quit_listeners_;
    std::vector<std::string> opened_urls_;
};

}  // namespace engine
