/*
 * Drives an Engine by hand through Step, StepFrames and AdvanceSeconds and checks what components,
 * coroutines, messages, startup hooks and scenes have done after each advance. Small components
 * and routines write into vectors and counters that the test bodies own and hand over by pointer.
 * Since time moves only by the amounts passed in, each expectation can name the frame in which an
 * effect must appear.
 */
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace engine;

namespace {

// Appends the name of each callback to a list owned by the test, so a whole lifecycle can be
// compared as one ordered sequence.
struct Recorder : Component {
    std::vector<std::string>* events;
    explicit Recorder(std::vector<std::string>* e) : events(e) {}
    void Awake() override { events->push_back("Awake"); }
    void OnEnable() override { events->push_back("OnEnable"); }
    void Start() override { events->push_back("Start"); }
    void Update() override { events->push_back("Update"); }
    void OnDisable() override { events->push_back("OnDisable"); }
    void OnDestroy() override { events->push_back("OnDestroy"); }
};

// Counts before it throws, so the counter shows that Update was entered even though it does not
// return normally.
struct Thrower : Component {
    int updates = 0;
    void Update() override {
        ++updates;
        throw std::runtime_error("boom");
    }
};

struct Host : Component {};

// Brings *n to 1 inside the call, to 2 on the next frame and to 3 once a further scaled second has
// passed. The coroutine keeps only the pointer, so the int must outlive the routine.
Routine Counter(int* n, Engine* e) {
    ++*n;  // first step runs inside the call
    co_await NextFrame{};
    ++*n;
    co_await WaitForSeconds{1.0};
    ++*n;
    (void)e;
}

Routine Inner(std::vector<int>* out) {
    out->push_back(1);
    co_await NextFrame{};
    out->push_back(2);
}

// The 3 is added only after Inner has finished, so the order 1, 2, 3 shows that the outer routine
// waited.
Routine Outer(std::vector<int>* out) {
    co_await Inner(out);
    out->push_back(3);
}

// Throws after a suspension, so the error comes up while the engine resumes the routine, not
// inside StartCoroutine.
Routine Failing() {
    co_await NextFrame{};
    throw std::runtime_error("routine failed");
}

}  // namespace

TEST(Engine, ComponentLifecycleOrder) {
    Engine e;
    std::vector<std::string> ev;
    auto& go = e.CreateObject("A");
    go.AddComponent<Recorder>(&ev);
    EXPECT_EQ(ev, (std::vector<std::string>{"Awake", "OnEnable"}));
    // Start runs once, ahead of the first Update, so two steps add three entries.
    e.Step(0.016);
    e.Step(0.016);
    EXPECT_EQ(ev, (std::vector<std::string>{"Awake", "OnEnable", "Start", "Update", "Update"}));
    go.SetActive(false);
    // A step on an inactive object adds no Update, so OnDisable is still the last entry.
    e.Step(0.016);
    EXPECT_EQ(ev.back(), "OnDisable");
    e.Destroy(go);
    EXPECT_EQ(ev.back(), "OnDestroy");
    EXPECT_EQ(e.Find("A"), nullptr);
}

TEST(Engine, ErrorsInCallbacksAreLoggedAndTheLoopGoesOn) {
    Engine e;
    LogCapture log;
    auto& go = e.CreateObject("T");
    auto& t = go.AddComponent<Thrower>();
    e.StepFrames(3);
    // The component keeps being updated after a throw: three frames give three counts and three
    // log entries.
    EXPECT_EQ(t.updates, 3);
    EXPECT_EQ(log.Count("boom"), 3u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "boom"));
}

TEST(Engine, RoutinesStartEagerlyAndFollowTheClock) {
    Engine e;
    auto& h = e.CreateObject("H").AddComponent<Host>();
    int n = 0;
    auto handle = h.StartCoroutine(Counter(&n, &e));
    EXPECT_EQ(n, 1);
    // The first step ends the NextFrame wait and begins the one-second wait. The following 0.5 is
    // short of it, and 0.5 + 0.6 = 1.1 passes it.
    e.Step(0.1);
    EXPECT_EQ(n, 2);
    e.Step(0.5);
    EXPECT_EQ(n, 2);
    e.Step(0.6);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(h.RunningRoutineCount(), 0u);
}

TEST(Engine, ScaledWaitStopsAtTimeScaleZeroButRealtimeDoesNot) {
    Engine e;
    auto& h = e.CreateObject("H").AddComponent<Host>();
    bool scaled = false, real = false;
    // Captures nothing and takes its inputs as parameters, which are copied into the coroutine
    // frame. Captures would live in the lambda object instead and could be gone by the time the
    // routine resumes.
    auto mk = [](bool* flag, bool realtime) -> Routine {
        if (realtime)
            co_await WaitForSecondsRealtime{0.5};
        else
            co_await WaitForSeconds{0.5};
        *flag = true;
    };
    h.StartCoroutine(mk(&scaled, false));
    h.StartCoroutine(mk(&real, true));
    // With scale 0 the scaled clock stands still, while the real one moves 1.0 s, past the 0.5 s
    // wait.
    e.SetTimeScale(0);
    e.AdvanceSeconds(1.0);
    EXPECT_FALSE(scaled);
    EXPECT_TRUE(real);
}

