#pragma once
// Stand-in for the event-analytics SDK. It keeps its state in memory and, on
// Flush, writes the events it would send as JSON lines to
// "<persistent data folder>/analytics_outbox.jsonl".
//
// Instances: Init(app_id, server_url) makes an instance named app_id; the first
// one made is the default instance, which the empty instance name reaches. A
// call naming an instance that does not exist is ignored.
//
// Every call made before Init is ignored (queries answer "nothing"), as the
// real SDK does. Main thread use; the state is process-wide and locked anyway.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace analytics {

// Event and super properties: a JSON object, kept in insertion order.
using Properties = nlohmann::ordered_json;

// Bits of the automatic events.
enum AutoTrackEvent : int {
    APP_START = 1,
    APP_END = 2,
    APP_CRASH = 16,
    APP_INSTALL = 32,
    APP_SCENE_LOAD = 64,
    APP_SCENE_UNLOAD = 128,
    ALL = APP_START | APP_END | APP_CRASH | APP_INSTALL | APP_SCENE_LOAD | APP_SCENE_UNLOAD,  // 243
};

// One queued or sent record.
struct Event {
    std::string type;  // "track" or "user_set"
    std::string name;  // event name ("" for user_set)
    std::optional<std::string> distinct_id;
    std::optional<std::string> account_id;
    int64_t time_ms = 0;  // on the calibrated clock when calibrated
    Properties properties = Properties::object();
};

// What one instance holds; for tests and the player's dump.
struct InstanceState {
    std::string name;  // the app id
    std::string server_url;
    std::optional<std::string> distinct_id;
    std::optional<std::string> account_id;
    Properties super_properties = Properties::object();
    int auto_track = 0;  // AutoTrackEvent bits
    Properties auto_track_properties = Properties::object();
    std::vector<Event> queued;  // tracked, not yet flushed
    std::vector<Event> sent;    // written to the outbox by Flush
};

class Analytics {
  public:
    // Starts the SDK (again: a second Init with a new app id adds an instance).
    static void Init(const std::string& app_id, const std::string& server_url);
    static bool IsInitialized();

    // A null id leaves the instance without one (as before any was set).
    static void SetDistinctId(const std::optional<std::string>& distinct_id,
                              const std::string& instance = "");
    // Nothing before Init, for an unknown instance, or when none was set.
    static std::optional<std::string> GetDistinctId(const std::string& instance = "");

    static void Login(const std::string& account_id, const std::string& instance = "");
    static void Logout(const std::string& instance = "");

    // Merged into the current super properties (a key set again is replaced).
    static void SetSuperProperties(const Properties& properties, const std::string& instance = "");
    static void UnsetSuperProperty(const std::string& property, const std::string& instance = "");
    static void ClearSuperProperties(const std::string& instance = "");
    // An empty object when nothing is set or the SDK is not started.
    static Properties GetSuperProperties(const std::string& instance = "");

    // Queues an event; its properties are the super properties, then these.
    static void Track(const std::string& event_name, const Properties& properties = Properties::object(),
                      const std::string& instance = "");
    static void UserSet(const Properties& properties, const std::string& instance = "");
    // Writes the queued events to the outbox and moves them to the sent list.
    static void Flush(const std::string& instance = "");

    // Server time in Unix milliseconds; later event times run on from it.
    static void CalibrateTime(int64_t timestamp_ms);
    static std::optional<int64_t> CalibratedTime();

    // Switches on the automatic events of the mask (AutoTrackEvent bits).
    static void EnableAutoTrack(int events, const Properties& properties = Properties::object(),
                                const std::string& instance = "");
    // The SDK's own log output (default on).
    static void EnableLog(bool on);
    static bool LogEnabled();

    // Copy of an instance's state; nullopt for none.
    static std::optional<InstanceState> State(const std::string& instance = "");
    static std::vector<std::string> InstanceNames();
    // Human-readable state of every instance (the player prints it at exit).
    static std::string Dump();
    // Back to "never initialised" (tests).
    static void Reset();

    // The outbox file of the current engine's persistent data folder.
    static std::string OutboxFileName() { return "analytics_outbox.jsonl"; }
};

}  // namespace analytics
