#pragma once
// Builds a scene from its description, a JSON asset of the app
// ("scenes/<name>.json"): a tree of named objects, each with its components
// and their settings, and the launcher components with their wired fields
// given as paths of objects of the same scene.
//
//   {"objects": [{"name": "UI Root", "components": [{"type": "Root"}],
//                 "children": [{"name": "lblTip", "components": [{"type": "Label", "width": 600}]}]},
//                {"name": "ready", "components": [{"type": "ready",
//                 "wire": {"lblTip": "UI Root/lblTip"}, "assets": {"assetUIString": "ui_strings"}}]}]}
//
// An object whose components include CI or ready is built inactive, wired, and
// then activated, so the component is created with its fields set.
#include <stdexcept>
#include <string>

#include "engine/engine.h"

namespace launcher {

class SceneDescriptionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Builds the scene described by the JSON text into the engine's current scene.
// Raises SceneDescriptionError for a description that does not read or names
// an unknown component or a path that does not exist.
void BuildSceneFromDescription(engine::Engine& engine, const std::string& json_text);

// Registers the app's two scenes: "splash" (the CI splash) and "ready" (the
// launcher), each built from its description asset "scenes/splash" and "scenes/ready".
void RegisterScenes(engine::Engine& engine);

// Name of the first scene and of the splash object (the plugin addresses its answers to it).
inline constexpr const char* kSplashScene = "splash";
inline constexpr const char* kSplashObject = "CI";
inline constexpr const char* kLauncherScene = "ready";

}  // namespace launcher
