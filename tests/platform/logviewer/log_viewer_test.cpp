/*
 * Runs the log viewer component in an engine with a simulated GUI. Log calls feed the viewer's
 * lines, Frame advances the engine and then the GUI passes, and the tests inspect the controls of
 * the last repaint or the viewer's own state. Clicks, typed text and key presses are injected
 * first and take effect in the following Frame. The preference store, step hook factory and
 * command handler are static on LogViewer, so the fixture clears them around each test.
 */
#include "logviewer/log_viewer.h"

#include <gtest/gtest.h>

#include <map>
#include <variant>

#include "engine/engine.h"
#include "engine/gui.h"

using namespace logviewer;
using engine::GuiSystem;

namespace {

// Preference store kept in a map, with a counter that tells a mere Set from an explicit Save.
class MemoryStore : public PreferenceStore {
  public:
    std::map<std::string, std::variant<int32_t, float, std::string>> values;
    int saves = 0;
    bool HasKey(const std::string& k) override { return values.count(k) > 0; }
    int32_t GetInt(const std::string& k, int32_t d) override { return Get(k, d); }
    void SetInt(const std::string& k, int32_t v) override { values[k] = v; }
    float GetFloat(const std::string& k, float d) override { return Get(k, d); }
    void SetFloat(const std::string& k, float v) override { values[k] = v; }
    std::string GetString(const std::string& k, const std::string& d) override { return Get(k, d); }
    void SetString(const std::string& k, const std::string& v) override { values[k] = v; }
    void Save() override { ++saves; }

  private:
    template <typename T>
    T Get(const std::string& k, T d) {
        auto it = values.find(k);
        // A missing key and a value stored under another type both yield the default, so reading
        // an int as a float does not throw bad_variant_access.
        return it != values.end() && std::holds_alternative<T>(it->second) ? std::get<T>(it->second) : d;
    }
};

struct CountingHook : StepHook {
    // Points at a counter owned by the test, which must outlive the hook. The viewer owns the hook
    // itself through a unique_ptr, so the test could not safely read a count kept inside it.
    int* steps;
    explicit CountingHook(int* s) : steps(s) {}
    void OnViewerStep() override { ++*steps; }
};

class LogViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GUI state and the viewer's static members survive from one test to the next. They are
        // cleared before the viewer is made, because it reads the store when it starts.
        GuiSystem::Reset();
        LogViewer::SetPreferenceStore(nullptr);
        LogViewer::SetStepHookFactory(nullptr);
        LogViewer::ActionReporterCommond = nullptr;
        engine::Debug::SetStderrEnabled(false);
        // The expected rectangles in the layout tests are worked out from this 1000 x 800 screen.
        engine_.Device().screen_width = 1000;
        engine_.Device().screen_height = 800;
    }
    void TearDown() override {
        LogViewer::SetPreferenceStore(nullptr);
        LogViewer::SetStepHookFactory(nullptr);
        LogViewer::ActionReporterCommond = nullptr;
        GuiSystem::Reset();
        engine::Debug::SetStderrEnabled(true);
    }
    LogViewer& MakeViewer() { return engine_.CreateObject("LogViewer").AddComponent<LogViewer>(); }
    // One engine frame, then its GUI passes.
    void Frame() {
        // The engine step comes first, so key presses and hook calls are handled before the GUI
        // passes draw the result.
        engine_.Step(1.0 / 60);
        GuiSystem::RunFrame();
    }
    engine::Engine engine_;
};

}  // namespace

TEST_F(LogViewerTest, KeepsLogLinesWithFiltersAndCollapse) {
    auto& v = MakeViewer();
    engine::Debug::Log("one");
    engine::Debug::LogWarning("two");
    engine::Debug::LogError("three");
    engine::Debug::Log("one");
    EXPECT_EQ(v.Lines().size(), 4u);
    // Both filters are needed to leave one line: "two" contains a t but is a warning, "one" is
    // shown by level but has no t, and "three" passes both.
    v.MutableSettings().showWarning = false;
    v.MutableSettings().filterText = "t";
    auto visible = v.VisibleLines();
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].text, "three");
    v.MutableSettings() = LogViewerSettings{};
    v.MutableSettings().collapse = true;
    auto folded = v.Lines();
    // Four lines fold into three. The two "one" entries share the place of the first, though other
    // lines came between them.
    ASSERT_EQ(folded.size(), 3u);
    EXPECT_EQ(folded[0].count, 2);
    v.Clear();
    EXPECT_TRUE(v.Lines().empty());
}

