/*
 * Keeps a copy of each engine log entry and draws the copies, with the settings that filter them,
 * in the immediate-mode GUI. Awake loads the settings and registers a log sink, a drawer and two
 * engine listeners; from then on entries arrive through the sink, and OnGUI rebuilds the visible
 * list on each pass. Lines and settings live in a shared State, which the sink and listeners hold
 * only weakly, so they turn into no-ops once the viewer is gone. Two locks are in use: one for the
 * process-wide extension points, one per viewer for its lines.
 */
#include "log_viewer.h"

#include <algorithm>

namespace logviewer {
namespace {

struct Extensions {
    std::mutex mutex;
    std::shared_ptr<PreferenceStore> store;
    std::function<std::unique_ptr<StepHook>()> hook_factory;
};

// The local static is built on first use, so the setters work even when called while other static
// objects are still being constructed.
Extensions& Ext() {
    static Extensions e;
    return e;
}

constexpr const char* kPrefix = "LogViewer.";

std::string Key(const char* name) {
    return std::string(kPrefix) + name;
}

// Booleans are stored as integers: WriteBool writes 0 or 1, and any other non-zero number found in
// the store reads as true.
bool ReadBool(PreferenceStore& s, const char* name, bool def) {
    return s.GetInt(Key(name), def ? 1 : 0) != 0;
}

void WriteBool(PreferenceStore& s, const char* name, bool v) {
    s.SetInt(Key(name), v ? 1 : 0);
}

// The level switch decides first, then the filter text. The search is case-sensitive and covers
// the whole text, so a match in the third line of a stack trace shows the entry although the list
// draws only its first line.
bool Matches(const LogLine& line, const LogViewerSettings& s) {
    switch (line.level) {
        case engine::LogLevel::Info:
            if (!s.showLog) return false;
            break;
        case engine::LogLevel::Warning:
            if (!s.showWarning) return false;
            break;
        case engine::LogLevel::Error:
            if (!s.showError) return false;
            break;
    }
    return s.filterText.empty() || line.text.find(s.filterText) != std::string::npos;
}

const engine::GUIStyle& BackgroundStyle() {
    static const engine::GUIStyle style("LogViewerBackground");
    return style;
}

const engine::GUIStyle& ToolbarButtonStyle() {
    static const engine::GUIStyle style("LogViewerToolbarButton");
    return style;
}

}  // namespace

// Shared with the log sink (any thread) and the engine's listeners, which may
// outlive the component. The mutex guards the lines; the settings belong to
// the main thread.
struct LogViewer::State {
    mutable std::mutex mutex;
    std::vector<LogLine> lines;  // as written, one per line
    LogViewerSettings settings;
    std::shared_ptr<PreferenceStore> store;

