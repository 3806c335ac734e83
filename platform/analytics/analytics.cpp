/*
 * Keeps analytics events in memory for one or more named instances, with one process-wide state
 * behind a single mutex. Init creates an instance; Track and UserSet build events that wait in its
 * queue; Flush appends them to an outbox file when there is a data folder and moves them to the
 * sent list. No network call is made here. Calls that name an unknown instance, or come before the
 * first Init, change nothing, and an empty instance name means the default one.
 */
#include "analytics.h"

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/engine.h"

namespace analytics {
namespace {

// Everything in here is read and written under the mutex. The instances map and the order list are
// changed together, so each name in order has an entry in the map.
struct SdkState {
    std::mutex mutex;
    bool initialized = false;
    std::string default_name;
    std::map<std::string, InstanceState> instances;
    std::vector<std::string> order;  // creation order, for the dump
    bool log_enabled = true;
    // The calibrated time and the steady-clock moment it was set form a pair; calibrated_at has
    // meaning only while calibrated_ms holds a value.
    std::optional<int64_t> calibrated_ms;
    std::chrono::steady_clock::time_point calibrated_at;
};

// A function-local static is built on first use, once even if several threads arrive together.
SdkState& Sdk() {
    static SdkState s;
    return s;
}

// Caller holds the lock.
InstanceState* Find(SdkState& s, const std::string& instance) {
    // The pointer returned leads into the map, so it may be used only while the lock is held:
    // Reset empties the map.
    if (!s.initialized) return nullptr;
    auto it = s.instances.find(instance.empty() ? s.default_name : instance);
    return it == s.instances.end() ? nullptr : &it->second;
}

// After calibration, time is the given stamp plus the steady-clock time since then: a stamp of
// 1000000 reads 1000250 after 250 ms. Changing the device's clock does not move it. Without
// calibration the system clock is used.
int64_t NowMs(const SdkState& s) {
    using namespace std::chrono;
    if (s.calibrated_ms)
        return *s.calibrated_ms + duration_cast<milliseconds>(steady_clock::now() - s.calibrated_at).count();
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Properties OptionalText(const std::optional<std::string>& s) {
    return s ? Properties(*s) : Properties();
}

Properties EventJson(const InstanceState& in, const Event& e) {
    Properties j = Properties::object();
    j["#app_id"] = in.name;
    j["#type"] = e.type;
    // Only "track" events carry a name; a "user_set" event is queued with an empty one, and the
    // key is left out.
    if (e.type == "track") j["#event_name"] = e.name;
    j["#distinct_id"] = OptionalText(e.distinct_id);
    j["#account_id"] = OptionalText(e.account_id);
    j["#time"] = e.time_ms;
    j["properties"] = e.properties;
    return j;
}

void Log(const SdkState& s, const std::string& text) {
    if (s.log_enabled) engine::Debug::Log("[Analytics] " + text);
}

// Takes the ids and the time as they are now, so a later Login, Logout or calibration does not
// change events already queued. The caller holds the lock.
void Queue(SdkState& s, InstanceState& in, std::string type, std::string name, Properties props) {
    Event e;
    e.type = std::move(type);
    e.name = std::move(name);
    e.distinct_id = in.distinct_id;
    e.account_id = in.account_id;
    e.time_ms = NowMs(s);
    e.properties = std::move(props);
    // Logged before the push, because the event is moved from on the next line.
    Log(s, "queued " + e.type + (e.name.empty() ? "" : " " + e.name));
    in.queued.push_back(std::move(e));
}

}  // namespace

// The first instance made becomes the default for calls without an instance name. A second Init
// with the same app_id returns early and leaves the stored server address as it was.
void Analytics::Init(const std::string& app_id, const std::string& server_url) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    if (s.instances.count(app_id)) return;  // already made: the real SDK keeps the first
    InstanceState in;
    in.name = app_id;
    in.server_url = server_url;
    s.instances.emplace(app_id, std::move(in));
    s.order.push_back(app_id);
    if (!s.initialized) {
        s.initialized = true;
        s.default_name = app_id;
    }
    Log(s, "initialised instance " + app_id);
}

bool Analytics::IsInitialized() {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    return s.initialized;
}

void Analytics::SetDistinctId(const std::optional<std::string>& distinct_id, const std::string& instance) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    // Passing no id clears the stored one.
    if (auto* in = Find(s, instance)) in->distinct_id = distinct_id;
}

std::optional<std::string> Analytics::GetDistinctId(const std::string& instance) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    auto* in = Find(s, instance);
    return in ? in->distinct_id : std::nullopt;
}

void Analytics::Login(const std::string& account_id, const std::string& instance) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    if (auto* in = Find(s, instance)) in->account_id = account_id;
}

void Analytics::Logout(const std::string& instance) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    if (auto* in = Find(s, instance)) in->account_id.reset();
}

void Analytics::SetSuperProperties(const Properties& properties, const std::string& instance) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    auto* in = Find(s, instance);
    if (!in || !properties.is_object()) return;
    // Merges key by key: new values replace old ones of the same name, and other keys stay.
    for (auto& [k, v] : properties.items()) in->super_properties[k] = v;
}

void Analytics::UnsetSuperProperty(const std::string& property, const std::string& instance) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    if (auto* in = Find(s, instance)) in->super_properties.erase(property);
}