TEST_F(LogViewerTest, ReadsSettingsAtStartAndWritesThemWithASaveAtQuit) {
    auto store = std::make_shared<MemoryStore>();
    LogViewerSettings stored;
    stored.showError = false;
    stored.filterText = "net";
    stored.size = 1.5f;
    stored.currentView = View::Info;
    // Written through the viewer's own static function and before the component exists, since
    // settings are read at its start.
    LogViewer::WriteSettings(stored, *store);
    LogViewer::SetPreferenceStore(store);
    auto& v = MakeViewer();
    EXPECT_EQ(v.Settings(), stored);
    // The button size scales with the size setting: 80 x 40 times 1.5 is 120 x 60.
    EXPECT_EQ(v.ButtonSize(), (engine::Vector2{120, 60}));

    v.MutableSettings().collapse = true;
    // Changing a setting does not touch the store. Quit writes all of them and saves once.
    EXPECT_EQ(store->saves, 0);
    engine_.Quit();
    EXPECT_EQ(store->saves, 1);
    EXPECT_EQ(LogViewer::ReadSettings(*store), v.Settings());
}

TEST_F(LogViewerTest, WithoutAStoreItStartsFromTheDefaults) {
    auto& v = MakeViewer();
    EXPECT_EQ(v.Settings(), LogViewerSettings{});
    engine_.Quit();  // nothing to write to
}

TEST_F(LogViewerTest, StepHookIsMadeOnTheFirstFrameAndRunsEveryFrameShownOrNot) {
    int made = 0, steps = 0;
    LogViewer::SetStepHookFactory([&] {
        ++made;
        return std::make_unique<CountingHook>(&steps);
    });
    auto& v = MakeViewer();
    // Adding the component does not call the factory. The first engine frame does, and later
    // frames reuse the same hook.
    EXPECT_EQ(made, 0);
    Frame();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(steps, 1);
    v.Show();
    Frame();
    v.Hide();
    Frame();
    EXPECT_EQ(made, 1);
    // Three frames ran: before Show, while shown and after Hide. The hook's step does not depend
    // on visibility.
    EXPECT_EQ(steps, 3);
}

TEST_F(LogViewerTest, CommandStripLayout) {
    auto& v = MakeViewer();
    v.Show();
    Frame();
    // W 1000, H 800, w 80, u 40.
    EXPECT_EQ(v.CommandRect(), (engine::Rect{0, 600, 1000, 40}));
    auto* field = GuiSystem::FindControl(LogViewer::kCommandFieldName);
    auto* button = GuiSystem::FindControl(LogViewer::kCommandButtonName);
    ASSERT_TRUE(field && button);
    // The button takes 2 w = 160 on the right and leaves 1000 - 160 = 840 for the field.
    EXPECT_EQ(field->rect, (engine::Rect{0, 600, 840, 40}));
    EXPECT_EQ(field->style.fontSize, 36);  // u - 4
    EXPECT_EQ(button->rect, (engine::Rect{840, 600, 160, 40}));
    EXPECT_EQ(button->text, "PM");
    // Drawn in order: log list, command strip, toolbar.
    auto& drawn = GuiSystem::LastRepaint();
    // Position in the list of drawn controls, which stands for drawing order. A control that is
    // not found gets the list's size, so a missing list or strip fails the comparisons below.
    auto index = [&](auto pred) { return std::find_if(drawn.begin(), drawn.end(), pred) - drawn.begin(); };
    auto list = index([](auto& c) { return c.rect.y == 0 && c.kind == engine::GuiControl::Kind::Box; });
    auto strip = index([](auto& c) { return c.name == LogViewer::kCommandFieldName; });
    auto toolbar = index([](auto& c) { return c.text == "Clear"; });
    EXPECT_LT(list, strip);
    EXPECT_LT(strip, toolbar);
    // The toolbar starts where the strip ends, at 600 + 40.
    EXPECT_GE(drawn[toolbar].rect.y, 640);
}

