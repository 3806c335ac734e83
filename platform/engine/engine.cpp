/*
 * Runs a scene of game objects frame by frame and contains errors thrown by user callbacks. Step
 * drives a frame: it drains posted tasks and messages, pumps the services, runs Start, Update,
 * routines and LateUpdate over a snapshot of the objects, and then carries out deferred
 * destruction and a deferred scene load. The in_frame_ flag decides whether Destroy and LoadScene
 * act at once or wait for that end of frame. Other threads reach the engine through the
 * mutex-guarded queues in Shared; the object lists have no lock and belong to the thread that
 * steps the engine.
 */
#include "engine.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace engine {
namespace {
Engine* g_current = nullptr;

std::string DescribeException(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}
}  // namespace

// Both queues share one mutex. It is not recursive, so the code that drains them swaps a queue out
// and releases the lock before it runs any callback.
struct Engine::Shared {
    mutable std::mutex mutex;
    struct Message {
        std::string object, method, arg;
    };
    std::deque<Message> messages;
    std::deque<std::function<void()>> posted;
};

void FrameService::WaitForActivity(double max_seconds) {
    if (max_seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(max_seconds));
}

Engine::Engine(EngineConfig config) : config_(std::move(config)), shared_(std::make_unique<Shared>()) {
    if (!config_.persistent_data_path.empty()) {
        // With an error_code a failed creation does not throw, so the engine still starts without
        // the directory.
        std::error_code ec;
        std::filesystem::create_directories(config_.persistent_data_path, ec);
    }
    g_current = this;
}

Engine::~Engine() {
    // Destroy everything while the engine still answers Current().
    auto objects = objects_;
    for (auto& o : objects)
        if (!o->destroyed_) DestroyNow(*o);
    // Both lists hold owning pointers, so both must be emptied here. Otherwise component
    // destructors could run after g_current has been reset.
    objects_.clear();
    objects.clear();
    if (g_current == this) g_current = nullptr;
}

Engine& Engine::Current() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}

bool Engine::HasCurrent() {
    return g_current != nullptr;
}

// Callbacks run through here so that one that throws is logged and the caller goes on with the
// next one.
void Engine::Guard(const std::function<void()>& f, std::string_view where) {
    try {
        f();
    } catch (...) {
        LogException(std::current_exception(), where);
    }
}

// A runtime_error with the text "bad id" thrown from Awake is logged as "Exception: bad id (in
// Awake)". An empty where drops the part in brackets.
void Engine::LogException(std::exception_ptr e, std::string_view where) {
    std::string text = "Exception: " + DescribeException(e);
    if (!where.empty()) text += " (in " + std::string(where) + ")";
    Debug::LogError(text);
}

// ---- start-up and scenes ----

void Engine::AddStartupHook(StartupPhase phase, std::string name, std::function<void()> hook) {
    // A multimap keeps entries with equal keys in insertion order, which is what gives hooks of
    // one phase their order.
    hooks_.emplace(phase, std::make_pair(std::move(name), std::move(hook)));
}

void Engine::RunHooks(StartupPhase phase) {
    auto [b, e] = hooks_.equal_range(phase);
    // The hooks are copied out first, so a hook that adds another to the same phase does not get
    // it run in this pass.
    std::vector<std::pair<std::string, std::function<void()>>> list;
    for (auto it = b; it != e; ++it) list.push_back(it->second);
    for (auto& [name, hook] : list) Guard(hook, name);
}

void Engine::Boot(const std::string& first_scene) {
    RunHooks(StartupPhase::SubsystemRegistration);
    RunHooks(StartupPhase::AfterAssembliesLoaded);
    RunHooks(StartupPhase::BeforeSceneLoad);
    DoLoadScene(first_scene);
    RunHooks(StartupPhase::AfterSceneLoad);
}

void Engine::RegisterScene(std::string name, std::function<void(Engine&)> builder) {
    // Registering a name again replaces its builder.
    scenes_[std::move(name)] = std::move(builder);
}

void Engine::LoadScene(const std::string& name) {
    // There is a single pending slot, so of several requests within one frame the last one wins.
    // Step picks it up once the frame's callbacks are done.
    if (in_frame_)
        pending_scene_ = name;
    else
        DoLoadScene(name);
}

