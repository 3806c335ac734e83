/*
 * Gives every test derived from it a fresh engine with a 1280x720 UI root, and puts the toolkit's
 * static state into a known condition before and after. The constructor clears the static hooks
 * first, then binds an in-memory preference store, then builds the root that the helper methods
 * attach their objects to. Statics outlive a test, so the destructor has to undo what the test
 * body installed.
 */
#pragma once
// A small scene for toolkit tests: an engine, a UI root and a clipping panel.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/physics.h"
#include "ui/ui.h"

namespace uitest {

struct UiScene : ::testing::Test {
    engine::Engine engine;
    engine::GameObject* rootObject = nullptr;
    ui::Root* root = nullptr;

    UiScene() {
        engine::Debug::SetStderrEnabled(false);
        ui::EventSystem::Reset();
        ui::Root::getShader = nullptr;
        ui::Root::getTrueTypeFont = nullptr;
        ui::Button::scaleTweenButtonFunction = nullptr;
        ui::Button::current = nullptr;
        ui::Preferences::Bind(std::make_shared<ui::MemoryPreferenceStore>());
        rootObject = &engine.CreateObject("UI Root");
        root = &rootObject->AddComponent<ui::Root>();
        root->manualWidth = 1280;
        root->manualHeight = 720;
    }
    // The body runs before the engine member is destroyed, so the event system is reset while the
    // scene's objects still exist.
    ~UiScene() override {
        ui::EventSystem::Reset();
        ui::Root::getShader = nullptr;
        ui::Root::getTrueTypeFont = nullptr;
        ui::Button::scaleTweenButtonFunction = nullptr;
        ui::Label::marqueeBuilder = nullptr;
        ui::Preferences::Bind(nullptr);
    }

    // A null parent means the UI root, so objects made here end up below it and their dump paths
    // begin with "UI Root/".
    engine::GameObject& Object(const std::string& name, engine::GameObject* parent = nullptr) {
        return engine.CreateObject(name, parent ? parent : rootObject);
    }
    // A panel clipping a w x h region centred on its object.
    ui::Panel& ClipPanel(engine::GameObject& go, float w, float h) {
        auto& p = go.AddComponent<ui::Panel>();
        p.clipping = ui::Panel::Clipping::SoftClip;
        p.clipSoftness = {0, 0};
        p.baseClipRegion = {0, 0, w, h};
        return p;
    }
    ui::Label& AddLabel(engine::GameObject& go, const std::string& text, int w = 200, int h = 20) {
        auto& l = go.AddComponent<ui::Label>();
        l.overflowMethod = ui::Label::Overflow::ClampContent;
        l.SetDimensions(w, h);
        l.set_text(text);
        return l;
    }
    void Frames(int n, double dt = 1.0 / 60) { engine.StepFrames(n, dt); }
};

}  // namespace uitest
