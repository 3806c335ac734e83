/*
 * Turns JSON scene descriptions into engine objects with their components, and registers two
 * scenes that load their description when they are built. A build runs in passes: the whole object
 * tree with its ordinary components first, then the CI and ready components, whose wiring looks up
 * finished objects by path, and last the active state of the objects that carry them. Malformed
 * descriptions surface as SceneDescriptionError, which ends the build at that point.
 */
#include "scene_builder.h"

#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/material.h"
#include "engine/sprite_renderer.h"
#include "engine/text_asset.h"
#include "launcher/ci.h"
#include "launcher/ready.h"
#include "ui/ui.h"

namespace launcher {
namespace {

using nlohmann::json;

// Names are matched exactly, including case. A missing key means Center, while an unknown name
// throws instead of falling back.
ui::Pivot PivotOf(const json& c) {
    static const std::map<std::string, ui::Pivot> names = {
        {"TopLeft", ui::Pivot::TopLeft},        {"Top", ui::Pivot::Top},
        {"TopRight", ui::Pivot::TopRight},      {"Left", ui::Pivot::Left},
        {"Center", ui::Pivot::Center},          {"Right", ui::Pivot::Right},
        {"BottomLeft", ui::Pivot::BottomLeft},  {"Bottom", ui::Pivot::Bottom},
        {"BottomRight", ui::Pivot::BottomRight}};
    auto it = names.find(c.value("pivot", std::string("Center")));
    // Reached only when the key is present, since the default Center is in the table, so the
    // message shows the name given.
    if (it == names.end()) throw SceneDescriptionError("unknown pivot " + c.value("pivot", std::string()));
    return it->second;
}

// An absent key keeps the caller's default. Three numbers give an opaque colour: [1, 0.5, 0]
// becomes 1, 0.5, 0 with alpha 1. Elements past the fourth are ignored.
engine::Color ColorOf(const json& c, const char* key, engine::Color def) {
    if (!c.contains(key)) return def;
    const json& a = c.at(key);
    if (!a.is_array() || a.size() < 3)
        throw SceneDescriptionError(std::string("colour ") + key + " needs 3 or 4 numbers");
    return engine::Color{a[0].get<float>(), a[1].get<float>(), a[2].get<float>(),
                         a.size() > 3 ? a[3].get<float>() : 1.0f};
}

// Size and colour fall back to what the widget already has, but depth falls back to 0 whatever the
// widget held.
void SetupWidget(ui::Widget& w, const json& c) {
    w.SetDimensions(c.value("width", w.width()), c.value("height", w.height()));
    // The key is tested here so that a widget without it keeps its own pivot; PivotOf alone would
    // answer Center.
    if (c.contains("pivot")) w.set_rawPivot(PivotOf(c));
    w.set_depth(c.value("depth", 0));
    w.color = ColorOf(c, "color", w.color);
}

// Serves one document. The deferred list points into that document, so it must outlive the Build
// call and stay unmodified during it.
class Builder {
  public:
    explicit Builder(engine::Engine& e) : engine_(e) {}

    void Build(const json& doc) {
        if (!doc.is_object() || !doc.contains("objects") || !doc.at("objects").is_array())
            throw SceneDescriptionError("a scene description is an object with an array \"objects\"");
        for (const json& o : doc.at("objects")) BuildObject(o, nullptr);
        // Launcher components last: every path they name exists by now.
        for (auto& [go, desc] : deferred_) {
            // The key is sure to exist: an object is deferred only after one of its listed
            // components proved to be a launcher type.
            for (const json& c : desc->at("components")) {
                std::string type = c.value("type", std::string());
                // The other types in the list were added while the tree was built, so they are
                // passed over here; adding them again would duplicate them.
                if (type == "CI")
                    WireSplash(go->AddComponent<CI>(), c);
                else if (type == "ready")
                    WireLauncher(go->AddComponent<ready>(), c);
            }
        }
        // A separate loop, so no deferred object is activated before every launcher component is
        // wired. Parents come before their children, in the order they were deferred.
        for (auto& [go, desc] : deferred_) go->SetActive(desc->value("active", true));
    }

  private:
    // Builds depth first: the object, its position, its components, then its children, so a parent
    // is complete except for launcher components before a child is created.
    void BuildObject(const json& o, engine::GameObject* parent) {
        if (!o.is_object() || !o.contains("name")) throw SceneDescriptionError("an object needs a name");
        engine::GameObject& go = engine_.CreateObject(o.at("name").get<std::string>(), parent);
        if (o.contains("position")) {
            // Two numbers are required and the third is optional: [10, 20] puts the object at 10,
            // 20, 0. A shorter array throws from at().
            const json& p = o.at("position");
            go.localPosition = engine::Vector3{p.at(0).get<float>(), p.at(1).get<float>(),
                                               p.size() > 2 ? p.at(2).get<float>() : 0.0f};
        }
        bool deferred = false;
        if (o.contains("components")) {
            for (const json& c : o.at("components")) {
                std::string type = c.value("type", std::string());
                // Only a flag is set, so an object listing both types is still deferred once. Its
                // ordinary components are added now, ahead of the launcher ones, whatever their
                // order in the list.
                if (type == "CI" || type == "ready") {
                    deferred = true;
                    continue;
                }
                AddComponent(go, type, c);
            }
        }
        if (deferred) {
            // Kept inactive while its launcher component is added and wired; the described active
            // state is applied at the end of Build.
            go.SetActive(false);
            deferred_.emplace_back(&go, &o);
        } else if (!o.value("active", true)) {
            go.SetActive(false);
        }
        if (o.contains("children"))
            for (const json& ch : o.at("children")) BuildObject(ch, &go);
    }