    // Runs on whatever thread logs. Every entry is stored with count 1; folding happens later in
    // Lines, so collapse can be switched on and off without losing anything.
    void Add(const engine::LogEntry& e) {
        std::lock_guard lock(mutex);
        lines.push_back({e.level, e.text, 1});
    }
};

void LogViewer::SetPreferenceStore(std::shared_ptr<PreferenceStore> store) {
    std::lock_guard lock(Ext().mutex);
    Ext().store = std::move(store);
}

void LogViewer::SetStepHookFactory(std::function<std::unique_ptr<StepHook>()> factory) {
    std::lock_guard lock(Ext().mutex);
    Ext().hook_factory = std::move(factory);
}

LogViewer::LogViewer() : state_(std::make_shared<State>()) {}

// Covers a viewer that is destroyed without OnDestroy having run. The drawer captures a bare this,
// so it must be gone before the object is. An id of 0 means not registered.
LogViewer::~LogViewer() {
    if (sink_id_) engine::Debug::RemoveSink(sink_id_);
    if (drawer_id_) engine::GuiSystem::RemoveDrawer(drawer_id_);
}

// The default-constructed d supplies the fallback for each missing key, so an empty store yields
// exactly the defaults of LogViewerSettings.
LogViewerSettings LogViewer::ReadSettings(PreferenceStore& store) {
    LogViewerSettings d, s;
    s.showLog = ReadBool(store, "ShowLog", d.showLog);
    s.showWarning = ReadBool(store, "ShowWarning", d.showWarning);
    s.showError = ReadBool(store, "ShowError", d.showError);
    s.collapse = ReadBool(store, "Collapse", d.collapse);
    s.clearOnNewSceneLoaded = ReadBool(store, "ClearOnNewSceneLoaded", d.clearOnNewSceneLoaded);
    s.showClearButton = ReadBool(store, "ShowClearButton", d.showClearButton);
    s.showCollapseButton = ReadBool(store, "ShowCollapseButton", d.showCollapseButton);
    s.showFilterButtons = ReadBool(store, "ShowFilterButtons", d.showFilterButtons);
    s.showInfoButton = ReadBool(store, "ShowInfoButton", d.showInfoButton);
    s.filterText = store.GetString(Key("FilterText"), d.filterText);
    // A stored size is forced into 0.25 to 4, so 10 becomes 4 and 0 becomes 0.25; the layout
    // divides by heights derived from it.
    s.size = std::clamp(store.GetFloat(Key("Size"), d.size), 0.25f, 4.0f);
    // Every number but 1 reads as the log view, so an unknown stored value cannot become an
    // invalid View.
    s.currentView = store.GetInt(Key("CurrentView"), 0) == 1 ? View::Info : View::Logs;
    return s;
}

// The key names must stay the same as in ReadSettings. Nothing is saved here; the caller follows
// up with Save.
void LogViewer::WriteSettings(const LogViewerSettings& s, PreferenceStore& store) {
    WriteBool(store, "ShowLog", s.showLog);
    WriteBool(store, "ShowWarning", s.showWarning);
    WriteBool(store, "ShowError", s.showError);
    WriteBool(store, "Collapse", s.collapse);
    WriteBool(store, "ClearOnNewSceneLoaded", s.clearOnNewSceneLoaded);
    WriteBool(store, "ShowClearButton", s.showClearButton);
    WriteBool(store, "ShowCollapseButton", s.showCollapseButton);
    WriteBool(store, "ShowFilterButtons", s.showFilterButtons);
    WriteBool(store, "ShowInfoButton", s.showInfoButton);
    store.SetString(Key("FilterText"), s.filterText);
    store.SetFloat(Key("Size"), s.size);
    store.SetInt(Key("CurrentView"), static_cast<int32_t>(s.currentView));
}

void LogViewer::Awake() {
    {
        std::lock_guard lock(Ext().mutex);
        // The store is copied once, so a store installed after this point does not reach this
        // viewer. The lock ends before ReadSettings calls into the store.
        state_->store = Ext().store;
    }
    if (state_->store) state_->settings = ReadSettings(*state_->store);

    std::weak_ptr<State> weak = state_;
    // A strong pointer here would keep the state alive for as long as the sink is registered.
    // Locking the weak one holds the state for the length of one Add, even if the viewer dies on
    // another thread meanwhile.
    sink_id_ = engine::Debug::AddSink([weak](const engine::LogEntry& e) {
        if (auto s = weak.lock()) s->Add(e);
    });
    drawer_id_ = engine::GuiSystem::AddDrawer([this] { OnGUI(); });
    auto& eng = gameObject().engine();
    eng.AddQuitListener([weak] {
        auto s = weak.lock();
        if (!s || !s->store) return;
        WriteSettings(s->settings, *s->store);
        s->store->Save();
    });
    eng.AddSceneLoadedListener([weak](const std::string&) {
        auto s = weak.lock();
        if (!s) return;
        std::lock_guard lock(s->mutex);
        if (s->settings.clearOnNewSceneLoaded) s->lines.clear();
    });
}

// The ids are set to 0 as they are removed, so the destructor that follows does not remove them a
// second time.
void LogViewer::OnDestroy() {
    if (sink_id_) engine::Debug::RemoveSink(std::exchange(sink_id_, 0));
    if (drawer_id_) engine::GuiSystem::RemoveDrawer(std::exchange(drawer_id_, 0));
    hook_.reset();
}

void LogViewer::Update() {
    if (!hook_made_) {
        // Set before the factory runs, so the factory is asked once even if it returns null or
        // throws. A factory installed after the first step is not used by this viewer.
        hook_made_ = true;
        std::function<std::unique_ptr<StepHook>()> factory;
        {
            std::lock_guard lock(Ext().mutex);
            // Copied out so that the factory runs without the lock and may itself call the static
            // setters.
            factory = Ext().hook_factory;
        }
        if (factory) hook_ = factory();
    }
    if (hook_) hook_->OnViewerStep();
    if (gameObject().engine().GetKeyDown(engine::KeyCode::F1)) shown_ = !shown_;
}

const LogViewerSettings& LogViewer::Settings() const {
    return state_->settings;
}

// Hands out the live settings: a change shows at the next draw and reaches the store only in the
// quit listener.
LogViewerSettings& LogViewer::MutableSettings() {
    return state_->settings;
}

std::vector<LogLine> LogViewer::Lines() const {
    std::vector<LogLine> raw;
    {
        // Only the copy is made under the lock. The folding below compares each line with all
        // distinct lines so far, and logging threads should not wait for that.
        std::lock_guard lock(state_->mutex);
        raw = state_->lines;
    }
    if (!state_->settings.collapse) return raw;
    // Equal lines fold into the first of them.
    std::vector<LogLine> out;
    for (auto& l : raw) {
        // Level and text must both match. A, B, A becomes A with count 2, then B; the order is
        // that of first appearance.
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const LogLine& o) { return o.level == l.level && o.text == l.text; });
        if (it != out.end())
            ++it->count;
        else
            out.push_back(l);
    }
    return out;
}