TEST_F(LogViewerTest, LogViewAreasSpanTheWidthAtTheirRows) {
    auto& v = MakeViewer();
    // With u = 20 the rows add up to the full height: 500 + 200 + 20 + 40 + 40 = 800, with no gap
    // or overlap.
    v.MutableSettings().size = 0.5f;  // w 40, u 20
    v.Show();
    engine::Debug::Log("a line");
    Frame();
    // W 1000, H 800: list 0.75 H - 5 u, stack 0.25 H, strip u, toolbar and bottom bar 2 u each.
    struct Case {
        const char* area;
        engine::Rect rect;
    } cases[] = {
        {"log list", {0, 0, 1000, 500}},       {"stack area", {0, 500, 1000, 200}},
        {"command strip", {0, 700, 1000, 20}}, {"toolbar", {0, 720, 1000, 40}},
        {"bottom bar", {0, 760, 1000, 40}},
    };
    const auto& drawn = GuiSystem::LastRepaint();
    for (auto& c : cases) {
        SCOPED_TRACE(c.area);
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const engine::GuiControl& d) {
            return d.rect == c.rect &&
                   (d.kind == engine::GuiControl::Kind::Box || d.kind == engine::GuiControl::Kind::Label);
        }));
    }
    // Index 2 is the command strip, so the order of the table matters here.
    EXPECT_EQ(v.CommandRect(), cases[2].rect);
}

TEST_F(LogViewerTest, CommandTextGoesToTheHandlerFromTheButtonAndFromReturn) {
    std::vector<std::string> got;
    LogViewer::ActionReporterCommond = [&](const std::string& c) { got.push_back(c); };
    auto& v = MakeViewer();
    v.Show();
    Frame();
    ASSERT_TRUE(GuiSystem::ClickControl(LogViewer::kCommandFieldName));
    GuiSystem::TypeText("gm add 10");
    // Return submits because the click above gave the command field the focus. The injected input
    // is handled in the next Frame.
    GuiSystem::PressKey(engine::KeyCode::Return);
    Frame();
    EXPECT_EQ(got, (std::vector<std::string>{"gm add 10"}));
    ASSERT_TRUE(GuiSystem::ClickControl(LogViewer::kCommandButtonName));
    Frame();
    EXPECT_EQ(got, (std::vector<std::string>{"gm add 10", "gm add 10"}));
    EXPECT_EQ(v.CommandText(), "gm add 10");  // the field keeps its text

    // Return with the focus elsewhere does nothing.
    ASSERT_TRUE(GuiSystem::ClickControl("LogViewerFilter"));
    GuiSystem::PressKey(engine::KeyCode::Return);
    Frame();
    EXPECT_EQ(got.size(), 2u);
}

TEST_F(LogViewerTest, NoHandlerNoSkinStyleNothingBreaks) {
    // Takes the text field style out of the skin. The viewer must still draw and accept input, and
    // the font size stays 0 instead of the usual u - 4.
    engine::GUI::skin().textField.reset();
    auto& v = MakeViewer();
    v.Show();
    Frame();
    ASSERT_TRUE(GuiSystem::ClickControl(LogViewer::kCommandFieldName));
    GuiSystem::TypeText("x");
    GuiSystem::PressKey(engine::KeyCode::Return);
    Frame();
    ASSERT_TRUE(GuiSystem::ClickControl(LogViewer::kCommandButtonName));
    Frame();
    EXPECT_EQ(v.CommandText(), "x");
    EXPECT_EQ(GuiSystem::FindControl(LogViewer::kCommandFieldName)->style.fontSize, 0);
}

TEST_F(LogViewerTest, HiddenViewerDrawsNothingAndF1Toggles) {
    auto& v = MakeViewer();
    Frame();
    EXPECT_TRUE(GuiSystem::LastRepaint().empty());
    engine_.PressKey(engine::KeyCode::F1);
    Frame();
    EXPECT_TRUE(v.IsShown());
    // The toggle was seen in the previous frame. This one makes sure that a full GUI pass has run
    // with the viewer shown.
    Frame();
    EXPECT_FALSE(GuiSystem::LastRepaint().empty());
}