    // A missing type arrives as an empty string and is refused like an unknown one. Keys that a
    // type does not use are ignored.
    void AddComponent(engine::GameObject& go, const std::string& type, const json& c) {
        if (type == "Root") {
            auto& r = go.AddComponent<ui::Root>();
            r.manualWidth = c.value("manualWidth", r.manualWidth);
            r.manualHeight = c.value("manualHeight", r.manualHeight);
        } else if (type == "Panel") {
            auto& p = go.AddComponent<ui::Panel>();
            p.set_depth(c.value("depth", 0));
            // The clip sizes are read only when clip is true; without sizes the region is 300 by
            // 200 at offset 0, 0.
            if (c.value("clip", false)) {
                p.clipping = ui::Panel::Clipping::SoftClip;
                p.baseClipRegion =
                    ui::Vector4{0, 0, c.value("clipWidth", 300.0f), c.value("clipHeight", 200.0f)};
            }
        } else if (type == "Label") {
            auto& l = go.AddComponent<ui::Label>();
            SetupWidget(l, c);
            l.fontSize = c.value("fontSize", l.fontSize);
            // Values other than the two names tested leave the label's own overflow method,
            // without an error.
            if (c.value("overflow", std::string()) == "FlowText")
                l.overflowMethod = ui::Label::Overflow::FlowText;
            if (c.value("overflow", std::string()) == "ResizeHeight")
                l.overflowMethod = ui::Label::Overflow::ResizeHeight;
            if (c.contains("text")) l.set_text(c.at("text").get<std::string>());
        } else if (type == "Sprite") {
            auto& s = go.AddComponent<ui::Sprite>();
            SetupWidget(s, c);
            s.set_spriteName(c.value("sprite", std::string()));
        } else if (type == "Texture") {
            auto& t = go.AddComponent<ui::Texture>();
            SetupWidget(t, c);
            t.mainTexture = c.value("texture", std::string());
        } else if (type == "Button") {
            go.AddComponent<ui::Button>();
        } else if (type == "ScrollView") {
            auto& s = go.AddComponent<ui::ScrollView>();
            // Anything but "Horizontal" scrolls vertically, including a misspelled value.
            s.movement = c.value("movement", std::string("Vertical")) == "Horizontal"
                             ? ui::ScrollView::Movement::Horizontal
                             : ui::ScrollView::Movement::Vertical;
        } else if (type == "SpriteRenderer") {
            auto& s = go.AddComponent<engine::SpriteRenderer>(c.value("sprite", std::string()));
            s.color = ColorOf(c, "color", s.color);
        } else {
            throw SceneDescriptionError("unknown component type \"" + type + "\" on " + go.Path());
        }
    }

    // Compares the full path against every object the engine lists, not just those of this
    // description. If several share a path, the first listed wins.
    engine::GameObject& ObjectAt(const std::string& path) {
        for (engine::GameObject* go : engine_.Objects())
            if (go->Path() == path) return *go;
        throw SceneDescriptionError("no object at path \"" + path + "\"");
    }

    template <typename T>
    T* ComponentAt(const std::string& path) {
        // Never returns null: a missing object and a missing component each throw with their own
        // message.
        T* c = ObjectAt(path).GetComponent<T>();
        if (!c) throw SceneDescriptionError("the object \"" + path + "\" lacks the wired component");
        return c;
    }

    // Both fields are optional and keep their value when absent. Unlike in WireLauncher, other
    // names under "wire" are ignored.
    void WireSplash(CI& ci, const json& c) {
        const json wire = c.value("wire", json::object());
        if (wire.contains("spr")) ci.spr = ComponentAt<engine::SpriteRenderer>(wire.at("spr"));
        if (wire.contains("spr2")) ci.spr2 = ComponentAt<engine::SpriteRenderer>(wire.at("spr2"));
    }