// Filters after folding, so a shown line carries its full count, and indexes into this result
// change with the filters and collapse.
std::vector<LogLine> LogViewer::VisibleLines() const {
    std::vector<LogLine> out;
    for (auto& l : Lines())
        if (Matches(l, state_->settings)) out.push_back(l);
    return out;
}

// The selection goes too, because it is an index into the list that has just been emptied.
void LogViewer::Clear() {
    std::lock_guard lock(state_->mutex);
    state_->lines.clear();
    selected_.reset();
}

engine::Vector2 LogViewer::ButtonSize() const {
    float size = state_->settings.size;
    return {kBaseButtonWidth * size, kBaseButtonHeight * size};
}

// Stacks the view from the top in button heights. With a screen height of 800 and a button height
// of 40, the list takes 0 to 400, the stack area 400 to 600, the command strip 600 to 640, the
// toolbar 640 to 720 and the bottom bar 720 to 800.
void LogViewer::OnGUI() {
    if (!shown_) return;
    const float W = static_cast<float>(engine::Screen::width());
    const float H = static_cast<float>(engine::Screen::height());
    const engine::Vector2 b = ButtonSize();
    const float w = b.x, u = b.y;
    if (state_->settings.currentView == View::Info) {
        DrawInfo(W, H, w, u);
        return;
    }
    DrawLogList(W, H, u);
    // Must be set before DrawPM, which places its controls by this rectangle.
    pmRect = engine::Rect{0, H - 5 * u, W, u};
    DrawPM();
    DrawToolbar(W, H, w, u);
    DrawBottomBar(W, H, u);
}

void LogViewer::DrawLogList(float W, float H, float u) {
    const float list_h = 0.75f * H - 5 * u;
    engine::GUI::Box(engine::Rect{0, 0, W, list_h}, "", &BackgroundStyle());
    auto lines = VisibleLines();
    const float line_h = std::max(u / 2, 12.0f);
    // Large buttons on a low screen make the list height negative. That must not be converted to
    // size_t, so nothing fits and the loop below draws no line.
    const size_t fit = list_h > 0 ? static_cast<size_t>(list_h / line_h) : 0;
    // With 25 lines and room for 20, drawing starts at index 5. The selection stores the index in
    // the whole list, not the row on screen.
    const size_t first = lines.size() > fit ? lines.size() - fit : 0;  // the newest lines
    for (size_t i = first; i < lines.size(); ++i) {
        const auto& l = lines[i];
        std::string text = l.count > 1 ? "(" + std::to_string(l.count) + ") " + l.text : l.text;
        std::string first_line = text.substr(0, text.find('\n'));
        if (engine::GUI::Button(engine::Rect{0, (i - first) * line_h, W, line_h}, first_line)) selected_ = i;
    }
    // Stack area: the selected line in full.
    std::string selected_text = selected_ && *selected_ < lines.size() ? lines[*selected_].text : "";
    engine::GUI::Label(engine::Rect{0, list_h, W, 0.25f * H}, selected_text);
}

void LogViewer::DrawPM() {
    const float W = static_cast<float>(engine::Screen::width());
    const engine::Vector2 b = ButtonSize();
    const float w = b.x, u = b.y;
    engine::GUI::Box(pmRect, "", &BackgroundStyle());
    // Copies the skin's style before changing the font size, so other text fields keep theirs.
    // With a button height of 40 the font size is 36.
    if (!pmStyle && engine::GUI::skin().textField) {
        pmStyle = *engine::GUI::skin().textField;
        pmStyle->fontSize = static_cast<int>(u) - 4;
    }
    engine::GuiEvent& e = engine::Event::current();
    // Read before the field is drawn, so the result does not depend on what the field does with
    // the event. The report waits until after the drawing, when pmCommond holds this pass's text.
    const bool return_in_field = e.type == engine::EventType::KeyDown &&
                                 e.keyCode == engine::KeyCode::Return &&
                                 engine::GUI::GetNameOfFocusedControl() == kCommandFieldName;
    engine::GUI::SetNextControlName(kCommandFieldName);
    pmCommond = engine::GUI::TextField(engine::Rect{pmRect.x, pmRect.y, W - 2 * w, u}, pmCommond,
                                       pmStyle ? &*pmStyle : nullptr);
    engine::GUI::SetNextControlName(kCommandButtonName);
    bool pressed = engine::GUI::Button(engine::Rect{pmRect.x + W - 2 * w, pmRect.y, 2 * w, u}, "PM",
                                       &ToolbarButtonStyle());
    if (pressed || return_in_field) ReportCommand();
}