void Engine::AddSceneLoadedListener(std::function<void(const std::string&)> listener) {
    scene_listeners_.push_back(std::move(listener));
}

void Engine::DoLoadScene(const std::string& name) {
    auto it = scenes_.find(name);
    // This check comes before any destruction, so an unknown name leaves the current scene as it
    // was.
    if (it == scenes_.end()) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded: it is not registered");
        return;
    }
    auto objects = objects_;
    // Only roots are considered, since DestroyNow takes the children along. That is also why
    // DontDestroyOnLoad marks the root rather than the object it was given.
    for (auto& o : objects)
        if (!o->destroyed_ && !o->persistent_ && !o->parent_) DestroyNow(*o);
    FlushDestroyed();
    // Set before the builder runs, so objects that ask for the scene name in Awake see the new
    // one. If the builder throws, the name stays and the listeners are still called.
    active_scene_ = name;
    Guard([&] { it->second(*this); }, "scene " + name);
    auto listeners = scene_listeners_;
    for (auto& l : listeners) Guard([&] { l(name); }, "scene loaded");
}

// ---- objects ----

GameObject& Engine::CreateObject(std::string name, GameObject* parent) {
    auto obj = std::make_shared<GameObject>(*this, std::move(name));
    // objects_ holds the owning pointer, while parent and child links are raw. Leaving this list
    // is therefore what lets an object be freed.
    objects_.push_back(obj);
    if (parent) obj->SetParent(parent);
    return *obj;
}

// A linear search in creation order. Inactive objects are found too, but ones marked by Destroy
// are skipped even before their memory goes.
GameObject* Engine::Find(std::string_view name) const {
    for (auto& o : objects_)
        if (!o->destroyed_ && o->name_ == name) return o.get();
    return nullptr;
}

std::vector<GameObject*> Engine::Objects() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->destroyed_) out.push_back(o.get());
    return out;
}

void Engine::Destroy(GameObject& obj) {
    if (obj.destroyed_) return;
    if (!in_frame_) {
        DestroyNow(obj);
        FlushDestroyed();
        return;
    }
    // Gone for lookups at once; callbacks and memory go at the frame's end.
    std::function<void(GameObject&)> mark = [&](GameObject& o) {
        o.destroyed_ = true;
        for (auto* ch : o.children_) mark(*ch);
    };
    mark(obj);
    pending_destroy_.push_back(obj.weak_from_this());
}

// Tears down a subtree, children first. Children go while their parent link is intact, so the walk
// below still sees inactive ancestors and leaves out OnDisable for components that were not
// active.
void Engine::DestroyNow(GameObject& obj) {
    // Holds the object until the end of this method, since the erase at the bottom may drop the
    // last other owner.
    auto keep = obj.shared_from_this();
    // A copy is needed because each child removes itself from obj.children_ as it is destroyed.
    auto children = obj.children_;
    for (auto* ch : children) DestroyNow(*ch);
    // Active by the flags alone: an object destroyed inside a frame is already marked.
    bool was_active = true;
    for (const GameObject* o = &obj; o; o = o->parent_)
        if (!o->active_) was_active = false;
    obj.destroyed_ = true;
    for (auto& c : obj.components_) {
        if (c->destroyed_) continue;
        if (c->enabled_ && c->awoken_ && was_active) Guard([&] { c->OnDisable(); }, "OnDisable");
        // Set between the two callbacks: from here on set_enabled does nothing and StartCoroutine
        // returns an empty handle, so OnDestroy cannot revive the component.
        c->destroyed_ = true;
        c->routines_.clear();
        if (c->awoken_) Guard([&] { c->OnDestroy(); }, "OnDestroy");
    }
    if (obj.parent_) {
        auto& sib = obj.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &obj), sib.end());
        obj.parent_ = nullptr;
    }
    obj.children_.clear();
    objects_.erase(std::remove(objects_.begin(), objects_.end(), keep), objects_.end());
}

