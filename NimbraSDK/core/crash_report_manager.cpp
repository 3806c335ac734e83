#include "crash_report_manager.h"

#include <functional>

#include "NimbraSDK/configuration.h"
#include "NimbraSDK/core/log.h"
#include "NimbraSDK/platform/native.h"

namespace Nimbra::Core {

void CrashReportManager::Configure(crashreport::Options& options) {
    auto parameters = Platform::Native::GetParameters<Parameters>();
    options.AndroidNativeSupportEnabled = true;
    options.NdkIntegrationEnabled = true;
    options.NdkScopeSyncEnabled = true;
    if (!parameters->dsn || parameters->dsn->empty()) {
        Log::E("The crash-report DSN must not be empty; crash reporting is not configured");
        return;
    }
    Log::I("Crash reporting starts");
    options.Enabled = parameters->enabled;
    options.Debug = parameters->debugEnabled;
    options.AttachScreenshot = false;
    options.AttachStacktrace = true;
    options.SendDefaultPii = parameters->sendDefaultPiiEnabled;
    options.Dsn = parameters->dsn;
    options.CaptureEngineLog = false;
    options.AnrDetectionEnabled = false;
}

void CrashReportManager::Setup() {
    // Made once and reused.
    static const std::function<void(crashreport::Scope&)> configure = [](crashreport::Scope& scope) {
        auto variant = Platform::Native::GetVariant();
        auto subvariant = Platform::Native::GetSubvariant();
        auto deviceId = Platform::Native::GetDeviceId();
        auto distro = Platform::Native::GetDistro();
        if (variant && !variant->empty()) scope.SetTag("nimbra.variant", *variant);
        if (subvariant && !subvariant->empty()) scope.SetTag("nimbra.subvariant", *subvariant);
        scope.SetTag("nimbra.device_id", deviceId.value_or(""));
        scope.SetTag("nimbra.distro", distro.value_or(""));
        scope.SetTag(kVersionTag, Version::SDKVersion);
    };
    crashreport::CrashReport::ConfigureScope(configure);
}

}  // namespace Nimbra::Core
