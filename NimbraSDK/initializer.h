#pragma once
// Start-up of the SDK bridge from the engine's hooks, in the engine's order:
//   earliest            the crash-report SDK starts and takes its options from
//                       CrashReportManager (the SDK's own start, added here)
//   after code load     SetupByAfterAssembliesLoaded: crash-report scope tags
//   before first scene  SetupByBeforeSceneLoad: analytics start, "Setup" sent
//   after first scene   the persistent receiver object "NimbraSDKAndroidBridge"
#include "NimbraSDK/result.h"
#include "crashreport/crashreport.h"

namespace engine {
class Engine;
}

namespace Nimbra {

class Initializer {
  public:
    // Adds the four hooks above to the engine (call before Engine::Boot). The
    // crash-report SDK reads its settings asset "CrashReportSettings" when the
    // app has one, else the built-in settings of CrashReportSdkSettings().
    static void RegisterHooks(engine::Engine& engine);
    // The crash-report SDK's settings shipped with the build: they name
    // CrashReportManager as the options configuration.
    static crashreport::SdkSettings CrashReportSdkSettings();

    static void SetupByAfterAssembliesLoaded();
    static void SetupByBeforeSceneLoad();

  private:
    static void HandleSetup(ResultPtr<SetupResult> result);
};

}  // namespace Nimbra