void Engine::FlushDestroyed() {
    // The list is taken over first, so an object destroyed by one of these callbacks during a
    // frame lands in the emptied member and waits for the next flush.
    auto pending = std::move(pending_destroy_);
    pending_destroy_.clear();
    for (auto& w : pending) {
        if (auto o = w.lock()) {
            // Marked objects still owned by the engine: run their callbacks now.
            bool owned = std::find(objects_.begin(), objects_.end(), o) != objects_.end();
            if (owned) DestroyNow(*o);
        }
    }
}

void Engine::DontDestroyOnLoad(GameObject& obj) {
    GameObject* root = &obj;
    while (root->parent_) root = root->parent_;
    root->persistent_ = true;
}

GameObject& Engine::Instantiate(const GameObject& original, GameObject* parent) {
    std::function<GameObject&(const GameObject&, GameObject*, bool)> copy =
        [&](const GameObject& src, GameObject* p, bool top) -> GameObject& {
        GameObject& dst = CreateObject(top ? src.name_ + "(Clone)" : src.name_, p);
        dst.tag = src.tag;
        dst.layer = src.layer;
        dst.localPosition = src.localPosition;
        dst.localScale = src.localScale;
        dst.localEulerAngles = src.localEulerAngles;
        // Must be set before the components are attached, because Attach runs Awake at once on an
        // active object. The copy of an inactive object thus stays unawoken until it is activated.
        dst.active_ = src.active_;
        for (auto& c : src.components_) {
            if (c->destroyed_) continue;
            // A component whose Clone returns null is left out of the copy.
            if (auto clone = c->Clone()) {
                // The clone starts its life afresh, whatever state it took over; with awoken_
                // still set, AwakeComponent would return without calling Awake.
                clone->awoken_ = clone->started_ = clone->destroyed_ = false;
                clone->routines_.clear();
                clone->enabled_ = c->enabled_;
                dst.Attach(clone);
            }
        }
        // Children follow once the parent's components are attached, so an active parent awakes
        // before its children exist. Only the top object gets the "(Clone)" suffix, so paths below
        // it still match.
        for (auto* ch : src.children_) copy(*ch, &dst, false);
        return dst;
    };
    return copy(original, parent, true);
}

// ---- messages and posts ----

void Engine::SendMessage(std::string object_name, std::string method, std::string arg) {
    std::lock_guard lock(shared_->mutex);
    shared_->messages.push_back({std::move(object_name), std::move(method), std::move(arg)});
}

size_t Engine::PendingMessageCount() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->messages.size();
}

void Engine::Post(std::function<void()> f) {
    std::lock_guard lock(shared_->mutex);
    shared_->posted.push_back(std::move(f));
}

void Engine::RunPosted() {
    std::deque<std::function<void()>> posted;
    {
        std::lock_guard lock(shared_->mutex);
        // Tasks run without the lock, so a task may call Post itself; what it posts runs in the
        // next frame.
        posted.swap(shared_->posted);
    }
    for (auto& f : posted) Guard(f, "posted task");
}

void Engine::DeliverMessages() {
    std::deque<Shared::Message> messages;
    {
        std::lock_guard lock(shared_->mutex);
        messages.swap(shared_->messages);
    }
    for (auto& m : messages) {
        // The lookup happens per message, so a handler that creates or destroys objects affects
        // the messages after it in the same batch.
        GameObject* obj = Find(m.object);
        if (!obj) {
            Debug::LogWarning("SendMessage: no object named \"" + m.object + "\" (method " + m.method + ")");
            continue;
        }
        bool any = false;
        for (auto& c : obj->components_)
            if (!c->destroyed_ && c->HasMessage(m.method)) any = true;
        if (!any) {
            Debug::LogWarning("SendMessage: object \"" + m.object + "\" has no receiver for \"" + m.method +
                              "\"");
            continue;
        }
        obj->SendMessage(m.method, m.arg);
    }
}

// ---- frame loop ----

void Engine::AwakeComponent(Component& c) {
    if (c.awoken_ || c.destroyed_) return;
    // Set before the call so that a nested activation from within Awake cannot run Awake a second
    // time.
    c.awoken_ = true;
    Guard([&] { c.Awake(); }, "Awake");
    // The state is read again because Awake may have disabled the component, deactivated its
    // object or destroyed it.
    if (!c.destroyed_ && c.enabled_ && c.owner_->activeInHierarchy())
        Guard([&] { c.OnEnable(); }, "OnEnable");
}