void Analytics::ClearSuperProperties(const std::string& instance) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    if (auto* in = Find(s, instance)) in->super_properties = Properties::object();
}

Properties Analytics::GetSuperProperties(const std::string& instance) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    auto* in = Find(s, instance);
    return in ? in->super_properties : Properties::object();
}

// The event's own properties are laid over the super properties: with level 1 as a super property
// and level 2 on the event, the event carries 2.
void Analytics::Track(const std::string& event_name, const Properties& properties,
                      const std::string& instance) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    auto* in = Find(s, instance);
    if (!in) return;
    // Works on a copy, so the event's own values do not leak into the stored super properties.
    Properties props = in->super_properties;
    if (properties.is_object())
        for (auto& [k, v] : properties.items()) props[k] = v;
    Queue(s, *in, "track", event_name, std::move(props));
}

// Super properties are not mixed in here. Properties that are not an object are replaced by an
// empty one, and the event is still queued.
void Analytics::UserSet(const Properties& properties, const std::string& instance) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    auto* in = Find(s, instance);
    if (!in) return;
    Queue(s, *in, "user_set", "", properties.is_object() ? properties : Properties::object());
}

// Events move from queued to sent whether or not the outbox could be used; without an engine or a
// data folder they stay in memory only.
void Analytics::Flush(const std::string& instance) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    auto* in = Find(s, instance);
    if (!in || in->queued.empty()) return;
    if (engine::Engine::HasCurrent()) {
        const auto& dir = engine::Engine::Current().PersistentDataPath();
        if (!dir.empty()) {
            // Opened for appending, so lines of earlier flushes stay; each event is one line of
            // JSON.
            std::ofstream out(dir / OutboxFileName(), std::ios::app | std::ios::binary);
            for (auto& e : in->queued) out << EventJson(*in, e).dump() << '\n';
        }
    }
    Log(s, "flushed " + std::to_string(in->queued.size()) + " event(s)");
    // Must come after the writing above, since it empties the events it moves.
    for (auto& e : in->queued) in->sent.push_back(std::move(e));
    in->queued.clear();
}

void Analytics::CalibrateTime(int64_t timestamp_ms) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    // Ignored until an instance exists, so a calibration has to follow the first Init.
    if (!s.initialized) return;
    s.calibrated_ms = timestamp_ms;
    s.calibrated_at = std::chrono::steady_clock::now();
}

std::optional<int64_t> Analytics::CalibratedTime() {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    return s.calibrated_ms;
}

void Analytics::EnableAutoTrack(int events, const Properties& properties, const std::string& instance) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    auto* in = Find(s, instance);
    if (!in) return;
    // The mask and its properties are only stored; nothing in this file queues events from them.
    in->auto_track = events;
    in->auto_track_properties = properties.is_object() ? properties : Properties::object();
}

void Analytics::EnableLog(bool on) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    // Before the first Init the switch has no effect and logging stays on.
    if (s.initialized) s.log_enabled = on;
}

bool Analytics::LogEnabled() {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    return s.log_enabled;
}

std::optional<InstanceState> Analytics::State(const std::string& instance) {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    auto* in = Find(s, instance);
    // Hands out a copy, which the caller can read without the lock and which later calls do not
    // change.
    return in ? std::optional<InstanceState>(*in) : std::nullopt;
}

std::vector<std::string> Analytics::InstanceNames() {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    return s.order;
}

// Reads the state directly under its own lock. Calling State or InstanceNames from here would lock
// the same non-recursive mutex twice.
std::string Analytics::Dump() {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    std::ostringstream out;
    if (!s.initialized) {
        out << "[Analytics] not initialised\n";
        return out.str();
    }
    out << "[Analytics] log " << (s.log_enabled ? "on" : "off") << ", calibrated time "
        << (s.calibrated_ms ? std::to_string(*s.calibrated_ms) : std::string("none")) << "\n";
    for (auto& name : s.order) {
        // at() throws on a missing name, which cannot happen while Init and Reset change both
        // containers together.
        const auto& in = s.instances.at(name);
        out << "[Analytics] instance \"" << name << "\"" << (name == s.default_name ? " (default)" : "")
            << " server " << in.server_url << "\n";
        out << "  distinct id: " << OptionalText(in.distinct_id).dump() << "\n";
        out << "  account id: " << OptionalText(in.account_id).dump() << "\n";
        out << "  super properties: " << in.super_properties.dump() << "\n";
        out << "  auto track: " << in.auto_track << "\n";
        out << "  events queued " << in.queued.size() << ", sent " << in.sent.size() << "\n";
        for (auto& e : in.sent) out << "  sent: " << EventJson(in, e).dump() << "\n";
        for (auto& e : in.queued) out << "  queued: " << EventJson(in, e).dump() << "\n";
    }
    return out.str();
}

// Returns to the state before the first Init, dropping events still queued without writing them.
// calibrated_at can stay, as it is not read without calibrated_ms.
void Analytics::Reset() {
    auto& s = Sdk();
    std::lock_guard lock(s.mutex);
    s.initialized = false;
    s.default_name.clear();
    s.instances.clear();
    s.order.clear();
    s.log_enabled = true;
    s.calibrated_ms.reset();
}

}  // namespace analytics