    // Each table maps a description name to the address of a field in r, so a lookup tells both
    // the expected type and where to store the result. For "lblTip" the labels table yields
    // &r.lblTip, and the Label found at the given path is written there. The tables hold addresses
    // inside this one r, so they cannot be shared between calls.
    void WireLauncher(ready& r, const json& c) {
        const json wire = c.value("wire", json::object());
        const std::map<std::string, engine::GameObject**> objects = {
            {"goLoading", &r.goLoading},
            {"goLoadingprogress", &r.goLoadingprogress},
            {"goTip", &r.goTip},
            {"goMaintain", &r.goMaintain},
            {"goLoginBox", &r.goLoginBox}};
        const std::map<std::string, ui::Label**> labels = {{"lblLoadingTip", &r.lblLoadingTip},
                                                           {"lblApp", &r.lblApp},
                                                           {"lblTip", &r.lblTip},
                                                           {"lblMaintainContent", &r.lblMaintainContent},
                                                           {"lblMaintainTime", &r.lblMaintainTime},
                                                           {"lblLoginBoxContent", &r.lblLoginBoxContent}};
        const std::map<std::string, ui::Button**> buttons = {{"btnTipConfirm", &r.btnTipConfirm},
                                                             {"btnTipYES", &r.btnTipYES},
                                                             {"btnTipNO", &r.btnTipNO},
                                                             {"btnMaintainsYES", &r.btnMaintainsYES},
                                                             {"btnLoginBoxYES", &r.btnLoginBoxYES}};
        const std::map<std::string, ui::ScrollView**> scrolls = {
            {"scrollViewMaintain", &r.scrollViewMaintain}, {"scrollViewLoginBox", &r.scrollViewLoginBox}};
        // Walks the description's names rather than the tables, so a misspelled field throws,
        // while a field left out keeps its value.
        for (auto& [field, path] : wire.items()) {
            std::string p = path.get<std::string>();
            if (auto it = objects.find(field); it != objects.end())
                *it->second = &ObjectAt(p);
            else if (auto il = labels.find(field); il != labels.end())
                *il->second = ComponentAt<ui::Label>(p);
            else if (auto ib = buttons.find(field); ib != buttons.end())
                *ib->second = ComponentAt<ui::Button>(p);
            else if (auto is = scrolls.find(field); is != scrolls.end())
                *is->second = ComponentAt<ui::ScrollView>(p);
            else if (field == "imgLogo")
                r.imgLogo = ComponentAt<ui::Texture>(p);
            else
                throw SceneDescriptionError("ready has no wired field \"" + field + "\"");
        }
        const json assets = c.value("assets", json::object());
        // The values here are asset names for the loader, not object paths.
        for (auto& [field, name] : assets.items()) {
            auto asset = engine::TextAsset::Load(engine_, name.get<std::string>());
            if (field == "assetVersion")
                r.assetVersion = asset;
            else if (field == "assetUIString")
                r.assetUIString = asset;
            else
                throw SceneDescriptionError("ready has no text asset field \"" + field + "\"");
        }
        const json shaders = c.value("shaders", json::object());
        for (auto& [field, name] : shaders.items()) {
            auto shader = engine::Shader::Find(name.get<std::string>());
            if (field == "shaderUnlitText")
                r.shaderUnlitText = shader;
            else if (field == "shaderUnlitText1")
                r.shaderUnlitText1 = shader;
            else if (field == "shaderUnlitTransparentColored")
                r.shaderUnlitTransparentColored = shader;
            else
                throw SceneDescriptionError("ready has no shader field \"" + field + "\"");
        }
        // The scene binds the two gate buttons itself.
        ui::Ref<ready> self(&r);
        // Must follow the wiring loop, which sets these pointers; an unwired button gets no
        // handler. The handlers capture a Ref by value and test it on each click, so an empty one
        // makes the click do nothing.
        if (r.btnMaintainsYES)
            r.btnMaintainsYES->onClick.Add([self] {
                if (self) self->OnBtnClickMaintainYES();
            });
        if (r.btnLoginBoxYES)
            r.btnLoginBoxYES->onClick.Add([self] {
                if (self) self->OnBtnClickLoginBoxYES();
            });
    }

    engine::Engine& engine_;
    // In tree order. The JSON pointers stay valid because the document is only read; the object
    // pointers rely on the engine not moving objects as more are created.
    std::vector<std::pair<engine::GameObject*, const json*>> deferred_;
};

}  // namespace

void BuildSceneFromDescription(engine::Engine& engine, const std::string& json_text) {
    // The false turns off parse exceptions, so bad syntax yields a discarded value, tested next.
    json doc = json::parse(json_text, nullptr, false);
    if (doc.is_discarded()) throw SceneDescriptionError("the scene description is not JSON");
    // Missing keys and wrong value types throw from the JSON library deep inside the build; they
    // are translated here so callers handle one error type for a bad description.
    try {
        Builder(engine).Build(doc);
    } catch (const json::exception& e) {
        throw SceneDescriptionError(std::string("scene description: ") + e.what());
    }
}

void RegisterScenes(engine::Engine& engine) {
    for (const char* name : {kSplashScene, kLauncherScene}) {
        // Captured by value, so the callback owns its name after this loop ends.
        std::string scene = name;
        engine.RegisterScene(scene, [scene](engine::Engine& e) {
            // Read each time the callback runs, not at registration, so a missing asset shows only
            // when the scene is built.
            auto text = e.LoadAsset("scenes/" + scene);
            if (!text) throw SceneDescriptionError("no description asset scenes/" + scene);
            BuildSceneFromDescription(e, *text);
        });
    }
}

}  // namespace launcher
