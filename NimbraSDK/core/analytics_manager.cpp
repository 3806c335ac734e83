#include "analytics_manager.h"

#include "NimbraSDK/core/log.h"
#include "NimbraSDK/platform/native.h"
#include "analytics/analytics.h"

namespace Nimbra::Core {

void AnalyticsManager::Setup() {
    auto parameters = Platform::Native::GetParameters<Parameters>();
    if (!parameters->appId || parameters->appId->empty() || !parameters->serverUrl ||
        parameters->serverUrl->empty()) {
        Log::W("Analytics initialisation aborted: the app id or receiver URL parameter is empty");
        return;
    }
    analytics::Analytics::Init(*parameters->appId, *parameters->serverUrl);
    auto deviceId = Platform::Native::GetDeviceId();
    analytics::Analytics::SetDistinctId(deviceId, *parameters->appId);
    analytics::Analytics::SetSuperProperties(GetSuperProperties(), "");
    Log::I("Analytics initialised");
}

void AnalyticsManager::PutExtraWithDistinctId(AnyMap& extra) {
    auto id = analytics::Analytics::GetDistinctId("");
    extra["thinking_data_distinct_id"] = id ? AnyMap(*id) : AnyMap();
}

void AnalyticsManager::SetSuperProperties(const AnyMap& properties) {
    if (properties.is_null()) return;
    analytics::Analytics::SetSuperProperties(properties, "");
}

AnyMap AnalyticsManager::GetSuperProperties() {
    AnyMap map = AnyMap::object();
    auto distro = Platform::Native::GetDistro();
    map["distro"] = distro ? AnyMap(*distro) : AnyMap();
    auto variant = Platform::Native::GetVariant();
    if (variant && !variant->empty()) map["variant"] = *variant;
    return map;
}

}  // namespace Nimbra::Core