// The handler is copied before the call, so it may replace ActionReporterCommond while it runs.
// Without a handler nothing happens.
void LogViewer::ReportCommand() {
    // The field keeps its text after it was handed on.
    if (auto handler = ActionReporterCommond) handler(std::string(pmCommond));
}

void LogViewer::DrawToolbar(float W, float H, float w, float u) {
    const float top = H - 4 * u;
    engine::GUI::Box(engine::Rect{0, top, W, 2 * u}, "", &BackgroundStyle());
    auto& s = state_->settings;
    float x = 0;
    // Draws one button and moves x on. Callers test the show flag first, so a hidden button is
    // neither drawn nor given any width.
    auto button = [&](const std::string& caption) {
        bool pressed = engine::GUI::Button(engine::Rect{x, top, w, 2 * u}, caption, &ToolbarButtonStyle());
        x += w;
        return pressed;
    };
    if (s.showClearButton && button("Clear")) Clear();
    if (s.showCollapseButton && button(s.collapse ? "Collapse: on" : "Collapse: off"))
        s.collapse = !s.collapse;
    if (s.showFilterButtons) {
        // Indexed by the level's number, which requires Info, Warning and Error to be 0, 1 and 2.
        // The level filters do not affect these counts, and a folded line adds its full count, so
        // collapse does not change them either.
        size_t counts[3] = {0, 0, 0};
        for (auto& l : Lines()) counts[static_cast<int>(l.level)] += static_cast<size_t>(l.count);

        if (button((s.showLog ? "[x] Log " : "[ ] Log ") + std::to_string(counts[0]))) s.showLog = !s.showLog;
        if (button((s.showWarning ? "[x] Warning " : "[ ] Warning ") + std::to_string(counts[1])))
            s.showWarning = !s.showWarning;
        if (button((s.showError ? "[x] Error " : "[ ] Error ") + std::to_string(counts[2])))
            s.showError = !s.showError;
    }
    engine::GUI::SetNextControlName("LogViewerFilter");
    // Leaves two button widths for Info and Close. With a width of 800, buttons of 80 and five of
    // them drawn, the field gets 800 - 400 - 160 = 240; on a narrow screen it shrinks to 0.
    float field_w = std::max(0.0f, W - x - 2 * w);
    s.filterText = engine::GUI::TextField(engine::Rect{x, top, field_w, 2 * u}, s.filterText);
    x += field_w;
    if (s.showInfoButton && button("Info")) s.currentView = View::Info;
    if (button("Close")) shown_ = false;
}

// Both numbers come from Lines, so with collapse on they count folded lines: A, B, A without a
// filter reads "2 of 2 lines".
void LogViewer::DrawBottomBar(float W, float H, float u) {
    engine::GUI::Box(engine::Rect{0, H - 2 * u, W, 2 * u}, "", &BackgroundStyle());
    engine::GUI::Label(engine::Rect{0, H - 2 * u, W, 2 * u}, std::to_string(VisibleLines().size()) + " of " +
                                                                 std::to_string(Lines().size()) + " lines");
}

void LogViewer::DrawInfo(float W, float H, float w, float u) {
    engine::GUI::Box(engine::Rect{0, 0, W, H}, "", &BackgroundStyle());
    const auto& eng = gameObject().engine();
    const auto& d = eng.Device();
    const std::string rows[] = {
        "Platform: " + d.platform,
        "Device model: " + d.device_model,
        "Operating system: " + d.operating_system,
        "App version: " + d.app_version,
        "Screen: " + std::to_string(d.screen_width) + " x " + std::to_string(d.screen_height),
        "Scene: " + eng.ActiveSceneName(),
        "Frame: " + std::to_string(eng.FrameCount()),
    };
    float y = 0;
    for (auto& r : rows) {
        engine::GUI::Label(engine::Rect{0, y, W, u}, r);
        y += u;
    }
    if (engine::GUI::Button(engine::Rect{0, H - 2 * u, w, 2 * u}, "Back", &ToolbarButtonStyle()))
        state_->settings.currentView = View::Logs;
}

}  // namespace logviewer
