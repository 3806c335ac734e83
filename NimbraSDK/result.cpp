#include "result.h"

#include "engine/log.h"

namespace Nimbra {

Error::Error(std::optional<std::string> error, std::optional<std::string> message,
             std::optional<std::string> detailMessage)
    : code_(std::move(error)), message_(std::move(message)), detail_message_(std::move(detailMessage)) {}

Error Error::CreateFromJson(const std::string& json) {
    auto wire = Serializable::FromJson<_Error>(std::string_view(json));
    if (!wire) return Error(std::nullopt, std::nullopt, std::nullopt);
    return Error(wire->error, wire->message, wire->detailMessage);
}

namespace detail {

void LogSuccessReadFailure(const std::string& json, const char* target, const SerializationException& e) {
    engine::Debug::LogError("NimbraSDKResult.CreateSuccessFromJson failed: \n\t<SRC> " + json +
                            "\n\t<TARGET> $" + target + "\n\t<CAUSE> $" + e.Message() + " " + e.StackTrace());
}

}  // namespace detail
}  // namespace Nimbra