TEST(Engine, NestedRoutineAndStopping) {
    Engine e;
    auto& h = e.CreateObject("H").AddComponent<Host>();
    std::vector<int> out;
    h.StartCoroutine(Outer(&out));
    EXPECT_EQ(out, (std::vector<int>{1}));
    e.StepFrames(3);
    EXPECT_EQ(out, (std::vector<int>{1, 2, 3}));

    int n = 0;
    auto handle = h.StartCoroutine(Counter(&n, &e));
    // Stopped before any step, so only the increment made inside the call remains.
    h.StopCoroutine(handle);
    e.AdvanceSeconds(2);
    EXPECT_EQ(n, 1);

    LogCapture log;
    h.StartCoroutine(Failing());
    e.StepFrames(2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "routine failed"));
}

TEST(Engine, RoutinesStopWithTheirObject) {
    Engine e;
    auto& go = e.CreateObject("H");
    auto& h = go.AddComponent<Host>();
    int n = 0;
    h.StartCoroutine(Counter(&n, &e));
    e.Destroy(go);
    e.AdvanceSeconds(2);
    EXPECT_EQ(n, 1);
}

TEST(Engine, MessagesAreDeliveredNextFrameAndUnknownTargetsWarn) {
    Engine e;
    LogCapture log;
    auto& h = e.CreateObject("Receiver").AddComponent<Host>();
    std::string got;
    h.RegisterMessage("OnThing", [&](const std::string& s) { got = s; });
    e.SendMessage("Receiver", "OnThing", "payload");
    // Sending only queues the message; the handler runs in the next step.
    EXPECT_EQ(got, "");
    e.Step(0.016);
    EXPECT_EQ(got, "payload");

    // A missing object and a missing handler each give one warning. The capture has been open
    // since the start, so a total of two also shows that the delivered message gave none.
    e.SendMessage("Nobody", "OnThing", "x");
    e.SendMessage("Receiver", "Missing", "x");
    e.Step(0.016);
    EXPECT_EQ(log.Lines(LogLevel::Warning).size(), 2u);
}

TEST(Engine, BootRunsHooksInPhaseOrderAndScenesReplaceNonPersistentObjects) {
    Engine e;
    std::vector<std::string> order;
    // The hooks are added in the reverse of the expected order, so the result can only come from
    // their phases.
    e.AddStartupHook(StartupPhase::AfterSceneLoad, "d", [&] { order.push_back("after-scene"); });
    e.AddStartupHook(StartupPhase::BeforeSceneLoad, "c", [&] { order.push_back("before-scene"); });
    e.AddStartupHook(StartupPhase::AfterAssembliesLoaded, "b", [&] { order.push_back("assemblies"); });
    e.AddStartupHook(StartupPhase::SubsystemRegistration, "a", [&] { order.push_back("registration"); });
    e.RegisterScene("first", [&](Engine& en) {
        order.push_back("scene first");
        en.CreateObject("Temp");
    });
    e.RegisterScene("second", [&](Engine& en) { en.CreateObject("Other"); });
    e.Boot("first");
    EXPECT_EQ(order, (std::vector<std::string>{"registration", "assemblies", "before-scene", "scene first",
                                               "after-scene"}));
    auto& keep = e.CreateObject("Keep");
    e.DontDestroyOnLoad(keep);
    e.LoadScene("second");
    EXPECT_EQ(e.Find("Temp"), nullptr);
    EXPECT_NE(e.Find("Keep"), nullptr);
    EXPECT_NE(e.Find("Other"), nullptr);
    EXPECT_EQ(e.ActiveSceneName(), "second");
}

TEST(Engine, DestroyInsideAFrameIsDeferredButLookupsMissAtOnce) {
    Engine e;
    std::vector<std::string> ev;
    auto& go = e.CreateObject("A");
    go.AddComponent<Recorder>(&ev);
    auto weak = go.Weak();
    struct Killer : Component {
        GameObject* target;
        explicit Killer(GameObject* t) : target(t) {}
        // The static lookup must miss the target in the same Update that destroyed it, while the
        // destruction itself may wait.
        void Update() override {
            GameObject::Destroy(*target);
            EXPECT_EQ(GameObject::Find("A"), nullptr);
        }
    };
    e.CreateObject("K").AddComponent<Killer>(&go);
    e.Step(0.016);
    EXPECT_FALSE(GameObject::IsAlive(weak));
    EXPECT_EQ(ev.back(), "OnDestroy");
}

TEST(Engine, ARoutineStartedInsideAFrameWaitsForTheNextFrame) {
    Engine e;
    struct Starter : Component {
        int* steps;
        explicit Starter(int* s) : steps(s) {}
        bool started = false;
        void Update() override {
            // Keeps the second step from starting another routine, which would raise the count to
            // 3 instead of 2.
            if (started) return;
            started = true;
            auto r = [](int* n) -> Routine {
                ++*n;
                co_await NextFrame{};
                ++*n;
            };
            StartCoroutine(r(steps));
        }
    };
    int steps = 0;
    e.CreateObject("S").AddComponent<Starter>(&steps);
    e.Step(0.016);
    EXPECT_EQ(steps, 1);  // the first step only, in the frame that started it
    e.Step(0.016);
    EXPECT_EQ(steps, 2);
}