void Engine::TickRoutines(Component& c) {
    // The copy keeps each routine's state alive while it runs, even if its step destroys the
    // component or stops every routine, and lets a step start new ones.
    auto routines = c.routines_;
    for (auto& r : routines) {
        // The last_frame check limits a routine to one step per frame. One started in Update
        // carries the current frame number and so first resumes in the next frame.
        if (r->stopped || c.destroyed_ || r->last_frame == frame_count_) continue;
        r->last_frame = frame_count_;
        r->running = true;
        std::exception_ptr err = r->routine.Tick();
        r->running = false;
        if (err) LogException(err, "routine");
    }
    auto& rs = c.routines_;
    rs.erase(std::remove_if(rs.begin(), rs.end(), [](auto& r) { return r->stopped || r->routine.Done(); }),
             rs.end());
}

void Engine::Step(double dt) {
    if (dt < 0) dt = 0;
    in_frame_ = true;
    unscaled_delta_time_ = dt;
    // With dt 0.5 and a time scale of 2, scaled time moves on by 1.0 and unscaled time by 0.5. A
    // scale of 0 stops scaled time while frames go on.
    delta_time_ = dt * time_scale_;
    unscaled_time_ += dt;
    time_ += delta_time_;
    ++frame_count_;
    keys_down_ = std::move(keys_next_);
    keys_next_.clear();

    RunPosted();
    DeliverMessages();
    auto services = services_;
    for (auto* s : services) Guard([&] { s->OnFrame(); }, "frame service");

    // Taken after posts, messages and services, so objects they create get Start and Update in
    // this frame. Objects created from here on wait for the next one.
    auto snapshot = objects_;
    for (auto& o : snapshot) {
        for (auto& c : std::vector(o->components_)) {
            // Starting everything before the first Update lets an Update rely on the Start of the
            // other components that were ready. Something disabled now gets its Start in the first
            // frame that finds it enabled.
            if (c->destroyed_ || !c->awoken_ || !c->enabled_ || !o->activeInHierarchy() || c->started_)
                continue;
            c->started_ = true;
            Guard([&] { c->Start(); }, "Start");
        }
    }
    for (auto& o : snapshot) {
        for (auto& c : std::vector(o->components_)) {
            if (c->destroyed_ || !c->started_ || !c->enabled_ || o->destroyed_ || !o->activeInHierarchy())
                continue;
            Guard([&] { c->Update(); }, "Update");
        }
    }
    for (auto& o : snapshot) {
        for (auto& c : std::vector(o->components_))
            if (!c->destroyed_ && !o->destroyed_) TickRoutines(*c);
    }
    for (auto& o : snapshot) {
        for (auto& c : std::vector(o->components_)) {
            if (c->destroyed_ || !c->started_ || !c->enabled_ || o->destroyed_ || !o->activeInHierarchy())
                continue;
            Guard([&] { c->LateUpdate(); }, "LateUpdate");
        }
    }
    FlushDestroyed();
    // Cleared before the scene load, so Destroy and LoadScene calls made by the builder take
    // effect at once.
    in_frame_ = false;
    if (pending_scene_) {
        std::string name = *pending_scene_;
        pending_scene_.reset();
        DoLoadScene(name);
    }
}

void Engine::StepFrames(int frames, double dt) {
    for (int i = 0; i < frames; ++i) Step(dt);
}

void Engine::AdvanceSeconds(double seconds, double dt) {
    // Rounds to the nearest whole frame, with at least one: 0.1 seconds at 1/60 gives 6 frames,
    // and 0.001 seconds still gives 1.
    int frames = static_cast<int>(seconds / dt + 0.5);
    if (frames < 1) frames = 1;
    StepFrames(frames, dt);
}

