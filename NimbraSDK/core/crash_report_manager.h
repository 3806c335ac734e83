#pragma once
// Crash-report set-up from the Android side's parameters: the options at the
// crash-report SDK's start (when that SDK's settings name this configuration)
// and the scope tags once the code is loaded. Holds no data.
#include <optional>
#include <string>

#include "NimbraSDK/serializable.h"
#include "crashreport/crashreport.h"

namespace Nimbra::Core {

class CrashReportManager : public crashreport::OptionsConfiguration {
  public:
    // The name under which the crash-report SDK's settings find this configuration.
    static constexpr const char* kConfigurationName = "Nimbra.Core.CrashReportManager";

    // Called by the crash-report SDK during its start; changes options in place.
    void Configure(crashreport::Options& options) override;
    // Sets the scope tags; a crash-report SDK that is not running ignores it.
    static void Setup();

    // The Android side's parameters for crash reporting.
    struct Parameters : Serializable {
        std::optional<std::string> dsn;
        bool enabled = true;
        bool debugEnabled = false;
        bool sendDefaultPiiEnabled = true;
        NIMBRA_RECORD_TABLE(Parameters, NIMBRA_FIELD_KEY(Parameters, "sentry_android_dsn", dsn),
                            NIMBRA_FIELD_KEY(Parameters, "sentry_unity_enabled", enabled),
                            NIMBRA_FIELD_KEY(Parameters, "sentry_unity_debug_enabled", debugEnabled),
                            NIMBRA_FIELD_KEY(Parameters, "sentry_unity_send_default_pii_enabled",
                                             sendDefaultPiiEnabled))
    };

    static constexpr const char* kVersionTag = "nimbra.sdk.version";
};

}  // namespace Nimbra::Core
