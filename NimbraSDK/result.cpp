#include "result.h"

#include <string_view>

#include "NimbraSDK/redact.h"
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

namespace {
constexpr std::string_view kIdentityTokenKey = "identityToken";
}

// A login answer carries the account's identity token: the failure entry shows
// the answer with the value of every key the reader would take as identityToken
// masked, and the reader's message with the same values masked wherever it
// repeats them. The text did not read and may be an answer encoded once more
// as a JSON string, so the key is looked for at every quote and every level.
std::string RedactIdentityToken(const std::string& text) {
    return MaskKeyValues(text, kIdentityTokenKey).text;
}

void LogSuccessReadFailure(const std::string& json, const char* target, const SerializationException& e) {
    const Masked masked = MaskKeyValues(json, kIdentityTokenKey);
    engine::Debug::LogError("NimbraSDKResult.CreateSuccessFromJson failed: \n\t<SRC> " + masked.text +
                            "\n\t<TARGET> $" + target + "\n\t<CAUSE> $" +
                            MaskInMessage(e.Message(), json, masked) + " " + e.StackTrace());
}

}  // namespace detail
}  // namespace Nimbra
