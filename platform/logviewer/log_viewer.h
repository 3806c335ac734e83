#pragma once
// A small in-game log viewer: it keeps the engine log's lines from its
// creation on, and, when shown, draws them with the immediate-mode GUI with
// filters, a collapse switch, a filter text, a stack area for the selected
// line, a command strip, a toolbar and an info view. F1 (or Show) opens it.
//
// Extension points, filled by the app (the viewer knows nothing above the
// platform):
//  - SetPreferenceStore: where the viewer reads its settings when it starts and
//    writes them (followed by Save) when the application quits. Without a
//    store it starts from the defaults and keeps nothing.
//  - SetStepHookFactory: makes one hook per viewer on its first frame; the hook
//    runs at the start of every step of the viewer, shown or not.
//  - ActionReporterCommond: receives the command strip's text when its "PM"
//    button is pressed or Return is pressed in its field. The game code sets it.
// Main thread only, except that log lines may arrive from any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/gui.h"
#include "engine/log.h"

namespace logviewer {

class PreferenceStore {
  public:
    virtual ~PreferenceStore() = default;
    virtual bool HasKey(const std::string& key) = 0;
    virtual int32_t GetInt(const std::string& key, int32_t defaultValue) = 0;
    virtual void SetInt(const std::string& key, int32_t value) = 0;
    virtual float GetFloat(const std::string& key, float defaultValue) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void Save() = 0;
};

class StepHook {
  public:
    virtual ~StepHook() = default;
    virtual void OnViewerStep() = 0;
};

enum class View { Logs = 0, Info = 1 };

// The viewer's display settings, kept under the viewer's own keys.
struct LogViewerSettings {
    bool showLog = true;  // filters by level
    bool showWarning = true;
    bool showError = true;
    bool collapse = false;  // equal lines shown once with a count
    bool clearOnNewSceneLoaded = false;
    bool showClearButton = true;
    bool showCollapseButton = true;
    bool showFilterButtons = true;
    bool showInfoButton = true;
    std::string filterText;
    float size = 1.0f;  // scale of the button size
    View currentView = View::Logs;

    bool operator==(const LogViewerSettings&) const = default;
};

struct LogLine {
    engine::LogLevel level;
    std::string text;
    int count = 1;  // equal lines folded together (collapse)
};

class LogViewer : public engine::Component {
  public:
    static void SetPreferenceStore(std::shared_ptr<PreferenceStore> store);
    static void SetStepHookFactory(std::function<std::unique_ptr<StepHook>()> factory);
    static inline std::function<void(const std::string&)> ActionReporterCommond;

    // Names of the command strip's controls.
    static constexpr const char* kCommandFieldName = "PMCommand";
    static constexpr const char* kCommandButtonName = "PMCommandConfirm";
    // The button size at size 1: width w and height u of the layout.
    static constexpr float kBaseButtonWidth = 80;
    static constexpr float kBaseButtonHeight = 40;

    LogViewer();
    ~LogViewer() override;

    void Show() { shown_ = true; }
    void Hide() { shown_ = false; }
    bool IsShown() const { return shown_; }

    const LogViewerSettings& Settings() const;
    LogViewerSettings& MutableSettings();
    // The viewer's settings as the store holds them.
    static LogViewerSettings ReadSettings(PreferenceStore& store);
    static void WriteSettings(const LogViewerSettings& s, PreferenceStore& store);

    // Lines kept so far, oldest first (collapse folds equal lines).
    std::vector<LogLine> Lines() const;
    // The lines the log list shows: level filters and filter text applied.
    std::vector<LogLine> VisibleLines() const;
    void Clear();

    // w and u of the layout.
    engine::Vector2 ButtonSize() const;
    const engine::Rect& CommandRect() const { return pmRect; }
    const std::string& CommandText() const { return pmCommond; }

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    struct State;
    void OnGUI();
    void DrawLogList(float W, float H, float u);
    void DrawPM();
    void DrawToolbar(float W, float H, float w, float u);
    void DrawBottomBar(float W, float H, float u);
    void DrawInfo(float W, float H, float w, float u);
    void ReportCommand();

    std::shared_ptr<State> state_;
    std::unique_ptr<StepHook> hook_;
    bool hook_made_ = false;
    bool shown_ = false;
    int drawer_id_ = 0;
    int sink_id_ = 0;
    std::optional<size_t> selected_;

    // The command strip.
    engine::Rect pmRect;
    std::optional<engine::GUIStyle> pmStyle;
    std::string pmCommond;
};

}  // namespace logviewer