// An empty pred runs until quit or timeout and returns false. Otherwise pred is called once more
// for the result, so it must bear being called again after it was true.
bool Engine::RunUntil(const std::function<bool()>& pred, double max_seconds) {
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    auto last = start;
    const double frame = config_.fixed_frame_seconds;
    while (!(pred && pred()) && !quit_requested_) {
        double elapsed = std::chrono::duration<double>(clock::now() - start).count();
        if (elapsed >= max_seconds) break;
        double since = std::chrono::duration<double>(clock::now() - last).count();
        // Time spent in the last Step counts towards the frame: with 16 ms frames and a Step of 5
        // ms, about 11 ms are left to wait. After an overlong Step there is no wait, and the next
        // dt is larger.
        double wait = std::max(0.0, frame - since);
        if (wait > 0) {
            FrameService* busy = nullptr;
            for (auto* s : services_)
                if (s->Busy()) busy = s;
            if (busy)
                busy->WaitForActivity(wait);
            else
                std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
        auto now = clock::now();
        Step(std::chrono::duration<double>(now - last).count());
        last = now;
    }
    return pred && pred();
}

void Engine::AddService(FrameService* service) {
    // The pointer is not owned. A service must outlive its registration, so call RemoveService
    // before destroying it.
    services_.push_back(service);
}

void Engine::RemoveService(FrameService* service) {
    services_.erase(std::remove(services_.begin(), services_.end(), service), services_.end());
}

const std::vector<std::string>& SystemLanguageNames() {
    static const std::vector<std::string> names = {"Afrikaans",
                                                   "Arabic",
                                                   "Basque",
                                                   "Belarusian",
                                                   "Bulgarian",
                                                   "Catalan",
                                                   "Chinese",
                                                   "Czech",
                                                   "Danish",
                                                   "Dutch",
                                                   "English",
                                                   "Estonian",
                                                   "Faroese",
                                                   "Finnish",
                                                   "French",
                                                   "German",
                                                   "Greek",
                                                   "Hebrew",
                                                   "Hungarian",
                                                   "Icelandic",
                                                   "Indonesian",
                                                   "Italian",
                                                   "Japanese",
                                                   "Korean",
                                                   "Latvian",
                                                   "Lithuanian",
                                                   "Norwegian",
                                                   "Polish",
                                                   "Portuguese",
                                                   "Romanian",
                                                   "Russian",
                                                   "SerboCroatian",
                                                   "Slovak",
                                                   "Slovenian",
                                                   "Spanish",
                                                   "Swedish",
                                                   "Thai",
                                                   "Turkish",
                                                   "Ukrainian",
                                                   "Vietnamese",
                                                   "ChineseSimplified",
                                                   "ChineseTraditional",
                                                   "Hindi",
                                                   "Unknown"};
    return names;
}

// ---- assets, input, quit ----

std::optional<std::string> Engine::LoadAsset(std::string_view name) const {
    if (config_.assets_dir.empty() || name.empty()) return std::nullopt;
    // The bare name is tried first and the first regular file wins. If "menu" is a directory and
    // "menu.json" a file, asking for "menu" returns the JSON file. An empty file gives an empty
    // string, not nullopt.
    for (const char* ext : {"", ".json", ".txt", ".bytes", ".xml"}) {
        auto p = config_.assets_dir / (std::string(name) + ext);
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) {
            std::ifstream in(p, std::ios::binary);
            std::ostringstream ss;
            ss << in.rdbuf();
            return ss.str();
        }
    }
    return std::nullopt;
}

void Engine::PressKey(KeyCode key) {
    // Step moves this set into keys_down_, so a key pressed during a frame shows up in the next
    // one, and repeated presses before it count once.
    keys_next_.insert(key);
}

void Engine::Quit() {
    if (quit_requested_) return;
    // Set before the listeners run, so a listener that calls Quit again returns at once. The flag
    // also ends the loop in RunUntil.
    quit_requested_ = true;
    Debug::Log("Application.Quit");
    auto listeners = quit_listeners_;
    for (auto& l : listeners) Guard(l, "quit");
}

void Engine::AddQuitListener(std::function<void()> listener) {
    quit_listeners_.push_back(std::move(listener));
}

void Engine::OpenURL(const std::string& url) {
    opened_urls_.push_back(url);
    Debug::Log("Application.OpenURL " + url);
}

}  // namespace engine
