#include "initializer.h"

#include "NimbraSDK/configuration.h"
#include "NimbraSDK/core/analytics_manager.h"
#include "NimbraSDK/core/crash_report_manager.h"
#include "NimbraSDK/platform/native.h"
#include "engine/engine.h"

namespace Nimbra {

crashreport::SdkSettings Initializer::CrashReportSdkSettings() {
    crashreport::SdkSettings s;
    s.options_configuration = Core::CrashReportManager::kConfigurationName;
    return s;
}

void Initializer::RegisterHooks(engine::Engine& engine) {
    crashreport::CrashReport::RegisterOptionsConfiguration(Core::CrashReportManager::kConfigurationName, [] {
        return std::make_unique<Core::CrashReportManager>();
    });
    crashreport::CrashReport::AddStartupHook(engine, CrashReportSdkSettings());
    engine.AddStartupHook(engine::StartupPhase::AfterAssembliesLoaded,
                          "Nimbra.Initializer.SetupByAfterAssembliesLoaded",
                          &Initializer::SetupByAfterAssembliesLoaded);
    engine.AddStartupHook(engine::StartupPhase::BeforeSceneLoad, "Nimbra.Initializer.SetupByBeforeSceneLoad",
                          &Initializer::SetupByBeforeSceneLoad);
    engine.AddStartupHook(engine::StartupPhase::AfterSceneLoad, "Nimbra.Platform.NativeAndroid.GameOnLoad",
                          &Platform::NativeAndroid::GameOnLoad);
}

void Initializer::SetupByAfterAssembliesLoaded() {
    engine::Debug::Log("[NimbraSDK] SetupByAfterAssembliesLoaded");
    Core::CrashReportManager::Setup();
}

void Initializer::SetupByBeforeSceneLoad() {
    engine::Debug::Log("[NimbraSDK] SetupByBeforeSceneLoad");
    Core::AnalyticsManager::Setup();
    SetupOptions options;
    auto& config = Configuration::Instance();
    options.gameId = config.GameId;
    options.publishableKey = config.PublishableKey;
    options.endpoint = config.Endpoint;
    Core::AnalyticsManager::PutExtraWithDistinctId(options.extra);
    Platform::Native::Setup(options, &Initializer::HandleSetup);
}

void Initializer::HandleSetup(ResultPtr<SetupResult> result) {
    if (!result) return;  // an answer that did not read: its error entry was written
    if (!result->IsSuccess()) {
        if (auto error = result->Error()) crashreport::CrashReport::CaptureException(*error);
        return;
    }
    engine::Debug::Log("[NimbraSDK] finished to setup");
    if (auto data = result->Data())
        Core::AnalyticsManager::SetSuperProperties(data->analyticsSuperProperties);
}

}  // namespace Nimbra
