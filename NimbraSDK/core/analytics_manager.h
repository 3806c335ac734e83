#pragma once
// Analytics set-up from the Android side's parameters: the SDK's start with
// its distinct id and super properties, the distinct id in the "Setup"
// options, and the super properties of the "Setup" answer. No state of its
// own: it lives in the analytics SDK.
#include <optional>
#include <string>

#include "NimbraSDK/serializable.h"

namespace Nimbra::Core {

class AnalyticsManager {
  public:
    static void Setup();
    // extra["thinking_data_distinct_id"] = the default instance's distinct id (null when none).
    static void PutExtraWithDistinctId(AnyMap& extra);
    // A null map changes nothing.
    static void SetSuperProperties(const AnyMap& properties);
    // "distro" (always) and "variant" (when not empty).
    static AnyMap GetSuperProperties();

    struct Parameters : Serializable {
        std::optional<std::string> appId;
        std::optional<std::string> serverUrl;
        NIMBRA_RECORD_TABLE(Parameters, NIMBRA_FIELD_KEY(Parameters, "thinking_data_app_id", appId),
                            NIMBRA_FIELD_KEY(Parameters, "thinking_data_receiver_url", serverUrl))
    };
};

}  // namespace Nimbra::Core
